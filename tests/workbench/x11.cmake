# The workbench on a private Xvfb, with clipboard round trips through another X client (xclip):
# xclip offers two lines ending in "42": the Notes page takes them as its notes, the Scroll page
# takes the number as its value and copies "Value: 42" back, and xclip reads that from the
# workbench while it still runs; then the Picture page's picture goes out as
# a BMP image, and a 2 x 2 BMP image offered by xclip comes in and goes out again unchanged;
# a name typed into the form's name field is kept.
# Skipped without Xvfb, except in CI.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

find_program(XVFB_RUN xvfb-run)
find_program(XCLIP xclip)
if(NOT XVFB_RUN OR NOT XCLIP)
    if("$ENV{CI}" STREQUAL "" OR "$ENV{CI}" STREQUAL "0" OR "$ENV{CI}" STREQUAL "false")
        message("SKIPPED: xvfb-run or xclip is not installed")
        return()
    endif()
    message(FATAL_ERROR "xvfb-run or xclip is not installed (CI is set: the X11 tests must run)")
endif()

file(WRITE "${WORKDIR}/x11.txt" [=[
key Ctrl+V          # the other client's two lines as the notes
click 144 98        # the Scroll tab
key Ctrl+V          # its "42" as the value
key Ctrl+C          # "Value: 42", now held by the workbench
dump copied.txt
wait 200
wait 200
wait 200
wait 200
wait 200
click 211 98        # the Picture tab
key Ctrl+C          # its picture, held by the workbench
dump picture.txt
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
key Ctrl+V          # the 2 x 2 image xclip offers by now
key Ctrl+C          # and back out
dump again.txt
click 80 98         # the Notes tab
key Alt+Y           # the name field, by its label's hot key
type Zoë Lee
dump name.txt
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
wait 200
snapshot x11.png
close
key Y               # keep the notes and the value
]=])
# Run under xvfb-run: the other client offers its text first (xclip stays in the background
# while it owns the selection); a reader waits for each copy of the workbench (the dump written
# after it), reads it, and offers its own picture before the workbench pastes.
file(WRITE "${WORKDIR}/run.sh" [=[
waitfor() {
    n=0
    while [ ! -f "$1" ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n + 1)); done
}
# 2 x 2 pixels, 24 bits: magenta and cyan above, white and black below.
printf 'BM\106\000\000\000\000\000\000\000\066\000\000\000\050\000\000\000\002\000\000\000\002\000\000\000\001\000\030\000\000\000\000\000\020\000\000\000\023\013\000\000\023\013\000\000\000\000\000\000\000\000\000\000\377\377\377\000\000\000\000\000\377\000\377\377\377\000\000\000' > small.bmp
printf 'Notes\nof 42' | xclip -selection clipboard -i
(
    waitfor copied.txt
    timeout 10 xclip -selection clipboard -o > got.txt
    waitfor picture.txt
    timeout 10 xclip -selection clipboard -t image/bmp -o > got.bmp
    xclip -selection clipboard -t image/bmp -i small.bmp
    waitfor again.txt
    timeout 10 xclip -selection clipboard -t image/bmp -o > again.bmp
) &
reader=$!
KORVEL_BACKEND=x11 timeout 90 "$1" --replay x11.txt --settings workbench.ini --layout layout.kvo
code=$?
wait $reader
exit $code
]=])
execute_process(
    COMMAND "${XVFB_RUN}" -a -s "-screen 0 1024x768x24 -nolisten tcp" sh run.sh "${PROGRAM}"
    WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 120)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "workbench on Xvfb ended with '${code}':\n${out}\n${err}")
endif()
expect_text("the report" "${out}" "copies 3 pastes 3")
expect_file(copied.txt "text=\"Value: 42\"")
expect_file(x11.png "PNG")
file(READ "${WORKDIR}/got.txt" got)
if(NOT got STREQUAL "Value: 42")
    message(FATAL_ERROR "the other client read '${got}' from the workbench, not 'Value: 42'")
endif()
expect_bmp("${WORKDIR}/got.bmp" 160 120 "0,0,ffffff" "10,10,ff0000" "150,10,008000"
    "10,110,0000ff" "150,110,ffff00")
expect_bmp("${WORKDIR}/again.bmp" 2 2 "0,0,ff00ff" "1,0,00ffff" "0,1,ffffff" "1,1,000000")

# The two lines were kept in the settings (one INI line) and come back at the next start.
expect_setting(Document Notes "Notes\\nof 42")
expect_setting(Document Value 42)
# The name typed on X11 (an accented letter among them) landed in the field and was kept.
expect_file(name.txt "text=\"Zoë Lee\"")
expect_setting(Form Name "Zoë Lee")
run_workbench(restored "dump restored.txt\n" 0)
expect_file(restored.txt "text=\"Notes\nof 42\"" "text=\"Value: 42\"")
