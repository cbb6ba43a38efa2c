# The end-to-end test of certificates makes its certificates through crypt32, as the store
# test does, with the core's text conversions.
if(TARGET e2e_tests_files)
    target_link_libraries(e2e_tests_files PRIVATE vellumor_core crypt32 advapi32)
endif()
