#pragma once

#include "core/status.h"

namespace vellumor {

class Clipboard {
  public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard's contents with this text, marked as private so that the
    // system keeps it out of clipboard history and cloud clipboard.
    virtual Status SetPrivateText(const Text& text) = 0;

    // Replaces the clipboard's contents with this text, as any program's copy.
    virtual Status SetText(const Text& text) = 0;
};

}  // namespace vellumor
