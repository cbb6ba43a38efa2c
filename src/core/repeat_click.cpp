#include "core/repeat_click.h"

namespace vellumor {

bool RepeatClickFilter::Accept(uint32_t clickTime, uint32_t doubleClickTime) {
    // Unsigned subtraction measures across the counter's wrap; a click stamped before the
    // last start (as far apart as the counter allows) is not part of it.
    if (lastStart_ && clickTime - *lastStart_ <= doubleClickTime) return false;
    lastStart_ = clickTime;
    return true;
}

}  // namespace vellumor
