#include "signing/certificate_list.h"

#include <algorithm>

namespace vellumor {

namespace {

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

int CompareFolded(TextView a, TextView b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        char16_t x = FoldAscii(a[i]);
        char16_t y = FoldAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

Text StoreName(StoreLocation store) {
    return store == StoreLocation::LocalMachine ? u"Local machine" : u"Current user";
}

int CompareBy(CertificateColumn column, const CertificateInfo& a, const CertificateInfo& b) {
    switch (column) {
        case CertificateColumn::IssuedTo:
            return CompareFolded(a.issuedTo, b.issuedTo);
        case CertificateColumn::IssuedBy:
            return CompareFolded(a.issuedBy, b.issuedBy);
        case CertificateColumn::Expires:
            return a.expiryDate == b.expiryDate ? 0 : (a.expiryDate < b.expiryDate ? -1 : 1);
        case CertificateColumn::Thumbprint:
            return CompareFolded(a.thumbprint, b.thumbprint);
        case CertificateColumn::Store:
            return CompareFolded(StoreName(a.store), StoreName(b.store));
    }
    return 0;
}

bool SameThumbprint(TextView a, TextView b) { return CompareFolded(a, b) == 0; }

}  // namespace

std::array<Text, kCertificateColumnCount> CertificateColumnTitles() {
    return {u"Issued to", u"Issued by", u"Expires", u"Thumbprint", u"Store"};
}

std::array<Text, kCertificateColumnCount> CertificateRowTexts(const CertificateInfo& certificate) {
    return {certificate.issuedTo, certificate.issuedBy,
            certificate.expired ? certificate.expires + u" (expired)" : certificate.expires,
            certificate.thumbprint, StoreName(certificate.store)};
}

CertificateSort CertificateSort::AfterClickOn(CertificateColumn clicked) const {
    if (clicked == column) return {column, !ascending};
    return {clicked, true};
}

void SortCertificates(std::vector<CertificateInfo>& certificates, CertificateSort sort) {
    std::stable_sort(certificates.begin(), certificates.end(),
                     [&](const CertificateInfo& a, const CertificateInfo& b) {
                         int order = CompareBy(sort.column, a, b);
                         return sort.ascending ? order < 0 : order > 0;
                     });
}

std::optional<size_t> ChosenRow(const std::vector<CertificateInfo>& certificates,
                                const CertificateChoice& choice) {
    if (choice.kind != CertificateKind::Store) return std::nullopt;
    for (size_t row = 0; row < certificates.size(); ++row) {
        const CertificateInfo& certificate = certificates[row];
        if (certificate.store == choice.store && SameThumbprint(certificate.thumbprint, choice.thumbprint)) {
            return row;
        }
    }
    return std::nullopt;
}

CertificateDialogResult ChoiceFromDialog(const CertificateDialogFields& fields,
                                         const std::vector<CertificateInfo>& shown) {
    switch (fields.kind) {
        case CertificateKind::Store: {
            if (!fields.selectedRow || *fields.selectedRow >= shown.size()) {
                return {std::nullopt, u"Choose a certificate from the list"};
            }
            const CertificateInfo& selected = shown[*fields.selectedRow];
            return {StoreCertificate(selected.thumbprint, selected.store), Text()};
        }
        case CertificateKind::Cloud:
            return {CloudSigning(fields.signingLibrary, fields.metadataFile), Text()};
        case CertificateKind::Auto:
            break;
    }
    return {CertificateChoice(), Text()};
}

}  // namespace vellumor
