# Cross-compiling the aarch64 stub with Debian's g++-aarch64-linux-gnu (see
# "Every machine's stub" in CMakeLists.txt). The stub links no C library, so
# the compiler checks compile without linking.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
