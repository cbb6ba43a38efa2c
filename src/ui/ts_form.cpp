#include "ui/ts_form.h"

// Placeholder until the dialog lands: it keeps the list as it is.
namespace vellumor {

void TTSForm::Create(HINSTANCE, HWND owner) { owner_ = owner; }

bool TTSForm::EditServerList(std::vector<Text>&) { return false; }

}  // namespace vellumor
