# Runs one sample program with --replay and checks that the script's steps ran: the program ends
# with exit code 0 and the window tree the script dumped names its main window.
#   cmake -DPROGRAM=... -DSCRIPT=... -DTITLE=... -DWORKDIR=... -P run_replay.cmake
set(dump "${WORKDIR}/replay_dump.txt")
file(REMOVE "${dump}")
execute_process(COMMAND "${PROGRAM}" --headless --replay "${SCRIPT}"
                WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ended with ${code}: ${err}")
endif()
if(NOT EXISTS "${dump}")
    message(FATAL_ERROR "the script's dump step did not run")
endif()
file(READ "${dump}" tree)
string(FIND "${tree}" "${TITLE}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the dumped window tree does not name '${TITLE}':\n${tree}")
endif()
