# Build types Asan and Ubsan: a debug build with the address or the
# undefined-behaviour sanitizer, for the native build.
set(CMAKE_CXX_FLAGS_ASAN "-O1 -g -fsanitize=address -fno-omit-frame-pointer"
    CACHE STRING "Flags for the Asan build type")
set(CMAKE_EXE_LINKER_FLAGS_ASAN "-fsanitize=address"
    CACHE STRING "Linker flags for the Asan build type")
set(CMAKE_CXX_FLAGS_UBSAN "-O1 -g -fsanitize=undefined -fno-sanitize-recover=all"
    CACHE STRING "Flags for the Ubsan build type")
set(CMAKE_EXE_LINKER_FLAGS_UBSAN "-fsanitize=undefined"
    CACHE STRING "Linker flags for the Ubsan build type")
