#pragma once
// What "Sign Files" does: checks the project values in a fixed order, builds the SignTool
// command line shared by every file, picks the batch file beside the program, optionally
// copies the password to the clipboard and starts the batch file through cmd.exe once per
// file. The first problem ends the run with one error box.

#include "platform/certificate_store.h"
#include "platform/clipboard.h"
#include "platform/command_processor.h"
#include "platform/file_system.h"
#include "platform/message_boxes.h"
#include "signing/project_values.h"

namespace vellumor {

class SigningRun {
  public:
    SigningRun(FileSystem& files, CommandProcessor& commandProcessor, Clipboard& clipboard,
               MessageBoxes& boxes, CertificateStore& certificates)
        : files_(files),
          commandProcessor_(commandProcessor),
          clipboard_(clipboard),
          boxes_(boxes),
          certificates_(certificates) {}

    // Returns true when every file's batch file was started.
    bool Run(const ProjectValues& values);

  private:
    FileSystem& files_;
    CommandProcessor& commandProcessor_;
    Clipboard& clipboard_;
    MessageBoxes& boxes_;
    CertificateStore& certificates_;
};

}  // namespace vellumor
