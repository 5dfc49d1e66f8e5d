# Time from launch to the first contentful paint of the real window, against
# a minimal WebKitGTK window with one module script (bench/first_paint.sh).
add_executable(first_paint_probe ${CMAKE_SOURCE_DIR}/bench/first_paint_probe.cpp)
target_link_libraries(first_paint_probe PRIVATE folvyn_lib)
