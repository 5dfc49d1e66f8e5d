# The small test fonts (GPOS pair kerning, legacy kern tables, real fonts
# without GPOS) are built from make_fonts.py with Debian's python3-fonttools.
find_program(FOLVYN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(lettering_fonts ${CMAKE_BINARY_DIR}/lettering_fonts)
set(lettering_font_files
  ${lettering_fonts}/kern-gpos.ttf ${lettering_fonts}/kern-legacy.ttf ${lettering_fonts}/kern-apple.ttf
  ${lettering_fonts}/lato-kern-only.ttf ${lettering_fonts}/dejavu-kern-only.ttf)
add_custom_command(OUTPUT ${lettering_font_files}
  COMMAND ${FOLVYN_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/lettering/make_fonts.py ${lettering_fonts}
          ${CMAKE_SOURCE_DIR}/assets/fonts
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/lettering/make_fonts.py ${CMAKE_SOURCE_DIR}/assets/fonts/Lato-Bold.ttf
  COMMENT "Building the lettering test fonts")
add_custom_target(lettering_test_fonts DEPENDS ${lettering_font_files})
add_dependencies(lettering_test lettering_test_fonts)
target_compile_definitions(lettering_test PRIVATE FOLVYN_LETTERING_FONTS="${lettering_fonts}")
