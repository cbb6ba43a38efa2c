#include "platform/win32/windows_registry.h"

#include <limits>
#include <vector>

#include "platform/win32/wide.h"

namespace vellumor::win32 {

namespace {

Status Failed(LSTATUS code) { return Status::Error(ErrorText(static_cast<DWORD>(code))); }

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Opens the key with full access, creating it and any missing key above it.
LSTATUS OpenOrCreate(const Text& keyPath, UniqueRegistryKey& key) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, Wide(keyPath), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
}

}  // namespace

Status WindowsRegistry::CreateKey(const Text& keyPath) {
    UniqueRegistryKey key;
    LSTATUS result = OpenOrCreate(keyPath, key);
    return result == ERROR_SUCCESS ? Status::Ok() : Failed(result);
}

std::optional<Text> WindowsRegistry::ReadString(const Text& keyPath, const Text& valueName) {
    UniqueRegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(keyPath), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // RegQueryValueExW rather than RegGetValueW: the latter expands REG_EXPAND_SZ unless
    // told not to and rejects data that does not end in NUL; the text is wanted as stored.
    for (;;) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key.get(), Wide(valueName), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        if (!IsString(type)) return std::nullopt;
        // One spare unit for an odd byte count; the data need not end in NUL.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
        DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        LSTATUS result = RegQueryValueExW(key.get(), Wide(valueName), nullptr, &type,
                                          reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (result == ERROR_MORE_DATA) continue;  // it grew between the two calls
        if (result != ERROR_SUCCESS || !IsString(type)) return std::nullopt;
        // A stray odd byte at the end is no code unit and is left out; the text ends at
        // its first NUL.
        std::wstring_view text(buffer.data(), got / sizeof(wchar_t));
        return FromWide(text.substr(0, text.find(L'\0')));
    }
}

Status WindowsRegistry::WriteStrings(const Text& keyPath, const std::vector<RegistryString>& values) {
    UniqueRegistryKey key;
    LSTATUS result = OpenOrCreate(keyPath, key);
    if (result != ERROR_SUCCESS) return Failed(result);
    for (const RegistryString& value : values) {
        // The terminating NUL is part of a REG_SZ value's data.
        const size_t units = value.value.size() + 1;
        if (units > std::numeric_limits<DWORD>::max() / sizeof(wchar_t)) return Failed(ERROR_INVALID_DATA);
        result = RegSetValueExW(key.get(), Wide(value.name), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(Wide(value.value)),
                                static_cast<DWORD>(units * sizeof(wchar_t)));
        if (result != ERROR_SUCCESS) return Failed(result);
    }
    return Status::Ok();
}

}  // namespace vellumor::win32
