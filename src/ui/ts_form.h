#pragma once
// The "Timestamp Servers" dialog: the list as free text, one server per line. Created
// hidden at start-up and reused, so that it keeps its position between showings.

#include <windows.h>

#include <vector>

#include "core/text.h"

namespace vellumor {

class TTSForm {
public:
    // Creates the hidden dialog owned by the main window.
    void Create(HINSTANCE instance, HWND owner);
    // Shows the dialog modally filled with the list; on Ok replaces the list and returns
    // true; on Cancel, Escape or close leaves it and returns false.
    bool EditServerList(std::vector<Text>& servers);

private:
    HWND window_ = nullptr;
    HWND owner_ = nullptr;
};

}  // namespace vellumor
