#pragma once
// Stand-ins for what the project commands drive: the project file and the settings.

#include <deque>
#include <functional>
#include <vector>

#include "core/text.h"
#include "fakes/fakes.h"
#include "platform/message_boxes.h"
#include "project/document_state.h"
#include "project/project_commands.h"
#include "project/project_storage.h"

namespace vellumor::testing {

// Answers saves and loads from a script (success when the script runs dry) and behaves
// as the real project file does: success settles the document state with the path,
// failure shows its error and changes nothing.
class ScriptedProjectStorage : public ProjectStorage {
  public:
    ScriptedProjectStorage(DocumentState& state, MessageBoxes& boxes) : state_(state), boxes_(boxes) {}

    std::deque<bool> saveResults;
    std::deque<bool> loadResults;
    std::vector<Text> saved;   // every path SaveProject was asked to write
    std::vector<Text> loaded;  // every path LoadProject was asked to read
    // Read at each load: lets a test see what had happened before it.
    std::function<void()> onLoad;

    bool SaveProject(const Text& path) override {
        saved.push_back(path);
        if (!Next(saveResults)) {
            boxes_.ShowError(u"Error saving " + path);
            return false;
        }
        state_.Settle(path);
        return true;
    }

    bool LoadProject(const Text& path) override {
        loaded.push_back(path);
        if (onLoad) onLoad();
        if (!Next(loadResults)) {
            boxes_.ShowError(u"Error opening " + path);
            return false;
        }
        state_.Settle(path);
        return true;
    }

  private:
    static bool Next(std::deque<bool>& script) {
        if (script.empty()) return true;
        bool next = script.front();
        script.pop_front();
        return next;
    }

    DocumentState& state_;
    MessageBoxes& boxes_;
};

// Counts the settings writes and notes how many boxes had been shown by then.
class RecordingSettingsWriter : public SettingsWriter {
  public:
    explicit RecordingSettingsWriter(const std::vector<FakeMessageBoxes::Shown>& shown) : shown_(shown) {}

    int saves = 0;
    std::vector<size_t> boxesShownBefore;

    void SaveSettings() override {
        ++saves;
        boxesShownBefore.push_back(shown_.size());
    }

  private:
    const std::vector<FakeMessageBoxes::Shown>& shown_;
};

}  // namespace vellumor::testing
