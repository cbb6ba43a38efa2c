#include "ui/about_form.h"

// Placeholder until the dialog lands.
namespace vellumor {

void TAboutForm::Create(HINSTANCE, HWND owner, Shell& shell) {
    owner_ = owner;
    shell_ = &shell;
}

void TAboutForm::ShowModal() {}

void OpenFaqPage(Shell&) {}

}  // namespace vellumor
