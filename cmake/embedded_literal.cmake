# embedded_literal(<literal_var> <size_var> <path>): the bytes of a file as
# the text of a C++ string literal, and their count, for the script-mode
# steps that embed files into the program (include this file from them).
# Every byte becomes an escape, so no escape can swallow the next character.
function(embedded_literal literal_var size_var path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){64})" "\\1\"\n\"" escaped "${escaped}")
  set(${literal_var} "\"${escaped}\"" PARENT_SCOPE)
  set(${size_var} ${size} PARENT_SCOPE)
endfunction()
