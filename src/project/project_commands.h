#pragma once
// The File menu's commands and the close request: the unsaved-changes questions, which
// dialog comes when, and what a Yes, No or Cancel leads to.

#include <functional>

#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "project/document_state.h"
#include "project/project_storage.h"
#include "settings/remembered_folders.h"
#include "settings/settings_writer.h"
#include "signing/project_view.h"

namespace vellumor {

struct ProjectCommandServices {
    DocumentState& state;
    ProjectView& view;
    ProjectStorage& storage;
    FileDialogs& dialogs;
    MessageBoxes& boxes;
    RememberedFolders& folders;
    SettingsWriter& settings;
    // Lets the window process the messages that are waiting (after a dialog closes and
    // before a project is loaded).
    std::function<void()> processPendingMessages;
};

class ProjectCommands {
  public:
    explicit ProjectCommands(const ProjectCommandServices& services) : s_(services) {}

    void New();     // "New"
    void Open();    // "Open..."
    bool Save();    // "Save": true when the project was written
    bool SaveAs();  // "Save as...": true when the project was written
    // The close request: true lets the main window close.
    bool CloseQuery();
    // A project file dropped on the window: opened as "Open..." would after its dialog,
    // with the same question first; the remembered project folder stays as it is.
    void OpenDropped(const Text& path);

  private:
    ProjectCommandServices s_;
};

}  // namespace vellumor
