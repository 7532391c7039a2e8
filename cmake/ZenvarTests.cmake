find_package(GTest REQUIRED)
include(GoogleTest)

set(ZENVAR_TEST_SUITES "" CACHE STRING
    "The test suites CTest runs, for example 'ZenvarProcessorTests;ZenvarHostedBundleTests' (empty: all)")

# Paths compiled into the test programs, as those programs see them: a Windows program cross-built
# here runs under Wine, which shows the Linux file system as drive Z:.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_HOST_UNIX)
    set(ZENVAR_TEST_PATH_PREFIX "Z:")
else()
    set(ZENVAR_TEST_PATH_PREFIX "")
endif()

# Adds a GoogleTest executable whose tests CTest discovers (if ZENVAR_TEST_SUITES names it, when
# set). `juce_library` is the static library holding the JUCE modules it needs (the plug-in's
# shared code, or the hosting library).
function(zenvar_add_test_suite target juce_library)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    zenvar_link_juce_library(${target} ${juce_library})
    target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock ${ARG_LIBRARIES})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    # Windows' maths header declares M_PI only when asked to.
    target_compile_definitions(${target} PRIVATE $<$<PLATFORM_ID:Windows>:_USE_MATH_DEFINES>)
    zenvar_set_warnings(${target})
    zenvar_apply_sanitizers(${target})

    if(ZENVAR_TEST_SUITES AND NOT target IN_LIST ZENVAR_TEST_SUITES)
        return()
    endif()

    # A cross-built program is asked for its tests when CTest runs it (through its emulator), not
    # while it is being built. Under the emulator every process starts many times slower (Wine),
    # which tests that start one process per case feel most: the time limits grow with it.
    if(CMAKE_CROSSCOMPILING)
        set(discovery_mode PRE_TEST)
        set(time_limit_seconds 1800)
        set(discovery_time_limit_seconds 300)
    else()
        set(discovery_mode POST_BUILD)
        set(time_limit_seconds 600)
        set(discovery_time_limit_seconds 60)
    endif()

    gtest_discover_tests(${target} DISCOVERY_MODE ${discovery_mode} DISCOVERY_TIMEOUT ${discovery_time_limit_seconds}
                         PROPERTIES TIMEOUT ${time_limit_seconds})
endfunction()
