#include "project/document_state.h"

#include <gtest/gtest.h>

#include "fakes/fakes.h"

namespace vellumor {
namespace {

TEST(DocumentStateTest, CaptionShowsFileNameAndMarker) {
    testing::FakeWindowCaption caption;
    DocumentState state(caption);
    state.SetBaseCaption(u"Vellumor 1.20");

    state.UpdateCaption();
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Untitled");

    state.SetModified();
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Untitled *");
    int updates = caption.updates;
    state.SetModified();  // already modified: the caption is not rebuilt
    EXPECT_EQ(caption.updates, updates);

    state.Settle(u"C:\\jobs\\Release.vlmr");
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Release.vlmr");
    EXPECT_FALSE(state.Modified());
    state.SetModified();
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Release.vlmr *");

    state.Settle(u"");
    EXPECT_EQ(caption.caption, u"Vellumor 1.20 - Untitled");
}

TEST(DocumentStateTest, CaptionNeverShowsTheFolder) {
    const std::pair<Text, Text> cases[] = {
        {u"C:\\jobs\\nightly\\Release.vlmr", u"Release.vlmr"},
        {u"\\\\server\\share\\Team job.vlmr", u"Team job.vlmr"},
        {u"D:Relative.vlmr", u"Relative.vlmr"},
        {u"Bare.vlmr", u"Bare.vlmr"},
        {u"C:\\\u65E5\u672C\\\u30D7\u30ED.vlmr", u"\u30D7\u30ED.vlmr"},
    };
    for (const auto& [path, name] : cases) {
        testing::FakeWindowCaption caption;
        DocumentState state(caption);
        state.SetBaseCaption(u"Vellumor 1.20");
        state.SetModified();
        state.Settle(path);
        EXPECT_EQ(caption.caption, u"Vellumor 1.20 - " + name);
        EXPECT_EQ(state.ProjectFile(), path);  // the state keeps the full path
        state.SetModified();
        EXPECT_EQ(caption.caption, u"Vellumor 1.20 - " + name + u" *");
    }
}

TEST(DocumentStateTest, StartsUntitledAndUnmodified) {
    testing::FakeWindowCaption caption;
    DocumentState state(caption);
    EXPECT_EQ(state.ProjectFile(), u"");
    EXPECT_FALSE(state.Modified());
    EXPECT_EQ(caption.updates, 0);  // nothing is shown until asked
}

}  // namespace
}  // namespace vellumor
