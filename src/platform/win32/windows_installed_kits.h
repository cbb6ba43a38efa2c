#pragma once

#include "platform/installed_kits.h"

namespace vellumor::win32 {

class WindowsInstalledKits : public InstalledKits {
  public:
    std::optional<Text> KitsRoot() override;
    std::vector<Text> FolderNames(const Text& folder) override;
    MachineArchitecture NativeArchitecture() override;
};

}  // namespace vellumor::win32
