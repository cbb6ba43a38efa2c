#pragma once

namespace vellumor {

// A list's sort order by one of its columns: a click on the column it is sorted by turns
// the order round, a click on another column sorts by that one, ascending.
template <typename Column>
struct ColumnSort {
    Column column{};
    bool ascending = true;

    ColumnSort AfterClickOn(Column clicked) const {
        if (clicked == column) return {column, !ascending};
        return {clicked, true};
    }
};

}  // namespace vellumor
