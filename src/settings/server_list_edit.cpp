#include "settings/server_list_edit.h"

namespace vellumor {

Text ServerListEditText(const std::vector<Text>& servers) { return JoinLinesCrLf(servers); }

std::vector<Text> ServerListFromEditText(TextView text) {
    // Only the whole text's ends are trimmed, never each line: a server typed with a
    // trailing space keeps it, just as the field would take it.
    return SplitLines(Trim(text));
}

}  // namespace vellumor
