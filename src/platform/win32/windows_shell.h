#pragma once

#include "platform/shell.h"

namespace vellumor::win32 {

class WindowsShell : public Shell {
  public:
    bool Open(const Text& file, const Text& parameters) override;
    bool ShowInFolder(const Text& path) override;
};

}  // namespace vellumor::win32
