#pragma once

#include "core/text.h"

namespace vellumor {

class Shell {
  public:
    virtual ~Shell() = default;

    // Asks the shell to "open" the file or URL with these parameters, with no owner window,
    // no working folder and the window shown normally. False when the shell reports failure.
    virtual bool Open(const Text& file, const Text& parameters) = 0;

    // Opens the folder that holds the file in the system's file manager, with the file
    // selected. Nothing is started by the file's name. False when the shell reports failure.
    virtual bool ShowInFolder(const Text& path) = 0;
};

}  // namespace vellumor
