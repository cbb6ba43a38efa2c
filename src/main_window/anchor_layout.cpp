#include "main_window/anchor_layout.h"

#include <cstdint>

namespace vellumor {

int ScaleToDpi(int value, int dpi) {
    int64_t product = static_cast<int64_t>(value) * dpi;
    int64_t half = kDesignDpi / 2;
    int64_t scaled = product >= 0 ? (product + half) / kDesignDpi : (product - half) / kDesignDpi;
    return static_cast<int>(scaled);
}

LayoutRect ScaleToDpi(const LayoutRect& rect, int dpi) {
    return {ScaleToDpi(rect.left, dpi), ScaleToDpi(rect.top, dpi), ScaleToDpi(rect.width, dpi),
            ScaleToDpi(rect.height, dpi)};
}

namespace {

// One axis: where the near edge goes and how long the control is.
void PlaceAxis(int& position, int& length, bool nearAnchor, bool farAnchor, int growth) {
    if (nearAnchor && farAnchor) {
        length += growth;
    } else if (farAnchor) {
        position += growth;
    } else if (!nearAnchor) {
        // Anchored to neither edge: it keeps its place relative to the centre.
        position += growth / 2;
    }
    if (length < 0) length = 0;
}

}  // namespace

LayoutRect PlaceAnchored(const LayoutRect& designed, unsigned anchors, LayoutSize designedClient,
                         LayoutSize client, int dpi) {
    LayoutRect placed = ScaleToDpi(designed, dpi);
    int growX = client.width - ScaleToDpi(designedClient.width, dpi);
    int growY = client.height - ScaleToDpi(designedClient.height, dpi);
    PlaceAxis(placed.left, placed.width, anchors & kAnchorLeft, anchors & kAnchorRight, growX);
    PlaceAxis(placed.top, placed.height, anchors & kAnchorTop, anchors & kAnchorBottom, growY);
    return placed;
}

}  // namespace vellumor
