# Fails when a library the shipped binaries really link is not named in THIRD-PARTY-NOTICES.md,
# so the notices cannot fall behind the build. Run as a test:
#   cmake -DNOTICES=<THIRD-PARTY-NOTICES.md> -DOBJDUMP=<objdump> "-DBINARIES=<a;b>" -P ThirdPartyNoticesCheck.cmake
#   cmake -DNOTICES=<THIRD-PARTY-NOTICES.md> "-DLINK_MAPS=<a.map;b.map>" -P ThirdPartyNoticesCheck.cmake
#
# BINARIES (ELF): every shared library in their NEEDED entries (objdump -p).
# LINK_MAPS (the GNU linker's -Map output of a static Windows link): every archive a member was
# taken from, and every object file linked from outside the build tree (the run-time's start-up
# files). Our own archives and objects, which live in BUILD_DIR, are ours.
# Each name must appear in the notices between backquotes, as `libname.so.1` or `libname.a`.

cmake_minimum_required(VERSION 3.22)

file(READ "${NOTICES}" notices)
set(linked "")

foreach(binary IN LISTS BINARIES)
    execute_process(COMMAND "${OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE dump ERROR_VARIABLE error RESULT_VARIABLE result)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -p ${binary} failed: ${error}")
    endif()

    string(REGEX MATCHALL "NEEDED +[^\r\n]+" needed_lines "${dump}")

    if(NOT needed_lines)
        message(FATAL_ERROR "${binary} shows no NEEDED libraries; is it a shared ELF binary?")
    endif()

    foreach(line IN LISTS needed_lines)
        string(REGEX REPLACE "^NEEDED +" "" name "${line}")
        string(STRIP "${name}" name)
        list(APPEND linked "${name}")
    endforeach()
endforeach()

foreach(map IN LISTS LINK_MAPS)
    if(NOT EXISTS "${map}")
        message(FATAL_ERROR "no link map at ${map}; build the Windows binaries first")
    endif()

    file(STRINGS "${map}" lines)
    set(found_in_map 0)

    foreach(line IN LISTS lines)
        # "path/libpng16.a(png.c.obj)" opens each line of the archive members the linker took.
        if(line MATCHES "^([^ (]+\\.a)\\(")
            set(input "${CMAKE_MATCH_1}")
        # "LOAD path/crt2.o": an object file named on the link line.
        elseif(line MATCHES "^LOAD ([^ ]+\\.o(bj)?)$")
            set(input "${CMAKE_MATCH_1}")
        else()
            continue()
        endif()

        file(TO_CMAKE_PATH "${input}" input)
        get_filename_component(input "${input}" ABSOLUTE)
        string(FIND "${input}" "${BUILD_DIR}/" in_build)

        if(in_build EQUAL 0)
            continue()
        endif()

        get_filename_component(name "${input}" NAME)
        list(APPEND linked "${name}")
        set(found_in_map 1)
    endforeach()

    if(NOT found_in_map)
        message(FATAL_ERROR "${map} names no library from outside the build; is it a GNU linker map?")
    endif()
endforeach()

if(NOT linked)
    message(FATAL_ERROR "nothing to check: give BINARIES or LINK_MAPS")
endif()

list(REMOVE_DUPLICATES linked)
list(SORT linked)
set(missing "")

foreach(name IN LISTS linked)
    string(FIND "${notices}" "`${name}`" position)

    if(position EQUAL -1)
        list(APPEND missing "${name}")
    endif()
endforeach()

list(JOIN linked " " linked_list)
message(STATUS "linked: ${linked_list}")

if(missing)
    list(JOIN missing " " missing_list)
    message(FATAL_ERROR "linked but not in ${NOTICES}: ${missing_list}\n"
                        "Name each there with its component and licence (and its licence text in licences/).")
endif()
