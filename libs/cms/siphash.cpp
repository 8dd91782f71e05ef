// SipHash-1-3: one compression round per 8-byte block, three finalisation rounds.
#include "cms/siphash.hpp"

#include <array>
#include <bit>

namespace ostrel::cms {
namespace {

class Sip13 {
 public:
  void write(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
      tail_ |= static_cast<std::uint64_t>(b) << (8 * fill_);
      ++length_;
      if (++fill_ == 8) {
        block(tail_);
        tail_ = 0;
        fill_ = 0;
      }
    }
  }

  std::uint64_t finish() {
    block(tail_ | (static_cast<std::uint64_t>(length_ & 0xFF) << 56));
    v2_ ^= 0xFF;
    round();
    round();
    round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  void round() {
    v0_ += v1_;
    v1_ = std::rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = std::rotl(v0_, 32);
    v2_ += v3_;
    v3_ = std::rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = std::rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = std::rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = std::rotl(v2_, 32);
  }

  void block(std::uint64_t m) {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }

  std::uint64_t v0_ = 0x736f6d6570736575ULL;
  std::uint64_t v1_ = 0x646f72616e646f6dULL;
  std::uint64_t v2_ = 0x6c7967656e657261ULL;
  std::uint64_t v3_ = 0x7465646279746573ULL;
  std::uint64_t tail_ = 0;
  unsigned fill_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace

std::uint64_t siphash13(std::span<const std::uint8_t> bytes) {
  Sip13 h;
  h.write(bytes);
  return h.finish();
}

std::uint64_t content_hash(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 8> prefix{};
  auto n = static_cast<std::uint64_t>(bytes.size());
  for (int i = 0; i < 8; ++i) {
    prefix[i] = static_cast<std::uint8_t>(n >> (8 * i));
  }
  Sip13 h;
  h.write(prefix);
  h.write(bytes);
  return h.finish();
}

}  // namespace ostrel::cms
