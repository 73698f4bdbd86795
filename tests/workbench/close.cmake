# Closing with unsaved changes asks Yes/No/Cancel: Cancel keeps the window open, No closes it
# and drops the changes, Yes closes it and keeps them (the next start shows them).
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

run_workbench(cancel_then_no [=[
click 126 218       # Upper case: the notes change
close
key Escape          # Cancel
dump kept_open.txt
close
key N               # No
]=] 0)
expect_file(kept_open.txt "text=\"Korvel - Workbench\"" "text=\"NOTHING PASTED YET.\"")
expect_text("the report" "${run_output}" "changed 1")
expect_setting(Folder Tab 1) # the settings are written whatever the answer
expect_setting(Document Notes "")

run_workbench(yes [=[
click 126 218
close
key Y
]=] 0)
expect_setting(Document Notes "NOTHING PASTED YET.")

run_workbench(again "dump again.txt\n" 0)
expect_file(again.txt "text=\"NOTHING PASTED YET.\"")
expect_text("the report" "${run_output}" "changed 0")
