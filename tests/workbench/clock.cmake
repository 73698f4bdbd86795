# The script's clock and the end of a script: a wait runs every expiry of the message bar's
# half-second timer, and a script that leaves the window refusing to close (changed notes, the
# question answered Cancel) ends the run with a failure instead of living on that timer.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

run_workbench(ticks "wait 5000\n" 0)
expect_text("the report" "${run_output}" "blinks 10 ")

run_workbench(refused [=[
click 126 218       # Upper case: the notes change
close
key Escape          # Cancel: the window stays
]=] 1)
expect_text("standard error" "${run_error}"
    "workbench: refused.txt: the script ended with the window open")
expect_text("the report" "${run_output}" "changed 1")
