#pragma once
// What "Sign Files" does: checks the project values in a fixed order, builds the SignTool
// command line shared by every file, picks the batch file beside the program, optionally
// copies the password to the clipboard and starts the batch file once per file. The first
// problem ends the run with one error box.

#include "platform/clipboard.h"
#include "platform/file_system.h"
#include "platform/message_boxes.h"
#include "platform/shell.h"
#include "signing/project_values.h"

namespace vellumor {

class SigningRun {
public:
    SigningRun(FileSystem& files, Shell& shell, Clipboard& clipboard, MessageBoxes& boxes)
        : files_(files), shell_(shell), clipboard_(clipboard), boxes_(boxes) {}

    // Returns true when every file's batch file was started.
    bool Run(const ProjectValues& values);

private:
    FileSystem& files_;
    Shell& shell_;
    Clipboard& clipboard_;
    MessageBoxes& boxes_;
};

}  // namespace vellumor
