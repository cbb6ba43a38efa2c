# The end-to-end test of certificates makes its certificates through crypt32, as the store
# test does.
if(TARGET e2e_tests_files)
    target_link_libraries(e2e_tests_files PRIVATE crypt32 advapi32)
endif()
