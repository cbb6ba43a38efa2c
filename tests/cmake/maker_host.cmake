# The end-to-end test of the About box and the Help menu expects the web addresses on the
# host this build was given.
if(TARGET e2e_tests_files)
    target_compile_definitions(e2e_tests_files PRIVATE
        "VELLUMOR_EXPECTED_MAKER_HOST=\"${VELLUMOR_MAKER_HOST}\"")
endif()
