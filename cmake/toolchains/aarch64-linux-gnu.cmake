# Cross-compiles for Linux on 64-bit ARM with Debian's cross compilers (g++-aarch64-linux-gnu),
# against the arm64 libraries Debian's multiarch installs beside the build machine's own
# (dpkg --add-architecture arm64; scripts/build-arm64.sh does both).
#
# - Libraries, packages and pkg-config modules come from the arm64 folders only
#   (/usr/lib/aarch64-linux-gnu, which CMAKE_LIBRARY_ARCHITECTURE makes CMake search in place of
#   the build machine's, and the architecture-free /usr/share).
#   Debian's JUCE, which serves every architecture from one folder, needs that folder given
#   (JUCE_DIR); its juceaide runs on the build machine.
# - Programs built with it run under qemu's user-mode emulator (CMAKE_CROSSCOMPILING_EMULATOR),
#   which finds the arm64 loader and libraries where multiarch put them, so CTest can run the
#   tests here.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
