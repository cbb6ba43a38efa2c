#pragma once
// The per-user settings' registry operations on the real HKEY_CURRENT_USER.

#include <windows.h>

#include <utility>

#include "platform/registry.h"

namespace vellumor::win32 {

// Owns one open registry key and closes it when it goes.
class UniqueRegistryKey {
  public:
    UniqueRegistryKey() = default;
    ~UniqueRegistryKey() { Reset(); }
    UniqueRegistryKey(const UniqueRegistryKey&) = delete;
    UniqueRegistryKey& operator=(const UniqueRegistryKey&) = delete;
    UniqueRegistryKey(UniqueRegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    UniqueRegistryKey& operator=(UniqueRegistryKey&& other) noexcept {
        if (this != &other) {
            Reset();
            key_ = std::exchange(other.key_, nullptr);
        }
        return *this;
    }

    bool valid() const { return key_ != nullptr; }
    HKEY get() const { return key_; }
    // For the functions that hand out a new key: whatever was held is closed first.
    HKEY* put() {
        Reset();
        return &key_;
    }
    HKEY release() { return std::exchange(key_, nullptr); }

  private:
    void Reset() {
        if (key_) RegCloseKey(std::exchange(key_, nullptr));
    }

    HKEY key_ = nullptr;
};

class WindowsRegistry : public Registry {
  public:
    Status CreateKey(const Text& keyPath) override;
    std::optional<Text> ReadString(const Text& keyPath, const Text& valueName) override;
    Status WriteStrings(const Text& keyPath, const std::vector<RegistryString>& values) override;
};

}  // namespace vellumor::win32
