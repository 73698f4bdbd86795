# Warnings for our own targets: all of them on, and treated as errors. GCC's maybe-uninitialized
# analysis reports false positives inside std::variant copies at -O2, so it stays a warning.
function(korvel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter
                           $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endfunction()
