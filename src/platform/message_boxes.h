#pragma once

#include "core/text.h"

namespace vellumor {

enum class Answer { Yes, No, Cancel };

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;

    // Modal box captioned "Error", error icon, one OK button, centred on the screen.
    virtual void ShowError(const Text& message) = 0;

    // Modal box captioned "Confirm" with "&Yes" (default), "&No" and "Cancel"; closing it
    // without a button answers Cancel.
    virtual Answer Confirm(const Text& message) = 0;

    // The application's general error box for an unexpected failure: the application title
    // as caption, the error icon, one OK button and the failure's text.
    virtual void ShowFailure(const Text& message) = 0;

    // A question before something risky: the application title as caption, the warning
    // icon, "&Yes" and "&No" with No the default, so that Enter never agrees by accident.
    // Answers Yes or No.
    virtual Answer ConfirmRisk(const Text& message) = 0;
};

}  // namespace vellumor
