# Start-up, memory and file-list figures under Wine, against yardstick programs; run
# them with scripts/bench-main-window.sh (they are built only when asked for).
add_subdirectory(${CMAKE_SOURCE_DIR}/bench/win32 ${CMAKE_BINARY_DIR}/bench-win32 EXCLUDE_FROM_ALL)
