# Two more builds of this source tree with clang: ASan and UBSan for the unit tests and the
# state fuzzer, and TSan for the threaded host run. They build with the main tree and their
# tests run in the main tree's CTest.
find_program (QUORVEL_CLANG clang)
find_program (QUORVEL_CLANGXX clang++)

if (NOT QUORVEL_CLANG OR NOT QUORVEL_CLANGXX)
    message (FATAL_ERROR "The sanitizer tree needs clang (Debian packages clang and libclang-rt-14-dev); "
                         "configure with -DQUORVEL_SANITIZER_TREE=OFF to build without it")
endif()

include (ExternalProject)

set (QUORVEL_SANITIZER_DIR ${CMAKE_BINARY_DIR}/sanitize)
set (QUORVEL_TSAN_DIR ${CMAKE_BINARY_DIR}/tsan)

# quorvel_sanitizer_tree (<name> <folder> <option the tree turns on> <targets it builds>...)
function (quorvel_sanitizer_tree name folder option)
    if (CMAKE_GENERATOR MATCHES "Makefiles")
        # Shares the outer make's job server.
        set (build $(MAKE) -C <BINARY_DIR> ${ARGN})
    else()
        set (build ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${ARGN})
    endif()

    set (launchers "")
    foreach (language C CXX)
        if (CMAKE_${language}_COMPILER_LAUNCHER)
            list (APPEND launchers -DCMAKE_${language}_COMPILER_LAUNCHER=${CMAKE_${language}_COMPILER_LAUNCHER})
        endif()
    endforeach()

    ExternalProject_Add (${name}
        SOURCE_DIR ${CMAKE_SOURCE_DIR}
        BINARY_DIR ${folder}
        CMAKE_ARGS
            -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_C_COMPILER=${QUORVEL_CLANG}
            -DCMAKE_CXX_COMPILER=${QUORVEL_CLANGXX}
            -D${option}=ON
            -DQUORVEL_SANITIZER_TREE=OFF
            -DQUORVEL_BUILD_BENCH=OFF
            ${launchers}
        BUILD_COMMAND ${build}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        USES_TERMINAL_BUILD OFF)
endfunction()

quorvel_sanitizer_tree (QuorvelSanitizerTree ${QUORVEL_SANITIZER_DIR} QUORVEL_SANITIZE QuorvelTests StateFuzzer)
quorvel_sanitizer_tree (QuorvelThreadSanitizerTree ${QUORVEL_TSAN_DIR} QUORVEL_THREAD_SANITIZE ThreadedHostRun)

if (QUORVEL_BUILD_TESTS)
    set (QUORVEL_SANITIZER_ENV
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "QV_PRESET=" "QV_PARAMS=" "QV_MONITOR=")

    add_test (NAME SanitizedUnitTests
              COMMAND ${QUORVEL_SANITIZER_DIR}/tests/QuorvelTests --gtest_brief=1)
    set_tests_properties (SanitizedUnitTests PROPERTIES ENVIRONMENT "${QUORVEL_SANITIZER_ENV}" TIMEOUT 900)

    # The fuzzer starts from real states written by the current code.
    add_test (NAME StateFuzzCorpus
              COMMAND ${CMAKE_COMMAND} -E env --unset=QV_PRESET --unset=QV_PARAMS --unset=QV_MONITOR
                      $<TARGET_FILE:WriteStateCorpus> ${CMAKE_BINARY_DIR}/fuzz/seeds)
    set_tests_properties (StateFuzzCorpus PROPERTIES FIXTURES_SETUP StateFuzzSeeds)

    add_test (NAME StateFuzz
              COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/tests/fuzz/RunStateFuzzer.cmake
                      ${QUORVEL_SANITIZER_DIR}/tests/fuzz/StateFuzzer ${CMAKE_BINARY_DIR}/fuzz 90)
    set_tests_properties (StateFuzz PROPERTIES FIXTURES_REQUIRED StateFuzzSeeds
                                               ENVIRONMENT "${QUORVEL_SANITIZER_ENV}" TIMEOUT 600)

    # Twenty seconds of a host's threads at once; any ThreadSanitizer report fails it.
    add_test (NAME ThreadedHostRun COMMAND ${QUORVEL_TSAN_DIR}/tests/stress/ThreadedHostRun 20)
    set_tests_properties (ThreadedHostRun PROPERTIES
        ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1;QV_PRESET=;QV_PARAMS=;QV_MONITOR=;QV_MACROMAP="
        TIMEOUT 300)
endif()
