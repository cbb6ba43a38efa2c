# The end-to-end test expects the web addresses on the host this build was given.
if(TARGET dialogs_e2e_test)
    target_compile_definitions(dialogs_e2e_test PRIVATE
        "VELLUMOR_EXPECTED_MAKER_HOST=\"${VELLUMOR_MAKER_HOST}\"")
endif()
