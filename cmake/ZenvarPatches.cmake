# Patches to code we do not own (the JUCE framework, the vendored CLAP wrapper), applied at
# configure time to copies in the build tree. The originals are never edited. One strict way for
# every patch:
#
# - Patches are unified diffs with paths relative to the patched tree (a/path, b/path) and LF line
#   endings (pinned in .gitattributes); the copies get LF line endings whatever the originals use.
# - A patch must apply exactly: no fuzz, no reversed or already-applied hunks (shifted line numbers
#   are fine). When the patched code changes upstream, configure stops with the patch tool's output,
#   the patch's name and what to do (HINT), so an update cannot silently drop a fix.
# - Copies are only rewritten when their content changes, so a repeated configure rebuilds nothing.
#
#   zenvar_get_patched_paths(<patch file> <out var>)      the paths a patch changes
#   zenvar_stage_patched_copies(SOURCE_DIR <tree> STAGING_DIR <dir> FILES <relative>...
#                               PATCHES <patch>... HINT <text>)
#                                                          copies FILES, applies PATCHES in order
#   zenvar_publish_patched_copies(STAGING_DIR <dir> COPY_DIR <dir> FILES <relative>...)
#                                                          moves the staged copies into place

function(_zenvar_find_patch_program out_var)
    find_package(Git QUIET)
    get_filename_component(git_dir "${GIT_EXECUTABLE}" DIRECTORY)
    # Git for Windows carries a patch program.
    find_program(ZENVAR_PATCH_EXECUTABLE patch HINTS "${git_dir}/../usr/bin" "$ENV{ProgramFiles}/Git/usr/bin")

    if(NOT ZENVAR_PATCH_EXECUTABLE)
        message(FATAL_ERROR "Patching code we do not own needs the 'patch' program "
                            "(Debian: apt-get install patch; Windows: Git for Windows has one)")
    endif()

    set(${out_var} "${ZENVAR_PATCH_EXECUTABLE}" PARENT_SCOPE)
endfunction()

function(zenvar_get_patched_paths patch_file out_var)
    file(STRINGS "${patch_file}" new_file_lines REGEX "^\\+\\+\\+ b/")
    set(paths "")

    foreach(line IN LISTS new_file_lines)
        string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]+).*$" "\\1" relative "${line}")
        list(APPEND paths "${relative}")
    endforeach()

    if(NOT paths)
        message(FATAL_ERROR "${patch_file} changes no file (expected '+++ b/<path>' lines)")
    endif()

    list(REMOVE_DUPLICATES paths)
    set(${out_var} "${paths}" PARENT_SCOPE)
endfunction()

function(zenvar_stage_patched_copies)
    cmake_parse_arguments(ARG "" "SOURCE_DIR;STAGING_DIR;HINT" "FILES;PATCHES" ${ARGN})
    _zenvar_find_patch_program(patch_program)
    file(REMOVE_RECURSE "${ARG_STAGING_DIR}")

    foreach(relative IN LISTS ARG_FILES)
        set(original "${ARG_SOURCE_DIR}/${relative}")

        if(NOT EXISTS "${original}")
            message(FATAL_ERROR "${original} does not exist")
        endif()

        file(READ "${original}" content)
        string(REPLACE "\r\n" "\n" content "${content}")
        file(WRITE "${ARG_STAGING_DIR}/${relative}" "${content}")
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    endforeach()

    foreach(patch_file IN LISTS ARG_PATCHES)
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
        execute_process(
            COMMAND "${patch_program}" -p1 -N -t -F 0 --no-backup-if-mismatch -d "${ARG_STAGING_DIR}" -i "${patch_file}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if(NOT result EQUAL 0)
            get_filename_component(patch_name "${patch_file}" NAME)
            message(FATAL_ERROR "Patch ${patch_name} does not apply exactly to ${ARG_SOURCE_DIR}:\n"
                                "${output}\n${ARG_HINT}")
        endif()
    endforeach()
endfunction()

function(zenvar_publish_patched_copies)
    cmake_parse_arguments(ARG "" "STAGING_DIR;COPY_DIR" "FILES" ${ARGN})

    foreach(relative IN LISTS ARG_FILES)
        get_filename_component(destination_dir "${ARG_COPY_DIR}/${relative}" DIRECTORY)
        file(MAKE_DIRECTORY "${destination_dir}")
        file(COPY_FILE "${ARG_STAGING_DIR}/${relative}" "${ARG_COPY_DIR}/${relative}" ONLY_IF_DIFFERENT)
    endforeach()

    file(REMOVE_RECURSE "${ARG_STAGING_DIR}")
endfunction()
