#include "platform/win32/wide.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/win32/handles.h"

namespace vellumor::win32 {

Text ErrorText(DWORD code) {
    LocalMemory<wchar_t> buffer;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    Text text = length && buffer.valid() ? FromWide(std::wstring_view(buffer.get(), length)) : Text();
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' '))
        text.pop_back();
    if (text.empty()) {
        // An HRESULT (the verification's answers) is known by its hex form, as the SDK's
        // headers and the documentation write it.
        char number[16];
        std::snprintf(number, sizeof number, code & 0x80000000u ? "0x%08lX" : "%lu",
                      static_cast<unsigned long>(code));
        text = u"System error " + Utf8ToText(number);
    }
    return text;
}

Status LastError() { return Status::Error(ErrorText(GetLastError())); }

void ThrowLastError(const char* call) {
    throw std::runtime_error(std::string(call) + ": " + TextToUtf8(ErrorText(GetLastError())));
}

}  // namespace vellumor::win32
