# The Notes page's form: filled in by the keyboard alone (the hot keys of the labels and
# buttons, Tab, typed text, arrows, Space, F4 on the combo box), kept over a restart in the
# settings; filled in by the mouse; and carried through Save layout / Open layout.
# The tree dump shows each control's text and, for buttons, lists and combo boxes, its value
# (rows counted from 0 there; the settings count them from 1).
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

# Page coordinates on the screen: the page starts at 50,112. Rows of the tags list are 16 pixels
# from 246; the country's dropped list starts at 267.

# (a) The keyboard alone. The notes have the focus at the start.
run_workbench(keyboard [=[
key Ctrl+End
key Return
type Second line – café
key Alt+Y           # "&Your name:" hands the focus to the name
type Zoë Lee
key Alt+C           # "&Country:": the combo box
key F4              # drops its list
key Down
key Down            # Germany
key Return          # closes the list
key Alt+G           # "Ta&gs:": the list
key Down            # Work
key Ctrl+Down
key Ctrl+Down       # the caret on Travel
key Ctrl+Space      # Travel joins Work
key Alt+B           # Su&bscribed: ticked
key Alt+I           # H&igh
dump keyboard.txt
snapshot form.png
close
key Y               # keep them
]=] 0)
expect_text("the report" "${run_output}" "changed 1")
expect_file(keyboard.txt "text=\"Nothing pasted yet." "\nSecond line – café\""
    "text=\"Zoë Lee\"" "text=\"Germany\" selected=1" "selected=0,2"
    "text=\"Su&bscribed\" checked=1" "text=\"Lo&w\" checked=0" "text=\"&Medium\" checked=0"
    "text=\"H&igh\" checked=1")
expect_setting(Document Notes "Nothing pasted yet.\\nSecond line – café")
expect_setting(Form Name "Zoë Lee")
expect_setting(Form Country 2)
expect_setting(Form Tags "1,3")
expect_setting(Form Subscribed 1)
expect_setting(Form Priority 3)

# The next start shows them all again, unchanged.
run_workbench(restart "dump restart.txt\n" 0)
expect_text("the report" "${run_output}" "changed 0")
expect_file(restart.txt "text=\"Zoë Lee\"" "text=\"Germany\" selected=1" "selected=0,2"
    "text=\"Su&bscribed\" checked=1" "text=\"H&igh\" checked=1" "Second line – café")
expect_setting(Form Tags "1,3")

# (b) The mouse: over the values of (a).
run_workbench(mouse [=[
click 400 217       # the name
key Ctrl+A
type Max
click 270 255       # the combo box's button drops the list
click 200 323       # Japan
click 400 269       # Family alone
click 400 317 Ctrl  # and Sport
click 72 290        # Subscribed: cleared
click 137 317       # Low
dump mouse.txt
close
key Y
]=] 0)
expect_file(mouse.txt "text=\"Max\"" "text=\"Japan\" selected=3" "selected=1,4"
    "text=\"Su&bscribed\" checked=0" "text=\"Lo&w\" checked=1" "text=\"H&igh\" checked=0")
expect_setting(Form Name "Max")
expect_setting(Form Country 4)
expect_setting(Form Tags "2,5")
expect_setting(Form Subscribed 0)
expect_setting(Form Priority 1)

# (c) Save layout keeps the values; after changes, Open layout brings them back.
run_workbench(layout [=[
key Ctrl+Shift+S    # Save layout: Max, Japan, Family and Sport, not subscribed, Low
click 400 217
key Ctrl+A
type Other
click 72 290        # Subscribed
click 137 357       # High
click 400 253       # Work alone
dump changed.txt
key Ctrl+Shift+O    # Open layout
dump reopened.txt
close
key N               # the settings keep what (b) left
]=] 0)
expect_text("the report" "${run_output}" "saved 1 opened 1")
expect_file(changed.txt "text=\"Other\"" "selected=0\n" "checked=1")
expect_file(reopened.txt "text=\"Max\"" "text=\"Japan\" selected=3" "selected=1,4"
    "text=\"Su&bscribed\" checked=0" "text=\"Lo&w\" checked=1" "text=\"H&igh\" checked=0")
expect_bytes(layout.kvo "Name=Max" "Country=4" "Tags=2,5")
