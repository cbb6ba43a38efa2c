#pragma once
// When a certificate's end is worth telling about, and when a signature's signer counts as
// expired: the program's own reading of the certificate's dates, beside the system's verdict
// (which some systems never give: Wine's verification does not look at validity at all).

#include <optional>

#include "core/text.h"
#include "platform/clock.h"
#include "platform/signature_checker.h"

namespace vellumor {

// A certificate that ends this soon is told about: before signing with it, and for a
// signature it made without a timestamp, which stops verifying with it.
inline constexpr std::chrono::days kExpiryWarningPeriod{30};

// The whole days left until `validUntil` when it is still ahead and at most the warning period
// away (0 for less than a day); nothing otherwise.
std::optional<int> DaysLeftIfSoon(UtcTime validUntil, UtcTime now);

// "(in 12 days)", "(in 1 day)", "(in 0 days)": what follows the date.
Text InDaysText(int days);

// The date as shown, followed by " " + InDaysText when `validUntil` is at most the warning
// period after `now`.
Text ExpiresText(const Text& shownDate, UtcTime validUntil, UtcTime now);

// The moment's day as ISO 8601 ("2026-03-01") and the moment itself ("2026-03-01T12:00:00Z").
Text IsoDate(UtcTime moment);
Text IsoDateTime(UtcTime moment);

// "the certificate "<subject>" expires on <date> (in <n> days)", the date in ISO 8601 (UTC).
Text ExpiryWarning(const Text& subject, UtcTime validUntil, int daysLeft);

// Whether the signer's certificate was outside its validity period at the moment that counts,
// as Windows decides it: the timestamp's when the signature has one (a timestamp outside the
// period does not save it), otherwise the check's own moment. False when the dates that would
// tell are not known.
bool SignerOutsideValidity(const SignatureCheck& check);

}  // namespace vellumor
