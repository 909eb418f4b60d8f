# Runs Ardour's VST3 scanner on the bundle with a private HOME, and checks that it
# found the plug-in and exited cleanly.
if (NOT SCANNER OR NOT EXISTS "${SCANNER}")
    message (FATAL_ERROR "ardour-vst3-scanner is not installed (Debian package 'ardour')")
endif()

get_filename_component (SCANNER_DIR "${SCANNER}" DIRECTORY)
get_filename_component (BUNDLE "${BUNDLE}" ABSOLUTE)
file (REMOVE_RECURSE "${WORK_DIR}")
file (MAKE_DIRECTORY "${WORK_DIR}")

execute_process (
    COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${SCANNER_DIR}" "HOME=${WORK_DIR}" "XDG_CONFIG_HOME=${WORK_DIR}/config"
            "XDG_CACHE_HOME=${WORK_DIR}/cache" "${SCANNER}" -v -f "${BUNDLE}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    TIMEOUT 120)

message ("${output}${errors}")

if (NOT result EQUAL 0)
    message (FATAL_ERROR "the scanner exited with ${result}")
endif()

if (NOT "${output}${errors}" MATCHES "Quorvel")
    message (FATAL_ERROR "the scanner did not report the plug-in")
endif()
