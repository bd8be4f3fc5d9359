# Build types Asan and Ubsan: an optimised debug build with the address or
# the undefined-behaviour sanitizer, for the native build.
#
# When the build type is given on the command line, project() has already
# made its flag entries, empty, so the defaults are put in unless the user
# chose flags of their own.
function(kestrova_sanitizer_build_type type compile_flags link_flags)
  string(TOUPPER ${type} upper)
  if(NOT CMAKE_CXX_FLAGS_${upper})
    set(CMAKE_CXX_FLAGS_${upper} "${compile_flags}"
        CACHE STRING "Flags for the ${type} build type" FORCE)
  endif()
  if(NOT CMAKE_EXE_LINKER_FLAGS_${upper})
    set(CMAKE_EXE_LINKER_FLAGS_${upper} "${link_flags}"
        CACHE STRING "Linker flags for the ${type} build type" FORCE)
  endif()
endfunction()

kestrova_sanitizer_build_type(Asan
  "-O1 -g -fsanitize=address -fno-omit-frame-pointer" "-fsanitize=address")
kestrova_sanitizer_build_type(Ubsan
  "-O1 -g -fsanitize=undefined -fno-sanitize-recover=all" "-fsanitize=undefined")

# kestrova_require_sanitizer(TARGET): in a sanitizer build, fails the build
# of TARGET when its executable does not call into the sanitizer, so that a
# run of the tests can never pass unguarded.
function(kestrova_require_sanitizer target)
  if(CMAKE_BUILD_TYPE STREQUAL "Asan")
    set(symbol "__asan_init")
  elseif(CMAKE_BUILD_TYPE STREQUAL "Ubsan")
    set(symbol "__ubsan_handle_")
  else()
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DFILE=$<TARGET_FILE:${target}>
            -DSYMBOL=${symbol} -P ${PROJECT_SOURCE_DIR}/cmake/CheckSanitizer.cmake
    VERBATIM)
endfunction()
