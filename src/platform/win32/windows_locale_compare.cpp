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

void WindowsLocaleCompare::AppendCaseInsensitiveKey(TextView text, std::string& key) {
    if (text.size() > static_cast<size_t>(INT_MAX)) throw std::length_error("text too long for a sort key");
    // LCMapStringEx refuses a zero length; the empty string as a terminated string is fine.
    const wchar_t* source = text.empty() ? L"" : reinterpret_cast<const wchar_t*>(text.data());
    int length = text.empty() ? -1 : static_cast<int>(text.size());
    size_t start = key.size();
    auto fail = [&]() {
        DWORD error = GetLastError();
        key.resize(start);
        SetLastError(error);
        ThrowLastError("LCMapStringEx");
    };

    // Keys of project file keys are short: most fit a first guess, sparing a second call.
    constexpr int kGuess = 256;
    key.resize(start + kGuess);
    int size = SortKey(source, length, key.data() + start, kGuess);
    if (size > 0) {
        key.resize(start + static_cast<size_t>(size));
        return;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) fail();
    size = SortKey(source, length, nullptr, 0);
    if (size <= 0) fail();
    key.resize(start + static_cast<size_t>(size));
    size = SortKey(source, length, key.data() + start, size);
    if (size <= 0) fail();
    key.resize(start + static_cast<size_t>(size));
}

}  // namespace vellumor::win32
