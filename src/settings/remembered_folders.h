#pragma once

#include "core/text.h"

namespace vellumor {

// The folders the file pickers used last: each a full folder path ending with the path
// separator, or empty. They live as long as the process and are kept in the registry.
struct RememberedFolders {
    Text projectDir;
    Text signToolDir;
    Text pfxDir;
    Text fileDir;

    bool operator==(const RememberedFolders&) const = default;
};

}  // namespace vellumor
