#pragma once
// What holds the project values: the main window's controls, or a stand-in in tests.

#include "signing/project_values.h"

namespace vellumor {

class ProjectView {
  public:
    virtual ~ProjectView() = default;

    // The values as the controls hold them at this moment.
    virtual ProjectValues ReadValues() const = 0;

    // Sets every control, the file list last, and recomputes the file list's horizontal
    // extent. The controls' change events may fire; whoever writes in bulk settles the
    // document state afterwards. The timestamp drop-down list is left as it is. The kept
    // unreadable password stays with the view until the user edits the password field.
    virtual void WriteValues(const ProjectValues& values) = 0;
};

}  // namespace vellumor
