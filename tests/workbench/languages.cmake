# The Languages page: a line in each of six scripts (Latin with accents, Cyrillic, Greek, Japanese,
# Hebrew, Arabic), each a static text holding its UTF-8 unchanged; Copy there puts the six lines
# on the clipboard. The snapshot languages.png is the page for a person to look at; the glyphs
# themselves are checked against FreeType by the text tests.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

run_workbench(languages [=[
click 293 98        # the Languages tab
snapshot languages.png
dump tree.txt
key Ctrl+C          # copies the six lines
close
]=] 0)

expect_text("the report" "${run_output}" "copies 1 ")
expect_file(tree.txt
    "text=\"Français : café crème, déjà vu\""
    "text=\"Русский: Привет, мир\""
    "text=\"Ελληνικά: Καλημέρα κόσμε\""
    "text=\"日本語: こんにちは世界\""
    "text=\"עברית: שלום עולם\""
    "text=\"العربية: مرحبا بالعالم\"")
# The page is the one shown: its six lines are visible.
file(STRINGS "${WORKDIR}/tree.txt" shown REGEX "STATIC id=[0-9]+ visible=1 ")
list(LENGTH shown count)
if(NOT count EQUAL 6)
    message(FATAL_ERROR "the Languages page shows ${count} lines, not 6")
endif()
expect_file(languages.png "PNG")
