# Installs the build tree under a fresh prefix, then builds the tiny program (which includes only
# korvel.h) outside the tree against it twice, with find_package(Korvel) and with pkg-config, and
# runs both headless: each must end with exit code 0 and write its picture. korvel.h must also
# compile on its own.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -P run_package_test.cmake
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        string(REPLACE ";" " " cmd "${ARGN}")
        message(FATAL_ERROR "failed (${code}): ${cmd}\n${out}\n${err}")
    endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# With CMake.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/tiny -B ${WORK_DIR}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)

# With pkg-config (the installed tree moved first: the .pc file finds its prefix itself).
file(RENAME ${prefix} ${WORK_DIR}/moved)
set(ENV{PKG_CONFIG_PATH} ${WORK_DIR}/moved/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs korvel RESULT_VARIABLE code
                OUTPUT_VARIABLE flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know korvel: ${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} ${SOURCE_DIR}/tests/package/tiny/main.cpp -o ${WORK_DIR}/tiny-pc ${flags})

# korvel.h, the one header a program needs, stands alone: a file that includes nothing else
# compiles without a warning.
file(WRITE ${WORK_DIR}/alone.cpp "#include \"korvel.h\"\n")
run(${CXX} -fsyntax-only -Wall -Wextra -Wno-unused-parameter -Werror ${WORK_DIR}/alone.cpp
    ${flags})

foreach(program ${WORK_DIR}/cmake-build/tiny ${WORK_DIR}/tiny-pc)
    get_filename_component(name ${program} NAME)
    set(picture ${WORK_DIR}/${name}.png)
    run(${CMAKE_COMMAND} -E env KORVEL_BACKEND=headless
        ${program} --headless --snapshot ${picture})
    if(NOT EXISTS ${picture})
        message(FATAL_ERROR "${name} wrote no picture")
    endif()
endforeach()
