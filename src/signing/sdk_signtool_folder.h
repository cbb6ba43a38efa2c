#pragma once
// Where the SignTool of the newest installed Windows SDK is: the Windows Kits root, then
// bin\<newest version>\<architecture of this computer>.

#include <optional>

#include "core/text.h"
#include "platform/installed_kits.h"

namespace vellumor {

// True when the first name is a version (numbers joined by dots, like "10.0.22621.0") that
// is newer than the second; any version is newer than a name that is none. Numbers compare by
// value, whatever their length or leading zeros; a version that goes on where the other
// stops ("10.0.1" against "10.0") is the newer.
bool IsNewerVersion(TextView name, TextView than);

// "x64", "x86" or "arm64"; empty for an architecture the SDK has no tools for.
TextView ArchitectureFolder(MachineArchitecture architecture);

// The folder path, ending with a backslash, of the newest version folder under bin that
// holds a folder for this computer's architecture; nothing without a Windows Kits root, an
// architecture the SDK serves, or such a version.
std::optional<Text> SdkSignToolFolder(InstalledKits& kits);

}  // namespace vellumor
