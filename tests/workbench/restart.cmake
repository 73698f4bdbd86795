# The settings survive a restart: a first run moves the window, selects the Scroll tab, hides the
# Picture tab through the tabs' popup and zooms in twice; closing writes them. The second run
# opens the window as the first one left it, and writes the same settings again.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

# Moved to 150,100 (500 x 380): the tabs are 110 pixels right and 60 down of their usual place.
run_workbench(first [=[
rclick 190 158      # the tabs' popup on the Notes tab
key Down
key Down
key Down            # "&Picture", checked
key Return          # hides it
click 254 158       # the Scroll tab
key Ctrl+E
key Ctrl+E          # zoom 3
dump first.txt
]=] 0 --move 100 150 500 380)
expect_file(first.txt "rect=150,100,650,480 text=\"Korvel - Workbench\"" "text=\"Zoom: 3x\"")
expect_setting(Window Top 100)
expect_setting(Window Left 150)
expect_setting(Window Width 500)
expect_setting(Window Height 380)
expect_setting(Folder Tab 2)
expect_setting(Folder Hidden 3)
expect_setting(Picture Zoom 3)

run_workbench(second "dump second.txt\n" 0)
# The window where it was, the Scroll page shown, the zoom kept.
file(READ "${WORKDIR}/second.txt" tree)
expect_text("the second run's tree" "${tree}" "rect=150,100,650,480 text=\"Korvel - Workbench\""
    "text=\"Zoom: 3x\"")
if(NOT tree MATCHES "STATIC id=[0-9]+ visible=1 [^\n]* text=\"Value: 0\"")
    message(FATAL_ERROR "the Scroll page is not the one shown:\n${tree}")
endif()
# Written again at its end from what the second run restored.
expect_setting(Folder Tab 2)
expect_setting(Folder Hidden 3)
expect_setting(Window Left 150)
