#include "project/project_file_password.h"

#include <utility>

namespace vellumor {

namespace {

constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Digit(char16_t unit) {
    if (unit >= u'A' && unit <= u'Z') return unit - u'A';
    if (unit >= u'a' && unit <= u'z') return unit - u'a' + 26;
    if (unit >= u'0' && unit <= u'9') return unit - u'0' + 52;
    if (unit == u'+') return 62;
    if (unit == u'/') return 63;
    return -1;
}

std::string Utf16LeBytes(const Text& text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace

Text Base64Encode(std::string_view bytes) {
    Text text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        size_t left = bytes.size() - i;
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        text.push_back(kAlphabet[(group >> 18) & 63]);
        text.push_back(kAlphabet[(group >> 12) & 63]);
        text.push_back(left > 1 ? kAlphabet[(group >> 6) & 63] : u'=');
        text.push_back(left > 2 ? kAlphabet[group & 63] : u'=');
    }
    return text;
}

std::optional<std::string> Base64Decode(TextView text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int padding = 0;
        if (last && text[i + 3] == u'=') padding = text[i + 2] == u'=' ? 2 : 1;
        unsigned group = 0;
        for (size_t k = 0; k < 4; ++k) {
            int digit = k < 4 - static_cast<size_t>(padding) ? Base64Digit(text[i + k]) : 0;
            if (digit < 0) return std::nullopt;
            group = group << 6 | static_cast<unsigned>(digit);
        }
        bytes.push_back(static_cast<char>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<char>(group >> 8 & 0xFF));
        if (padding < 1) bytes.push_back(static_cast<char>(group & 0xFF));
        // Bits that the padding leaves unused must be zero, or the text is not the one
        // form that encodes these bytes.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<Text> ProtectPassword(const Text& password, DataProtection& protection) {
    if (password.empty()) return Text();
    ProtectionResult sealed = protection.Protect(Utf16LeBytes(password));
    if (!sealed.status.ok()) return std::nullopt;
    return Text(kProtectedPasswordPrefix) + Base64Encode(sealed.bytes);
}

Text PasswordFromFileValue(const Text& value, DataProtection& protection) {
    return ReadPasswordValue(value, protection).password;
}

PasswordFromFile ReadPasswordValue(const Text& value, DataProtection& protection) {
    if (!TextView(value).starts_with(kProtectedPasswordPrefix)) return {value, Text()};
    std::optional<std::string> sealed = Base64Decode(TextView(value).substr(kProtectedPasswordPrefix.size()));
    if (!sealed) return {Text(), value};
    ProtectionResult opened = protection.Unprotect(*sealed);
    if (!opened.status.ok() || opened.bytes.size() % 2 != 0) return {Text(), value};
    Text password;
    password.reserve(opened.bytes.size() / 2);
    for (size_t i = 0; i < opened.bytes.size(); i += 2) {
        password.push_back(static_cast<char16_t>(static_cast<unsigned char>(opened.bytes[i]) |
                                                 static_cast<unsigned char>(opened.bytes[i + 1]) << 8));
    }
    return {std::move(password), Text()};
}

std::optional<Text> PasswordFileValue(const ProjectValues& values, DataProtection& protection) {
    // Whatever the user typed wins; the kept value stands only for a field left empty.
    if (values.pfxPassword.empty() && !values.unreadablePassword.empty()) return values.unreadablePassword;
    return ProtectPassword(values.pfxPassword, protection);
}

}  // namespace vellumor
