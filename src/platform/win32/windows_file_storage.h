#pragma once

#include "platform/file_storage.h"

namespace vellumor::win32 {

// Project files on disk. Reads refuse anything but an ordinary file (a folder, a device
// or a pipe could block or never end); writes go to a temporary file beside the target,
// which MoveFileExW then puts in the target's place.
class WindowsFileStorage : public FileStorage {
  public:
    FileContent ReadAll(const Text& path) override;
    Status WriteAtomically(const Text& path, std::string_view bytes) override;
};

}  // namespace vellumor::win32
