#pragma once
// The per-user settings' registry operations on the real HKEY_CURRENT_USER.

#include <windows.h>

#include "platform/registry.h"
#include "platform/win32/handles.h"

namespace vellumor::win32 {

class WindowsRegistry : public Registry {
  public:
    Status CreateKey(const Text& keyPath) override;
    std::optional<Text> ReadString(const Text& keyPath, const Text& valueName) override;
    Status WriteStrings(const Text& keyPath, const std::vector<RegistryString>& values) override;
};

}  // namespace vellumor::win32
