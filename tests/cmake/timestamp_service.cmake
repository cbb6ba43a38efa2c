# A live timestamp service on 127.0.0.1 for the end-to-end test that takes one real RFC 3161
# timestamp through "Try Other Timestamp Services": started before the tests that need it
# and stopped after them. They find its port in timestamp_service/port of the build folder.
set(VELLUMOR_TIMESTAMP_SERVICE ${CMAKE_BINARY_DIR}/timestamp_service)
set(VELLUMOR_TIMESTAMP_FIXTURE ${CMAKE_SOURCE_DIR}/tests/signed_files/tsa-fixture.sh)
add_test(NAME e2e.timestamp_service_start COMMAND ${VELLUMOR_TIMESTAMP_FIXTURE} start ${VELLUMOR_TIMESTAMP_SERVICE})
add_test(NAME e2e.timestamp_service_stop COMMAND ${VELLUMOR_TIMESTAMP_FIXTURE} stop ${VELLUMOR_TIMESTAMP_SERVICE})
set_tests_properties(e2e.timestamp_service_start PROPERTIES FIXTURES_SETUP timestamp_service TIMEOUT 60)
set_tests_properties(e2e.timestamp_service_stop PROPERTIES FIXTURES_CLEANUP timestamp_service)
set_tests_properties(e2e.fallback_e2e_test PROPERTIES FIXTURES_REQUIRED timestamp_service)
