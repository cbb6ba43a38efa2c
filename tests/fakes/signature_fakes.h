#pragma once
// A stand-in for the system's signature verification: it answers each file from a table
// the test fills, and records every file it was asked about.

#include <map>
#include <mutex>
#include <vector>

#include "platform/signature_checker.h"

namespace vellumor::testing {

class FakeSignatureChecker : public SignatureChecker {
  public:
    // What a file not in the table gets: the system's answer for a file without a signature.
    static constexpr uint32_t kNoSignature = 0x800B0100;

    std::map<Text, SignatureCheck> answers;
    std::vector<Text> checked;  // every file asked about, in order
    std::vector<std::vector<unsigned char>> shown;
    Status showAnswer = Status::Ok();

    SignatureCheck Check(const Text& path) override {
        std::lock_guard lock(mutex_);
        checked.push_back(path);
        auto found = answers.find(path);
        if (found != answers.end()) return found->second;
        SignatureCheck unsigned_;
        unsigned_.code = kNoSignature;
        return unsigned_;
    }

    Status ShowCertificate(const std::vector<unsigned char>& certificate, NativeWindow) override {
        shown.push_back(certificate);
        return showAnswer;
    }

  private:
    std::mutex mutex_;
};

}  // namespace vellumor::testing
