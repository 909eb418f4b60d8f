# Warnings are errors in the project's own files only: JUCE's module sources compile
# into the same targets at the framework's own warning level.
set (QUORVEL_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Werror
    -Wstrict-aliasing -Wuninitialized -Wunused-parameter -Wsign-compare -Wsign-conversion
    -Wunreachable-code -Wcast-align -Wno-implicit-fallthrough
    -Wno-ignored-qualifiers -Wswitch-enum -Wredundant-decls -Wno-strict-overflow -Wshadow
    -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant)

if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # gcc 12 reports false dangling pointers inside juce_ListenerList.h, which our files include.
    list (APPEND QUORVEL_WARNING_FLAGS -Wno-maybe-uninitialized -Wno-dangling-pointer)
endif()

if (QUORVEL_SANITIZE)
    list (APPEND QUORVEL_WARNING_FLAGS -fsanitize=undefined -fno-sanitize-recover=undefined)
endif()

function (quorvel_own_warnings sources)
    set_source_files_properties (${sources} PROPERTIES COMPILE_OPTIONS "${QUORVEL_WARNING_FLAGS}")
endfunction()
