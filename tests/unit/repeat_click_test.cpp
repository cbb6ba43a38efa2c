#include "main_window/repeat_click.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellumor {
namespace {

constexpr uint32_t kDoubleClick = 500;

struct ClickCase {
    const char* name;
    std::vector<uint32_t> clicks;
    std::vector<bool> started;
};

TEST(RepeatClickFilterTest, ClicksWithinTheDoubleClickTimeOfAStartBelongToIt) {
    const ClickCase cases[] = {
        {"first click", {1000}, {true}},
        {"double-click", {1000, 1180}, {true, false}},
        {"at the limit", {1000, 1500}, {true, false}},
        {"just after it", {1000, 1501}, {true, true}},
        {"two deliberate clicks", {1000, 4000}, {true, true}},
        // The window is measured from the start, not from the last ignored click.
        {"steady clicking", {1000, 1300, 1600, 1900, 2200}, {true, false, true, false, true}},
        {"same instant", {7, 7}, {true, false}},
        {"across the clock's wrap", {0xFFFFFF00u, 0x00000050u, 0x00000300u}, {true, false, true}},
        {"stamped before the start", {1000, 999}, {true, true}},
    };
    for (const ClickCase& c : cases) {
        RepeatClickFilter filter;
        std::vector<bool> started;
        for (uint32_t click : c.clicks) started.push_back(filter.Accept(click, kDoubleClick));
        EXPECT_EQ(started, c.started) << c.name;
    }
}

TEST(RepeatClickFilterTest, FollowsTheSystemsDoubleClickTime) {
    RepeatClickFilter slow;
    EXPECT_TRUE(slow.Accept(0, 5000));
    EXPECT_FALSE(slow.Accept(4000, 5000));
    RepeatClickFilter none;
    EXPECT_TRUE(none.Accept(0, 0));
    EXPECT_TRUE(none.Accept(1, 0));
}

}  // namespace
}  // namespace vellumor
