#pragma once
// The maker's web pages that the Help menu and the About box open. The host is chosen
// when the program is built (CMake cache variable VELLUMOR_MAKER_HOST).

#include "core/text.h"

namespace vellumor {

// The host name alone, as the About box shows it.
Text MakerHost();

// The home page: https and the host, no path.
Text MakerHomePage();

// The FAQ page on the same host.
Text MakerFaqPage();

}  // namespace vellumor
