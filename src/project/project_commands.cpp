#include "project/project_commands.h"

namespace vellumor {

namespace {

constexpr char16_t kAskBeforeNew[] =
    u"The current project has unsaved changes. Do you want to save them before resetting all "
    u"values?";
constexpr char16_t kAskBeforeOpen[] =
    u"The current project has unsaved changes. Do you want to save them before opening a new "
    u"file?";
constexpr char16_t kAskBeforeClose[] =
    u"The current project has unsaved changes. Do you want to save them before closing?";

// The one path a single-file dialog chose, or nothing when it was cancelled.
std::optional<Text> ChosenPath(const std::optional<std::vector<Text>>& chosen) {
    if (!chosen || chosen->empty() || chosen->front().empty()) return std::nullopt;
    return chosen->front();
}

// The unsaved-changes question. True when the command may go on: nothing was modified,
// the user answered No, or answered Yes and the project was saved. A Yes whose save did
// not happen (its dialog was cancelled, or writing failed and was reported) stops the
// command like Cancel, so the changes are never thrown away unsaved.
bool AskToSave(ProjectCommands& commands, const ProjectCommandServices& s, const Text& question) {
    if (!s.state.Modified()) return true;
    switch (s.boxes.Confirm(question)) {
        case Answer::Yes:
            return commands.Save();
        case Answer::No:
            return true;
        case Answer::Cancel:
            break;
    }
    return false;
}

}  // namespace

void ProjectCommands::New() {
    if (!AskToSave(*this, s_, kAskBeforeNew)) return;
    // Writing the reset values recomputes the file list's extent; the controls' change
    // events may mark the project, and settling clears that again.
    s_.view.WriteValues(ProjectValues{});
    s_.state.Settle(Text());
}

void ProjectCommands::Open() {
    if (!AskToSave(*this, s_, kAskBeforeOpen)) return;
    std::optional<Text> path =
        ChosenPath(s_.dialogs.Show(FileDialogKind::ProjectOpen, s_.folders.projectDir, Text()));
    if (!path) return;
    // The folder is remembered before loading, so that it stays even when the load fails.
    s_.folders.projectDir = FolderPart(*path);
    // The dialog has gone: let the window repaint where it was before the load runs.
    if (s_.processPendingMessages) s_.processPendingMessages();
    s_.storage.LoadProject(*path);
}

bool ProjectCommands::Save() {
    // A copy: a successful save settles the document state, which replaces this text.
    const Text projectFile = s_.state.ProjectFile();
    if (projectFile.empty()) return SaveAs();
    return s_.storage.SaveProject(projectFile);
}

bool ProjectCommands::SaveAs() {
    // The save dialog neither starts in nor updates the remembered project folder; a
    // titled project's own path puts it in that file's folder.
    std::optional<Text> path =
        ChosenPath(s_.dialogs.Show(FileDialogKind::ProjectSave, Text(), s_.state.ProjectFile()));
    if (!path) return false;
    return s_.storage.SaveProject(*path);
}

bool ProjectCommands::CloseQuery() {
    // The settings are written first and always, also when the close is then cancelled.
    s_.settings.SaveSettings();
    return AskToSave(*this, s_, kAskBeforeClose);
}

void ProjectCommands::OpenDropped(const Text& path) {
    if (!AskToSave(*this, s_, kAskBeforeOpen)) return;
    if (s_.processPendingMessages) s_.processPendingMessages();
    s_.storage.LoadProject(path);
}

}  // namespace vellumor
