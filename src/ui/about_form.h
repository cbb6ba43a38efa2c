#pragma once
// The About box. Created hidden at start-up and reused.

#include <windows.h>

namespace vellumor {

class Shell;

class TAboutForm {
public:
    void Create(HINSTANCE instance, HWND owner, Shell& shell);
    void ShowModal();

private:
    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    Shell* shell_ = nullptr;
};

// The maker's FAQ page, opened from the Help menu.
void OpenFaqPage(Shell& shell);

}  // namespace vellumor
