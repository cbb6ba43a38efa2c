#include "signing/signature_table.h"

#include <algorithm>
#include <map>

#include "signing/certificate_expiry.h"

namespace vellumor {

namespace {

// What the system's verification answers, as far as the rules tell them apart.
constexpr uint32_t kNoSignature = 0x800B0100;         // TRUST_E_NOSIGNATURE
constexpr uint32_t kBadDigest = 0x80096010;           // TRUST_E_BAD_DIGEST
constexpr uint32_t kHashMismatch = 0x80091007;        // CRYPT_E_HASH_VALUE
constexpr uint32_t kSubjectFormUnknown = 0x800B0003;  // TRUST_E_SUBJECT_FORM_UNKNOWN
constexpr uint32_t kExpired = 0x800B0101;             // CERT_E_EXPIRED
// Revocation could not be checked because the list is not in the cache and the check may
// not fetch it.
constexpr uint32_t kNoRevocationCheck = 0x80092012;  // CRYPT_E_NO_REVOCATION_CHECK
constexpr uint32_t kRevocationOffline = 0x80092013;  // CRYPT_E_REVOCATION_OFFLINE
constexpr uint32_t kRevocationFailure = 0x800B010E;  // CERT_E_REVOCATION_FAILURE

bool IsFileError(uint32_t code) {
    // A system error code (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION...)
    // as such or as an HRESULT of the Win32 facility.
    return code < 0x10000 || (code & 0xFFFF0000u) == 0x80070000u;
}

Text Plural(size_t count, TextView one, TextView many) {
    return Utf8ToText(std::to_string(count)) + u" " + Text(count == 1 ? one : many);
}

// The words of the summary for each result, in the summary's order.
struct SummaryWords {
    SignatureResult result;
    const char16_t* words;
};
constexpr SummaryWords kSummaryWords[] = {
    {SignatureResult::Signed, u"signed"},
    {SignatureResult::SignedNoTimestamp, u"signed without a timestamp"},
    {SignatureResult::NotSigned, u"not signed"},
    {SignatureResult::ChangedAfterSigning, u"changed after signing"},
    {SignatureResult::NotTrusted, u"not trusted"},
    {SignatureResult::CertificateExpired, u"with an expired certificate"},
    {SignatureResult::CannotBeSigned, u"cannot be signed"},
    {SignatureResult::CannotOpen, u"could not be opened"},
    {SignatureResult::OtherSigner, u"signed by someone else"},
};
constexpr char16_t kNotSignedByThisRun[] = u"not signed by this run";

template <typename T>
int CompareValues(const std::optional<T>& a, const std::optional<T>& b) {
    // Rows without a value come first when ascending.
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

int CompareBy(SignatureColumn column, const SignatureRow& a, const SignatureRow& b) {
    const SignatureCheck none;
    const SignatureCheck& x = a.check ? *a.check : none;
    const SignatureCheck& y = b.check ? *b.check : none;
    switch (column) {
        case SignatureColumn::Expires:
            return CompareValues(x.expiryDate, y.expiryDate);
        case SignatureColumn::Timestamp:
            return CompareValues(x.timestamp, y.timestamp);
        default:
            return CompareFoldingAscii(SignatureCellText(a, column), SignatureCellText(b, column));
    }
}

// A value of the copied table: tabs and line ends inside it would shift the columns.
Text TableCell(TextView text) {
    Text cell(text);
    std::replace_if(
        cell.begin(), cell.end(), [](char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; }, u' ');
    return cell;
}

bool IsExpectedSigner(const SignatureCheck& check, const SignerThumbprints& expected) {
    return expected.empty() ||
           std::find(expected.begin(), expected.end(), check.thumbprint) != expected.end();
}

}  // namespace

SignatureResult ResultOf(const SignatureCheck& check, const SignerThumbprints& expectedSigners) {
    if (!check.opened) return SignatureResult::CannotOpen;
    if (SignatureVerifies(check)) {
        if (SignerOutsideValidity(check)) return SignatureResult::CertificateExpired;
        if (!IsExpectedSigner(check, expectedSigners)) return SignatureResult::OtherSigner;
        return check.timestamp ? SignatureResult::Signed : SignatureResult::SignedNoTimestamp;
    }
    switch (check.code) {
        case kNoSignature:
            return SignatureResult::NotSigned;
        case kBadDigest:
        case kHashMismatch:
            return SignatureResult::ChangedAfterSigning;
        case kSubjectFormUnknown:
            return SignatureResult::CannotBeSigned;
        case kExpired:
            return SignatureResult::CertificateExpired;
        default:
            return IsFileError(check.code) ? SignatureResult::CannotOpen : SignatureResult::NotTrusted;
    }
}

Text ResultText(SignatureResult result) {
    switch (result) {
        case SignatureResult::Checking:
            return u"Checking...";
        case SignatureResult::Signed:
            return u"Signed";
        case SignatureResult::SignedNoTimestamp:
            return u"Signed, no timestamp";
        case SignatureResult::NotSigned:
            return u"Not signed";
        case SignatureResult::ChangedAfterSigning:
            return u"Changed after signing";
        case SignatureResult::NotTrusted:
            return u"Not trusted";
        case SignatureResult::CertificateExpired:
            return u"Certificate expired";
        case SignatureResult::CannotBeSigned:
            return u"Cannot be signed";
        case SignatureResult::CannotOpen:
            return u"Cannot open the file";
        case SignatureResult::OtherSigner:
            return u"Signed by someone else";
    }
    return Text();
}

LeftAs LeftAsOf(const SignatureCheck& before, const SignatureCheck& now) {
    switch (ResultOf(now)) {
        case SignatureResult::Signed:
        case SignatureResult::SignedNoTimestamp:
            return SameSignatures(before, now) ? LeftAs::EarlierSignature : LeftAs::OtherSignature;
        case SignatureResult::NotSigned:
            return LeftAs::NoSignature;
        case SignatureResult::CannotBeSigned:
            return LeftAs::CannotBeSigned;
        case SignatureResult::CannotOpen:
        case SignatureResult::Checking:
            return LeftAs::CannotOpen;
        default:
            return LeftAs::SignatureNotVerified;
    }
}

Text LeftAsItWasText() { return u"Signed (left as it was)"; }

Text NotSignedByThisRunText(LeftAs left) {
    const char16_t* state = u"";
    switch (left) {
        case LeftAs::EarlierSignature:
            state = u"it still carries an earlier signature";
            break;
        case LeftAs::OtherSignature:
            state = u"it carries a signature that SignTool did not report making";
            break;
        case LeftAs::NoSignature:
            state = u"it carries no signature";
            break;
        case LeftAs::SignatureNotVerified:
            state = u"it carries a signature that does not verify";
            break;
        case LeftAs::CannotBeSigned:
            state = u"it is not a kind of file that can be signed";
            break;
        case LeftAs::CannotOpen:
            state = u"it cannot be opened";
            break;
    }
    return u"Not signed by this run (" + Text(state) + u")";
}

bool SignatureVerifies(const SignatureCheck& check) {
    if (!check.opened) return false;
    return check.code == 0 || check.code == kNoRevocationCheck || check.code == kRevocationOffline ||
           check.code == kRevocationFailure;
}

bool SameSignatures(const SignatureCheck& a, const SignatureCheck& b) {
    return a.opened == b.opened && a.signedBy == b.signedBy && a.issuedBy == b.issuedBy &&
           a.expiryDate == b.expiryDate && a.signerCertificate == b.signerCertificate &&
           a.timestamp == b.timestamp && a.digests == b.digests && a.timestamped == b.timestamped;
}

std::array<Text, kSignatureColumnCount> SignatureColumnTitles() {
    return {u"File",    u"Result",    u"Signed by", u"Issued by",
            u"Expires", u"Timestamp", u"Digest",    u"Timestamp service"};
}

Text SignatureCellText(const SignatureRow& row, SignatureColumn column) {
    if (column == SignatureColumn::File) return FileNamePart(row.path);
    if (column == SignatureColumn::Result) {
        if (row.notSignedByThisRun()) return NotSignedByThisRunText(LeftAsOf(row.run->before, *row.check));
        if (row.leftAsItWas()) return LeftAsItWasText();
        return ResultText(row.result());
    }
    if (column == SignatureColumn::TimestampService) return row.service;
    if (!row.check || !row.check->opened) return Text();
    const SignatureCheck& check = *row.check;
    switch (column) {
        case SignatureColumn::SignedBy:
            return check.signedBy;
        case SignatureColumn::IssuedBy:
            return check.issuedBy;
        case SignatureColumn::Expires: {
            if (!check.validUntil || !check.checkedAt || check.expires.empty()) return check.expires;
            return ExpiresText(check.expires, *check.validUntil, *check.checkedAt);
        }
        case SignatureColumn::Timestamp:
            return check.timestamp ? check.timestampText : Text();
        case SignatureColumn::Digest: {
            Text digests;
            for (const Text& digest : check.digests) digests += (digests.empty() ? u"" : u", ") + digest;
            return digests;
        }
        default:
            return Text();
    }
}

std::array<Text, kSignatureColumnCount> SignatureRowTexts(const SignatureRow& row) {
    std::array<Text, kSignatureColumnCount> texts;
    for (size_t column = 0; column < kSignatureColumnCount; ++column) {
        texts[column] = SignatureCellText(row, static_cast<SignatureColumn>(column));
    }
    return texts;
}

std::vector<size_t> SortedRowOrder(const std::vector<SignatureRow>& rows, SignatureSort sort) {
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        int compared = CompareBy(sort.column, rows[a], rows[b]);
        return sort.ascending ? compared < 0 : compared > 0;
    });
    return order;
}

Text SignatureStatusLine(const std::vector<SignatureRow>& rows, std::optional<size_t> selected,
                         const Text& note) {
    if (selected && *selected < rows.size()) {
        const SignatureRow& row = rows[*selected];
        const SignatureResult result = row.result();
        if ((result == SignatureResult::NotTrusted || result == SignatureResult::CannotOpen) &&
            !row.check->reason.empty()) {
            return FileNamePart(row.path) + u": " + row.check->reason;
        }
    }
    if (rows.empty()) return u"No files to check";
    const size_t checked = static_cast<size_t>(std::count_if(
        rows.begin(), rows.end(), [](const SignatureRow& row) { return row.check.has_value(); }));
    if (checked < rows.size()) {
        return u"Checked " + Utf8ToText(std::to_string(checked)) + u" of " +
               Plural(rows.size(), u"file", u"files");
    }
    // Each row once: left as it was, not signed by this run, or by its result.
    std::map<SignatureResult, size_t> byResult;
    size_t left = 0;
    size_t notSignedByThisRun = 0;
    for (const SignatureRow& row : rows) {
        if (row.leftAsItWas()) {
            ++left;
        } else if (row.notSignedByThisRun()) {
            ++notSignedByThisRun;
        } else {
            ++byResult[row.result()];
        }
    }
    Text summary = Plural(rows.size(), u"file", u"files") + u":";
    bool first = true;
    auto add = [&](size_t count, const char16_t* words) {
        if (count == 0) return;
        summary += (first ? u" " : u", ") + Utf8ToText(std::to_string(count)) + u" " + words;
        first = false;
    };
    for (const SummaryWords& words : kSummaryWords) {
        add(byResult[words.result], words.words);
        // Right after those the run signed: they are signed too.
        if (words.result == SignatureResult::Signed)
            add(left, left == 1 ? u"left as it was" : u"left as they were");
    }
    add(notSignedByThisRun, kNotSignedByThisRun);
    if (!note.empty()) summary += u"; " + note;
    return summary;
}

Text SignatureWaitingLine() { return u"Waiting for SignTool to finish before checking"; }

Text SignatureTableText(const std::vector<SignatureRow>& rows, const std::vector<size_t>& order) {
    auto line = [](const std::array<Text, kSignatureColumnCount>& cells) {
        Text text;
        for (size_t i = 0; i < cells.size(); ++i) text += (i ? u"\t" : u"") + TableCell(cells[i]);
        return text + u"\r\n";
    };
    Text table = line(SignatureColumnTitles());
    for (size_t index : order) {
        if (index >= rows.size()) continue;
        std::array<Text, kSignatureColumnCount> cells = SignatureRowTexts(rows[index]);
        cells[0] = rows[index].path;
        table += line(cells);
    }
    return table;
}

}  // namespace vellumor
