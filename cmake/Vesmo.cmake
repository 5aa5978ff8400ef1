# Helpers shared by every folder's CMakeLists.

# The lock of tests that use the desktop's shared resources (see vesmo_test's LOCKS).
set(VESMO_DESKTOP_LOCK vesmo_desktop)

# vesmo_tool(<Name> LIB <static lib> SOURCES <main and .rc>)
# A deliverable program: a thin main over the tool's static library, placed in dist/.
function(vesmo_tool name)
    cmake_parse_arguments(ARG "" "LIB" "SOURCES" ${ARGN})
    add_executable(${name} WIN32 ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIB})
    target_link_options(${name} PRIVATE -municode)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VESMO_DIST_DIR})
endfunction()

# vesmo_test(<name> SOURCES ... LIBS ... [LOCKS <resource>...] [SERIAL])
# A GoogleTest program run under Wine; each test case becomes one ctest entry.
# LOCKS names the shared resources the cases use (clipboard, display focus, a tool's DDE name,
# the registration keys); such cases never run at the same time as each other.
function(vesmo_test name)
    if(NOT BUILD_TESTING)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LOCKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/testing/test.rc)
    target_link_libraries(${name} PRIVATE vesmo_testing ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(props TIMEOUT 120 ENVIRONMENT "VESMO_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
    if(ARG_LOCKS)
        # Test discovery passes one value per property, so the named resources share one
        # lock: cases that touch any of them run one at a time.
        list(APPEND props RESOURCE_LOCK ${VESMO_DESKTOP_LOCK})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${props})
endfunction()
