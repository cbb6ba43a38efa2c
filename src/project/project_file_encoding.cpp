#include "project/project_file_encoding.h"

namespace vellumor {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

std::string_view UpToNul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

Text DecodeUtf16(std::string_view bytes, bool bigEndian) {
    Text text;
    text.reserve(bytes.size() / 2);
    // A last odd byte is half a code unit: it is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        char16_t unit = bigEndian ? static_cast<char16_t>(first << 8 | second)
                                  : static_cast<char16_t>(second << 8 | first);
        if (unit == u'\0') break;
        text.push_back(unit);
    }
    return text;
}

}  // namespace

Text DecodeProjectText(std::string_view bytes, TextCodec& codec) {
    if (bytes.starts_with(kUtf8Mark)) return Utf8ToText(UpToNul(bytes.substr(kUtf8Mark.size())));
    if (bytes.starts_with(kUtf16LeMark)) return DecodeUtf16(bytes.substr(kUtf16LeMark.size()), false);
    if (bytes.starts_with(kUtf16BeMark)) return DecodeUtf16(bytes.substr(kUtf16BeMark.size()), true);
    // No code page of Windows uses a zero byte inside a character, so cutting the bytes
    // there is the same as cutting the text at its first NUL.
    return codec.AnsiToText(UpToNul(bytes));
}

std::string EncodeProjectText(TextView text, TextCodec& codec) {
    if (codec.AnsiCodePage() != kUtf8CodePage) {
        AnsiBytes ansi = codec.TextToAnsi(text);
        if (ansi.lossless) return std::move(ansi.bytes);
    }
    // The mark goes in front of the converted bytes rather than the bytes after a fresh
    // mark: a project file can be megabytes, and this spares a copy of them.
    std::string bytes = TextToUtf8(text);
    bytes.insert(0, kUtf8Mark);
    return bytes;
}

}  // namespace vellumor
