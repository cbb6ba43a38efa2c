#pragma once

#include <vector>

#include "core/text.h"

namespace vellumor {

// The timestamp server list lives as the drop-down items of the timestamp field.
class TimestampServerView {
  public:
    virtual ~TimestampServerView() = default;
    virtual std::vector<Text> ReadServers() const = 0;
    // Replaces the drop-down items; the field's own text stays as it is.
    virtual void WriteServers(const std::vector<Text>& servers) = 0;
};

}  // namespace vellumor
