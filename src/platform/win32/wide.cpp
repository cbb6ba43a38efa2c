#include "platform/win32/wide.h"

namespace vellumor::win32 {

Text ErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    Text text = length ? FromWide(std::wstring_view(buffer, length)) : Text();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
    if (text.empty()) text = u"System error " + Utf8ToText(std::to_string(code));
    return text;
}

Status LastError() { return Status::Error(ErrorText(GetLastError())); }

}  // namespace vellumor::win32
