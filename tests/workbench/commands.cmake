# Every command of the workbench once, headless: the message bar's blinking light, the picture
# copied and pasted as a picture, the scroll bar, Copy and Paste of text through the clipboard,
# the page's button, Save layout / Open layout (the colour saved comes back and the menu read
# from the file still works, keys included), zoom and scrolling of the picture, Help > About,
# Tools > Fail with Retry, and closing with changes answered Yes.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

run_workbench(commands [=[
wait 500            # the message bar's light blinks every half second
wait 500
wait 500
wait 500
click 211 98        # the Picture tab
key Ctrl+C          # copies the picture
click 80 98         # the Notes tab
key Ctrl+V          # "A picture of 160 x 120 pixels."
dump picture.txt
click 144 98        # the Scroll tab
click 300 140       # the bar's page area: 10
click 358 140       # its right arrow: 11
key Ctrl+C          # copies "Value: 11"
click 80 98         # the Notes tab
key Ctrl+V          # the notes become "Value: 11"
click 126 218       # Upper case
key Ctrl+K          # the next colour (200, 220, 255)
key Ctrl+Shift+S    # Save layout
key Ctrl+K          # another colour, not saved
key Ctrl+Shift+O    # Open layout: the saved colour again
key Ctrl+E          # the keys of the menu read back: zoom 2
key Alt+T           # its Tools menu: zoom 3
key I
click 211 98        # the Picture tab: 480 x 360 pixels in a 500 x 240 control
click 557 363       # its bar's down arrow, twice: scrolled 2 pixels
wait 300
click 557 363
key Alt+H           # Help > About
key A
key Return
key Alt+T           # Tools > Fail: the error dialog
key F
key R               # Retry: the command runs again and goes through
dump tree.txt
close
key Y               # keep the changes
]=] 0)

expect_text("the report" "${run_output}"
    "copies 2 pastes 2 saved 1 opened 1 abouts 1 fail-calls 2 fail-done 1"
    "pane FFDCC8" "picture -2,0")
expect_file(tree.txt "text=\"Korvel - Workbench\"" "text=\"VALUE: 11\"" "text=\"Value: 11\""
    "text=\"Zoom: 3x\"")
expect_file(Error.log "failed on purpose")
expect_file(picture.txt "text=\"A picture of 160 x 120 pixels.\"" "TMSGBAR")
if(NOT run_output MATCHES "blinks ([0-9]+)" OR CMAKE_MATCH_1 LESS 3)
    message(FATAL_ERROR "the light did not blink three times in 2 s:\n${run_output}")
endif()

# The layout file: one object record of the window (menu, brush and colour inside), then 0x1A.
file(READ "${LAYOUT}" head LIMIT 12 HEX)
if(NOT head MATCHES "^4f....0700" OR NOT head MATCHES "5457494e444f57$")
    message(FATAL_ERROR "the layout file does not start with a TWINDOW record: ${head}")
endif()
file(READ "${LAYOUT}" layout HEX)
if(NOT layout MATCHES "1a$")
    message(FATAL_ERROR "the layout file does not end with 0x1A")
endif()
expect_bytes(layout.kvo "TMENUITEM" "Save &layout..." "nClrPane")

# Yes kept the changed notes and value with the settings.
expect_setting(Document Notes "VALUE: 11")
expect_setting(Document Value 11)
expect_setting(Picture Zoom 3)

# Without --layout, Save layout writes workbench.kvo beside the settings and Open layout asks
# with the file dialog, which offers that file (the only one left).
set(LAYOUT_ARGS)
file(REMOVE "${LAYOUT}")
run_workbench(dialog [=[
key Ctrl+Shift+S    # the default colour
key Ctrl+K
key Ctrl+Shift+O    # the file dialog, workbench.kvo chosen
key Return
]=] 0)
expect_text("the report" "${run_output}" "saved 1 opened 1" "pane D8E9EC")
expect_bytes(workbench.kvo "TWINDOW")
