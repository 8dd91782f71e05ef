// Immutable numeric payloads shared by every copy of the record that holds them, such as the
// samples of a colour lookup table (byte payloads are `doc::SharedBytes`). A document edit copies
// records, never these buffers.
//
// Their JSON form is an array of numbers. Reading checks the element count against the payload's
// limit before anything is allocated, then fills the buffer once at its final size; a packed array
// (base/json/value.hpp) is read in place, without a value node per element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/codec.hpp"

namespace ostrel::doc::adjust {

// The most elements a payload of kind `Bound` may hold when read, and how its refusal reads.
struct LutSamplesBound {
  static constexpr std::size_t max = std::size_t{3} * 256 * 256 * 256;
  static constexpr std::string_view what = "colour lookup table";
  static constexpr std::string_view unit = "samples";
};

// "colour lookup table of 60000000 samples is larger than the limit of 50331648 samples"
std::string payload_too_large(std::string_view what, std::string_view unit, std::size_t count,
                              std::size_t max);

template <class T, class Bound>
class Shared {
 public:
  using value_type = T;

  Shared() = default;
  explicit Shared(std::vector<T> values)
      : data_(std::make_shared<const std::vector<T>>(std::move(values))) {}

  std::span<const T> view() const {
    return data_ ? std::span<const T>(*data_) : std::span<const T>();
  }
  const T* data() const { return data_ ? data_->data() : nullptr; }
  std::size_t size() const { return data_ ? data_->size() : 0; }
  bool empty() const { return size() == 0; }
  // Whether both hold the very same buffer (a copy of one record).
  bool same_buffer(const Shared& other) const { return data_ == other.data_; }

  // Equal content. Integers: the same buffer is equal without a look; floats are compared by
  // value, so a NaN sample is never equal, not even to itself.
  friend bool operator==(const Shared& a, const Shared& b) {
    if constexpr (std::is_integral_v<T>) {
      if (a.data_ == b.data_) {
        return true;
      }
    }
    auto x = a.view();
    auto y = b.view();
    if (x.size() != y.size()) {
      return false;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!(x[i] == y[i])) {
        return false;
      }
    }
    return true;
  }

 private:
  std::shared_ptr<const std::vector<T>> data_;
};

using LutSamples = Shared<float, LutSamplesBound>;

}  // namespace ostrel::doc::adjust

namespace ostrel::base::json {

template <class T, class Bound>
struct Codec<doc::adjust::Shared<T, Bound>> {
  static constexpr bool defined = true;
  static constexpr bool reads_packed = true;

  template <class S>
  static bool save(S& sink, const doc::adjust::Shared<T, Bound>& value) {
    auto values = value.view();
    if (!sink.begin_list(values.size())) {
      return false;
    }
    for (const T& v : values) {
      if (!(sink.begin_element() && json::save(sink, v) && sink.end_element())) {
        return false;
      }
    }
    return sink.end_list();
  }

  template <class J>
  static Status read(const J& json, doc::adjust::Shared<T, Bound>& out) {
    auto length = array_length(json);
    if (!length) {
      return std::unexpected(invalid_type(describe(json), "a sequence"));
    }
    std::size_t n = *length;
    if (n > Bound::max) {
      return std::unexpected(
          custom_error(doc::adjust::payload_too_large(Bound::what, Bound::unit, n, Bound::max)));
    }
    const bool packed = is_packed(json);
    std::vector<T> values(n);
    for (std::size_t i = 0; i < n; ++i) {
      auto status =
          packed ? json::read(packed_element(json, i), values[i]) : json::read(json[i], values[i]);
      if (!status) {
        return status;
      }
    }
    out = doc::adjust::Shared<T, Bound>(std::move(values));
    return {};
  }
};

}  // namespace ostrel::base::json
