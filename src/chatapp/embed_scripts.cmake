# cmake -DOUT=<file.cpp> -DDIR=<folder> -P embed_scripts.cmake
# Writes each page script <name>.js of the folder as the string constant
# folvyn::chatapp::scripts::<name> of one C++ source file, which page.hpp
# declares.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/embedded_literal.cmake)

file(GLOB scripts LIST_DIRECTORIES false "${DIR}/*.js")
list(SORT scripts)
set(text "// Generated from src/chatapp/scripts by embed_scripts.cmake; do not edit.\n#include \"chatapp/page.hpp\"\n\nnamespace folvyn::chatapp::scripts {\n")
foreach(script ${scripts})
  get_filename_component(name "${script}" NAME_WE)
  if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "${script}: a page script's name is its constant's, in lower case and underscores")
  endif()
  embedded_literal(literal size "${script}")
  set(text "${text}\nnamespace {\nconstexpr char ${name}_text[] =\n${literal};\n} // namespace\nconst std::string_view ${name}{${name}_text, ${size}};\n")
endforeach()
set(text "${text}\n} // namespace folvyn::chatapp::scripts\n")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
