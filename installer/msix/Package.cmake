# The Windows 11 menu package, dist/Vesmo.msix: a sparse package (the manifest and its logos)
# that gives the extension's IExplorerCommand class the identity that menu requires. Packed and
# signed by make_msix.py with osslsigncode; included by installer/CMakeLists.txt.
#
# Signing: the PKCS#12 file named by VESMO_SIGN_PFX (environment or -D, read when configuring),
# its password in the environment variable VESMO_SIGN_PASSWORD when building (never stored by
# the build), and a time stamp from VESMO_SIGN_TIMESTAMP_URL when that is set. Without a PFX the
# build signs with a self-signed test certificate it makes in build/installer/msix/.
#
# Sets VESMO_MSIX to the package (empty when the tools are missing) and defines the target
# vesmo_msix.

set(VESMO_PACKAGE_NAME "Marrowby.Vesmo")
# The class of shellext/ExplorerCommand.h; the registration tests hold the two together.
set(VESMO_EXPLORER_COMMAND_CLSID "799540E1-ADCB-4999-89A7-F890575415E9")
set(VESMO_PACKAGE_DESCRIPTION "Vesmo の右クリックメニュー")
set(VESMO_MSIX "")

find_package(Python3 COMPONENTS Interpreter)
find_program(VESMO_OSSLSIGNCODE osslsigncode)
find_program(VESMO_OPENSSL openssl)
set(msix_missing "")
if(NOT Python3_Interpreter_FOUND)
    list(APPEND msix_missing "python3")
endif()
if(NOT VESMO_OPENSSL)
    list(APPEND msix_missing "openssl")
endif()
if(VESMO_OSSLSIGNCODE)
    # APPX and MSIX signing came with osslsigncode 2.7 (Debian 12: bookworm-backports).
    execute_process(COMMAND ${VESMO_OSSLSIGNCODE} -v OUTPUT_VARIABLE osslsigncode_banner
                    ERROR_QUIET)
    string(REGEX MATCH "osslsigncode ([0-9]+\\.[0-9]+)" osslsigncode_banner
                 "${osslsigncode_banner}")
    if(NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 VERSION_LESS 2.7)
        list(APPEND msix_missing "osslsigncode 2.7 or later (found ${CMAKE_MATCH_1})")
    endif()
else()
    list(APPEND msix_missing "osslsigncode")
endif()
if(msix_missing)
    list(JOIN msix_missing ", " msix_missing)
    message(WARNING "No Windows 11 menu package: missing ${msix_missing} "
                    "(scripts/vesmo setup installs them)")
    return()
endif()

if(NOT DEFINED VESMO_SIGN_PFX)
    set(VESMO_SIGN_PFX "$ENV{VESMO_SIGN_PFX}")
endif()
set(msix_work ${CMAKE_CURRENT_BINARY_DIR}/msix)
set(msix_signer "")
if(VESMO_SIGN_PFX)
    if(NOT EXISTS "${VESMO_SIGN_PFX}")
        message(FATAL_ERROR "VESMO_SIGN_PFX names no file: ${VESMO_SIGN_PFX}")
    endif()
    set(msix_signer --pfx ${VESMO_SIGN_PFX})
    set(msix_comment "Packing and signing the Windows 11 menu package with ${VESMO_SIGN_PFX}")
    message(STATUS "Windows 11 menu package: signed with ${VESMO_SIGN_PFX} "
                   "(its password from VESMO_SIGN_PASSWORD at build time)")
else()
    set(msix_comment "Packing the Windows 11 menu package, signed with a self-signed TEST certificate (no VESMO_SIGN_PFX)")
    message(STATUS "Windows 11 menu package: no VESMO_SIGN_PFX, so it is signed with a "
                   "self-signed TEST certificate (${msix_work}/test-signing.crt) that Windows "
                   "trusts only where it was imported; elsewhere the setup program installs the "
                   "classic menu only")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/AppxManifest.xml.in ${msix_work}/AppxManifest.in.xml
               @ONLY)
file(GLOB msix_assets CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Assets/*.png)
set(VESMO_MSIX ${VESMO_DIST_DIR}/Vesmo.msix)
add_custom_command(OUTPUT ${VESMO_MSIX} ${msix_work}/AppxManifest.xml
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_msix.py
            --template ${msix_work}/AppxManifest.in.xml --assets ${CMAKE_CURRENT_LIST_DIR}/Assets
            --work ${msix_work} --out ${VESMO_MSIX} --osslsigncode ${VESMO_OSSLSIGNCODE}
            --openssl ${VESMO_OPENSSL} ${msix_signer}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_msix.py ${msix_work}/AppxManifest.in.xml ${msix_assets}
            ${VESMO_SIGN_PFX}
    COMMENT "${msix_comment}"
    VERBATIM)
add_custom_target(vesmo_msix DEPENDS ${VESMO_MSIX})
