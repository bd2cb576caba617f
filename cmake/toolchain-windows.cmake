# Cross-compiling the Windows stub (64-bit, x86-64) with Debian's
# g++-mingw-w64-x86-64 (see "Every machine's stub" in CMakeLists.txt). The
# stub links no C runtime, only kernel32, so the compiler checks compile
# without linking.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Nothing but what the stub's link names (kernel32): not the usual list of
# Windows libraries a program gets by default.
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
