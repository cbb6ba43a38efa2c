#include "platform/win32/windows_text_codec.h"

#include <climits>
#include <stdexcept>

#include "platform/win32/wide.h"

namespace vellumor::win32 {

namespace {

// The conversion functions count in int; larger inputs are refused rather than cut.
int CheckedLength(size_t length) {
    if (length > static_cast<size_t>(INT_MAX)) throw std::length_error("text too long to convert");
    return static_cast<int>(length);
}

}  // namespace

unsigned WindowsTextCodec::AnsiCodePage() { return GetACP(); }

Text WindowsTextCodec::AnsiToText(std::string_view bytes) {
    if (bytes.empty()) return Text();
    int length = CheckedLength(bytes.size());
    int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (needed <= 0) ThrowLastError("MultiByteToWideChar");
    Text text(static_cast<size_t>(needed), u'\0');
    int written =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()), needed);
    if (written <= 0) ThrowLastError("MultiByteToWideChar");
    text.resize(static_cast<size_t>(written));
    return text;
}

AnsiBytes WindowsTextCodec::TextToAnsi(TextView text) {
    AnsiBytes result;
    if (text.empty()) return result;
    int length = CheckedLength(text.size());
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
    // Flags 0: best-fit substitutes where the code page has them, the default character
    // elsewhere.
    int needed = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) ThrowLastError("WideCharToMultiByte");
    result.bytes.resize(static_cast<size_t>(needed));
    int written = WideCharToMultiByte(CP_ACP, 0, wide, length, result.bytes.data(), needed, nullptr, nullptr);
    if (written <= 0) ThrowLastError("WideCharToMultiByte");
    result.bytes.resize(static_cast<size_t>(written));
    // lpUsedDefaultChar misses best-fit substitutes (and cannot be asked for some code
    // pages), so the only sure test is to decode the bytes again and compare.
    result.lossless = AnsiToText(result.bytes) == text;
    return result;
}

}  // namespace vellumor::win32
