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

# The CTest labels of a test: its kind ("unit": our code linked into the test program; "host": a
# built plug-in or program loaded or run as a host or user would; "daw": a real DAW; "fuzz": a
# fuzzer), "slow" for the few that take minutes, and the build it runs in ("windows" under Wine,
# "sanitizers"). `scripts/test.sh --quick` runs the unit and host tests that are not slow.
function(zenvar_get_test_labels kind slow out_var)
    if(NOT kind MATCHES "^(unit|host|daw|fuzz)$")
        message(FATAL_ERROR "Unknown test kind '${kind}' (unit, host, daw or fuzz)")
    endif()

    set(labels ${kind})

    if(slow)
        list(APPEND labels slow)
    endif()

    if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Windows")
        list(APPEND labels windows)
    endif()

    if(ZENVAR_SANITIZE)
        list(APPEND labels sanitizers)
    endif()

    set(${out_var} "${labels}" PARENT_SCOPE)
endfunction()

# Labels a test that is not a GoogleTest suite's (see zenvar_get_test_labels).
function(zenvar_label_test test kind)
    cmake_parse_arguments(ARG "SLOW" "" "" ${ARGN})
    zenvar_get_test_labels(${kind} "${ARG_SLOW}" labels)
    set_tests_properties(${test} PROPERTIES LABELS "${labels}")
endfunction()

# Adds a GoogleTest executable whose tests CTest discovers (if ZENVAR_TEST_SUITES names it, when
# set). `juce_library` is the static library holding the JUCE modules it needs (the plug-in's
# shared code, or the hosting library), or NONE for framework-free code. KIND is "unit" or "host"
# (see zenvar_get_test_labels);
# SLOW is a GoogleTest filter (Suite.*:Other.Case) naming the tests that also get the "slow" label.
function(zenvar_add_test_suite target juce_library)
    cmake_parse_arguments(ARG "" "KIND;SLOW" "SOURCES;LIBRARIES" ${ARGN})

    if(NOT ARG_KIND)
        message(FATAL_ERROR "zenvar_add_test_suite(${target}): KIND unit or KIND host is needed")
    endif()

    add_executable(${target} ${ARG_SOURCES})

    # NONE: a suite of framework-free code.
    if(NOT juce_library STREQUAL "NONE")
        zenvar_link_juce_library(${target} ${juce_library})
    endif()

    target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock ${ARG_LIBRARIES})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    # Windows' maths header declares M_PI only when asked to. The version hosts must read from the
    # built plug-ins is the one project() sets.
    target_compile_definitions(${target} PRIVATE $<$<PLATFORM_ID:Windows>:_USE_MATH_DEFINES>
                                                 ZENVAR_PROJECT_VERSION="${PROJECT_VERSION}")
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

    set(discovery_options DISCOVERY_MODE ${discovery_mode} DISCOVERY_TIMEOUT ${discovery_time_limit_seconds}
                          PROPERTIES TIMEOUT ${time_limit_seconds})
    zenvar_get_test_labels(${ARG_KIND} FALSE labels)

    if(NOT ARG_SLOW)
        gtest_discover_tests(${target} ${discovery_options} TEST_LIST ${target}_TESTS)
        _zenvar_label_discovered_tests(${target}_TESTS "${labels}")
        return()
    endif()

    # The same program, discovered twice: the slow tests, then all the others.
    zenvar_get_test_labels(${ARG_KIND} TRUE slow_labels)
    gtest_discover_tests(${target} ${discovery_options} TEST_FILTER "${ARG_SLOW}" TEST_LIST ${target}_SLOW_TESTS)
    _zenvar_label_discovered_tests(${target}_SLOW_TESTS "${slow_labels}")
    gtest_discover_tests(${target} ${discovery_options} TEST_FILTER "-${ARG_SLOW}" TEST_LIST ${target}_TESTS)
    _zenvar_label_discovered_tests(${target}_TESTS "${labels}")
endfunction()

# Gives the tests that a gtest_discover_tests() call lists in `list_var` the `labels`. The labels
# are set by a script CTest reads after that call's own (a list of labels passed through
# gtest_discover_tests' PROPERTIES loses all but its first).
function(_zenvar_label_discovered_tests list_var labels)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${list_var}_labels.cmake")
    file(WRITE "${script}"
        "if(${list_var})\n"
        "    set_tests_properties(\${${list_var}} PROPERTIES LABELS \"${labels}\")\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
