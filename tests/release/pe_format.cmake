# The 32-bit release exe cannot run on this machine: check what was built instead.
add_test(NAME release.pe32_gui_i386
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-release-exe.sh $<TARGET_FILE:Vellumor>)
