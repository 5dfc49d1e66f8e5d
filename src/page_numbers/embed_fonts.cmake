# cmake -DOUT=<file.cpp> -DREGULAR=<ttf> -DBOLD=<ttf> -P embed_fonts.cmake
# Writes the two font files as byte strings of one C++ source file.
function(append_font out_var symbol path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # One more for the string literal's closing NUL, which is not part of the font.
  math(EXPR storage "${size} + 1")
  # Every byte becomes an escape, so no escape can swallow the next character.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){64})" "\\1\"\n\"" escaped "${escaped}")
  set(${out_var} "${${out_var}}extern const unsigned char ${symbol}[${storage}];\nconst unsigned char ${symbol}[${storage}] =\n\"${escaped}\";\nextern const unsigned long ${symbol}_size;\nconst unsigned long ${symbol}_size = ${size};\n" PARENT_SCOPE)
endfunction()

set(text "// Generated from assets/fonts by embed_fonts.cmake; do not edit.\n")
append_font(text folvyn_lato_regular "${REGULAR}")
append_font(text folvyn_lato_bold "${BOLD}")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
