// Shared, immutable byte buffers and texts: the opaque payloads a document carries (ICC profile,
// metadata packets, raw PSD blocks, embedded files). Copies share one buffer; nothing is written
// through a handle. Two handles are equal when they hold the same buffer or the same bytes, so
// equality of two snapshots that share their buffers never reads the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/codec.hpp"

namespace ostrel::doc {

class SharedBytes {
 public:
  SharedBytes() : data_(none()) {}
  explicit SharedBytes(std::vector<std::uint8_t> bytes)
      : data_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

  std::span<const std::uint8_t> bytes() const { return *data_; }
  std::size_t size() const { return data_->size(); }
  bool empty() const { return data_->empty(); }
  // Whether both handles hold the very same buffer.
  bool same_buffer(const SharedBytes& other) const { return data_ == other.data_; }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
    return a.data_ == b.data_ || *a.data_ == *b.data_;
  }

  // The most bytes the JSON reader takes for one buffer, and its refusal beyond that.
  static constexpr std::size_t MAX_READ = std::size_t{256} << 20;
  static base::json::Error too_large(std::size_t count);

 private:
  static const std::shared_ptr<const std::vector<std::uint8_t>>& none();
  std::shared_ptr<const std::vector<std::uint8_t>> data_;
};

class SharedText {
 public:
  SharedText() : data_(none()) {}
  explicit SharedText(std::string text)
      : data_(std::make_shared<const std::string>(std::move(text))) {}

  std::string_view text() const { return *data_; }
  bool same_buffer(const SharedText& other) const { return data_ == other.data_; }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.data_ == b.data_ || *a.data_ == *b.data_;
  }

 private:
  static const std::shared_ptr<const std::string>& none();
  std::shared_ptr<const std::string> data_;
};

}  // namespace ostrel::doc

// JSON forms: bytes as an array of integers 0..255, text as a string.
template <>
struct ostrel::base::json::Codec<ostrel::doc::SharedBytes> {
  static constexpr bool defined = true;
  static constexpr bool reads_packed = true;

  template <class S>
  static bool save(S& sink, const ostrel::doc::SharedBytes& value) {
    auto bytes = value.bytes();
    if (!sink.begin_list(bytes.size())) {
      return false;
    }
    for (std::uint8_t b : bytes) {
      if (!(sink.begin_element() && sink.u64(b) && sink.end_element())) {
        return false;
      }
    }
    return sink.end_list();
  }
  template <class J>
  static Status read(const J& json, ostrel::doc::SharedBytes& out) {
    // Checked before anything is allocated for the bytes.
    if (auto n = array_length(json); n && *n > ostrel::doc::SharedBytes::MAX_READ) {
      return std::unexpected(ostrel::doc::SharedBytes::too_large(*n));
    }
    std::vector<std::uint8_t> bytes;
    if (auto status = json::read(json, bytes); !status) {
      return status;
    }
    out = ostrel::doc::SharedBytes(std::move(bytes));
    return {};
  }
};

template <>
struct ostrel::base::json::Codec<ostrel::doc::SharedText> {
  static constexpr bool defined = true;

  template <class S>
  static bool save(S& sink, const ostrel::doc::SharedText& value) {
    return sink.string(value.text());
  }
  template <class J>
  static Status read(const J& json, ostrel::doc::SharedText& out) {
    std::string text;
    if (auto status = json::read(json, text); !status) {
      return status;
    }
    out = ostrel::doc::SharedText(std::move(text));
    return {};
  }
};
