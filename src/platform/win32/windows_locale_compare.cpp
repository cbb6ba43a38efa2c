#include "platform/win32/windows_locale_compare.h"

#include <climits>
#include <stdexcept>

#include "platform/win32/wide.h"

namespace vellumor::win32 {

namespace {

constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;

int SortKey(const wchar_t* source, int length, char* key, int keySize) {
    // For LCMAP_SORTKEY the destination is a byte buffer and its size is counted in bytes.
    return LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, source, length, reinterpret_cast<wchar_t*>(key),
                         keySize, nullptr, nullptr, 0);
}

}  // namespace

std::string WindowsLocaleCompare::CaseInsensitiveKey(TextView text) {
    if (text.size() > static_cast<size_t>(INT_MAX)) throw std::length_error("text too long for a sort key");
    // LCMapStringEx refuses a zero length; the empty string as a terminated string is fine.
    const wchar_t* source = text.empty() ? L"" : reinterpret_cast<const wchar_t*>(text.data());
    int length = text.empty() ? -1 : static_cast<int>(text.size());

    // Keys of project file keys are short: most fit the first buffer, sparing a second call.
    char small[256];
    int size = SortKey(source, length, small, sizeof small);
    if (size > 0) return std::string(small, static_cast<size_t>(size));
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        throw std::runtime_error("LCMapStringEx: " + TextToUtf8(ErrorText(GetLastError())));
    }
    size = SortKey(source, length, nullptr, 0);
    if (size <= 0) throw std::runtime_error("LCMapStringEx: " + TextToUtf8(ErrorText(GetLastError())));
    std::string key(static_cast<size_t>(size), '\0');
    size = SortKey(source, length, key.data(), size);
    if (size <= 0) throw std::runtime_error("LCMapStringEx: " + TextToUtf8(ErrorText(GetLastError())));
    key.resize(static_cast<size_t>(size));
    return key;
}

}  // namespace vellumor::win32
