#include "signing/certificate_list.h"

#include <algorithm>

namespace vellumor {

namespace {

Text StoreName(StoreLocation store) {
    return store == StoreLocation::LocalMachine ? u"Local machine" : u"Current user";
}

int CompareBy(CertificateColumn column, const CertificateInfo& a, const CertificateInfo& b) {
    switch (column) {
        case CertificateColumn::IssuedTo:
            return CompareFoldingAscii(a.issuedTo, b.issuedTo);
        case CertificateColumn::IssuedBy:
            return CompareFoldingAscii(a.issuedBy, b.issuedBy);
        case CertificateColumn::Expires:
            return a.expiryDate == b.expiryDate ? 0 : (a.expiryDate < b.expiryDate ? -1 : 1);
        case CertificateColumn::Thumbprint:
            return CompareFoldingAscii(a.thumbprint, b.thumbprint);
        case CertificateColumn::Store:
            return CompareFoldingAscii(StoreName(a.store), StoreName(b.store));
    }
    return 0;
}

bool SameThumbprint(TextView a, TextView b) { return CompareFoldingAscii(a, b) == 0; }

}  // namespace

std::array<Text, kCertificateColumnCount> CertificateColumnTitles() {
    return {u"Issued to", u"Issued by", u"Expires", u"Thumbprint", u"Store"};
}

std::array<Text, kCertificateColumnCount> CertificateRowTexts(const CertificateInfo& certificate) {
    return {certificate.issuedTo, certificate.issuedBy,
            certificate.expired ? certificate.expires + u" (expired)" : certificate.expires,
            certificate.thumbprint, StoreName(certificate.store)};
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
