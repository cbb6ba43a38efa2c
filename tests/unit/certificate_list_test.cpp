#include "signing/certificate_list.h"

#include <gtest/gtest.h>

namespace vellumor {
namespace {

CertificateInfo Certificate(Text issuedTo, Text issuedBy, CertificateDate expiry, Text thumbprint,
                            StoreLocation store = StoreLocation::CurrentUser) {
    CertificateInfo info;
    info.issuedTo = std::move(issuedTo);
    info.issuedBy = std::move(issuedBy);
    info.expiryDate = expiry;
    info.expires = u"date";
    info.thumbprint = std::move(thumbprint);
    info.store = store;
    return info;
}

TEST(CertificateRowTextsTest, ShowEveryColumnAndSayWhenExpired) {
    CertificateInfo info =
        Certificate(u"Tarnwick", u"Test CA", {2027, 3, 1}, Text(40, u'A'), StoreLocation::LocalMachine);
    info.expires = u"01/03/2027";
    EXPECT_EQ(CertificateRowTexts(info), (std::array<Text, 5>{u"Tarnwick", u"Test CA", u"01/03/2027",
                                                              Text(40, u'A'), u"Local machine"}));
    info.expired = true;
    info.store = StoreLocation::CurrentUser;
    EXPECT_EQ(CertificateRowTexts(info)[2], u"01/03/2027 (expired)");
    EXPECT_EQ(CertificateRowTexts(info)[4], u"Current user");
    EXPECT_EQ(CertificateColumnTitles(),
              (std::array<Text, 5>{u"Issued to", u"Issued by", u"Expires", u"Thumbprint", u"Store"}));
}

TEST(CertificateSortTest, AClickOnTheSortedColumnTurnsTheOrderRound) {
    const CertificateSort start;
    EXPECT_EQ(start.column, CertificateColumn::IssuedTo);
    EXPECT_TRUE(start.ascending);
    CertificateSort sort = start.AfterClickOn(CertificateColumn::IssuedTo);
    EXPECT_FALSE(sort.ascending);
    sort = sort.AfterClickOn(CertificateColumn::Expires);
    EXPECT_EQ(sort.column, CertificateColumn::Expires);
    EXPECT_TRUE(sort.ascending);
}

TEST(SortCertificatesTest, SortsByTheColumnKeepingTies) {
    const std::vector<CertificateInfo> listed = {
        Certificate(u"beta", u"CA 2", {2030, 1, 1}, u"C", StoreLocation::LocalMachine),
        Certificate(u"Alpha", u"CA 1", {2026, 12, 31}, u"b"),
        Certificate(u"alpha", u"CA 3", {2026, 2, 1}, u"A"),
    };
    auto order = [&](CertificateColumn column, bool ascending) {
        std::vector<CertificateInfo> sorted = listed;
        SortCertificates(sorted, {column, ascending});
        Text thumbprints;
        for (const CertificateInfo& info : sorted) thumbprints += info.thumbprint;
        return thumbprints;
    };
    EXPECT_EQ(order(CertificateColumn::IssuedTo, true), u"bAC");  // "Alpha" and "alpha" tie
    EXPECT_EQ(order(CertificateColumn::IssuedTo, false), u"CbA");
    EXPECT_EQ(order(CertificateColumn::IssuedBy, true), u"bCA");
    EXPECT_EQ(order(CertificateColumn::Expires, true), u"AbC");  // by date, not by text
    EXPECT_EQ(order(CertificateColumn::Thumbprint, false), u"CbA");
    EXPECT_EQ(order(CertificateColumn::Store, true), u"bAC");
}

TEST(ChosenRowTest, FindsTheChosenCertificateInItsStore) {
    const Text thumbprint = u"00112233445566778899AABBCCDDEEFF00112233";
    const std::vector<CertificateInfo> listed = {
        Certificate(u"a", u"", {}, thumbprint, StoreLocation::LocalMachine),
        Certificate(u"b", u"", {}, thumbprint, StoreLocation::CurrentUser),
    };
    Text lower = u"00112233445566778899aabbccddeeff00112233";
    EXPECT_EQ(ChosenRow(listed, StoreCertificate(lower, StoreLocation::CurrentUser)), 1u);
    EXPECT_EQ(ChosenRow(listed, StoreCertificate(thumbprint, StoreLocation::LocalMachine)), 0u);
    EXPECT_EQ(ChosenRow(listed, StoreCertificate(Text(40, u'F'), StoreLocation::CurrentUser)), std::nullopt);
    EXPECT_EQ(ChosenRow(listed, CertificateChoice()), std::nullopt);
}

TEST(ChoiceFromDialogTest, OkMakesTheChoiceOfTheCheckedOption) {
    const std::vector<CertificateInfo> shown = {
        Certificate(u"a", u"", {}, Text(40, u'A')),
        Certificate(u"b", u"", {}, Text(40, u'B'), StoreLocation::LocalMachine),
    };
    struct Case {
        const char* name;
        CertificateDialogFields fields;
        std::optional<CertificateChoice> choice;
        Text problem;
    };
    const Case cases[] = {
        {"automatic", {CertificateKind::Auto, 1, u"C:\\s.dll", u"C:\\m.json"}, CertificateChoice(), u""},
        {"store",
         {CertificateKind::Store, 1, u"C:\\s.dll", u""},
         StoreCertificate(Text(40, u'B'), StoreLocation::LocalMachine),
         u""},
        {"store without a row",
         {CertificateKind::Store, std::nullopt, u"", u""},
         std::nullopt,
         u"Choose a certificate from the list"},
        {"store with a row gone",
         {CertificateKind::Store, 2, u"", u""},
         std::nullopt,
         u"Choose a certificate from the list"},
        {"cloud, as typed",
         {CertificateKind::Cloud, 0, u" C:\\s.dll", u"C:\\m.json "},
         CloudSigning(u" C:\\s.dll", u"C:\\m.json "),
         u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CertificateDialogResult result = ChoiceFromDialog(c.fields, shown);
        EXPECT_EQ(result.choice, c.choice);
        EXPECT_EQ(result.problem, c.problem);
    }
}

}  // namespace
}  // namespace vellumor
