// A program of about 5 MiB for the signature check bench: its size is initialised data that
// the file carries, as a real program's code and resources would be.
#include <cstdio>

namespace {

// One non-zero byte keeps the whole array in the file rather than in zero-filled memory
// made at load time.
constexpr unsigned kSize = 5u << 20;
const unsigned char kPadding[kSize] = {1};

}  // namespace

int main() {
    volatile const unsigned char* bytes = kPadding;
    std::printf("%u\n", static_cast<unsigned>(bytes[0]));
    return 0;
}
