#include "main_window/web_links.h"

#ifndef VELLUMOR_MAKER_HOST
#define VELLUMOR_MAKER_HOST "www.example.com"
#endif

namespace vellumor {

Text MakerHost() { return Utf8ToText(VELLUMOR_MAKER_HOST); }

Text MakerHomePage() { return u"https://" + MakerHost(); }

Text MakerFaqPage() { return MakerHomePage() + u"/vlfaq.htm"; }

}  // namespace vellumor
