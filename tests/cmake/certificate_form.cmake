# The Certificate dialog's test creates the dialog in its own process over stand-in
# certificate stores, so it is built with the dialog's sources and the fakes' headers.
if(TARGET certificate_form_test)
    target_sources(certificate_form_test PRIVATE
        ${CMAKE_SOURCE_DIR}/src/ui/fixed_dialog.cpp
        ${CMAKE_SOURCE_DIR}/src/ui/certificate_form.cpp)
    target_include_directories(certificate_form_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()

# The end-to-end test makes its certificates through crypt32, as the store test does.
if(TARGET certificate_e2e_test)
    target_link_libraries(certificate_e2e_test PRIVATE vellumor_portable crypt32 advapi32)
endif()
