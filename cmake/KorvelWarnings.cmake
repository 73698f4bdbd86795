# Warnings for our own targets: all of them on, and treated as errors.
function(korvel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
endfunction()
