# Mends faults of the JUCE framework at build time, without copying the framework into the
# repository. Each fix is a patch file in cmake/juce-fixes/. At configure time the files a patch
# touches are copied into the build tree and patched there. The JUCE targets named then compile
# those copies instead of the framework's files; everything a patch does not touch still comes
# from the framework's own folder.
#
#   zenvar_apply_juce_fixes(<name>
#       MODULES_DIR <folder holding juce_core/, juce_audio_plugin_client/, ...>
#       TARGETS <the JUCE module or plug-in wrapper targets that compile the patched files>
#       FIXES <fix>...)
#
# - MODULES_DIR is the framework to mend: Debian's /usr/share/juce/modules, or the modules/ folder
#   of any JUCE source tree.
# - A fix named "x" comes in variants juce-fixes/x.<version>.patch: each serves its version and the
#   ones after it, up to the next variant (x.7.0.5.patch is the base, for Debian's JUCE). The
#   framework's version is read from its juce_core.h. A framework older than every variant stops
#   configure. A variant is one more file beside the others; scripts/check-juce-patches.sh
#   dry-runs every variant against the JUCE trees it is given.
# - Where the framework mends the fault itself from some version on, juce-fixes/x.<version>.upstream
#   says so (its text names the framework's change): from that version up to the next variant the
#   fix is not applied, and configure says so.
# - Patches are unified diffs with paths relative to MODULES_DIR (a/juce_core/..., b/juce_core/...),
#   applied strictly by cmake/ZenvarPatches.cmake, as the patches to the vendored CLAP wrapper are.
#   A framework update that changes the mended code, or already mends it, cannot go unnoticed.
# - Call it once per set of targets: a target whose sources another call already moved to its
#   copies stops configure. To mend more files of the same targets, add a fix to the same call.
# - The targets' sources in a patched module are copied beside the patched files, so that their
#   relative includes reach the patched copies. Every other relative include in a copy is
#   rewritten to the framework's file by its absolute path; nothing else about the build changes.
# - A patched file must be reached from its module's own sources through relative includes, as
#   JUCE's .cpp files are. A header that other code includes as <module/...> would keep coming
#   from the framework: a patch that mends a header (.h) also changes the including .cpp file to
#   include it by a relative path, and configure stops when no patched copy reaches a patched
#   header that way. A patched header's module need not be compiled by the TARGETS.
# - The copies live in <build>/juce-fixes/<name>/, at their paths inside MODULES_DIR.

include(ZenvarPatches)

set(ZENVAR_JUCE_FIXES_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-fixes")

# The version of the framework in `modules_dir`, as juce_core.h declares it (for example 7.0.5).
function(zenvar_get_juce_version modules_dir out_var)
    file(STRINGS "${modules_dir}/juce_core/juce_core.h" version_line REGEX "^[ \t]*version:[ \t]*[0-9]")
    string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${version_line}")

    if(NOT version)
        message(FATAL_ERROR "No JUCE version found in ${modules_dir}/juce_core/juce_core.h")
    endif()

    set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

# The patch file for `fix` and the framework `version`: the variant with the highest version not
# above it; empty when that variant says the framework mends the fault itself (x.<version>.upstream).
function(_zenvar_find_juce_fix fix version out_var)
    set(chosen "")
    set(chosen_version "0")
    file(GLOB variants "${ZENVAR_JUCE_FIXES_DIR}/${fix}.*.patch" "${ZENVAR_JUCE_FIXES_DIR}/${fix}.*.upstream")

    foreach(variant IN LISTS variants)
        get_filename_component(variant_name "${variant}" NAME)
        string(LENGTH "${fix}." prefix_length)
        string(SUBSTRING "${variant_name}" ${prefix_length} -1 variant_version)
        string(REGEX REPLACE "\\.(patch|upstream)$" "" variant_version "${variant_version}")

        if(variant_version MATCHES "^[0-9]+(\\.[0-9]+)*$"
           AND variant_version VERSION_LESS_EQUAL version AND variant_version VERSION_GREATER chosen_version)
            set(chosen "${variant}")
            set(chosen_version "${variant_version}")
        endif()
    endforeach()

    if(NOT chosen)
        message(FATAL_ERROR "No variant of JUCE fix '${fix}' serves JUCE ${version} "
                            "(${ZENVAR_JUCE_FIXES_DIR}/${fix}.<version>.patch, version at most ${version})")
    endif()

    if(chosen MATCHES "\\.upstream$")
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${chosen}")
        set(chosen "")
    endif()

    set(${out_var} "${chosen}" PARENT_SCOPE)
endfunction()

# Points the relative includes of the copy of `relative` that no other copy answers at the
# framework's files, by their absolute paths.
function(_zenvar_redirect_juce_includes modules_dir relative copy_dir)
    file(READ "${copy_dir}/${relative}" content)
    get_filename_component(original_dir "${modules_dir}/${relative}" DIRECTORY)
    get_filename_component(copy_file_dir "${copy_dir}/${relative}" DIRECTORY)
    string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" includes "${content}")
    list(REMOVE_DUPLICATES includes)

    foreach(include IN LISTS includes)
        string(REGEX REPLACE "^.*\"([^\"]+)\"$" "\\1" included "${include}")

        if(NOT EXISTS "${copy_file_dir}/${included}" AND EXISTS "${original_dir}/${included}")
            get_filename_component(absolute "${original_dir}/${included}" ABSOLUTE)
            string(REPLACE "${include}" "#include \"${absolute}\"" content "${content}")
        endif()
    endforeach()

    file(WRITE "${copy_dir}/${relative}" "${content}")
endfunction()

# Stops configure unless one of the `copied_files` in `copy_dir` includes the patched `header` by
# a relative path that reaches its copy: otherwise the framework's own header would be compiled.
function(_zenvar_check_juce_header_reached header copied_files copy_dir)
    get_filename_component(header_name "${header}" NAME)
    get_filename_component(copy "${copy_dir}/${header}" ABSOLUTE)

    foreach(relative IN LISTS copied_files)
        if(relative STREQUAL header)
            continue()
        endif()

        file(STRINGS "${copy_dir}/${relative}" include_lines REGEX "#[ \t]*include[ \t]*\"[^\"]*${header_name}\"")
        get_filename_component(including_dir "${copy_dir}/${relative}" DIRECTORY)

        foreach(line IN LISTS include_lines)
            string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
            get_filename_component(reached "${including_dir}/${included}" ABSOLUTE)

            if(reached STREQUAL copy)
                return()
            endif()
        endforeach()
    endforeach()

    message(FATAL_ERROR "JUCE fixes: the patched ${header} is included by none of the patched files through a "
                        "relative path, so the framework's own copy would be compiled; patch the .cpp file that "
                        "includes it to include it relatively")
endfunction()

function(zenvar_apply_juce_fixes name)
    cmake_parse_arguments(ARG "" "MODULES_DIR" "TARGETS;FIXES" ${ARGN})

    if(NOT ARG_MODULES_DIR OR NOT ARG_TARGETS OR NOT ARG_FIXES)
        message(FATAL_ERROR "zenvar_apply_juce_fixes(${name}) needs MODULES_DIR, TARGETS and FIXES")
    endif()

    get_filename_component(modules_dir "${ARG_MODULES_DIR}" ABSOLUTE)
    zenvar_get_juce_version("${modules_dir}" version)

    set(copy_dir "${CMAKE_BINARY_DIR}/juce-fixes/${name}")
    set(staging_dir "${CMAKE_BINARY_DIR}/juce-fixes/${name}.staging")

    # The patch files, the framework files they touch and the modules those files belong to
    # (patched headers aside: they are reached through the patched .cpp files that include them).
    set(patch_files "")
    set(patched_files "")
    set(patched_headers "")
    set(modules "")
    set(fixes_mended_upstream "")

    foreach(fix IN LISTS ARG_FIXES)
        _zenvar_find_juce_fix("${fix}" "${version}" patch_file)

        if(NOT patch_file)
            list(APPEND fixes_mended_upstream "${fix}")
            continue()
        endif()

        list(APPEND patch_files "${patch_file}")
        zenvar_get_patched_paths("${patch_file}" relatives)

        foreach(relative IN LISTS relatives)
            string(REGEX MATCH "^[^/]+" module "${relative}")
            list(APPEND patched_files "${relative}")

            if(relative MATCHES "\\.h$")
                list(APPEND patched_headers "${relative}")
            else()
                list(APPEND modules "${module}")
            endif()
        endforeach()
    endforeach()

    list(REMOVE_DUPLICATES patched_files)
    list(REMOVE_DUPLICATES modules)
    set(copied_files ${patched_files})

    # Each target's sources in those modules are copied beside the patched files.
    set(compiled_modules "")

    foreach(target IN LISTS ARG_TARGETS)
        get_target_property(aliased "${target}" ALIASED_TARGET)

        if(aliased)
            set(target "${aliased}")
        endif()

        if(NOT TARGET "${target}")
            message(FATAL_ERROR "zenvar_apply_juce_fixes(${name}): no target ${target}")
        endif()

        get_target_property(sources "${target}" INTERFACE_SOURCES)
        set(new_sources "")

        foreach(source IN LISTS sources)
            file(RELATIVE_PATH relative "${modules_dir}" "${source}")
            string(REGEX MATCH "^[^/]+" module "${relative}")

            if(relative MATCHES "^\\.\\./" OR NOT module IN_LIST modules)
                list(APPEND new_sources "${source}")
                continue()
            endif()

            list(APPEND copied_files "${relative}")
            list(APPEND new_sources "${copy_dir}/${relative}")
            list(APPEND compiled_modules "${module}")
        endforeach()

        if(new_sources STREQUAL sources)
            message(FATAL_ERROR "zenvar_apply_juce_fixes(${name}): ${target} compiles nothing of ${modules} "
                                "from ${modules_dir}; either it is the wrong target, or another call already "
                                "moved its sources to patched copies (add the fix to that call instead)")
        endif()

        set_property(TARGET "${target}" PROPERTY INTERFACE_SOURCES "${new_sources}")
    endforeach()

    # A patched module that none of the targets compiles would leave its fix silently unused.
    foreach(module IN LISTS modules)
        if(NOT module IN_LIST compiled_modules)
            message(FATAL_ERROR "zenvar_apply_juce_fixes(${name}): the fixes change ${module}, but none of "
                                "${ARG_TARGETS} compiles it; add its target to TARGETS")
        endif()
    endforeach()

    list(REMOVE_DUPLICATES copied_files)

    zenvar_stage_patched_copies(
        SOURCE_DIR "${modules_dir}"
        STAGING_DIR "${staging_dir}"
        FILES ${copied_files}
        PATCHES ${patch_files}
        HINT "Add a variant for JUCE ${version} beside it (<fix>.${version}.patch in ${ZENVAR_JUCE_FIXES_DIR}), or drop the fix if JUCE ${version} already contains it.")

    foreach(relative IN LISTS copied_files)
        _zenvar_redirect_juce_includes("${modules_dir}" "${relative}" "${staging_dir}")
    endforeach()

    foreach(header IN LISTS patched_headers)
        _zenvar_check_juce_header_reached("${header}" "${copied_files}" "${staging_dir}")
    endforeach()

    zenvar_publish_patched_copies(STAGING_DIR "${staging_dir}" COPY_DIR "${copy_dir}" FILES ${copied_files})
    list(TRANSFORM patch_files REPLACE "^.*/" "")
    list(JOIN patch_files ", " fix_list)
    message(STATUS "JUCE ${version} in ${modules_dir}: ${name} fixes applied (${fix_list})")

    if(fixes_mended_upstream)
        list(JOIN fixes_mended_upstream ", " upstream_list)
        message(STATUS "JUCE ${version} in ${modules_dir}: not needed, mended by the framework itself: ${upstream_list}")
    endif()
endfunction()
