#pragma once
// Where a control of the main window goes: its rectangle is designed at 96 DPI for the
// designed client size; anchors say which edges follow the window when it is resized.

namespace vellumor {

struct LayoutRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const LayoutRect&) const = default;
};

struct LayoutSize {
    int width = 0;
    int height = 0;

    bool operator==(const LayoutSize&) const = default;
};

enum Anchor : unsigned {
    kAnchorLeft = 1,
    kAnchorTop = 2,
    kAnchorRight = 4,
    kAnchorBottom = 8,
};

inline constexpr int kDesignDpi = 96;

// value * dpi / 96, rounded half away from zero like the system's MulDiv.
int ScaleToDpi(int value, int dpi);

LayoutRect ScaleToDpi(const LayoutRect& rect, int dpi);

// The rectangle in pixels for a control designed at 96 DPI, in a client area of the given
// size (pixels) at the given DPI. A control anchored left and right stretches with the
// width, one anchored right only moves with the right edge, one anchored to neither edge
// moves by half the growth so that it stays centred; the same holds for top and bottom.
LayoutRect PlaceAnchored(const LayoutRect& designed, unsigned anchors, LayoutSize designedClient,
                         LayoutSize client, int dpi);

}  // namespace vellumor
