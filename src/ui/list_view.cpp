#include "ui/list_view.h"

#include <commctrl.h>

#include "platform/win32/wide.h"

namespace vellumor {

void InsertListColumns(HWND list, std::span<const Text> titles, std::span<const int> widths) {
    for (size_t column = 0; column < titles.size() && column < widths.size(); ++column) {
        LVCOLUMNW entry{};
        entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        entry.pszText = const_cast<wchar_t*>(win32::Wide(titles[column]));
        entry.cx = widths[column];
        entry.iSubItem = static_cast<int>(column);
        ListView_InsertColumn(list, static_cast<int>(column), &entry);
    }
}

void SetListColumnWidths(HWND list, std::span<const int> widths) {
    for (size_t column = 0; column < widths.size(); ++column) {
        ListView_SetColumnWidth(list, static_cast<int>(column), widths[column]);
    }
}

void ShowListSortMark(HWND list, size_t sortColumn, bool ascending) {
    HWND header = ListView_GetHeader(list);
    const int count = Header_GetItemCount(header);
    for (int column = 0; column < count; ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, column, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (static_cast<size_t>(column) == sortColumn) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, column, &item);
    }
}

}  // namespace vellumor
