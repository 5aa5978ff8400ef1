# Helpers shared by every folder's CMakeLists.

# The lock of tests that use the desktop's shared resources (see vesmo_test's LOCKS).
set(VESMO_DESKTOP_LOCK vesmo_desktop)

# The system libraries a tool needs only after its window is up (drops, dialogs, COM, the
# shell namespace): the tools load them at first use, which keeps them out of the start. Each
# gets a delay-import library under the same name in VESMO_DELAY_DIR, which the tools search
# first.
set(VESMO_DELAYED_DLLS shell32 ole32 oleaut32 comdlg32 shlwapi oleacc)
set(VESMO_DELAY_DIR ${CMAKE_BINARY_DIR}/delayimport)
set(delay_libs "")
foreach(dll ${VESMO_DELAYED_DLLS})
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${dll}.a
                    OUTPUT_VARIABLE import_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(output ${VESMO_DELAY_DIR}/lib${dll}.a)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL}
                -DIMPORT_LIB=${import_lib} -DDLL=${dll}.dll -DOUTPUT=${output}
                -P ${CMAKE_CURRENT_LIST_DIR}/DelayImportLib.cmake
        DEPENDS ${import_lib} ${CMAKE_CURRENT_LIST_DIR}/DelayImportLib.cmake
        COMMENT "Delay-import library for ${dll}.dll")
    list(APPEND delay_libs ${output})
endforeach()
file(MAKE_DIRECTORY ${VESMO_DELAY_DIR})
add_custom_target(vesmo_delay_import_libs DEPENDS ${delay_libs})

# vesmo_strip(<target>)
# What users get carries no symbols: they go to build/symbols/<file>.debug, which the binary
# names (.gnu_debuglink), so a debugger or addr2line still finds them for a crash address.
set(VESMO_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)
function(vesmo_strip target)
    set(debug ${VESMO_SYMBOLS_DIR}/$<TARGET_FILE_NAME:${target}>.debug)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VESMO_SYMBOLS_DIR}
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug}
        COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${target}>
        COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${debug} $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()

# vesmo_tool(<Name> LIB <static lib> SOURCES <main and .rc>)
# A deliverable program: a thin main over the tool's static library, placed in dist/.
function(vesmo_tool name)
    cmake_parse_arguments(ARG "" "LIB" "SOURCES" ${ARGN})
    add_executable(${name} WIN32 ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIB})
    target_link_directories(${name} BEFORE PRIVATE ${VESMO_DELAY_DIR})
    add_dependencies(${name} vesmo_delay_import_libs)
    target_link_options(${name} PRIVATE -municode)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VESMO_DIST_DIR})
    vesmo_version_resource(${name} ${name}.exe)
    vesmo_strip(${name})
endfunction()

# vesmo_start_floor(<Tool> <sources and .rc with the tool's manifest>)
# A tool's start-up floor (not a test): its first-paint controls in plain Win32, built as
# bench/floor/<Tool>.exe so that StartupBench pairs it with the tool's reference.
function(vesmo_start_floor tool)
    add_executable(${tool}Floor WIN32 ${ARGN})
    target_link_libraries(${tool}Floor PRIVATE comctl32)
    target_include_directories(${tool}Floor PRIVATE ${CMAKE_SOURCE_DIR}/testing)
    target_link_options(${tool}Floor PRIVATE -municode)
    set_target_properties(${tool}Floor PROPERTIES OUTPUT_NAME ${tool}
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/floor)
endfunction()

# What every binary's version resource says. The version itself is the project's.
set(VESMO_COMPANY "Marrowby")
set(VESMO_COPYRIGHT "Copyright © 2026 Marrowby")
# The file description shown in the file's properties and in the task manager, per file.
set(VESMO_DESCRIPTION_Vesmo.x64.dll "Vesmo 右クリックメニュー拡張")
set(VESMO_DESCRIPTION_Ferrant.exe "Vesmo フォルダに送る")
set(VESMO_DESCRIPTION_Cobbet.exe "Vesmo クリップボードに送る")
set(VESMO_DESCRIPTION_Tamsel.exe "Vesmo 日時と属性")
set(VESMO_DESCRIPTION_Ostrel.exe "Vesmo ファイル名を指定して実行")
set(VESMO_DESCRIPTION_Pimbrel.exe "Vesmo リンク先のプロパティ")
set(VESMO_DESCRIPTION_VesmoSetup.exe "Vesmo セットアップ")
set(VESMO_DESCRIPTION_Uninstall.exe "Vesmo アンインストール")

# FILEVERSION's four numbers.
string(REPLACE "." "," VESMO_VERSION_COMMAS "${PROJECT_VERSION}")
foreach(part PROJECT_VERSION_MINOR PROJECT_VERSION_PATCH PROJECT_VERSION_TWEAK)
    if("${${part}}" STREQUAL "")
        string(APPEND VESMO_VERSION_COMMAS ",0")
    endif()
endforeach()

# vesmo_version_resource(<target> <file name>)
# Adds the version resource of the deliverable <file name> (e.g. Ferrant.exe) to the target.
function(vesmo_version_resource target file)
    set(VESMO_FILE_DESCRIPTION "${VESMO_DESCRIPTION_${file}}")
    if(NOT VESMO_FILE_DESCRIPTION)
        message(WARNING "No file description for ${file}: add VESMO_DESCRIPTION_${file} "
                        "to cmake/Vesmo.cmake")
        set(VESMO_FILE_DESCRIPTION "Vesmo ${file}")
    endif()
    set(VESMO_ORIGINAL_FILENAME ${file})
    string(REGEX REPLACE "\\.(exe|dll)$" "" VESMO_INTERNAL_NAME ${file})
    if(file MATCHES "\\.dll$")
        set(VESMO_FILE_TYPE VFT_DLL)
    else()
        set(VESMO_FILE_TYPE VFT_APP)
    endif()
    set(rc ${CMAKE_BINARY_DIR}/version/${file}.rc)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionInfo.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()

# vesmo_test(<name> SOURCES ... LIBS ... [LOCKS <resource>...] [DPI <dots per inch>])
# A GoogleTest program run under Wine; each test case becomes one ctest entry.
# LOCKS names the shared resources the cases use (clipboard, display focus, a tool's DDE name,
# the registration keys); such cases never run at the same time as each other.
# DPI runs the whole program (also its test discovery) in a Wine prefix of its own whose
# display has that DPI.
function(vesmo_test name)
    if(NOT BUILD_TESTING)
        return()
    endif()
    cmake_parse_arguments(ARG "" "DPI" "SOURCES;LIBS;LOCKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/testing/test.rc)
    target_link_libraries(${name} PRIVATE vesmo_testing ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(ARG_DPI)
        # The emulator, not the test's environment: discovery must run in that prefix too.
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                              "env;VESMO_DPI=${ARG_DPI};${CMAKE_CROSSCOMPILING_EMULATOR}")
    endif()
    set(props TIMEOUT 120 ENVIRONMENT "VESMO_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
    if(ARG_LOCKS)
        # Test discovery passes one value per property, so the named resources share one
        # lock: cases that touch any of them run one at a time.
        list(APPEND props RESOURCE_LOCK ${VESMO_DESKTOP_LOCK})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${props})
endfunction()
