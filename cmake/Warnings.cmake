# kestrova_warnings(TARGET): the warnings every target of ours is built with.
function(kestrova_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wconversion -Wno-sign-conversion)
endfunction()
