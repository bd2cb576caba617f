# Cross-compiling the x86-64 stub with Debian's g++-x86-64-linux-gnu, on a
# machine of another kind (see "Every machine's stub" in CMakeLists.txt). The
# stub links no C library, so the compiler checks compile without linking.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-linux-gnu-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
