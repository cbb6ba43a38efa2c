#pragma once
// The timestamp server list edited as free text, one server per line: what the editor's
// text box is filled with, and the list that the edited text stands for.

#include <vector>

#include "core/text.h"

namespace vellumor {

// Every entry followed by CR LF, the last one included; empty for an empty list.
Text ServerListEditText(const std::vector<Text>& servers);

// The lines of the edited text once its two ends are trimmed: blank lines before the
// first and after the last server go, while blank lines between servers and spaces at
// the ends of inner lines stay. An emptied text box gives an empty list.
std::vector<Text> ServerListFromEditText(TextView text);

}  // namespace vellumor
