#pragma once
// Stand-ins for the services the project file uses: a byte-per-character "ANSI" code
// page, a locale comparison that folds case and skips an ignorable character, a
// reversible protection and files in memory. Header-only and free of test frameworks,
// so that the fuzzer and the benchmark use them too.

#include <map>
#include <set>
#include <string>

#include "core/text.h"
#include "platform/data_protection.h"
#include "platform/file_storage.h"
#include "platform/locale_compare.h"
#include "platform/text_codec.h"

namespace vellumor::testing {

// Latin-1 stands in for the ANSI code page: every byte is the character of the same
// number, and every character above U+00FF is written as "?". With code page 65001 the
// page is UTF-8, like a system that runs on UTF-8.
class FakeTextCodec : public TextCodec {
  public:
    unsigned codePage = 1252;
    int encodeCalls = 0;

    unsigned AnsiCodePage() override { return codePage; }

    Text AnsiToText(std::string_view bytes) override {
        if (codePage == 65001) return Utf8ToText(bytes);
        Text text;
        text.reserve(bytes.size());
        for (char byte : bytes) text.push_back(static_cast<unsigned char>(byte));
        return text;
    }

    AnsiBytes TextToAnsi(TextView text) override {
        ++encodeCalls;
        AnsiBytes result;
        if (codePage == 65001) {
            result.bytes = TextToUtf8(text);
            result.lossless = Utf8ToText(result.bytes) == text;
            return result;
        }
        result.bytes.reserve(text.size());
        for (char16_t unit : text) {
            if (unit > 0xFF) {
                result.bytes.push_back('?');
                result.lossless = false;
            } else {
                result.bytes.push_back(static_cast<char>(unit));
            }
        }
        return result;
    }
};

// Ignores the case of ASCII and Latin-1 letters and skips the soft hyphen (U+00AD), as a
// real locale skips characters that carry no weight: so a test can tell a comparison by
// the locale from a plain one.
class FakeLocaleCompare : public LocaleCompare {
  public:
    long long keyCalls = 0;

    void AppendCaseInsensitiveKey(TextView text, std::string& key) override {
        ++keyCalls;
        for (char16_t unit : text) {
            if (unit == u'\u00AD') continue;
            bool latinLower = (unit >= u'a' && unit <= u'z') ||
                              (unit >= u'\u00E0' && unit <= u'\u00FE' && unit != u'\u00F7');
            if (latinLower) unit = static_cast<char16_t>(unit - 0x20);
            char bytes[2] = {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
            key.append(bytes, 2);
        }
    }
};

// "Protects" by a header and reversed bytes: easy to check, and no protected value
// contains the plain bytes in order. Damaged input (no header) cannot be unprotected.
class FakeDataProtection : public DataProtection {
  public:
    bool failProtect = false;
    int protectCalls = 0;

    static constexpr std::string_view kHeader = "sealed:";

    ProtectionResult Protect(std::string_view plain) override {
        ++protectCalls;
        if (failProtect) return {Status::Error(u"protection refused"), {}};
        return {Status::Ok(), std::string(kHeader) + std::string(plain.rbegin(), plain.rend())};
    }

    ProtectionResult Unprotect(std::string_view sealed) override {
        if (!sealed.starts_with(kHeader)) return {Status::Error(u"not protected for this user"), {}};
        sealed.remove_prefix(kHeader.size());
        return {Status::Ok(), std::string(sealed.rbegin(), sealed.rend())};
    }
};

// Files in memory. A path in readFailures or writeFailures fails; a failed write leaves
// the file as it was.
class FakeFileStorage : public FileStorage {
  public:
    std::map<Text, std::string> files;
    std::set<Text> readFailures;
    std::set<Text> writeFailures;
    int writes = 0;

    FileContent ReadAll(const Text& path) override {
        auto found = files.find(path);
        if (readFailures.count(path) || found == files.end()) return {Status::Error(u"cannot read"), {}};
        return {Status::Ok(), found->second};
    }

    Status WriteAtomically(const Text& path, std::string_view bytes) override {
        ++writes;
        if (writeFailures.count(path)) return Status::Error(u"cannot write");
        files[path] = std::string(bytes);
        return Status::Ok();
    }
};

}  // namespace vellumor::testing
