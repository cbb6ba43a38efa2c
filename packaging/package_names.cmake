# Read by CPack once per generator: the file name of each package.
if(CPACK_GENERATOR STREQUAL "ZIP")
    set(CPACK_PACKAGE_FILE_NAME "Vellumor-${CPACK_PACKAGE_VERSION}-${CPACK_VELLUMOR_PLATFORM}")
elseif(CPACK_GENERATOR STREQUAL "NSIS")
    if(CPACK_VELLUMOR_PLATFORM STREQUAL "win32")
        # The shipped installer.
        set(CPACK_PACKAGE_FILE_NAME "Vellumor-${CPACK_PACKAGE_VERSION}-setup")
    else()
        set(CPACK_PACKAGE_FILE_NAME "Vellumor-${CPACK_PACKAGE_VERSION}-${CPACK_VELLUMOR_PLATFORM}-setup")
    endif()
endif()
