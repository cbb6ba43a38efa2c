#pragma once
// What the program reads of this computer to find SignTool in an installed Windows SDK.

#include <optional>
#include <vector>

#include "core/text.h"

namespace vellumor {

// The processor architecture of the computer itself, whatever the program's own build: a
// 32-bit program on a 64-bit or ARM computer still wants that computer's SignTool.
enum class MachineArchitecture { X86, X64, Arm64, Other };

class InstalledKits {
  public:
    virtual ~InstalledKits() = default;

    // The value KitsRoot10 under HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows Kits\Installed
    // Roots, read only, from either registry view: the folder the Windows 10 and later SDKs
    // are installed under. Nothing when it is missing or not plain text.
    virtual std::optional<Text> KitsRoot() = 0;

    // The names of the folders directly inside this one, in no particular order; empty when
    // it cannot be listed.
    virtual std::vector<Text> FolderNames(const Text& folder) = 0;

    virtual MachineArchitecture NativeArchitecture() = 0;
};

}  // namespace vellumor
