# The dialogs test creates the Timestamp Servers and About dialogs in its own process, so
# it is built with their sources as well as the platform library.
if(TARGET dialogs_test)
    target_sources(dialogs_test PRIVATE
        ${CMAKE_SOURCE_DIR}/src/ui/fixed_dialog.cpp
        ${CMAKE_SOURCE_DIR}/src/ui/ts_form.cpp
        ${CMAKE_SOURCE_DIR}/src/ui/about_form.cpp)
endif()

# The end-to-end test expects the web addresses on the host this build was given.
if(TARGET dialogs_e2e_test)
    target_compile_definitions(dialogs_e2e_test PRIVATE
        "VELLUMOR_EXPECTED_MAKER_HOST=\"${VELLUMOR_MAKER_HOST}\"")
endif()
