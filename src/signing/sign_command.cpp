#include "signing/sign_command.h"

namespace vellumor {

namespace {

Text Quoted(const Text& value) { return u"\"" + value + u"\""; }

bool HasDoubleQuote(const Text& value) { return value.find(u'"') != Text::npos; }

}  // namespace

TrimmedValues TrimValues(const ProjectValues& values) {
    return TrimmedValues{
        Trim(values.signToolLocation), Trim(values.pfxLocation), Trim(values.pfxPassword),
        Trim(values.programTitle),     Trim(values.programUrl),  Trim(values.timeStampLocation),
    };
}

Text SignCommandPrefix(const ProjectValues& values) {
    const TrimmedValues v = TrimValues(values);
    Text prefix = Quoted(v.signTool) + u" sign /a ";
    if (!v.pfx.empty()) {
        prefix += u"/f " + Quoted(v.pfx) + u" ";
        if (!v.password.empty()) prefix += u"/p " + Quoted(v.password) + u" ";
    }
    if (!v.title.empty()) prefix += u"/d " + Quoted(v.title) + u" ";
    if (!v.url.empty()) prefix += u"/du " + Quoted(v.url) + u" ";
    if (!v.timeStampUrl.empty()) {
        if (values.rfc3161) {
            // Current SignTool refuses /tr without /td; older ones took SHA-1 when it was
            // left out, so SHA-1 is what an unchecked "SHA256 timestamp" has always meant.
            prefix += u"/tr " + Quoted(v.timeStampUrl) + u" ";
            prefix += values.timeStampSha256 ? u"/td sha256 " : u"/td sha1 ";
        } else {
            prefix += u"/t " + Quoted(v.timeStampUrl) + u" ";
        }
    }
    if (values.sigPlace == SignaturePlacement::Appended) prefix += u"/as ";
    // Likewise /fd: current SignTool will not sign without it.
    prefix += values.sigHash == SignatureHash::Sha256 ? u"/fd sha256 " : u"/fd sha1 ";
    if (values.resultMsg == ResultMessage::Verbose) prefix += u"/v ";
    return prefix;
}

Text SignParameters(const Text& prefix, const Text& file) { return prefix + Quoted(file); }

Text BatchFileName(ResultMessage resultMessage) {
    return resultMessage == ResultMessage::Verbose ? u"StampelCL.bat" : u"Stampel.bat";
}

std::optional<Text> FieldWithDoubleQuote(const ProjectValues& values) {
    const TrimmedValues v = TrimValues(values);
    if (!v.pfx.empty() && HasDoubleQuote(v.password)) return u"Password";
    if (HasDoubleQuote(v.title)) return u"Program Title";
    if (HasDoubleQuote(v.url)) return u"Program Web URL";
    if (HasDoubleQuote(v.timeStampUrl)) return u"Timestamp Service URL";
    return std::nullopt;
}

}  // namespace vellumor
