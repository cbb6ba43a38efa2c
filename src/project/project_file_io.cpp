#include "project/project_file_io.h"

#include <exception>
#include <optional>

#include "platform/data_protection.h"
#include "platform/file_storage.h"
#include "platform/locale_compare.h"
#include "platform/text_codec.h"
#include "project/project_file_format.h"

namespace vellumor {

bool ProjectFileIo::SaveProject(const Text& path) {
    bool written = false;
    try {
        std::optional<std::string> bytes =
            ComposeProjectFile(view_.ReadValues(), services_.codec, services_.protection);
        // Without a protected password the file is not written at all: it never holds the
        // password in the clear.
        written = bytes && services_.storage.WriteAtomically(path, *bytes).ok();
    } catch (const std::exception&) {
        written = false;  // out of memory, a text too long for the system's conversions
    }
    if (!written) {
        services_.boxes.ShowError(u"Error saving " + path);
        return false;
    }
    state_.Settle(path);
    return true;
}

bool ProjectFileIo::LoadProject(const Text& path) {
    std::optional<ProjectValues> values;
    try {
        FileContent content = services_.storage.ReadAll(path);
        if (content.status.ok()) {
            values =
                ParseProjectFile(content.bytes, services_.codec, services_.compare, services_.protection);
        }
    } catch (const std::exception&) {
        values.reset();  // out of memory, a text too long for the system's conversions
    }
    // Nothing is touched until the whole file has been read: a failure leaves the current
    // project as it was.
    if (!values) {
        services_.boxes.ShowError(u"Error opening " + path);
        return false;
    }
    view_.WriteValues(*values);
    state_.Settle(path);
    return true;
}

}  // namespace vellumor
