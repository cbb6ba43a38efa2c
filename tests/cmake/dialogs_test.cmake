# The dialogs test creates the Timestamp Servers and About dialogs in its own process, so
# it is built with their sources as well as the platform library.
if(TARGET dialogs_test)
    target_sources(dialogs_test PRIVATE
        ${CMAKE_SOURCE_DIR}/src/ui/fixed_dialog.cpp
        ${CMAKE_SOURCE_DIR}/src/ui/ts_form.cpp
        ${CMAKE_SOURCE_DIR}/src/ui/about_form.cpp)
endif()
