# The release packages, made by CPack as scripts/package.sh makes them, then taken apart:
# the x86 installer cannot run on this machine (its amd64 twin runs under Wine in the win64
# preset, tests/cmake/installer.cmake).
set(VELLUMOR_TEST_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packages/test)
add_test(NAME release.packages_build
    COMMAND sh -c "rm -rf \"$1\" && exec \"$2\" --config \"$3\" -B \"$1\""
        sh ${VELLUMOR_TEST_PACKAGE_DIR} ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
set_tests_properties(release.packages_build PROPERTIES FIXTURES_SETUP release_packages TIMEOUT 300)
foreach(check zip installer)
    add_test(NAME release.packages_${check}
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-release-packages.sh
            ${VELLUMOR_TEST_PACKAGE_DIR} $<TARGET_FILE:Vellumor> ${check})
    set_tests_properties(release.packages_${check} PROPERTIES FIXTURES_REQUIRED release_packages)
endforeach()
