#include "signing/certificate_expiry.h"

#include <string>

namespace vellumor {

namespace {

std::string TwoDigits(unsigned value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::optional<int> DaysLeftIfSoon(UtcTime validUntil, UtcTime now) {
    if (validUntil <= now) return std::nullopt;
    const auto left = validUntil - now;
    if (left > kExpiryWarningPeriod) return std::nullopt;
    return static_cast<int>(std::chrono::floor<std::chrono::days>(left).count());
}

Text InDaysText(int days) {
    return u"(in " + Utf8ToText(std::to_string(days)) + (days == 1 ? u" day)" : u" days)");
}

Text ExpiresText(const Text& shownDate, UtcTime validUntil, UtcTime now) {
    const std::optional<int> days = DaysLeftIfSoon(validUntil, now);
    return days ? shownDate + u" " + InDaysText(*days) : shownDate;
}

Text IsoDate(UtcTime moment) {
    const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(moment)};
    return Utf8ToText(std::to_string(static_cast<int>(day.year())) + "-" +
                      TwoDigits(static_cast<unsigned>(day.month())) + "-" +
                      TwoDigits(static_cast<unsigned>(day.day())));
}

Text IsoDateTime(UtcTime moment) {
    const auto day = std::chrono::floor<std::chrono::days>(moment);
    const std::chrono::hh_mm_ss time{moment - day};
    return IsoDate(moment) + u"T" +
           Utf8ToText(TwoDigits(static_cast<unsigned>(time.hours().count())) + ":" +
                      TwoDigits(static_cast<unsigned>(time.minutes().count())) + ":" +
                      TwoDigits(static_cast<unsigned>(time.seconds().count()))) +
           u"Z";
}

Text ExpiryWarning(const Text& subject, UtcTime validUntil, int daysLeft) {
    return u"the certificate \"" + subject + u"\" expires on " + IsoDate(validUntil) + u" " +
           InDaysText(daysLeft);
}

bool SignerOutsideValidity(const SignatureCheck& check) {
    if (!check.validFrom || !check.validUntil) return false;
    const std::optional<UtcTime> moment = check.timestamp ? check.timestampUtc : check.checkedAt;
    if (!moment) return false;
    return *moment < *check.validFrom || *moment > *check.validUntil;
}

}  // namespace vellumor
