# Compiler settings shared by every target of ours: a compiler cache when one is installed,
# warnings, and the optional sanitizer build.

# The engine's vector code uses the GCC and Clang vector extensions, which MSVC's cl.exe lacks
# (clang-cl has them): stop at configure with the way out rather than at the first engine file.
if(MSVC AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "Zenvar's engine needs GCC or Clang vector extensions, which MSVC's cl.exe does not "
                        "have. On Windows, build with MinGW-w64 (MSYS2's UCRT64 toolchain) or clang-cl "
                        "(Visual Studio's ClangCL toolset: -T ClangCL); see the README's Windows section.")
endif()

find_program(ZENVAR_CCACHE ccache)
if(ZENVAR_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${ZENVAR_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${ZENVAR_CCACHE}")
endif()

# Warnings for our own code: JUCE's recommended set, and with ZENVAR_WERROR they stop the build.
# The framework's module sources that compile into a target of ours (the plug-in's shared code)
# get the same warnings but never stop the build: that code is not ours to mend, and GCC 12 warns
# about Debian's JUCE 7.0.5 (ListenerList's iterators) where it warns about nothing of ours.
function(zenvar_set_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
    if(ZENVAR_WERROR)
        # Deferred to the end of configure, when the target has all of its own sources. A deferred
        # call reads its variables when it runs, so the target's name is written in now.
        cmake_language(EVAL CODE
            "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _zenvar_make_own_warnings_errors [[${target}]])")
    endif()
endfunction()

# Marks the sources `target` lists itself (not the framework's, which reach it through the JUCE
# module targets it links) to treat warnings as errors.
function(_zenvar_make_own_warnings_errors target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(own_sources "")

    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\$<")
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
            list(APPEND own_sources "${path}")
        endif()
    endforeach()

    if(own_sources)
        set_property(SOURCE ${own_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY
            COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Werror>)
    endif()
endfunction()

# Sanitizers go on every target we build (JUCE's module sources compile into those targets), so
# that all objects of one binary agree on them. Call this for each library and executable.
function(zenvar_apply_sanitizers target)
    if(ZENVAR_SANITIZE)
        list(JOIN ZENVAR_SANITIZE "," sanitizers)
        target_compile_options(${target} PRIVATE -fsanitize=${sanitizers} -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=${sanitizers})

        # A sanitized plug-in bundle takes the sanitizer run-time from the sanitized host that
        # loads it, so its link must let those symbols stay undefined.
        get_target_property(type ${target} TYPE)
        if((type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY") AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
            target_link_options(${target} PRIVATE -Wl,-z,undefs)
        endif()
    endif()
endfunction()

# Has the linker write a map of `target`'s link (which archive members and objects went in) to
# link-maps/<target>.map in the build folder, and records its path in the target's ZENVAR_LINK_MAP
# property. The Windows binaries link everything statically, so their maps are the record of what
# ships inside them (tests/packaging checks the third-party notices against it).
function(zenvar_write_link_map target)
    if(NOT MINGW)
        return()
    endif()

    set(map "${PROJECT_BINARY_DIR}/link-maps/${target}.map")
    file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/link-maps")
    target_link_options(${target} PRIVATE "LINKER:-Map=${map}")
    set_target_properties(${target} PROPERTIES ZENVAR_LINK_MAP "${map}")
endfunction()
