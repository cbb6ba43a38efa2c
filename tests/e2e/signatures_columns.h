#pragma once
// The columns of the Signatures window's list, in the order the window shows them.

namespace vellumor::e2e {

inline constexpr int kColumns = 8;
enum Column { File, Result, SignedBy, IssuedBy, Expires, Timestamp, Digest, TimestampService };

}  // namespace vellumor::e2e
