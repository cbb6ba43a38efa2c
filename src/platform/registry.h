#pragma once
// The few registry operations the per-user settings need, all under HKEY_CURRENT_USER.
// Every operation opens the key it needs and releases it before returning, so no key
// handle outlives the call that used it.

#include <optional>
#include <vector>

#include "core/status.h"
#include "core/text.h"

namespace vellumor {

struct RegistryString {
    Text name;
    Text value;
};

class Registry {
  public:
    virtual ~Registry() = default;

    // Opens HKEY_CURRENT_USER\keyPath with full access, creating it (and any missing key
    // above it) when it does not exist.
    virtual Status CreateKey(const Text& keyPath) = 0;

    // Opens HKEY_CURRENT_USER\keyPath for reading only (never creating it) and reads one
    // value. A REG_SZ or REG_EXPAND_SZ value is returned as stored, variables unexpanded,
    // its text ending at its first NUL. A missing key, a missing value or a value of any
    // other type is nothing.
    virtual std::optional<Text> ReadString(const Text& keyPath, const Text& valueName) = 0;

    // Opens HKEY_CURRENT_USER\keyPath with full access, creating it when missing, and writes
    // every value as REG_SZ with its terminating NUL, in order. Stops at the first value
    // that cannot be written.
    virtual Status WriteStrings(const Text& keyPath, const std::vector<RegistryString>& values) = 0;
};

}  // namespace vellumor
