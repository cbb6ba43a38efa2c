// The project file on disk, through the real Windows services: the encodings it is
// written in, the protected password, and what a failed load or save leaves behind.
#include <gtest/gtest.h>

#include "fakes/fakes.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_data_protection.h"
#include "platform/win32/windows_file_storage.h"
#include "platform/win32/windows_locale_compare.h"
#include "platform/win32/windows_text_codec.h"
#include "project/project_file_io.h"

namespace vellumor::win32 {
namespace {

class WindowsProjectFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        folder_ = FromWide(temp) + u"vellumor-project-" + Utf8ToText(std::to_string(GetCurrentProcessId())) +
                  u"-" + Utf8ToText(::testing::UnitTest::GetInstance()->current_test_info()->name()) + u"\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(folder_), nullptr));
        state_.SetBaseCaption(u"Vellumor 1.20");
    }

    void TearDown() override {
        for (const char16_t* name : {u"job.vlmr", u"wide.vlmr", u"plain.vlmr", u"other.vlmr"}) {
            DeleteFileW(Wide(folder_ + name));
        }
        RemoveDirectoryW(Wide(folder_ + u"sub.vlmr"));
        RemoveDirectoryW(Wide(folder_));
    }

    std::string Bytes(const Text& path) { return storage_.ReadAll(path).bytes; }

    ProjectFileIo Io() {
        return ProjectFileIo(view_, state_,
                             ProjectFileServices{storage_, codec_, compare_, protection_, boxes_});
    }

    static ProjectValues Sample() {
        ProjectValues values;
        values.signToolLocation = u"C:\\SDK\\signtool.exe";
        values.pfxLocation = u"C:\\certs\\me.pfx";
        values.pfxPassword = u"Sw0rdfish";
        values.timeStampLocation = u"http://ts.example.com";
        values.rfc3161 = true;
        values.programTitle = u"Tool";
        values.programUrl = u"https://example.com/?a=1&b=2";
        values.files = {u"C:\\out\\a.exe", u"C:\\out\\b.exe"};
        values.sigHash = SignatureHash::Sha256;
        return values;
    }

    Text folder_;
    testing::FakeProjectView view_;
    testing::FakeWindowCaption caption_;
    DocumentState state_{caption_};
    testing::FakeMessageBoxes boxes_;
    WindowsFileStorage storage_;
    WindowsTextCodec codec_;
    WindowsLocaleCompare compare_;
    WindowsDataProtection protection_;
};

TEST_F(WindowsProjectFileTest, AnsiProjectIsWrittenInTheAnsiPageAndReadBack) {
    if (codec_.AnsiCodePage() == 65001) GTEST_SKIP() << "the system runs on UTF-8";
    Text path = folder_ + u"plain.vlmr";
    view_.values = Sample();
    ASSERT_TRUE(Io().SaveProject(path));

    std::string bytes = Bytes(path);
    EXPECT_TRUE(bytes.starts_with(
        "SignTool=C:\\SDK\\signtool.exe\r\nPFX=C:\\certs\\me.pfx\r\nPassword={vellumor-dpapi-1}"));
    EXPECT_TRUE(bytes.ends_with("\r\nSignatureAppended=No\r\nSignatureSHA256=Yes\r\nResultVerbose=No\r\n"));
    EXPECT_EQ(bytes.find("Sw0rdfish"), std::string::npos);
    EXPECT_EQ(state_.ProjectFile(), path);
    EXPECT_EQ(caption_.caption, u"Vellumor 1.20 - plain.vlmr");

    view_.values = ProjectValues();
    ASSERT_TRUE(Io().LoadProject(path));
    EXPECT_EQ(view_.values, Sample());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(WindowsProjectFileTest, CharactersOutsideTheAnsiPageMakeAUtf8File) {
    Text path = folder_ + u"wide.vlmr";
    ProjectValues values = Sample();
    values.pfxPassword = u"p\u00E4ss \u65E5\U0001F600";
    values.files.push_back(u"C:\\\u30D7\u30ED\u30B8\u30A7\u30AF\u30C8\\\u0416.exe");
    view_.values = values;
    ASSERT_TRUE(Io().SaveProject(path));

    std::string bytes = Bytes(path);
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBFSignTool="));
    EXPECT_NE(bytes.find("File3=C:\\\xE3\x83\x97"), std::string::npos);

    view_.values = ProjectValues();
    ASSERT_TRUE(Io().LoadProject(path));
    EXPECT_EQ(view_.values, values);
}

TEST_F(WindowsProjectFileTest, ReadsUtf16AndKeysInAnyCase) {
    Text path = folder_ + u"other.vlmr";
    Text text = u"\uFEFFsigntool=C:\\\u65E5.exe\rpfx=p\nFILE1=a\r\nfile2=b\n\rPASSWORD=plain";
    std::string le;
    for (char16_t unit : text) le += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    ASSERT_TRUE(storage_.WriteAtomically(path, le).ok());

    ASSERT_TRUE(Io().LoadProject(path));
    EXPECT_EQ(view_.values.signToolLocation, u"C:\\\u65E5.exe");
    EXPECT_EQ(view_.values.pfxLocation, u"p");
    EXPECT_EQ(view_.values.files, (std::vector<Text>{u"a", u"b"}));
    EXPECT_EQ(view_.values.pfxPassword, u"plain");
}

TEST_F(WindowsProjectFileTest, DamagedProtectedPasswordLoadsEmptyAndIsSavedBackUnchanged) {
    Text path = folder_ + u"job.vlmr";
    view_.values = Sample();
    ASSERT_TRUE(Io().SaveProject(path));
    std::string bytes = Bytes(path);
    // One character near the end of the protected form, where the blob keeps the
    // signature that the data-protection API checks.
    size_t at = bytes.find("\r\n", bytes.find("{vellumor-dpapi-1}")) - 8;
    bytes[at] = bytes[at] == 'A' ? 'B' : 'A';
    ASSERT_TRUE(storage_.WriteAtomically(path, bytes).ok());

    view_.values = ProjectValues();
    ASSERT_TRUE(Io().LoadProject(path));
    ProjectValues expected = Sample();
    expected.pfxPassword.clear();
    size_t value = bytes.find("{vellumor-dpapi-1}");
    expected.unreadablePassword = Utf8ToText(bytes.substr(value, bytes.find("\r\n", value) - value));
    EXPECT_EQ(view_.values, expected);

    // Saved again without a new password, the file keeps the one it had.
    ASSERT_TRUE(Io().SaveProject(path));
    EXPECT_EQ(Bytes(path), bytes);
}

TEST_F(WindowsProjectFileTest, FailuresShowTheirBoxAndChangeNothing) {
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_ + u"sub.vlmr"), nullptr));
    view_.values = Sample();
    state_.Settle(u"C:\\before.vlmr");
    state_.SetModified();

    EXPECT_FALSE(Io().LoadProject(folder_ + u"sub.vlmr"));
    EXPECT_FALSE(Io().LoadProject(folder_ + u"missing.vlmr"));
    EXPECT_FALSE(Io().SaveProject(folder_ + u"missing\\job.vlmr"));
    EXPECT_FALSE(Io().SaveProject(folder_ + u"sub.vlmr"));

    ASSERT_EQ(boxes_.shown.size(), 4u);
    EXPECT_EQ(boxes_.shown[0].message, u"Error opening " + folder_ + u"sub.vlmr");
    EXPECT_EQ(boxes_.shown[1].message, u"Error opening " + folder_ + u"missing.vlmr");
    EXPECT_EQ(boxes_.shown[2].message, u"Error saving " + folder_ + u"missing\\job.vlmr");
    EXPECT_EQ(boxes_.shown[3].message, u"Error saving " + folder_ + u"sub.vlmr");
    EXPECT_EQ(view_.values, Sample());
    EXPECT_EQ(view_.writes, 0);
    EXPECT_EQ(state_.ProjectFile(), u"C:\\before.vlmr");
    EXPECT_TRUE(state_.Modified());
    EXPECT_EQ(caption_.caption, u"Vellumor 1.20 - before.vlmr *");
}

}  // namespace
}  // namespace vellumor::win32
