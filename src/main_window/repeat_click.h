#pragma once
// A button that starts a long action ("Sign Files") must start it once per click the user
// meant. A push button turns the second half of a double-click into a second click, and a
// bouncing mouse or an impatient user adds more; such a click follows the one that started
// the action within the system's double-click time and belongs to it.

#include <cstdint>
#include <optional>

namespace vellumor {

class RepeatClickFilter {
  public:
    // Whether a click starts the action. Times are in milliseconds on the system's tick
    // counter, 32 bits that wrap around (after about 49.7 days). A click no later
    // than doubleClickTime after the click that last started the action belongs to it;
    // it does not move that start, so steady clicking still starts an action now and then.
    bool Accept(uint32_t clickTime, uint32_t doubleClickTime);

  private:
    std::optional<uint32_t> lastStart_;
};

}  // namespace vellumor
