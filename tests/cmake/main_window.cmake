# The main window's in-process tests and the Windows-side benchmarks are built with the
# windows and the application's composition (everything of the program but its entry).
file(GLOB VELLUMOR_MAIN_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/ui/*.cpp)
list(APPEND VELLUMOR_MAIN_WINDOW_SOURCES ${CMAKE_SOURCE_DIR}/src/app/application.cpp)
add_library(vellumor_main_window STATIC EXCLUDE_FROM_ALL ${VELLUMOR_MAIN_WINDOW_SOURCES})
target_link_libraries(vellumor_main_window PUBLIC vellumor_win32)

foreach(test_name main_form_layout_test)
    if(TARGET ${test_name})
        target_link_libraries(${test_name} PRIVATE vellumor_main_window)
    endif()
endforeach()

# Start-up, memory and file-list figures under Wine, against yardstick programs, and a
# signing job per file against one run; run them with scripts/bench-main-window.sh and
# scripts/bench-signing-run.sh (they are built only when asked for).
add_subdirectory(${CMAKE_SOURCE_DIR}/bench/win32 ${CMAKE_BINARY_DIR}/bench-win32 EXCLUDE_FROM_ALL)
