# The Windows 11 menu package, dist/Vesmo.msix: a sparse package (the manifest and its logos)
# that gives the extension's IExplorerCommand class the identity that menu requires. Packed and
# signed by make_msix.py with osslsigncode; included by installer/CMakeLists.txt.
#
# Signing, read when configuring (environment or -D), one of:
# - the PKCS#12 file named by VESMO_SIGN_PFX, its password in VESMO_SIGN_PASSWORD;
# - a key that cannot leave its token or signing service: the PKCS#11 module
#   VESMO_SIGN_PKCS11_MODULE, the certificate VESMO_SIGN_PKCS11_CERT (a pkcs11: URI or a file of
#   the signer's certificate and its chain) and the key VESMO_SIGN_KEY (a pkcs11: URI); the
#   token's PIN, where the URI does not carry it, in VESMO_SIGN_PASSWORD.
# VESMO_SIGN_PASSWORD is read when building and never stored by the build; a time stamp comes
# from VESMO_SIGN_TIMESTAMP_URL when that is set. Without either the build signs with a
# self-signed test certificate it makes in build/installer/msix/. VESMO_SIGN_PUBLISHER, when
# set, is the manifest's Publisher in place of the signer's subject as Windows writes it.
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

# Windows refuses a package whose version has a major number of 0; each number is 16 bits.
if(NOT VESMO_VERSION_DOTS MATCHES "^([1-9][0-9]*)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "The package's version ${VESMO_VERSION_DOTS} is not four numbers with a "
                        "major number of 1 or more")
endif()
foreach(part 1 2 3 4)
    if(CMAKE_MATCH_${part} GREATER 65535)
        message(FATAL_ERROR "The package's version ${VESMO_VERSION_DOTS} has a number above 65535")
    endif()
endforeach()

foreach(variable VESMO_SIGN_PFX VESMO_SIGN_PKCS11_MODULE VESMO_SIGN_PKCS11_CERT VESMO_SIGN_KEY
                 VESMO_SIGN_PUBLISHER)
    if(NOT DEFINED ${variable})
        set(${variable} "$ENV{${variable}}")
    endif()
endforeach()
set(msix_work ${CMAKE_CURRENT_BINARY_DIR}/msix)
set(msix_signer "")
set(msix_inputs "")
if(VESMO_SIGN_PKCS11_MODULE OR VESMO_SIGN_PKCS11_CERT OR VESMO_SIGN_KEY)
    if(VESMO_SIGN_PFX)
        message(FATAL_ERROR "Set VESMO_SIGN_PFX or the VESMO_SIGN_PKCS11_* values, not both")
    endif()
    if(NOT VESMO_SIGN_PKCS11_MODULE OR NOT VESMO_SIGN_PKCS11_CERT OR NOT VESMO_SIGN_KEY)
        message(FATAL_ERROR "PKCS#11 signing needs VESMO_SIGN_PKCS11_MODULE, "
                            "VESMO_SIGN_PKCS11_CERT and VESMO_SIGN_KEY")
    endif()
    if(NOT VESMO_SIGN_KEY MATCHES "^pkcs11:")
        message(FATAL_ERROR "VESMO_SIGN_KEY is not a pkcs11: URI")
    endif()
    # A pkcs11: URI separates its parts with semicolons, which would split a CMake list.
    string(REPLACE ";" "$<SEMICOLON>" msix_cert "${VESMO_SIGN_PKCS11_CERT}")
    string(REPLACE ";" "$<SEMICOLON>" msix_key "${VESMO_SIGN_KEY}")
    set(msix_signer --pkcs11-module ${VESMO_SIGN_PKCS11_MODULE} --pkcs11-cert ${msix_cert}
                    --key ${msix_key})
    if(NOT VESMO_SIGN_PKCS11_CERT MATCHES "^pkcs11:")
        set(msix_inputs ${VESMO_SIGN_PKCS11_CERT})
    endif()
    set(msix_comment "Packing and signing the Windows 11 menu package through ${VESMO_SIGN_PKCS11_MODULE}")
    message(STATUS "Windows 11 menu package: signed through ${VESMO_SIGN_PKCS11_MODULE} with "
                   "${VESMO_SIGN_KEY} (the PIN, if any, from VESMO_SIGN_PASSWORD at build time)")
elseif(VESMO_SIGN_PFX)
    if(NOT EXISTS "${VESMO_SIGN_PFX}")
        message(FATAL_ERROR "VESMO_SIGN_PFX names no file: ${VESMO_SIGN_PFX}")
    endif()
    set(msix_signer --pfx ${VESMO_SIGN_PFX})
    set(msix_inputs ${VESMO_SIGN_PFX})
    set(msix_comment "Packing and signing the Windows 11 menu package with ${VESMO_SIGN_PFX}")
    message(STATUS "Windows 11 menu package: signed with ${VESMO_SIGN_PFX} "
                   "(its password from VESMO_SIGN_PASSWORD at build time)")
else()
    set(msix_comment "Packing the Windows 11 menu package, signed with a self-signed TEST certificate (no VESMO_SIGN_PFX or PKCS#11 key)")
    message(STATUS "Windows 11 menu package: no VESMO_SIGN_PFX or PKCS#11 key, so it is signed with a "
                   "self-signed TEST certificate (${msix_work}/test-signing.crt) that Windows "
                   "trusts only where it was imported; elsewhere the setup program installs the "
                   "classic menu only")
endif()
if(VESMO_SIGN_PUBLISHER)
    string(REPLACE ";" "$<SEMICOLON>" msix_publisher "${VESMO_SIGN_PUBLISHER}")
    list(APPEND msix_signer --publisher ${msix_publisher})
    message(STATUS "Windows 11 menu package: Publisher \"${VESMO_SIGN_PUBLISHER}\" "
                   "(VESMO_SIGN_PUBLISHER)")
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
            ${msix_inputs}
    COMMENT "${msix_comment}"
    VERBATIM)
add_custom_target(vesmo_msix DEPENDS ${VESMO_MSIX})
