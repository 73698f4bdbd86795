# Warnings for our own targets: all of them on. They are errors only when asked for with
# KORVEL_WERROR (CI and scripts/test.sh turn it on): a user's build with another compiler or
# optimisation level must not fail on a warning that compiler finds and ours does not. GCC's
# maybe-uninitialized analysis reports false positives inside std::variant copies at -O2, so it
# stays a warning even then. GCC 12's -Wrestrict reports overlapping copies inside inlined
# std::string concatenation ("x" + std::move(s)) at -O3 that cannot happen; it is off for GCC
# before 13 only.
function(korvel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
                           $<$<BOOL:${KORVEL_WERROR}>:-Werror>
                           $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>
                           $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()
