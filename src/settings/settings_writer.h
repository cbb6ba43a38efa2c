#pragma once
// What the close request needs from the per-user settings: writing them once more.

namespace vellumor {

class SettingsWriter {
  public:
    virtual ~SettingsWriter() = default;
    // Writes the per-user settings; a failure is not shown and does not stop a close.
    virtual void SaveSettings() = 0;
};

}  // namespace vellumor
