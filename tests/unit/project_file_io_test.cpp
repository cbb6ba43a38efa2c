/*
 * Loads and saves projects through ProjectFileIo against in-memory fakes, then checks what reached
 * the view, the document state, the caption, the storage and the message boxes. The fixture owns
 * the fakes, and each Io() call builds a new ProjectFileIo over them, so what one call leaves for
 * the next lies in those shared members. Failure tests start from a modified project and demand
 * one error box per failure and no other change. The later tests cover the password line, round
 * trips and very large files.
 */
#include "project/project_file_io.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/fakes.h"
#include "fakes/project_file_fakes.h"
#include "project/project_file_format.h"

namespace vellumor {
namespace {

// ProjectFile() must give this path whole, while the caption shows only its last part,
// "Release.vlmr".
constexpr char16_t kPath[] = u"C:\\jobs\\Release.vlmr";

// A codec that fails the way a real conversion can: text too long for the system.
class ThrowingCodec : public testing::FakeTextCodec {
  public:
    // Both directions throw, so the same codec can break a load and a save. The exception must end
    // inside ProjectFileIo and come out as a false result with an error box.
    Text AnsiToText(std::string_view) override { throw std::length_error("too long"); }
    AnsiBytes TextToAnsi(TextView) override { throw std::length_error("too long"); }
};

class ProjectFileIoTest : public ::testing::Test {
  protected:
    // Captions are built on this text: a settled project adds " - Release.vlmr", and a modified
    // one adds " *" after that.
    ProjectFileIoTest() { state.SetBaseCaption(u"Vellumor 1.20"); }

    // The result is a temporary in these tests, so they read the outcome from the fixture's
    // members afterwards. A codec passed in has to live until the load or save has returned.
    ProjectFileIo Io(TextCodec& textCodec) {
        return ProjectFileIo(view, state,
                             ProjectFileServices{storage, textCodec, compare, protection, boxes});
    }
    ProjectFileIo Io() { return Io(codec); }

    static ProjectValues Full() {
        ProjectValues values;
        values.signToolLocation = u"C:\\SDK\\signtool.exe";
        values.pfxLocation = u"C:\\certs\\me.pfx";
        // The password has a letter outside ASCII that Windows-1252 can still hold, so even the
        // plain round trip depends on the text conversion.
        values.pfxPassword = u"pa$$w\u00F6rd";
        values.timeStampLocation = u"http://ts.example.com/?x=1";
        values.rfc3161 = true;
        values.timeStampSha256 = true;
        values.clipPassword = true;
        values.programTitle = u"Tool";
        values.programUrl = u"https://example.com";
        // Unsorted and with b.exe twice: a load or save that sorted the list or dropped duplicates
        // would fail the round trip.
        values.files = {u"C:\\b.exe", u"C:\\a.exe", u"C:\\b.exe"};
        values.sigPlace = SignaturePlacement::Appended;
        values.sigHash = SignatureHash::Sha256;
        values.resultMsg = ResultMessage::Verbose;
        return values;
    }

    // The project as the user left it before a load or save that fails.
    void StartModified() {
        // Assigned directly, which does not count in view.writes; a load after this still shows
        // exactly one write.
        view.values = Full();
        state.Settle(u"C:\\jobs\\Old.vlmr");
        // Comes after Settle so that the document ends up both named and modified, the two things
        // ExpectUnchanged looks for in the caption.
        state.SetModified();
    }

    // Comparing the write count as well as the values catches a load that writes the same values
    // back to the view. The load tests take the count before they call LoadProject.
    void ExpectUnchanged(const ProjectValues& values, int viewWrites) {
        EXPECT_EQ(view.values, values);
        EXPECT_EQ(view.writes, viewWrites);
        EXPECT_EQ(state.ProjectFile(), u"C:\\jobs\\Old.vlmr");
        EXPECT_TRUE(state.Modified());
        EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Old.vlmr *");
    }

    testing::FakeProjectView view;
    testing::FakeWindowCaption caption;
    // Must stay below caption: members are built in the order of declaration, and state is
    // constructed from caption.
    DocumentState state{caption};
    testing::FakeFileStorage storage;
    testing::FakeTextCodec codec;
    testing::FakeLocaleCompare compare;
    testing::FakeDataProtection protection;
    testing::FakeMessageBoxes boxes;
};

TEST_F(ProjectFileIoTest, LoadSetsEveryValueAndSettlesTheDocument) {
    StartModified();
    // Only two keys are given, although the view holds a full project. Whatever the file does not
    // name must fall back to its default instead of keeping the old value.
    storage.files[kPath] = "PFX=C:\\other.pfx\r\nFile1=C:\\x.exe\r\n";

    EXPECT_TRUE(Io().LoadProject(kPath));

    ProjectValues expected;
    expected.pfxLocation = u"C:\\other.pfx";
    expected.files = {u"C:\\x.exe"};
    EXPECT_EQ(view.values, expected);  // every value replaced, the missing ones reset
    // The values reach the view in a single write, not field by field.
    EXPECT_EQ(view.writes, 1);
    EXPECT_EQ(state.ProjectFile(), kPath);
    EXPECT_FALSE(state.Modified());
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Release.vlmr");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProjectFileIoTest, FileWithoutKeysLoadsAsAnEmptyProject) {
    StartModified();
    // An empty file is present in the storage, unlike a missing one, so it loads as a project with
    // default values and no failure.
    storage.files[kPath] = "";
    EXPECT_TRUE(Io().LoadProject(kPath));
    EXPECT_EQ(view.values, ProjectValues());
    EXPECT_EQ(state.ProjectFile(), kPath);
    EXPECT_FALSE(state.Modified());
}

TEST_F(ProjectFileIoTest, FailedLoadShowsTheErrorAndChangesNothing) {
    StartModified();
    int writes = view.writes;
    storage.files[kPath] = "PFX=x\r\n";
    // Two ways to fail: this file exists but cannot be read, and the second path below has no
    // entry at all. Both give the same message, each with its own path.
    storage.readFailures.insert(kPath);

    EXPECT_FALSE(Io().LoadProject(kPath));
    EXPECT_FALSE(Io().LoadProject(u"C:\\missing.vlmr"));

    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0], (testing::FakeMessageBoxes::Shown{testing::FakeMessageBoxes::Shown::Error,
                                                                u"Error opening C:\\jobs\\Release.vlmr"}));
    EXPECT_EQ(boxes.shown[1].message, u"Error opening C:\\missing.vlmr");
    ExpectUnchanged(Full(), writes);
}

TEST_F(ProjectFileIoTest, LoadThatThrowsIsAFailedLoad) {
    StartModified();
    int writes = view.writes;
    storage.files[kPath] = "PFX=x\r\n";
    // The file itself is present and readable here, so the conversion is the only thing that can
    // make this load fail.
    ThrowingCodec throwing;

    EXPECT_FALSE(Io(throwing).LoadProject(kPath));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].message, u"Error opening C:\\jobs\\Release.vlmr");
    ExpectUnchanged(Full(), writes);
}

TEST_F(ProjectFileIoTest, SaveWritesTheFileAndSettlesTheDocument) {
    StartModified();
    EXPECT_TRUE(Io().SaveProject(kPath));

    ASSERT_TRUE(storage.files.count(kPath));
    // The start and end of the file fix the key order: SignTool, then PFX, and ResultVerbose last.
    // Full() chooses verbose messages, which gives the final "Yes" line.
    EXPECT_TRUE(
        storage.files[kPath].starts_with("SignTool=C:\\SDK\\signtool.exe\r\nPFX=C:\\certs\\me.pfx\r\n"));
    EXPECT_TRUE(storage.files[kPath].ends_with("ResultVerbose=Yes\r\n"));
    EXPECT_EQ(state.ProjectFile(), kPath);
    EXPECT_FALSE(state.Modified());
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Release.vlmr");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProjectFileIoTest, FailedSaveShowsTheErrorAndKeepsTheOldFile) {
    StartModified();
    storage.files[kPath] = "old content";
    // The path already has content, so the test can tell a write that failed cleanly from one that
    // emptied or replaced the file first.
    storage.writeFailures.insert(kPath);

    EXPECT_FALSE(Io().SaveProject(kPath));

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], (testing::FakeMessageBoxes::Shown{testing::FakeMessageBoxes::Shown::Error,
                                                                u"Error saving C:\\jobs\\Release.vlmr"}));
    EXPECT_EQ(storage.files[kPath], "old content");
    ExpectUnchanged(Full(), view.writes);
}

TEST_F(ProjectFileIoTest, SaveThatCannotProtectThePasswordWritesNothing) {
    StartModified();
    // When the password cannot be protected the whole save is refused; a file that lacked the
    // password would lose it without a word.
    protection.failProtect = true;

    EXPECT_FALSE(Io().SaveProject(kPath));

    EXPECT_EQ(storage.writes, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].message, u"Error saving C:\\jobs\\Release.vlmr");
    ExpectUnchanged(Full(), view.writes);
}

TEST_F(ProjectFileIoTest, SaveThatThrowsIsAFailedSave) {
    StartModified();
    ThrowingCodec throwing;
    EXPECT_FALSE(Io(throwing).SaveProject(kPath));
    // Conversion has to finish before the storage is touched, so an exception in it leaves no
    // half-written file.
    EXPECT_EQ(storage.writes, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].message, u"Error saving C:\\jobs\\Release.vlmr");
    ExpectUnchanged(Full(), view.writes);
}

TEST_F(ProjectFileIoTest, PasswordNeverStandsInTheFileInTheClear) {
    view.values = Full();
    view.values.pfxPassword = u"Sw0rdfish";
    ASSERT_TRUE(Io().SaveProject(kPath));
    const std::string& bytes = storage.files[kPath];
    EXPECT_EQ(bytes.find("Sw0rdfish"), std::string::npos);
    // The same password spelled backwards, so a mere reversal of the text does not pass as
    // protection.
    EXPECT_EQ(bytes.find("hsifdr0wS"), std::string::npos);
    // The leading line end requires Password to start a line of its own, with the prefix directly
    // after the equals sign.
    EXPECT_NE(bytes.find("\r\nPassword={vellumor-dpapi-1}"), std::string::npos);
}

TEST_F(ProjectFileIoTest, SavedProjectLoadsBackWithEveryValue) {
    // Four runs: Windows-1252 and UTF-8, each without and with Japanese text and an emoji.
    // Windows-1252 has no characters for that extra text, yet the values must come back equal, so
    // the format may not lose what the code page cannot hold.
    for (unsigned page : {1252u, 65001u}) {
        codec.codePage = page;
        for (Text extra : {Text(), Text(u" \u65E5\u672C\u8A9E \U0001F600")}) {
            ProjectValues saved = Full();
            saved.pfxPassword += extra;
            saved.programTitle += extra;
            saved.files.push_back(u"C:\\" + extra + u".exe");
            view.values = saved;
            ASSERT_TRUE(Io().SaveProject(kPath));
            // Emptied in between, so that equal values afterwards can only have come from the
            // file.
            view.values = ProjectValues();
            ASSERT_TRUE(Io().LoadProject(kPath));
            EXPECT_EQ(view.values, saved) << page;
        }
    }
}

TEST_F(ProjectFileIoTest, PlainPasswordFromAnEarlierWriterIsUsed) {
    // Without the protected prefix the value is taken as the password itself.
    storage.files[kPath] = "PFX=C:\\me.pfx\r\nPassword=hunter2\r\n";
    ASSERT_TRUE(Io().LoadProject(kPath));
    EXPECT_EQ(view.values.pfxPassword, u"hunter2");
}

TEST_F(ProjectFileIoTest, UndecryptablePasswordLoadsEmptyAndTheRestStill) {
    // Protected by another user: this user's protection cannot open it.
    storage.files[kPath] =
        "PFX=C:\\me.pfx\r\nPassword={vellumor-dpapi-1}b3RoZXIgdXNlcg==\r\nFile1=C:\\a.exe\r\nResultVerbose="
        "Yes\r\n";
    // An unreadable password does not fail the load or show a box. The File1 and ResultVerbose
    // lines stand after the password, so they also show that reading goes on past it.
    ASSERT_TRUE(Io().LoadProject(kPath));
    EXPECT_EQ(view.values.pfxPassword, u"");
    EXPECT_EQ(view.values.pfxLocation, u"C:\\me.pfx");
    EXPECT_EQ(view.values.files, std::vector<Text>{u"C:\\a.exe"});
    EXPECT_EQ(view.values.resultMsg, ResultMessage::Verbose);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProjectFileIoTest, UndecryptablePasswordSurvivesSavesUntilANewOneIsTyped) {
    // Includes the line end, so the searches below match the complete line and not just the start
    // of a longer value.
    const std::string kForeign = "Password={vellumor-dpapi-1}b3RoZXIgdXNlcg==\r\n";
    storage.files[kPath] = "PFX=C:\\me.pfx\r\n" + kForeign;
    ASSERT_TRUE(Io().LoadProject(kPath));
    // The kept value includes the prefix, which lets a save put it back exactly as it was read.
    EXPECT_EQ(view.values.unreadablePassword, u"{vellumor-dpapi-1}b3RoZXIgdXNlcg==");

    // Saved under another name and again: the password line stays what it was.
    view.values.programTitle = u"Changed";
    ASSERT_TRUE(Io().SaveProject(u"C:\\jobs\\Copy.vlmr"));
    EXPECT_NE(storage.files[u"C:\\jobs\\Copy.vlmr"].find("\r\n" + kForeign), std::string::npos);
    // Writing the kept value back must not go through protection: the typed password is empty, and
    // protecting that would replace the other user's password.
    EXPECT_EQ(protection.protectCalls, 0);

    // Typed in the field, the new password replaces it (the view drops the kept value).
    view.values.pfxPassword = u"n3w";
    view.values.unreadablePassword.clear();
    ASSERT_TRUE(Io().SaveProject(kPath));
    EXPECT_EQ(storage.files[kPath].find(kForeign), std::string::npos);
    ASSERT_TRUE(Io().LoadProject(kPath));
    EXPECT_EQ(view.values.pfxPassword, u"n3w");
    EXPECT_EQ(view.values.unreadablePassword, u"");
}

TEST_F(ProjectFileIoTest, OpeningAnotherProjectForgetsTheKeptPassword) {
    storage.files[kPath] = "Password={vellumor-dpapi-1}b3RoZXIgdXNlcg==\r\n";
    storage.files[u"C:\\other.vlmr"] = "Password=plain\r\n";
    ASSERT_TRUE(Io().LoadProject(kPath));
    ASSERT_FALSE(view.values.unreadablePassword.empty());
    // A failed open keeps it with the rest of the project; a successful one replaces it.
    EXPECT_FALSE(Io().LoadProject(u"C:\\missing.vlmr"));
    EXPECT_FALSE(view.values.unreadablePassword.empty());
    ASSERT_TRUE(Io().LoadProject(u"C:\\other.vlmr"));
    EXPECT_EQ(view.values.pfxPassword, u"plain");
    EXPECT_EQ(view.values.unreadablePassword, u"");
}

TEST_F(ProjectFileIoTest, HugeLinesAndManyLinesLoad) {
    // A line of 10 MiB between two short ones: its value must arrive at full length, and PFX after
    // it shows that the reader finds the next line.
    std::string longLine =
        "SignTool=a\r\nProgramTitle=" + std::string(10 * 1024 * 1024, 'x') + "\r\nPFX=b\r\n";
    storage.files[u"C:\\long.vlmr"] = longLine;
    ASSERT_TRUE(Io().LoadProject(u"C:\\long.vlmr"));
    EXPECT_EQ(view.values.programTitle.size(), 10u * 1024 * 1024);
    EXPECT_EQ(view.values.pfxLocation, u"b");

    std::string manyLines;
    // Even lines have no equals sign and end in a lone CR; odd ones have an unknown key and end in
    // a lone LF. Both kinds are skipped without an error.
    for (int n = 0; n < 1000000; ++n) manyLines += (n % 2) ? "Unknown=value\n" : "no equals sign\r";
    // The last line has no line end and must still count.
    manyLines += "ResultVerbose=Yes";
    storage.files[u"C:\\many.vlmr"] = manyLines;
    ASSERT_TRUE(Io().LoadProject(u"C:\\many.vlmr"));
    EXPECT_EQ(view.values.resultMsg, ResultMessage::Verbose);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProjectFileIoTest, ProjectWithManyFilesLoadsWithOneKeyPerLineAndLookUp) {
    constexpr size_t kFiles = 100000;
    view.values = Full();
    view.values.files.clear();
    for (size_t n = 0; n < kFiles; ++n) view.values.files.push_back(u"C:\\out\\" + FileEntryKey(n) + u".dll");
    ProjectValues saved = view.values;
    ASSERT_TRUE(Io().SaveProject(kPath));
    view.values = ProjectValues();
    // Reset after the save, so that only the keys made by the load are counted.
    compare.keyCalls = 0;

    ASSERT_TRUE(Io().LoadProject(kPath));

    EXPECT_EQ(view.values, saved);
    // Lines and look-ups (the fixed keys and one per file): each costs one key. Rescanning the lines for
    // every key would cost about kFiles * kFiles.
    EXPECT_LE(compare.keyCalls, static_cast<long long>(2 * (kFiles + 15) + 1));
}

}  // namespace
}  // namespace vellumor
