# Shared steps of the workbench scenarios. Each scenario script is run with
#   cmake -DPROGRAM=<workbench> -DWORKDIR=<empty directory of its own> -P <scenario>.cmake
# and fails (message(FATAL_ERROR)) at the first check that does not hold.

cmake_minimum_required(VERSION 3.20)
if(NOT PROGRAM OR NOT WORKDIR)
    message(FATAL_ERROR "PROGRAM and WORKDIR must be given")
endif()
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
set(SETTINGS "${WORKDIR}/workbench.ini")
set(LAYOUT "${WORKDIR}/layout.kvo")

# Runs workbench headless on the script text, with the scenario's settings and layout files and
# any further arguments; fails unless it ends with `expected_code`. Its standard output is left
# in `run_output`.
function(run_workbench name script expected_code)
    file(WRITE "${WORKDIR}/${name}.txt" "${script}")
    execute_process(
        COMMAND "${PROGRAM}" --headless --replay "${name}.txt" --settings "${SETTINGS}"
                --layout "${LAYOUT}" ${ARGN}
        WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE code OUTPUT_VARIABLE out
        ERROR_VARIABLE err TIMEOUT 60)
    if(NOT "${code}" STREQUAL "${expected_code}")
        message(FATAL_ERROR "${name}: workbench ended with '${code}', not ${expected_code}:\n${out}\n${err}")
    endif()
    if(err MATCHES "no input can arrive")
        message(FATAL_ERROR "${name}: the script did not end the program:\n${err}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

# Fails unless the text holds every one of the further arguments.
function(expect_text what text)
    foreach(part ${ARGN})
        string(FIND "${text}" "${part}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${what} lacks '${part}':\n${text}")
        endif()
    endforeach()
endfunction()

function(expect_no_text what text part)
    string(FIND "${text}" "${part}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "${what} holds '${part}':\n${text}")
    endif()
endfunction()

# Fails unless the file exists and holds every one of the further arguments.
function(expect_file file)
    if(NOT EXISTS "${WORKDIR}/${file}")
        message(FATAL_ERROR "${file} was not written")
    endif()
    file(READ "${WORKDIR}/${file}" text)
    expect_text("${file}" "${text}" ${ARGN})
endfunction()

# The value of an entry of the settings file ("" when missing) in `ini_value`.
function(read_setting section entry)
    set(ini_value "" PARENT_SCOPE)
    if(NOT EXISTS "${SETTINGS}")
        return()
    endif()
    file(STRINGS "${SETTINGS}" lines)
    set(in_section FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^\\[(.*)\\]$")
            set(in_section FALSE)
            if(CMAKE_MATCH_1 STREQUAL section)
                set(in_section TRUE)
            endif()
        elseif(in_section AND line MATCHES "^${entry}=(.*)$")
            set(ini_value "${CMAKE_MATCH_1}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

function(expect_setting section entry value)
    read_setting(${section} ${entry})
    if(NOT "${ini_value}" STREQUAL "${value}")
        message(FATAL_ERROR "[${section}] ${entry} is '${ini_value}', not '${value}'")
    endif()
endfunction()

# Fails unless the binary file holds every one of the further arguments as bytes.
function(expect_bytes file)
    file(READ "${WORKDIR}/${file}" hex HEX)
    foreach(part ${ARGN})
        string(HEX "${part}" part_hex)
        string(FIND "${hex}" "${part_hex}" at)
        math(EXPR odd "${at} % 2")
        if(at EQUAL -1 OR odd)
            message(FATAL_ERROR "${file} lacks '${part}'")
        endif()
    endforeach()
endfunction()
