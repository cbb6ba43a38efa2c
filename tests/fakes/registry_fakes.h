#pragma once
// An in-memory HKEY_CURRENT_USER and a stand-in for the timestamp drop-down, for the
// per-user settings' tests.

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "core/status.h"
#include "core/text.h"
#include "platform/registry.h"
#include "settings/timestamp_server_view.h"

namespace vellumor::testing {

// Key paths and value names compare without regard to ASCII case, as the registry's do.
struct RegistryNameLess {
    static char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }
    bool operator()(const Text& a, const Text& b) const {
        size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            char16_t x = Fold(a[i]), y = Fold(b[i]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

enum class RegistryType { Sz, ExpandSz, MultiSz, Dword, Binary };

struct StoredValue {
    RegistryType type = RegistryType::Sz;
    Text data;  // as stored: may hold NULs; a REG_SZ written by the program has none
    bool operator==(const StoredValue&) const = default;
};

class InMemoryRegistry : public Registry {
  public:
    using Values = std::map<Text, StoredValue, RegistryNameLess>;
    std::map<Text, Values, RegistryNameLess> keys;

    // Failures to inject: the key cannot be opened for writing, or the value at this
    // position of a WriteStrings call cannot be set.
    bool failOpenForWriting = false;
    std::optional<size_t> failValueAt;

    int createKeyCalls = 0;
    int writeCalls = 0;

    bool HasKey(const Text& path) const { return keys.count(path) != 0; }

    void SetValue(const Text& path, const Text& name, RegistryType type, const Text& data) {
        AddKey(path);
        keys[path][name] = {type, data};
    }

    std::optional<StoredValue> Value(const Text& path, const Text& name) const {
        auto key = keys.find(path);
        if (key == keys.end()) return std::nullopt;
        auto value = key->second.find(name);
        if (value == key->second.end()) return std::nullopt;
        return value->second;
    }

    Status CreateKey(const Text& keyPath) override {
        ++createKeyCalls;
        if (failOpenForWriting) return Status::Error(u"Access is denied.");
        AddKey(keyPath);
        return Status::Ok();
    }

    std::optional<Text> ReadString(const Text& keyPath, const Text& valueName) override {
        std::optional<StoredValue> value = Value(keyPath, valueName);
        if (!value) return std::nullopt;
        if (value->type != RegistryType::Sz && value->type != RegistryType::ExpandSz) return std::nullopt;
        return value->data.substr(0, value->data.find(u'\0'));
    }

    Status WriteStrings(const Text& keyPath, const std::vector<RegistryString>& values) override {
        ++writeCalls;
        if (failOpenForWriting) return Status::Error(u"Access is denied.");
        AddKey(keyPath);
        for (size_t i = 0; i < values.size(); ++i) {
            if (failValueAt && *failValueAt == i) return Status::Error(u"The media is write protected.");
            keys[keyPath][values[i].name] = {RegistryType::Sz, values[i].value};
        }
        return Status::Ok();
    }

  private:
    // Like the registry, making a key makes every missing key above it.
    void AddKey(const Text& path) {
        for (size_t at = path.find(u'\\'); at != Text::npos; at = path.find(u'\\', at + 1)) {
            keys[path.substr(0, at)];
        }
        keys[path];
    }
};

// The timestamp field's drop-down: its items, and the field's own text which replacing
// the items leaves alone.
class FakeServerDropDown : public TimestampServerView {
  public:
    std::vector<Text> items;
    int writes = 0;

    std::vector<Text> ReadServers() const override { return items; }
    void WriteServers(const std::vector<Text>& servers) override {
        items = servers;
        ++writes;
    }
};

}  // namespace vellumor::testing
