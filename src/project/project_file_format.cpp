#include "project/project_file_format.h"

#include "project/project_file_encoding.h"
#include "project/project_file_password.h"

namespace vellumor {

Text FileEntryKey(size_t n) { return Text(project_keys::kFilePrefix) + Utf8ToText(std::to_string(n)); }

std::vector<TextView> SplitProjectLines(TextView text) {
    std::vector<TextView> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char16_t unit = text[i];
        if (unit == u'\r' || unit == u'\n') {
            lines.push_back(text.substr(start, i - start));
            i += (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

ProjectKeyIndex::ProjectKeyIndex(TextView text, LocaleCompare& compare) : compare_(compare) {
    std::vector<TextView> lines = SplitProjectLines(text);
    values_.reserve(lines.size());
    for (TextView line : lines) {
        size_t equals = line.find(u'=');
        if (equals == TextView::npos) continue;
        // try_emplace keeps the entry already there: the first matching line wins.
        values_.try_emplace(compare_.CaseInsensitiveKey(line.substr(0, equals)), line.substr(equals + 1));
    }
}

TextView ProjectKeyIndex::Value(TextView key) const {
    auto found = values_.find(compare_.CaseInsensitiveKey(key));
    return found == values_.end() ? TextView() : found->second;
}

ProjectValues ProjectValuesFromIndex(const ProjectKeyIndex& index, DataProtection& protection) {
    namespace k = project_keys;
    auto text = [&](TextView key) { return Text(index.Value(key)); };
    auto yes = [&](TextView key) { return IsYes(index.Value(key)); };

    ProjectValues values;
    values.signToolLocation = text(k::kSignTool);
    values.pfxLocation = text(k::kPfx);
    values.pfxPassword = PasswordFromFileValue(text(k::kPassword), protection);
    values.timeStampLocation = text(k::kTimeStamp);
    values.rfc3161 = yes(k::kTimeStampRfc3161);
    values.timeStampSha256 = yes(k::kTimeStampSha256);
    values.clipPassword = yes(k::kClipPassword);
    values.programTitle = text(k::kProgramTitle);
    values.programUrl = text(k::kProgramUrl);
    values.sigPlace = yes(k::kSignatureAppended) ? SignaturePlacement::Appended : SignaturePlacement::Primary;
    values.sigHash = yes(k::kSignatureSha256) ? SignatureHash::Sha256 : SignatureHash::Sha1;
    values.resultMsg = yes(k::kResultVerbose) ? ResultMessage::Verbose : ResultMessage::Normal;
    // Each entry found is a distinct key of the index, so there are never more of them than
    // keys; the bound keeps that true even for a comparison that equated two numbers.
    for (size_t n = 1; n <= index.KeyCount(); ++n) {
        TextView file = index.Value(FileEntryKey(n));
        if (file.empty()) break;
        values.files.emplace_back(file);
    }
    return values;
}

std::vector<Text> ProjectFileLines(const ProjectValues& values, const Text& passwordValue) {
    namespace k = project_keys;
    std::vector<Text> lines;
    lines.reserve(12 + values.files.size());
    auto add = [&](TextView key, TextView value) {
        Text line;
        line.reserve(key.size() + 1 + value.size());
        line.append(key).append(u"=").append(value);
        lines.push_back(std::move(line));
    };
    add(k::kSignTool, values.signToolLocation);
    add(k::kPfx, values.pfxLocation);
    add(k::kPassword, passwordValue);
    add(k::kTimeStamp, values.timeStampLocation);
    add(k::kTimeStampRfc3161, YesNo(values.rfc3161));
    add(k::kTimeStampSha256, YesNo(values.timeStampSha256));
    add(k::kClipPassword, YesNo(values.clipPassword));
    add(k::kProgramTitle, values.programTitle);
    add(k::kProgramUrl, values.programUrl);
    for (size_t i = 0; i < values.files.size(); ++i) add(FileEntryKey(i + 1), values.files[i]);
    add(k::kSignatureAppended, YesNo(values.sigPlace == SignaturePlacement::Appended));
    add(k::kSignatureSha256, YesNo(values.sigHash == SignatureHash::Sha256));
    add(k::kResultVerbose, YesNo(values.resultMsg == ResultMessage::Verbose));
    return lines;
}

ProjectValues ParseProjectFile(std::string_view bytes, TextCodec& codec, LocaleCompare& compare,
                               DataProtection& protection) {
    Text text = DecodeProjectText(bytes, codec);
    ProjectKeyIndex index(text, compare);
    return ProjectValuesFromIndex(index, protection);
}

std::optional<std::string> ComposeProjectFile(const ProjectValues& values, TextCodec& codec,
                                              DataProtection& protection) {
    std::optional<Text> passwordValue = ProtectPassword(values.pfxPassword, protection);
    if (!passwordValue) return std::nullopt;
    return EncodeProjectText(JoinLinesCrLf(ProjectFileLines(values, *passwordValue)), codec);
}

}  // namespace vellumor
