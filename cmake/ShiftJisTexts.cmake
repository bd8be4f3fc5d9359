# kestrova_shift_jis_texts(TARGET): the target's sources are UTF-8 and its
# string literals, the user's Japanese texts among them, are Shift_JIS
# (code page 932) in the program, as the ANSI functions expect them.
function(kestrova_shift_jis_texts target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
endfunction()
