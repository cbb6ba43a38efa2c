#include "main_window/repeat_click.h"

namespace vellumor {

bool RepeatClickFilter::Accept(uint32_t clickTime, uint32_t doubleClickTime) {
    // Unsigned subtraction measures across the counter's wrap. A time before the last start
    // reads as long after it: such a click starts anew.
    if (lastStart_ && clickTime - *lastStart_ <= doubleClickTime) return false;
    lastStart_ = clickTime;
    return true;
}

}  // namespace vellumor
