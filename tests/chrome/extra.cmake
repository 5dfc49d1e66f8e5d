# The real-browser test decodes the screenshot with the program's own PNG reader.
target_link_libraries(chrome_test PRIVATE folvyn_imgops)
