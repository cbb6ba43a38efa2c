#pragma once
// Which file the project came from and whether it has unsaved changes, shown in the
// main window's caption.

#include "core/text.h"

namespace vellumor {

class WindowCaption {
  public:
    virtual ~WindowCaption() = default;
    virtual void SetCaption(const Text& caption) = 0;
};

class DocumentState {
  public:
    explicit DocumentState(WindowCaption& caption) : caption_(caption) {}

    const Text& ProjectFile() const { return projectFile_; }
    bool Modified() const { return modified_; }
    const Text& BaseCaption() const { return baseCaption_; }

    // Taken once, from the window's caption as designed.
    void SetBaseCaption(Text caption) { baseCaption_ = std::move(caption); }

    // BaseCaption + " - " + file name (or "Untitled") + " *" when modified.
    void UpdateCaption();

    // Marks the project changed; the caption is rebuilt only when the state changes.
    void SetModified();

    // After a load, save or reset: the project is the given file (empty: untitled), not
    // modified, and the caption shows it.
    void Settle(Text projectFile);

    void SetProjectFile(Text path) { projectFile_ = std::move(path); }

  private:
    WindowCaption& caption_;
    Text projectFile_;
    bool modified_ = false;
    Text baseCaption_;
};

}  // namespace vellumor
