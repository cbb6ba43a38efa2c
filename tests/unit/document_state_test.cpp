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

}  // namespace
}  // namespace vellumor
