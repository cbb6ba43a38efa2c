#pragma once
// What the windows' report lists share: their columns and the sort mark in the heading.

#include <windows.h>

#include <span>

#include "core/text.h"

namespace vellumor {

// Adds the columns, each with its title and its width in pixels.
void InsertListColumns(HWND list, std::span<const Text> titles, std::span<const int> widths);

// Gives the columns their widths in pixels again (after a change of DPI).
void SetListColumnWidths(HWND list, std::span<const int> widths);

// Marks the column the list is sorted by with the system's arrow, and no other.
void ShowListSortMark(HWND list, size_t sortColumn, bool ascending);

}  // namespace vellumor
