# The installer, run under Wine. The shipped installer is x86 and cannot run on this
# machine; CPack builds the same script here around the 64-bit exe (amd64-unicode), and the
# test program installs it silently in its own fresh prefix, uses what it installed, and
# uninstalls it again.
set(VELLUMOR_TEST_INSTALLER_DIR ${CMAKE_BINARY_DIR}/packages/installer-test)
set(VELLUMOR_TEST_INSTALLER ${VELLUMOR_TEST_INSTALLER_DIR}/Vellumor-${PROJECT_VERSION}-win64-setup.exe)
# Compressed with zlib instead of the release's LZMA: the debug build's exe is ten times the
# release one, and LZMA took most of this test's time. The script is the same; makensis is
# told before it reads the script's own SetCompressor, which it then passes over.
set(VELLUMOR_TEST_NSIS_ARGUMENTS [[-WX "-X!pragma warning disable 8020" "-XSetCompressor /FINAL zlib"]])
add_test(NAME installer.build_amd64
    COMMAND sh -c "rm -rf \"$1\" && exec \"$2\" -G NSIS --config \"$3\" -B \"$1\" -D \"CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS=$4\""
        sh ${VELLUMOR_TEST_INSTALLER_DIR} ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}/CPackConfig.cmake
        ${VELLUMOR_TEST_NSIS_ARGUMENTS})
# CPack first brings the build up to date (its preinstall step), as it does for the release.
set_tests_properties(installer.build_amd64 PROPERTIES FIXTURES_SETUP installer_amd64 TIMEOUT 900)

if(TARGET vellumor_driver)
    add_executable(installer_test ${CMAKE_SOURCE_DIR}/tests/installer/installer_test.cpp)
    target_link_libraries(installer_test PRIVATE vellumor_driver gtest_main ole32 uuid)
    target_link_options(installer_test PRIVATE -mconsole)
    target_compile_definitions(installer_test PRIVATE
        VELLUMOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELLUMOR_BUILD_DIR="${CMAKE_BINARY_DIR}"
        VELLUMOR_INSTALLER="${VELLUMOR_TEST_INSTALLER}")
    vellumor_share_test_headers(installer_test)
    add_test(NAME installer.install_use_uninstall COMMAND installer_test)
    set_tests_properties(installer.install_use_uninstall PROPERTIES
        FIXTURES_REQUIRED installer_amd64 TIMEOUT 600)
endif()
