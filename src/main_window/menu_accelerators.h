#pragma once
// Menu captions as they are designed carry no accelerator of their own; every item of one
// menu gets a letter of its own when the menu is built.

#include <vector>

#include "core/text.h"

namespace vellumor {

// Returns the captions of one menu (or of the menu bar) with one "&" each, so that no two
// items share an accelerator. A caption prefers the first letter of one of its words, in
// order, then any other letter or digit; a caption whose characters are all taken gets no
// accelerator. An "&" already in a caption is doubled so that it shows as itself.
std::vector<Text> AssignAccelerators(const std::vector<Text>& captions);

}  // namespace vellumor
