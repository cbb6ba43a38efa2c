#pragma once
// The rules of the Certificate dialog: what each column of the certificate list shows, the
// order a column click sorts it in, which row a choice selects, and what Ok makes of the
// dialog's fields.

#include <array>
#include <optional>
#include <vector>

#include "platform/certificate_store.h"
#include "signing/certificate_choice.h"
#include "signing/column_sort.h"

namespace vellumor {

enum class CertificateColumn { IssuedTo = 0, IssuedBy = 1, Expires = 2, Thumbprint = 3, Store = 4 };
inline constexpr size_t kCertificateColumnCount = 5;

// The column headings, in column order.
std::array<Text, kCertificateColumnCount> CertificateColumnTitles();

// One row's texts, in column order; an expired certificate says so beside its date.
std::array<Text, kCertificateColumnCount> CertificateRowTexts(const CertificateInfo& certificate);

using CertificateSort = ColumnSort<CertificateColumn>;

// Sorts by the column (dates by date, texts ignoring ASCII letter case); rows that tie keep
// their order.
void SortCertificates(std::vector<CertificateInfo>& certificates, CertificateSort sort);

// The row of the chosen certificate, if the choice is one from the store and it is listed.
std::optional<size_t> ChosenRow(const std::vector<CertificateInfo>& certificates,
                                const CertificateChoice& choice);

// What the dialog's three options hold when Ok is pressed.
struct CertificateDialogFields {
    CertificateKind kind = CertificateKind::Auto;
    std::optional<size_t> selectedRow;  // in the list as shown
    Text signingLibrary;
    Text metadataFile;
};

// The choice Ok makes, or the message that keeps the dialog open: "Choose a certificate
// from the list" for the store option without a selected row.
struct CertificateDialogResult {
    std::optional<CertificateChoice> choice;
    Text problem;
};
CertificateDialogResult ChoiceFromDialog(const CertificateDialogFields& fields,
                                         const std::vector<CertificateInfo>& shown);

}  // namespace vellumor
