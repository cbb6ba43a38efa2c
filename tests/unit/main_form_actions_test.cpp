#include "main_window/main_form_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fakes.h"
#include "fakes/installed_kits_fakes.h"

namespace vellumor {
namespace {

using ::testing::ElementsAre;
using testing::FakeFileDialogs;
using testing::FakeFileSystem;
using testing::FakeInstalledKits;
using testing::FakeMessageBoxes;
using testing::FakeWindowCaption;
using ::testing::IsEmpty;

class FakeTextField : public TextField {
  public:
    Text text;
    int sets = 0;
    Text GetText() const override { return text; }
    void SetText(const Text& newText) override {
        text = newText;
        ++sets;
    }
};

// Records the order of what the actions did to the list, so that the order of the steps
// (append, extent, modified) can be checked against the caption updates.
class FakeFileList : public FileListView {
  public:
    std::vector<Text> entries;
    std::optional<size_t> selection;
    std::vector<std::string>* log = nullptr;
    int appendCalls = 0;
    int extentUpdates = 0;

    size_t Count() const override { return entries.size(); }
    Text Entry(size_t index) const override { return entries.at(index); }
    void Append(const std::vector<Text>& more) override {
        entries.insert(entries.end(), more.begin(), more.end());
        ++appendCalls;
        if (log) log->push_back("append");
    }
    void Delete(size_t index) override {
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
        selection.reset();  // like a list box: deleting the selected entry leaves none selected
        if (log) log->push_back("delete");
    }
    std::optional<size_t> Selection() const override { return selection; }
    void Select(std::optional<size_t> index) override { selection = index; }
    void UpdateScrollWidth() override {
        ++extentUpdates;
        if (log) log->push_back("extent");
    }
};

class LoggingCaption : public WindowCaption {
  public:
    std::vector<std::string>* log = nullptr;
    Text caption;
    void SetCaption(const Text& text) override {
        caption = text;
        if (log) log->push_back("caption");
    }
};

class MainFormActionsTest : public ::testing::Test {
  protected:
    MainFormActionsTest() {
        caption.log = &log;
        list.log = &log;
        state.SetBaseCaption(u"Vellumor 1.20");
    }

    std::vector<std::string> log;
    LoggingCaption caption;
    DocumentState state{caption};
    FakeFileDialogs dialogs;
    FakeFileSystem files;
    FakeMessageBoxes boxes;
    RememberedFolders folders;
    FakeInstalledKits kits;  // no SDK installed
    MainFormActions actions{{dialogs, files, boxes, state, folders, kits}};
    FakeTextField field;
    FakeFileList list;
};

// --- Browse for SignTool / PFX -------------------------------------------------------------

struct BrowseCase {
    const char* name;
    FileDialogKind kind;
    Text RememberedFolders::*folder;
};

class BrowseTest : public MainFormActionsTest, public ::testing::WithParamInterface<BrowseCase> {
  protected:
    void Browse() {
        if (GetParam().kind == FileDialogKind::SignTool) {
            actions.BrowseSignTool(field);
        } else {
            actions.BrowsePfx(field);
        }
    }
    Text& Folder() { return folders.*(GetParam().folder); }
};

TEST_P(BrowseTest, ExistingLocationIsPresetAndChoiceIsTaken) {
    Folder() = u"C:\\Kits\\";
    field.text = u"C:\\Kits\\old.exe";
    files.files.insert(u"C:\\Kits\\old.exe");
    dialogs.answers.push_back(std::vector<Text>{u"D:\\sdk\\bin\\chosen.exe"});

    Browse();

    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, GetParam().kind);
    EXPECT_EQ(dialogs.requests[0].initialFolder, u"C:\\Kits\\");
    EXPECT_EQ(dialogs.requests[0].fileName, u"C:\\Kits\\old.exe");
    EXPECT_EQ(field.text, u"D:\\sdk\\bin\\chosen.exe");
    EXPECT_EQ(Folder(), u"D:\\sdk\\bin\\");
    EXPECT_TRUE(state.Modified());
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Untitled *");
}

TEST_P(BrowseTest, MissingOrUntrimmedLocationIsNotPreset) {
    files.files.insert(u"C:\\Kits\\tool.exe");
    for (Text typed : {Text(u"C:\\Kits\\missing.exe"), Text(u" C:\\Kits\\tool.exe"), Text()}) {
        field.text = typed;
        actions.BrowseSignTool(field);
        ASSERT_FALSE(dialogs.requests.empty());
        EXPECT_EQ(dialogs.requests.back().fileName, u"") << TextToUtf8(typed);
    }
}

TEST_P(BrowseTest, CancelChangesNothing) {
    Folder() = u"C:\\Kits\\";
    field.text = u"typed";

    Browse();  // no answer scripted: cancelled

    EXPECT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(field.text, u"typed");
    EXPECT_EQ(field.sets, 0);
    EXPECT_EQ(Folder(), u"C:\\Kits\\");
    EXPECT_FALSE(state.Modified());
    EXPECT_THAT(log, IsEmpty());
}

TEST_P(BrowseTest, ChoosingTheSameFileDoesNotMarkModifiedButRemembersFolder) {
    field.text = u"C:\\Kits\\tool.exe";
    files.files.insert(field.text);
    dialogs.answers.push_back(std::vector<Text>{u"C:\\Kits\\tool.exe"});

    Browse();

    EXPECT_EQ(field.sets, 0);
    EXPECT_FALSE(state.Modified());
    EXPECT_EQ(Folder(), u"C:\\Kits\\");
}

// A first SignTool: with nothing typed and no folder remembered, the newest SDK's one.
TEST_F(MainFormActionsTest, SignToolBrowseStartsInTheNewestSdkWhenNothingElseSays) {
    const Text kits10 = u"C:\\Program Files (x86)\\Windows Kits\\10\\";
    const Text sdk = kits10 + u"bin\\10.0.22621.0\\x64\\";
    kits.kitsRoot = kits10;
    kits.folders[kits10 + u"bin\\"] = {u"10.0.19041.0", u"10.0.22621.0"};
    kits.folders[kits10 + u"bin\\10.0.19041.0\\"] = {u"x64"};
    kits.folders[kits10 + u"bin\\10.0.22621.0\\"] = {u"x64"};
    files.files.insert(u"C:\\Kits\\old.exe");
    struct Case {
        const char* name;
        Text typed;
        Text remembered;
        Text folder;
        Text fileName;
    };
    const Case cases[] = {
        {"nothing typed, nothing remembered", u"", u"", sdk, u"signtool.exe"},
        {"only spaces typed", u"  ", u"", sdk, u"signtool.exe"},
        {"a folder remembered", u"", u"C:\\Kits\\", u"C:\\Kits\\", u""},
        {"a missing SignTool typed", u"C:\\Kits\\gone.exe", u"", u"", u""},
        {"an existing SignTool typed", u"C:\\Kits\\old.exe", u"", u"", u"C:\\Kits\\old.exe"},
    };
    for (const Case& c : cases) {
        field.text = c.typed;
        folders.signToolDir = c.remembered;
        dialogs.requests.clear();
        actions.BrowseSignTool(field);  // cancelled
        ASSERT_EQ(dialogs.requests.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.requests[0].initialFolder, c.folder) << c.name;
        EXPECT_EQ(dialogs.requests[0].fileName, c.fileName) << c.name;
        EXPECT_EQ(folders.signToolDir, c.remembered) << c.name;  // a cancel remembers nothing
    }

    // The PFX file is never looked for there.
    field.text.clear();
    dialogs.requests.clear();
    actions.BrowsePfx(field);
    EXPECT_EQ(dialogs.requests.at(0).initialFolder, u"");

    // What is chosen there is taken and its folder remembered, as from anywhere else.
    field.text.clear();
    folders.signToolDir.clear();
    dialogs.answers.push_back(std::vector<Text>{sdk + u"signtool.exe"});
    actions.BrowseSignTool(field);
    EXPECT_EQ(field.text, sdk + u"signtool.exe");
    EXPECT_EQ(folders.signToolDir, sdk);
    EXPECT_TRUE(state.Modified());
}

TEST_P(BrowseTest, ChosenPathWithoutFolderLeavesRememberedFolderEmpty) {
    Folder() = u"C:\\Kits\\";
    dialogs.answers.push_back(std::vector<Text>{u"tool.exe"});
    Browse();
    EXPECT_EQ(field.text, u"tool.exe");
    EXPECT_EQ(Folder(), u"");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BrowseTest,
    ::testing::Values(BrowseCase{"SignTool", FileDialogKind::SignTool, &RememberedFolders::signToolDir},
                      BrowseCase{"Pfx", FileDialogKind::Pfx, &RememberedFolders::pfxDir}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MainFormActionsTest, BrowseKeepsTheOtherFoldersApart) {
    folders = {u"P\\", u"S\\", u"X\\", u"F\\"};
    dialogs.answers.push_back(std::vector<Text>{u"C:\\certs\\me.pfx"});
    actions.BrowsePfx(field);
    EXPECT_EQ(dialogs.requests[0].initialFolder, u"X\\");
    EXPECT_EQ(folders, (RememberedFolders{u"P\\", u"S\\", u"C:\\certs\\", u"F\\"}));
}

// --- Add files --------------------------------------------------------------------------------

TEST_F(MainFormActionsTest, AddAppendsAllInDialogOrderThenExtentThenModified) {
    folders.fileDir = u"C:\\out\\";
    list.entries = {u"C:\\a.exe"};
    dialogs.answers.push_back(std::vector<Text>{u"D:\\b\\two.exe", u"D:\\b\\one.msi", u"C:\\a.exe"});

    actions.AddFiles(list);

    EXPECT_EQ(dialogs.requests[0].kind, FileDialogKind::ProgramFiles);
    EXPECT_EQ(dialogs.requests[0].initialFolder, u"C:\\out\\");
    EXPECT_THAT(list.entries, ElementsAre(u"C:\\a.exe", u"D:\\b\\two.exe", u"D:\\b\\one.msi", u"C:\\a.exe"));
    EXPECT_EQ(list.appendCalls, 1);  // one bulk append: one redraw
    EXPECT_EQ(folders.fileDir, u"D:\\b\\");
    EXPECT_THAT(log, ElementsAre("append", "extent", "caption"));
    EXPECT_TRUE(state.Modified());
}

TEST_F(MainFormActionsTest, AddPresetsTheLastEntryOnlyWhenItExists) {
    struct Case {
        std::vector<Text> entries;
        std::set<Text> existing;
        Text expectedName;
    };
    const Case cases[] = {
        {{}, {}, u""},
        {{u"C:\\a.exe", u"C:\\b.exe"}, {u"C:\\a.exe", u"C:\\b.exe"}, u"C:\\b.exe"},
        {{u"C:\\a.exe", u"C:\\b.exe"}, {u"C:\\a.exe"}, u""},  // only the last entry counts
        {{u"C:\\a.exe"}, {u"C:\\a.exe"}, u"C:\\a.exe"},
    };
    for (const Case& c : cases) {
        list.entries = c.entries;
        files.files = c.existing;
        actions.AddFiles(list);
        EXPECT_EQ(dialogs.requests.back().fileName, c.expectedName);
    }
}

TEST_F(MainFormActionsTest, AddCancelledChangesNothing) {
    folders.fileDir = u"C:\\out\\";
    list.entries = {u"C:\\a.exe"};
    actions.AddFiles(list);
    EXPECT_THAT(list.entries, ElementsAre(u"C:\\a.exe"));
    EXPECT_EQ(folders.fileDir, u"C:\\out\\");
    EXPECT_FALSE(state.Modified());
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(MainFormActionsTest, AddSameFileTwiceListsItTwice) {
    dialogs.answers.push_back(std::vector<Text>{u"C:\\x\\a.exe"});
    dialogs.answers.push_back(std::vector<Text>{u"C:\\x\\a.exe"});
    actions.AddFiles(list);
    actions.AddFiles(list);
    EXPECT_THAT(list.entries, ElementsAre(u"C:\\x\\a.exe", u"C:\\x\\a.exe"));
}

// --- Remove file ------------------------------------------------------------------------------

TEST_F(MainFormActionsTest, RemoveWithoutSelectionReportsAndChangesNothing) {
    list.entries = {u"a", u"b"};
    actions.RemoveFile(list);
    EXPECT_EQ(boxes.shown,
              (std::vector<FakeMessageBoxes::Shown>{{FakeMessageBoxes::Shown::Error, u"No file selected"}}));
    EXPECT_THAT(list.entries, ElementsAre(u"a", u"b"));
    EXPECT_FALSE(state.Modified());
    EXPECT_THAT(log, IsEmpty());

    list.entries.clear();
    actions.RemoveFile(list);
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST_F(MainFormActionsTest, RemoveSelectsTheNeighbour) {
    struct Case {
        std::vector<Text> before;
        size_t removed;
        std::vector<Text> after;
        std::optional<size_t> selected;
    };
    const Case cases[] = {
        {{u"a", u"b", u"c"}, 0, {u"b", u"c"}, 0},  // the entry that moved into its place
        {{u"a", u"b", u"c"}, 1, {u"a", u"c"}, 1},
        {{u"a", u"b", u"c"}, 2, {u"a", u"b"}, 1},  // the new last entry
        {{u"a"}, 0, {}, std::nullopt},             // the only one: nothing selected
        {{u"a", u"a"}, 1, {u"a"}, 0},
    };
    for (const Case& c : cases) {
        list.entries = c.before;
        list.selection = c.removed;
        log.clear();
        state.Settle(u"");
        log.clear();

        actions.RemoveFile(list);

        EXPECT_EQ(list.entries, c.after);
        EXPECT_EQ(list.selection, c.selected);
        EXPECT_TRUE(state.Modified());
        EXPECT_THAT(log, ElementsAre("delete", "caption", "extent"));  // modified, then extent
    }
    EXPECT_THAT(boxes.shown, IsEmpty());
}

// --- Drag and drop ----------------------------------------------------------------------------

TEST_F(MainFormActionsTest, DroppedFilesAreAppendedInOrderWithoutTouchingFileDir) {
    folders.fileDir = u"C:\\out\\";
    list.entries = {u"C:\\a.exe"};
    std::vector<Text> opened;
    actions.DropFiles(list, {u"D:\\z.msi", u"D:\\y.exe", u"D:\\job.vlmr"},
                      [&](const Text& path) { opened.push_back(path); });

    EXPECT_THAT(list.entries, ElementsAre(u"C:\\a.exe", u"D:\\z.msi", u"D:\\y.exe", u"D:\\job.vlmr"));
    EXPECT_THAT(opened, IsEmpty());
    EXPECT_EQ(folders.fileDir, u"C:\\out\\");
    EXPECT_THAT(log, ElementsAre("append", "extent", "caption"));
    EXPECT_EQ(dialogs.requests.size(), 0u);
}

TEST_F(MainFormActionsTest, OneDroppedProjectFileIsOpened) {
    for (Text path : {Text(u"D:\\jobs\\release.vlmr"), Text(u"D:\\jobs\\RELEASE.VlMr"), Text(u"x:.vlmr")}) {
        std::vector<Text> opened;
        actions.DropFiles(list, {path}, [&](const Text& p) { opened.push_back(p); });
        EXPECT_THAT(opened, ElementsAre(path));
    }
    EXPECT_THAT(list.entries, IsEmpty());
    EXPECT_FALSE(state.Modified());
}

TEST_F(MainFormActionsTest, OneDroppedOtherFileIsAppended) {
    for (Text path :
         {Text(u"D:\\a.vlmr.exe"), Text(u"D:\\avlmr"), Text(u"D:\\jobs.vlmr\\a.exe"), Text(u"D:\\a.vlm")}) {
        std::vector<Text> opened;
        list.entries.clear();
        actions.DropFiles(list, {path}, [&](const Text& p) { opened.push_back(p); });
        EXPECT_THAT(opened, IsEmpty()) << TextToUtf8(path);
        EXPECT_THAT(list.entries, ElementsAre(path));
    }
}

TEST_F(MainFormActionsTest, EmptyDropDoesNothing) {
    actions.DropFiles(list, {}, [](const Text&) { FAIL(); });
    EXPECT_THAT(log, IsEmpty());
}

}  // namespace
}  // namespace vellumor
