# cmake -DOUT=<file.cpp> -DREGULAR=<ttf> -DBOLD=<ttf> -P embed_fonts.cmake
# Writes the two font files as byte strings of one C++ source file.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/embedded_literal.cmake)

function(append_font out_var symbol path)
  embedded_literal(literal size "${path}")
  # One more for the string literal's closing NUL, which is not part of the font.
  math(EXPR storage "${size} + 1")
  set(${out_var} "${${out_var}}extern const unsigned char ${symbol}[${storage}];\nconst unsigned char ${symbol}[${storage}] =\n${literal};\nextern const unsigned long ${symbol}_size;\nconst unsigned long ${symbol}_size = ${size};\n" PARENT_SCOPE)
endfunction()

set(text "// Generated from assets/fonts by embed_fonts.cmake; do not edit.\n")
append_font(text folvyn_lato_regular "${REGULAR}")
append_font(text folvyn_lato_bold "${BOLD}")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
