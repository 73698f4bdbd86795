# Tools > Fail throws from its callback: the error dialog shows and "Error.log" is written.
# Default goes on (the program keeps running and a second run of the command goes through);
# Quit ends the program with exit code 1 and writes no settings. A layout file that is no
# property file is refused with a message, and the window stays as it was.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

run_workbench(default [=[
key Alt+T
key F
key D               # Default
dump after_default.txt
key Alt+T
key F               # the second run goes through
]=] 0)
expect_file(after_default.txt "text=\"Korvel - Workbench\"")
expect_text("the report" "${run_output}" "fail-calls 2 fail-done 1")
expect_file(Error.log "failed on purpose")
# The error named on stderr by the program's name.
expect_text("standard error" "${run_error}" "workbench: Error C++/0  The workbench failed on purpose")

file(REMOVE "${WORKDIR}/Error.log" "${SETTINGS}")
run_workbench(quit [=[
key Alt+T
key F
key Q               # Quit
dump not_reached.txt
]=] 1)
expect_file(Error.log "failed on purpose")
if(EXISTS "${WORKDIR}/not_reached.txt" OR EXISTS "${SETTINGS}")
    message(FATAL_ERROR "the program went on after Quit")
endif()

file(WRITE "${LAYOUT}" "OTWINDOW but not a record")
run_workbench(bad_layout [=[
key Ctrl+K
key Ctrl+Shift+O    # refused
dump refused.txt
key Return
]=] 0)
expect_file(refused.txt "This is not a layout file: ${LAYOUT}")
expect_text("the report" "${run_output}" "opened 0" "pane FFDCC8")
