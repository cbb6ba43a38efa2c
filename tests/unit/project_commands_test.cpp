/*
 * Runs the project commands (New, Open, Save, Save as, the close request and a dropped file)
 * against scripted fakes and checks what the user is asked, what is written or loaded, and what
 * state is left. One fixture owns the fakes and hands them to the commands, so a test scripts the
 * answers first, runs a command, then reads what the fakes recorded. A parameterised table crosses
 * command, modified flag, answer and save result, and works out its expectations from a few
 * booleans. The single tests after it cover what the table leaves out, such as the folder a dialog
 * starts in, the order of steps around a load, and repeated close requests.
 */
#include "project/project_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fakes/fakes.h"
#include "fakes/project_command_fakes.h"
#include "fakes/registry_fakes.h"
#include "settings/registry_settings.h"

namespace vellumor {
namespace {

using testing::FakeMessageBoxes;
using testing::FakeProjectView;
using testing::FakeWindowCaption;
using testing::RecordingSettingsWriter;
using testing::ScriptedProjectStorage;

// The three questions differ only in their last words and are compared as whole texts, so a
// command that asks another command's question fails.
const Text kAskNew =
    u"The current project has unsaved changes. Do you want to save them before resetting all values?";
const Text kAskOpen =
    u"The current project has unsaved changes. Do you want to save them before opening a new file?";
const Text kAskClose = u"The current project has unsaved changes. Do you want to save them before closing?";

const Text kBase = u"Vellumor 1.20";
// These paths and the remembered folder lie in four different folders, so a folder taken from the
// wrong path shows up in folders.projectDir.
const Text kCurrent = u"C:\\Jobs\\current.vlmr";
const Text kSavedAs = u"C:\\Saved\\saved as.vlmr";
const Text kOpened = u"D:\\Other\\next.vlmr";
// Folders are kept with their closing backslash, and the expected folder after opening a file has
// the same form.
const Text kRemembered = u"C:\\Remembered\\";

// File dialogs answered per kind, so a script does not depend on which comes first.
class DialogsByKind : public FileDialogs {
  public:
    struct Request {
        FileDialogKind kind;
        Text initialFolder;
        Text fileName;
    };
    // Both kinds of dialog go into this one list in the order shown, which lets a test check the
    // order as well as the arguments.
    std::vector<Request> requests;
    std::map<FileDialogKind, std::optional<std::vector<Text>>> answers;  // missing: cancelled

    // The request is recorded before the answer is looked up, so a cancelled dialog is counted
    // too. Answers are not used up: a second dialog of the same kind gets the same one.
    std::optional<std::vector<Text>> Show(FileDialogKind kind, const Text& initialFolder,
                                          const Text& fileName) override {
        requests.push_back({kind, initialFolder, fileName});
        auto answer = answers.find(kind);
        return answer == answers.end() ? std::nullopt : answer->second;
    }

    // The comparison adds 1 for a match and 0 otherwise.
    int Count(FileDialogKind kind) const {
        int count = 0;
        for (const Request& request : requests) count += request.kind == kind;
        return count;
    }
};

// A project that differs from ProjectValues{}, so that a reset and an untouched view can be told
// apart.
ProjectValues SomeValues() {
    ProjectValues values;
    values.signToolLocation = u"C:\\Kit\\signtool.exe";
    values.pfxPassword = u"secret";
    values.timeStampLocation = u"http://ts.example.test/";
    values.rfc3161 = true;
    values.files = {u"C:\\Build\\app.exe", u"C:\\Build\\setup.msi"};
    values.sigHash = SignatureHash::Sha256;
    return values;
}

class ProjectCommandsTest : public ::testing::Test {
  protected:
    // The commands already exist when this body runs. They still see these settings because they
    // work on the fixture's own folders and view, which is also why tests can read the results
    // there.
    ProjectCommandsTest() {
        state.SetBaseCaption(kBase);
        folders.projectDir = kRemembered;
        view.values = SomeValues();
    }

    // The document as the user left it before the command.
    void Prepare(const Text& projectFile, bool modified) {
        // An empty projectFile makes the project untitled. The modified mark is set after the file
        // name has been settled, so it belongs to the new state.
        state.Settle(projectFile);
        if (modified) state.SetModified();
        // The counters are cleared last, so that a check such as view.writes == 1 counts the
        // command's writes and not the preparation.
        view.writes = 0;
        caption.updates = 0;
    }

    // Members are constructed in the order they are declared, and later ones are built from
    // earlier ones: state from caption, storage from state and boxes, settings from boxes.shown,
    // commands from nearly all of them. Keep that order when adding a fake.
    FakeWindowCaption caption;
    DocumentState state{caption};
    FakeProjectView view;
    FakeMessageBoxes boxes;
    ScriptedProjectStorage storage{state, boxes};
    DialogsByKind dialogs;
    RememberedFolders folders;
    // Given the list of shown boxes so that it can note, at each save, how many boxes had come up
    // before it.
    RecordingSettingsWriter settings{boxes.shown};
    int pendingProcessed = 0;
    // The last service is a callback that the commands run to let the window catch up; here it
    // just counts its calls.
    ProjectCommands commands{ProjectCommandServices{state, view, storage, dialogs, boxes, folders, settings,
                                                    [this] { ++pendingProcessed; }}};
};

// ---- The table: every command × modified or not × every answer × every way the save can go.

enum class Command { New, Open, Close };
// The value also decides whether the project has a file name: the first three are untitled, the
// last two titled. That holds even in flows where no save takes place.
enum class SaveOutcome {
    ThroughDialog,      // untitled: the save dialog is confirmed and the file is written
    DialogCancelled,    // untitled: the save dialog is cancelled
    DialogWriteFails,   // untitled: the save dialog is confirmed, writing fails
    InPlace,            // titled: written without a dialog
    InPlaceWriteFails,  // titled: writing fails
};

struct Flow {
    Command command;
    bool modified;
    Answer answer;
    SaveOutcome save;
};

// Builds the test name by using the enum values as array indexes, so each array must list its
// names in the order of the enumerators. For example, {Close, true, No, InPlace} gives
// Close_Modified_No_SavedInPlace. The names must stay unique within the suite and use only
// letters, digits and underscores.
std::string Describe(const Flow& f) {
    const char* commandNames[] = {"New", "Open", "Close"};
    const char* answerNames[] = {"Yes", "No", "Cancel"};
    const char* saveNames[] = {"SavedThroughDialog", "SaveDialogCancelled", "DialogWriteFails",
                               "SavedInPlace", "InPlaceWriteFails"};
    return std::string(commandNames[int(f.command)]) + (f.modified ? "_Modified_" : "_Unmodified_") +
           answerNames[int(f.answer)] + "_" + saveNames[int(f.save)];
}

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface rather than TestWithParam, which would bring in Test a second time.
class CommandFlowTest : public ProjectCommandsTest, public ::testing::WithParamInterface<Flow> {};

TEST_P(CommandFlowTest, AsksSavesAndGoesOnOrStops) {
    const Flow f = GetParam();
    const bool titled = f.save == SaveOutcome::InPlace || f.save == SaveOutcome::InPlaceWriteFails;
    const bool writeOk = f.save == SaveOutcome::ThroughDialog || f.save == SaveOutcome::InPlace;
    const Text before = titled ? kCurrent : Text();
    Prepare(before, f.modified);
    // Kept for the flows that stop, where the view has to hold these same values afterwards.
    const ProjectValues valuesBefore = view.values;

    // The answer is scripted even when the project is unmodified. If the command asked anyway, the
    // box would appear in boxes.shown and fail the comparison below.
    boxes.answers = {f.answer};
    // A missing entry is what makes the fake dialog report a cancel. Titled flows get an answer
    // too, although no save dialog may appear for them; the count below checks that.
    if (f.save != SaveOutcome::DialogCancelled) dialogs.answers[FileDialogKind::ProjectSave] = {{kSavedAs}};
    dialogs.answers[FileDialogKind::ProjectOpen] = {{kOpened}};
    storage.saveResults = {writeOk};

    bool closeAllowed = false;
    switch (f.command) {
        case Command::New:
            commands.New();
            break;
        case Command::Open:
            commands.Open();
            break;
        case Command::Close:
            closeAllowed = commands.CloseQuery();
            break;
    }

    // What the rules say should have happened.
    const bool asked = f.modified;
    // These booleans restate the rules step by step. For a modified untitled project, answer Yes
    // and DialogWriteFails, the save is tried, the dialog shown and the write tried, but saved is
    // false, so the command must stop.
    const bool saveTried = asked && f.answer == Answer::Yes;
    const bool saveDialogShown = saveTried && !titled;
    const bool writeTried = saveTried && f.save != SaveOutcome::DialogCancelled;
    const bool saved = writeTried && writeOk;
    // Three ways lead on: nothing to ask about, the answer No, or a save that succeeded. Cancel
    // meets none of them, and neither does Yes followed by a cancelled dialog or a failed write.
    const bool goesOn = !asked || f.answer == Answer::No || saved;
    const Text question = f.command == Command::New    ? kAskNew
                          : f.command == Command::Open ? kAskOpen
                                                       : kAskClose;

    // The question, and nothing else but a save error.
    std::vector<FakeMessageBoxes::Shown> expectedBoxes;
    // The lists are compared in order, so the question has to come before a save error.
    if (asked) expectedBoxes.push_back({FakeMessageBoxes::Shown::Confirm, question});
    if (writeTried && !writeOk) {
        // The error names the path that was tried, which for an untitled project is the one picked
        // in the dialog.
        expectedBoxes.push_back(
            {FakeMessageBoxes::Shown::Error, u"Error saving " + (titled ? kCurrent : kSavedAs)});
    }
    EXPECT_EQ(boxes.shown, expectedBoxes);

    // The save.
    EXPECT_EQ(dialogs.Count(FileDialogKind::ProjectSave), saveDialogShown ? 1 : 0);
    // front() needs a non-empty list. When the save dialog is shown it is the first request,
    // because Open shows its own dialog after the save. An untitled project has no name to preset.
    if (saveDialogShown) {
        EXPECT_EQ(dialogs.requests.front().fileName, u"");
    }
    std::vector<Text> expectedSaved;
    // The fake lists a write that fails as well, so this depends on the attempt and not on its
    // result.
    if (writeTried) expectedSaved.push_back(titled ? kCurrent : kSavedAs);
    EXPECT_EQ(storage.saved, expectedSaved);

    // The command itself.
    switch (f.command) {
        case Command::New:
            // The project ends up untitled even after a successful save gave it the name kSavedAs,
            // and the view is written once for the whole reset.
            if (goesOn) {
                EXPECT_EQ(view.writes, 1);
                EXPECT_EQ(view.values, ProjectValues{});
                EXPECT_EQ(state.ProjectFile(), u"");
                EXPECT_FALSE(state.Modified());
                EXPECT_EQ(caption.caption, kBase + u" - Untitled");
            }
            break;
        case Command::Open:
            // The open dialog has to wait until the question and any save are settled, so a
            // stopped flow shows none.
            EXPECT_EQ(dialogs.Count(FileDialogKind::ProjectOpen), goesOn ? 1 : 0);
            EXPECT_EQ(storage.loaded, goesOn ? std::vector<Text>{kOpened} : std::vector<Text>{});
            EXPECT_EQ(folders.projectDir, goesOn ? u"D:\\Other\\" : kRemembered);
            if (goesOn) {
                EXPECT_EQ(state.ProjectFile(), kOpened);
                EXPECT_FALSE(state.Modified());
            }
            break;
        case Command::Close:
            EXPECT_EQ(closeAllowed, goesOn);
            break;
    }
    if (!goesOn) {
        // Stopped: the project is exactly as it was, changes and all.
        EXPECT_EQ(view.writes, 0);
        EXPECT_EQ(view.values, valuesBefore);
        EXPECT_EQ(state.ProjectFile(), before);
        // True for all stopped flows, since goesOn can be false only when the question was asked,
        // and it is asked only for a modified project.
        EXPECT_TRUE(state.Modified());
        EXPECT_EQ(caption.caption, kBase + u" - " + (titled ? u"current.vlmr" : u"Untitled") + u" *");
    }

    // The settings are written at every close request, before any question; never otherwise.
    if (f.command == Command::Close) {
        // The single 0 means that no box had been shown when the settings were saved, so even a
        // close that the user then cancels has stored them.
        EXPECT_EQ(settings.saves, 1);
        EXPECT_EQ(settings.boxesShownBefore, std::vector<size_t>{0});
    } else {
        EXPECT_EQ(settings.saves, 0);
    }
}

// Gives 3 commands x 2 modified states x 3 answers x 5 save results = 90 flows. In the 45
// unmodified ones the scripted answer must have no effect.
std::vector<Flow> AllFlows() {
    std::vector<Flow> flows;
    for (Command command : {Command::New, Command::Open, Command::Close}) {
        for (bool modified : {false, true}) {
            for (Answer answer : {Answer::Yes, Answer::No, Answer::Cancel}) {
                for (SaveOutcome save :
                     {SaveOutcome::ThroughDialog, SaveOutcome::DialogCancelled, SaveOutcome::DialogWriteFails,
                      SaveOutcome::InPlace, SaveOutcome::InPlaceWriteFails}) {
                    flows.push_back({command, modified, answer, save});
                }
            }
        }
    }
    return flows;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandFlowTest, ::testing::ValuesIn(AllFlows()),
                         [](const ::testing::TestParamInfo<Flow>& p) { return Describe(p.param); });

// ---- New

TEST_F(ProjectCommandsTest, NewOnAnUnmodifiedTitledProjectAsksNothingAndResets) {
    Prepare(kCurrent, false);
    commands.New();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(view.values, ProjectValues{});
    EXPECT_EQ(state.ProjectFile(), u"");
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Untitled");
    // Resetting the values does not reset the remembered folder.
    EXPECT_EQ(folders.projectDir, kRemembered);
}

TEST_F(ProjectCommandsTest, NewAfterYesWithTheSaveDialogCancelledKeepsTheChanges) {
    // The user asked for the changes to be kept; losing them to a cancelled dialog would
    // throw away exactly what they wanted saved.
    Prepare(u"", true);
    // No answer is scripted for the save dialog, so it counts as cancelled.
    boxes.answers = {Answer::Yes};
    commands.New();
    EXPECT_EQ(dialogs.Count(FileDialogKind::ProjectSave), 1);
    EXPECT_EQ(view.values, SomeValues());
    EXPECT_TRUE(state.Modified());
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Untitled *");
}

// ---- Open...

TEST_F(ProjectCommandsTest, OpenShowsTheDialogInTheRememberedFolderWithNoName) {
    Prepare(kCurrent, false);
    dialogs.answers[FileDialogKind::ProjectOpen] = {{kOpened}};
    commands.Open();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, FileDialogKind::ProjectOpen);
    EXPECT_EQ(dialogs.requests[0].initialFolder, kRemembered);
    EXPECT_EQ(dialogs.requests[0].fileName, u"");
}

TEST_F(ProjectCommandsTest, OpenLetsTheWindowCatchUpAfterTheDialogAndBeforeTheLoad) {
    Prepare(u"", false);
    dialogs.answers[FileDialogKind::ProjectOpen] = {{kOpened}};
    // -1 cannot be a count, so the test also fails if the load never happens.
    int pendingAtLoad = -1;
    // Takes the count at the moment of loading. 1 there means the callback ran before the load,
    // and 1 again at the end means it did not run a second time.
    storage.onLoad = [&] { pendingAtLoad = pendingProcessed; };
    commands.Open();
    EXPECT_EQ(pendingAtLoad, 1);
    EXPECT_EQ(pendingProcessed, 1);
}

TEST_F(ProjectCommandsTest, OpenRemembersTheFolderEvenWhenTheLoadFails) {
    Prepare(kCurrent, false);
    dialogs.answers[FileDialogKind::ProjectOpen] = {{u"E:\\Broken\\bad.vlmr"}};
    storage.loadResults = {false};
    commands.Open();
    // The folder follows from confirming the dialog, not from a successful load, while the project
    // file stays the current one.
    EXPECT_EQ(folders.projectDir, u"E:\\Broken\\");
    EXPECT_EQ(boxes.shown, (std::vector<FakeMessageBoxes::Shown>{
                               {FakeMessageBoxes::Shown::Error, u"Error opening E:\\Broken\\bad.vlmr"}}));
    EXPECT_EQ(state.ProjectFile(), kCurrent);
}

TEST_F(ProjectCommandsTest, OpenCancelledAfterNoLeavesTheModifiedProjectAsItWas) {
    Prepare(kCurrent, true);
    // After No the changes may be dropped, but until a file has been chosen there is nothing to
    // replace them with, so a cancelled dialog has to leave them in place.
    boxes.answers = {Answer::No};
    commands.Open();
    EXPECT_EQ(boxes.shown.size(), 1u);  // the question came before the dialog
    EXPECT_EQ(dialogs.Count(FileDialogKind::ProjectOpen), 1);
    EXPECT_TRUE(storage.loaded.empty());
    // The callback belongs to a confirmed dialog; a cancelled one does not run it.
    EXPECT_EQ(pendingProcessed, 0);
    EXPECT_EQ(folders.projectDir, kRemembered);
    EXPECT_TRUE(state.Modified());
    EXPECT_EQ(state.ProjectFile(), kCurrent);
    EXPECT_EQ(view.values, SomeValues());
}

TEST_F(ProjectCommandsTest, OpenWithAPathWithoutAFolderForgetsTheFolder) {
    Prepare(u"", false);
    // The path has no backslash, so its folder part is empty, and that empty text replaces the
    // remembered folder.
    dialogs.answers[FileDialogKind::ProjectOpen] = {{u"bare.vlmr"}};
    commands.Open();
    EXPECT_EQ(folders.projectDir, u"");
    EXPECT_EQ(storage.loaded, std::vector<Text>{u"bare.vlmr"});
}

// ---- Save and Save as...

TEST_F(ProjectCommandsTest, SaveOnATitledProjectWritesWithoutADialog) {
    Prepare(kCurrent, true);
    EXPECT_TRUE(commands.Save());
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(storage.saved, std::vector<Text>{kCurrent});
    EXPECT_FALSE(state.Modified());
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - current.vlmr");
}

TEST_F(ProjectCommandsTest, SaveReportsAFailedWrite) {
    Prepare(kCurrent, true);
    // The failed write has to reach the caller as false and leave the modified mark on, since the
    // changes exist nowhere else.
    storage.saveResults = {false};
    EXPECT_FALSE(commands.Save());
    EXPECT_TRUE(state.Modified());
}

TEST_F(ProjectCommandsTest, SaveOnAnUntitledProjectGoesThroughSaveAs) {
    Prepare(u"", true);
    dialogs.answers[FileDialogKind::ProjectSave] = {{kSavedAs}};
    // Save passes on the result of the save-as path, and the project takes the chosen name.
    EXPECT_TRUE(commands.Save());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, FileDialogKind::ProjectSave);
    EXPECT_EQ(dialogs.requests[0].fileName, u"");
    EXPECT_EQ(storage.saved, std::vector<Text>{kSavedAs});
    EXPECT_EQ(state.ProjectFile(), kSavedAs);
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - saved as.vlmr");
}

TEST_F(ProjectCommandsTest, SaveAsOnATitledProjectPresetsItsPathAndLeavesTheProjectFolderAlone) {
    Prepare(kCurrent, false);
    dialogs.answers[FileDialogKind::ProjectSave] = {{kSavedAs}};
    EXPECT_TRUE(commands.SaveAs());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].fileName, kCurrent);
    // The save dialog gets no starting folder, and confirming it leaves projectDir as it was; that
    // folder serves the open dialog.
    EXPECT_EQ(dialogs.requests[0].initialFolder, u"");
    EXPECT_EQ(folders.projectDir, kRemembered);
    EXPECT_EQ(state.ProjectFile(), kSavedAs);
}

TEST_F(ProjectCommandsTest, SaveAsCancelledWritesNothing) {
    Prepare(kCurrent, true);
    EXPECT_FALSE(commands.SaveAs());
    EXPECT_TRUE(storage.saved.empty());
    EXPECT_EQ(state.ProjectFile(), kCurrent);
    EXPECT_TRUE(state.Modified());
}

TEST_F(ProjectCommandsTest, SaveAsTreatsAnEmptyAnswerAsCancelled) {
    Prepare(u"", true);
    // An optional that holds an empty list, unlike a missing entry: the dialog returned, but there
    // is no path to write to.
    dialogs.answers[FileDialogKind::ProjectSave] = std::vector<Text>{};
    EXPECT_FALSE(commands.SaveAs());
    EXPECT_TRUE(storage.saved.empty());
}

// ---- The close request

TEST_F(ProjectCommandsTest, EveryCloseRequestWritesTheSettingsFirst) {
    Prepare(kCurrent, true);
    // One answer is used per request, so 0, 1 and 2 boxes have been shown when the settings are
    // saved for the first, second and third time. A repeated request must not skip the saving.
    boxes.answers = {Answer::Cancel, Answer::Cancel, Answer::No};
    EXPECT_FALSE(commands.CloseQuery());
    EXPECT_FALSE(commands.CloseQuery());
    EXPECT_TRUE(commands.CloseQuery());
    EXPECT_EQ(settings.saves, 3);
    EXPECT_EQ(settings.boxesShownBefore, (std::vector<size_t>{0, 1, 2}));
}

TEST_F(ProjectCommandsTest, CloseGoesOnWhenTheSettingsCannotBeWritten) {
    testing::InMemoryRegistry registry;
    // Uses the real settings writer on a registry that refuses to open for writing. The failure
    // must neither block the close nor show a box.
    registry.failOpenForWriting = true;
    testing::FakeServerDropDown servers;
    RegistrySettings realSettings(registry, folders, servers);
    ProjectCommands withRegistry(
        ProjectCommandServices{state, view, storage, dialogs, boxes, folders, realSettings, nullptr});
    Prepare(kCurrent, false);
    EXPECT_TRUE(withRegistry.CloseQuery());
    EXPECT_EQ(registry.writeCalls, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

// ---- A dropped file

TEST_F(ProjectCommandsTest, ADroppedFileIsOpenedWithoutADialogAndTheFolderStays) {
    Prepare(kCurrent, true);
    boxes.answers = {Answer::No};
    commands.OpenDropped(kOpened);
    EXPECT_EQ(boxes.shown,
              (std::vector<FakeMessageBoxes::Shown>{{FakeMessageBoxes::Shown::Confirm, kAskOpen}}));
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(storage.loaded, std::vector<Text>{kOpened});
    // The open dialog would have changed this folder to D:\Other\; a drop does not.
    EXPECT_EQ(folders.projectDir, kRemembered);
    EXPECT_EQ(state.ProjectFile(), kOpened);
}

TEST_F(ProjectCommandsTest, ADroppedFileIsNotOpenedWhenTheQuestionIsCancelledOrTheSaveFails) {
    Prepare(kCurrent, true);
    // The first drop uses up Cancel and stops before any save. The second uses Yes, tries to save
    // and fails, which explains the single entry in storage.saved.
    boxes.answers = {Answer::Cancel, Answer::Yes};
    storage.saveResults = {false};
    commands.OpenDropped(kOpened);
    commands.OpenDropped(kOpened);
    EXPECT_TRUE(storage.loaded.empty());
    EXPECT_EQ(storage.saved, std::vector<Text>{kCurrent});
    EXPECT_TRUE(state.Modified());
}

}  // namespace
}  // namespace vellumor
