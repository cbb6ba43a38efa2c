# The end-to-end test of certificates makes its certificates through crypt32, as the store
# test does, with the core's text conversions.
if(TARGET certificate_e2e_test)
    target_link_libraries(certificate_e2e_test PRIVATE vellumor_core crypt32 advapi32)
endif()
