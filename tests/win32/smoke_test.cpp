#include <windows.h>

#include <gtest/gtest.h>

TEST(WineSmokeTest, RunsUnderWine) { EXPECT_NE(GetModuleHandleW(nullptr), nullptr); }
