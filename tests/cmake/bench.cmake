# Start-up, memory and file-list figures under Wine, against yardstick programs, and a
# signing job per file against one run; run them with scripts/bench-main-window.sh and
# scripts/bench-signing-run.sh. Built with the tests, so that a change to an interface they
# use cannot leave them broken until the next measurement.
add_subdirectory(${CMAKE_SOURCE_DIR}/bench/win32 ${CMAKE_BINARY_DIR}/bench-win32)
