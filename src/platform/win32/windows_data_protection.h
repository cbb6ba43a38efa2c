#pragma once

#include "platform/data_protection.h"

namespace vellumor::win32 {

// The data-protection API (CryptProtectData / CryptUnprotectData) of the current user,
// never showing a prompt.
class WindowsDataProtection : public DataProtection {
  public:
    ProtectionResult Protect(std::string_view plain) override;
    ProtectionResult Unprotect(std::string_view protectedBytes) override;
};

}  // namespace vellumor::win32
