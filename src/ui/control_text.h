#pragma once
// Reading what a window, a list entry or a dropped file says: every such read asks for the
// length first and then for the text, and takes what was really copied.

// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstddef>

#include "core/text.h"

namespace vellumor {

// A window's whole text: a caption, a label, an edit control's contents.
Text WindowText(HWND window);

// One entry of a list box or of a combo box's list; empty when there is no such entry.
Text ListBoxEntryText(HWND listBox, size_t index);
Text ComboBoxEntryText(HWND comboBox, size_t index);

// The full path of one of the files of a drop.
Text DroppedFilePath(HDROP drop, UINT index);

}  // namespace vellumor
