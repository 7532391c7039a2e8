# Chooses the JUCE framework the project builds with, says which one and from where, and states
# what the rest of the build needs to know about it. Any JUCE 7 from 7.0.5 on will do:
#
# - by default, an installed JUCE package: Debian's (juce-modules-source, JUCE 7.0.5) on Linux, or
#   another one named with -DJUCE_DIR=<prefix>/lib/cmake/JUCE-<version> or -DCMAKE_PREFIX_PATH=<prefix>;
# - with -DZENVAR_JUCE_DIR=<folder>, a JUCE source tree (a checkout or release archive of JUCE),
#   added with add_subdirectory: the usual way on macOS and Windows.
#
# A JUCE that was asked for but cannot be used stops configure; another one is never taken in its
# place. After zenvar_use_juce():
#   ZENVAR_JUCE_VERSION       the framework's version, read from its juce_core.h (for example 7.0.9)
#   ZENVAR_JUCE_MODULES_DIR   the folder holding juce_core/, juce_audio_plugin_client/, ...
#   ZENVAR_JUCE_SYSTEM_CODECS the system libraries (pkg-config names) the framework's image and audio
#                             codecs compile against, where it ships without its own copies of them

include(ZenvarJuceFixes) # zenvar_get_juce_version

set(ZENVAR_JUCE_DIR "" CACHE PATH "A JUCE 7 source tree to build with, instead of an installed JUCE package")

set(ZENVAR_JUCE_OLDEST_VERSION 7.0.5)
set(ZENVAR_JUCE_NEXT_MAJOR_VERSION 8)

# Upstream JUCE compiles its bundled copies of these libraries into the modules; Debian's package
# removes those folders and compiles against the system's libraries instead. Each row: a folder of
# bundled code, then the pkg-config names that replace it when it is missing.
set(_zenvar_bundled_codecs
    "juce_graphics/image_formats/pnglib: libpng"
    "juce_graphics/image_formats/jpglib: libjpeg"
    "juce_audio_formats/codecs/flac: flac"
    "juce_audio_formats/codecs/oggvorbis: vorbisenc vorbisfile vorbis ogg")

# The pkg-config names of the system libraries the framework in `modules_dir` compiles against.
function(_zenvar_find_juce_system_codecs modules_dir out_var)
    set(libraries "")

    foreach(row IN LISTS _zenvar_bundled_codecs)
        string(REGEX REPLACE ":.*$" "" bundled_folder "${row}")
        string(REGEX REPLACE "^[^:]*: " "" system_libraries "${row}")

        if(NOT IS_DIRECTORY "${modules_dir}/${bundled_folder}")
            separate_arguments(system_libraries UNIX_COMMAND "${system_libraries}")
            list(APPEND libraries ${system_libraries})
        endif()
    endforeach()

    set(${out_var} "${libraries}" PARENT_SCOPE)
endfunction()

# Stops configure unless `dir` is a JUCE source tree that add_subdirectory can take.
function(_zenvar_check_juce_source_tree dir)
    if(NOT EXISTS "${dir}/CMakeLists.txt" OR NOT EXISTS "${dir}/modules/juce_core/juce_core.h")
        message(FATAL_ERROR "ZENVAR_JUCE_DIR=${dir} is not a JUCE source tree (no CMakeLists.txt and "
                            "modules/juce_core/juce_core.h there). Give the top folder of a JUCE 7 checkout or "
                            "release archive; for an installed JUCE package, use -DJUCE_DIR=<prefix>/lib/cmake/JUCE-<version> "
                            "instead.")
    endif()
endfunction()

# Stops configure unless `version` (found in `origin`) is a JUCE 7 from the oldest supported on.
function(_zenvar_check_juce_version version origin)
    if(version VERSION_LESS ZENVAR_JUCE_OLDEST_VERSION OR NOT version VERSION_LESS ZENVAR_JUCE_NEXT_MAJOR_VERSION)
        message(FATAL_ERROR "Zenvar builds with JUCE 7 from ${ZENVAR_JUCE_OLDEST_VERSION} on, but found JUCE ${version} "
                            "in ${origin}. Name another one with -DZENVAR_JUCE_DIR=<JUCE source tree> or "
                            "-DJUCE_DIR=<prefix>/lib/cmake/JUCE-<version>.")
    endif()
endfunction()

# Finds or adds the framework and sets the ZENVAR_JUCE_* variables above. A macro, because the
# framework's CMake files define variables its functions use later.
macro(zenvar_use_juce)
    if(ZENVAR_JUCE_DIR)
        get_filename_component(_zenvar_juce_source_dir "${ZENVAR_JUCE_DIR}" ABSOLUTE)
        _zenvar_check_juce_source_tree("${_zenvar_juce_source_dir}")
        set(_zenvar_juce_origin "the source tree ${_zenvar_juce_source_dir} (ZENVAR_JUCE_DIR, added with add_subdirectory)")

        # Checked before adding it: another major version may not even configure.
        zenvar_get_juce_version("${_zenvar_juce_source_dir}/modules" ZENVAR_JUCE_VERSION)
        _zenvar_check_juce_version("${ZENVAR_JUCE_VERSION}" "${_zenvar_juce_origin}")
        add_subdirectory("${_zenvar_juce_source_dir}" "${CMAKE_BINARY_DIR}/JUCE")
    else()
        # CMake searches on from scratch when JUCE_DIR holds no JUCE package, so a mistyped one
        # would otherwise end in whichever JUCE the search finds.
        set(_zenvar_requested_juce_dir "")

        if(JUCE_DIR)
            get_filename_component(_zenvar_requested_juce_dir "${JUCE_DIR}" REALPATH)
        endif()

        # No version asked for: JUCE's package files accept only their own exact version, so asking
        # for 7.0.5 would make CMake pass over another installed JUCE without a word.
        find_package(JUCE CONFIG REQUIRED)
        get_filename_component(_zenvar_found_juce_dir "${JUCE_DIR}" REALPATH)

        if(_zenvar_requested_juce_dir AND NOT _zenvar_requested_juce_dir STREQUAL _zenvar_found_juce_dir)
            set(JUCE_DIR "${_zenvar_requested_juce_dir}" CACHE PATH "The installed JUCE package to build with" FORCE)
            message(FATAL_ERROR "JUCE_DIR=${_zenvar_requested_juce_dir} holds no JUCE package (JUCEConfig.cmake); "
                                "give <prefix>/lib/cmake/JUCE-<version> of an installed JUCE, or "
                                "-DZENVAR_JUCE_DIR=<folder> for a JUCE source tree.")
        endif()

        set(_zenvar_juce_origin "the installed package ${JUCE_DIR} (JUCE_DIR)")
    endif()

    get_target_property(ZENVAR_JUCE_MODULES_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    zenvar_get_juce_version("${ZENVAR_JUCE_MODULES_DIR}" ZENVAR_JUCE_VERSION)
    _zenvar_check_juce_version("${ZENVAR_JUCE_VERSION}" "${_zenvar_juce_origin}")

    _zenvar_find_juce_system_codecs("${ZENVAR_JUCE_MODULES_DIR}" ZENVAR_JUCE_SYSTEM_CODECS)

    if(ZENVAR_JUCE_SYSTEM_CODECS)
        list(JOIN ZENVAR_JUCE_SYSTEM_CODECS " " _zenvar_juce_codecs)
        set(_zenvar_juce_codecs "the system's codecs (${_zenvar_juce_codecs})")
    else()
        set(_zenvar_juce_codecs "its own codecs")
    endif()

    message(STATUS "Zenvar builds with JUCE ${ZENVAR_JUCE_VERSION} from ${_zenvar_juce_origin}; "
                   "modules in ${ZENVAR_JUCE_MODULES_DIR}, ${_zenvar_juce_codecs}")
endmacro()
