# Start-up, memory and file-list figures under Wine, against yardstick programs, and a
# signing job per file against one run; run them with scripts/bench-main-window.sh and
# scripts/bench-signing-run.sh. Outside the default build, which the Windows-side tests wait
# for: scripts/test-all.sh builds them (target windows_benchmarks) while those tests run, so
# that a change to an interface they use cannot leave them broken until the next measurement.
add_subdirectory(${CMAKE_SOURCE_DIR}/bench/win32 ${CMAKE_BINARY_DIR}/bench-win32 EXCLUDE_FROM_ALL)
get_property(VELLUMOR_WINDOWS_BENCHMARKS DIRECTORY ${CMAKE_SOURCE_DIR}/bench/win32 PROPERTY BUILDSYSTEM_TARGETS)
add_custom_target(windows_benchmarks)
add_dependencies(windows_benchmarks ${VELLUMOR_WINDOWS_BENCHMARKS})
