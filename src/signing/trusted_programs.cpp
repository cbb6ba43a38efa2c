#include "signing/trusted_programs.h"

#include <optional>

#include "platform/registry.h"

namespace vellumor {

namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool SameHex(TextView a, TextView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

bool TrustedPrograms::Contains(const Text& fullPath, const Text& sha256) {
    // An empty digest is no content at all: it never matches, not even an empty value.
    if (sha256.empty()) return false;
    const std::optional<Text> remembered = registry_.ReadString(kKey, fullPath);
    return remembered && SameHex(*remembered, sha256);
}

Status TrustedPrograms::Add(const Text& fullPath, const Text& sha256) {
    return registry_.WriteStrings(kKey, {{fullPath, sha256}});
}

}  // namespace vellumor
