#pragma once
// Saving and loading the project file, as the project commands see it.

#include "core/text.h"

namespace vellumor {

class ProjectStorage {
  public:
    virtual ~ProjectStorage() = default;

    // Writes the current values to path. On failure shows "Error saving " + path, leaves
    // the document state as it was and returns false; on success the project is titled
    // with path and not modified.
    virtual bool SaveProject(const Text& path) = 0;

    // Replaces the current values with the file's. On failure shows "Error opening " +
    // path, changes nothing and returns false; on success the project is titled with path
    // and not modified.
    virtual bool LoadProject(const Text& path) = 0;
};

}  // namespace vellumor
