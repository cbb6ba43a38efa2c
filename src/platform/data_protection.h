#pragma once

#include <string>
#include <string_view>

#include "core/status.h"

namespace vellumor {

// The bytes that came out, or the reason there are none.
struct ProtectionResult {
    Status status = Status::Ok();
    std::string bytes;
};

// Encryption tied to the current user account: what Protect gives, only the same user
// (on the same kind of system) can turn back with Unprotect.
class DataProtection {
  public:
    virtual ~DataProtection() = default;

    virtual ProtectionResult Protect(std::string_view plain) = 0;

    // Fails for bytes that were damaged or protected for another user.
    virtual ProtectionResult Unprotect(std::string_view protectedBytes) = 0;
};

}  // namespace vellumor
