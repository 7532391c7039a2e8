# Cross-compiles for Windows x64 with Debian's MinGW-w64 (scripts/build-windows.sh uses it).
#
# - The posix thread model: std::thread, std::mutex and friends, which JUCE and our code use.
# - Linked with -static: the plug-in DLL and the test programs carry the C++ run-time, libgcc and
#   winpthreads inside and import only Windows system libraries.
# - Libraries are searched only in MinGW's own folder (zlib from libz-mingw-w64-dev) and in
#   ZENVAR_WINDOWS_SYSROOT, where scripts/windows/sysroot.sh builds the others. Packages outside
#   those roots, such as Debian's JUCE, need their folder given (JUCE_DIR).
# - Programs built with it run under Wine (CMAKE_CROSSCOMPILING_EMULATOR), so CTest can run the
#   tests here, inside a Wine session (scripts/windows/wine-session.sh).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZENVAR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENVAR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENVAR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENVAR_MINGW_TRIPLET}-windres)

# CMake reads this file again for its own test projects, where only listed variables survive.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZENVAR_WINDOWS_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${ZENVAR_MINGW_TRIPLET} ${ZENVAR_WINDOWS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config too sees only the Windows libraries, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${ZENVAR_WINDOWS_SYSROOT}/lib/pkgconfig:/usr/${ZENVAR_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# libz-mingw-w64-dev also has an import library for zlib1.dll, which FindZLIB would prefer.
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Under Wine, through a script that keeps Wine's own programs off CTest's pipes.
get_filename_component(ZENVAR_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../../scripts/windows/wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR bash "${ZENVAR_WINE_RUN}")
