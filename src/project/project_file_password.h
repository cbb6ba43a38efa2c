#pragma once
// The PFX password as the project file holds it: never in the clear. The form is
//   {vellumor-dpapi-1}<base64 of the protected bytes>
// where the protected bytes are what the per-user data protection made of the password's
// UTF-16 LE code units. A value without this exact (case-sensitive) prefix was written in
// the clear by an earlier writer and is the password itself.

#include <optional>
#include <string>

#include "core/text.h"
#include "platform/data_protection.h"
#include "signing/project_values.h"

namespace vellumor {

inline constexpr TextView kProtectedPasswordPrefix = u"{vellumor-dpapi-1}";

// The value to write for the password: empty for an empty password, otherwise the
// protected form. Nothing when the password could not be protected: the caller must then
// not write the file at all rather than fall back to the clear text.
std::optional<Text> ProtectPassword(const Text& password, DataProtection& protection);

// The password a value read from the project file stands for. A protected value that
// cannot be turned back (damaged, or protected by another user) gives an empty password.
Text PasswordFromFileValue(const Text& value, DataProtection& protection);

// The password and the kept unreadable value a value read from the project file gives.
struct PasswordFromFile {
    Text password;
    Text unreadable;  // the value itself when it is protected and could not be turned back
};
PasswordFromFile ReadPasswordValue(const Text& value, DataProtection& protection);

// The value to write for the project's password: the kept unreadable value, unchanged, while
// the password field is still empty because of it; otherwise as ProtectPassword.
std::optional<Text> PasswordFileValue(const ProjectValues& values, DataProtection& protection);

// Base64 with the standard alphabet and "=" padding.
Text Base64Encode(std::string_view bytes);
// Nothing unless the text is exactly such a Base64 form.
std::optional<std::string> Base64Decode(TextView text);

}  // namespace vellumor
