#pragma once

#include <string>

#include "core/text.h"

namespace vellumor {

// Comparison of texts the way the current user's locale compares them, ignoring case.
//
// Like the text codec, a comparison has no outcome for the user to read: it fails only
// like memory running out (a text beyond 2 GiB, a system that refuses the call) and then
// throws a std::length_error or a std::runtime_error with the system's words, leaving
// `key` as it was.
class LocaleCompare {
  public:
    virtual ~LocaleCompare() = default;

    // Appends to `key` a key for the text such that two texts have byte-for-byte equal
    // keys exactly when the user's locale compares them as equal without regard to case.
    // Keys let a reader index many texts once and then find each by hashing instead of
    // comparing every pair; appending lets it keep them all in one buffer.
    virtual void AppendCaseInsensitiveKey(TextView text, std::string& key) = 0;

    std::string CaseInsensitiveKey(TextView text) {
        std::string key;
        AppendCaseInsensitiveKey(text, key);
        return key;
    }
};

}  // namespace vellumor
