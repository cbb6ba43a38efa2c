#pragma once

#include "platform/locale_compare.h"

namespace vellumor::win32 {

// Case-insensitive sort keys of the user's default locale: LCMapStringEx with
// LCMAP_SORTKEY | NORM_IGNORECASE, whose keys are equal exactly when CompareStringEx
// with NORM_IGNORECASE finds the texts equal.
class WindowsLocaleCompare : public LocaleCompare {
  public:
    void AppendCaseInsensitiveKey(TextView text, std::string& key) override;
};

}  // namespace vellumor::win32
