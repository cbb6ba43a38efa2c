#include "platform/win32/windows_data_protection.h"

#include <limits>

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

// wincrypt.h needs <windows.h> before it.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

namespace vellumor::win32 {

namespace {

ProtectionResult Transform(bool protect, std::string_view input) {
    if (input.size() > std::numeric_limits<DWORD>::max()) {
        return {Status::Error(ErrorText(ERROR_INVALID_PARAMETER)), {}};
    }
    // The API wants a non-const pointer even though it only reads; an empty input still
    // needs a valid one.
    static BYTE empty = 0;
    DATA_BLOB in{static_cast<DWORD>(input.size()),
                 input.empty() ? &empty : reinterpret_cast<BYTE*>(const_cast<char*>(input.data()))};
    DATA_BLOB out{};
    BOOL done =
        protect
            ? CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
            : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!done) return {LastError(), {}};
    LocalMemory<BYTE> owned(out.pbData);
    ProtectionResult result{Status::Ok(), std::string(reinterpret_cast<const char*>(out.pbData), out.cbData)};
    // What came out of Unprotect is a secret: leave no copy of it in freed memory.
    if (!protect) SecureZeroMemory(out.pbData, out.cbData);
    return result;
}

}  // namespace

ProtectionResult WindowsDataProtection::Protect(std::string_view plain) { return Transform(true, plain); }

ProtectionResult WindowsDataProtection::Unprotect(std::string_view protectedBytes) {
    return Transform(false, protectedBytes);
}

}  // namespace vellumor::win32
