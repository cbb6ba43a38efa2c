#pragma once
// Errors are values until the one place that shows them: a platform call answers with a
// Status that carries the system's own reason text when it failed.

#include <utility>

#include "core/text.h"

namespace vellumor {

class Status {
  public:
    static Status Ok() { return Status(); }
    static Status Error(Text reason) { return Status(std::move(reason)); }

    bool ok() const { return !failed_; }
    // The platform's reason, as the system words it; empty when ok.
    const Text& reason() const { return reason_; }

  private:
    Status() = default;
    explicit Status(Text reason) : failed_(true), reason_(std::move(reason)) {}

    bool failed_ = false;
    Text reason_;
};

}  // namespace vellumor
