# cmake -P RunStateFuzzer.cmake <fuzzer> <work folder> <seconds>
# Runs the state fuzzer for a bounded time on a fresh copy of the seeds.
set (FUZZER "${CMAKE_ARGV3}")
set (WORK "${CMAKE_ARGV4}")
set (SECONDS "${CMAKE_ARGV5}")

file (REMOVE_RECURSE "${WORK}/corpus" "${WORK}/findings")
file (MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/findings")

execute_process (
    COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=4096 -max_len=65536
            -print_final_stats=1 -artifact_prefix=${WORK}/findings/ "${WORK}/corpus" "${WORK}/seeds"
    RESULT_VARIABLE result)

if (NOT result EQUAL 0)
    file (GLOB findings "${WORK}/findings/*")
    message (FATAL_ERROR "the state fuzzer failed (${result}); inputs kept in: ${findings}")
endif()
