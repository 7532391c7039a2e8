# Fails unless every DLL that a Windows binary imports comes with Windows itself, so the binary
# runs on a bare Windows machine with nothing installed beside it. Run as a test of the Windows
# build:
#   cmake -DOBJDUMP=<x86_64-w64-mingw32-objdump> -DBINARY=<dll or exe> -P WindowsImportsCheck.cmake

cmake_minimum_required(VERSION 3.22)

# Windows' own libraries that JUCE, the C run-time and our code use (msvcrt.dll is the C run-time
# every Windows version carries). A library missing here is either a new system library to add,
# or one that must be linked statically instead.
set(windows_system_libraries
    advapi32 comctl32 comdlg32 crypt32 d2d1 dwrite dxgi gdi32 imm32 kernel32 msimg32 msvcrt ole32
    oleaut32 opengl32 rpcrt4 setupapi shell32 shlwapi user32 uxtheme version winmm wininet winspool.drv
    ws2_32 wsock32)

execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}" OUTPUT_VARIABLE dump ERROR_VARIABLE error RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed: ${error}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" import_lines "${dump}")

if(NOT import_lines)
    message(FATAL_ERROR "${BINARY} shows no imported DLLs; is it a Windows binary?")
endif()

set(imports "")
set(foreign "")

foreach(line IN LISTS import_lines)
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" name)
    list(APPEND imports "${name}")
    string(REGEX REPLACE "\\.dll$" "" stem "${name}")

    if(NOT stem IN_LIST windows_system_libraries AND NOT name IN_LIST windows_system_libraries)
        list(APPEND foreign "${name}")
    endif()
endforeach()

list(JOIN imports " " import_list)
message(STATUS "${BINARY} imports: ${import_list}")

if(foreign)
    list(JOIN foreign " " foreign_list)
    message(FATAL_ERROR "${BINARY} imports libraries that do not come with Windows: ${foreign_list}")
endif()
