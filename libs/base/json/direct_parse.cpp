// One-pass JSON text reader: finished values wait on one stack until their container closes, and
// the container then takes them at its exact size. Any doubt ends the reading with none.
#include "base/json/direct_parse.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::base::json::detail {
namespace {

// Bytes that stand for themselves inside a JSON string: printable ASCII other than the quote and
// the backslash.
constexpr std::array<bool, 256> PLAIN = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) {
    plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  }
  return plain;
}();

bool is_continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return c >= low && c <= high;
}

// Length of the well-formed UTF-8 sequence at p (its first byte at least 0x80), or 0.
std::size_t utf8_length(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  const auto left = static_cast<std::size_t>(end - p);
  if (c >= 0xC2 && c <= 0xDF) {
    return left >= 2 && is_continuation(p[1]) ? 2 : 0;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    // No overlong forms (E0) and no surrogates (ED).
    const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = c == 0xED ? 0x9F : 0xBF;
    return left >= 3 && is_continuation(p[1], low, high) && is_continuation(p[2]) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // No overlong forms (F0) and nothing beyond U+10FFFF (F4).
    const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
    return left >= 4 && is_continuation(p[1], low, high) && is_continuation(p[2]) &&
                   is_continuation(p[3])
               ? 4
               : 0;
  }
  return 0;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// What the elements of an array have been so far, as the reference reader tracks it for packing.
enum class Run : std::uint8_t { Empty, Bytes, Floats, Mixed };

template <class J>
class DirectParser {
 public:
  using string_t = typename J::string_t;
  static constexpr bool ORDERED = std::is_same_v<J, OrderedValue>;

  DirectParser(std::string_view text, const ParseLimits& limits)
      : p_(text.data()), end_(text.data() + text.size()), limits_(limits) {
    // Below a kilobyte each: larger first requests cost the allocator a consolidation pass.
    values_.reserve(48);
    keys_.reserve(24);
    frames_.reserve(16);
  }

  std::optional<J> run() {
    bool need_value = true;
    for (;;) {
      if (need_value) {
        skip_space();
        if (p_ == end_) {
          return std::nullopt;
        }
        switch (*p_) {
          case '{':
          case '[': {
            const bool object = *p_ == '{';
            ++p_;
            if (!open(object)) {
              return std::nullopt;
            }
            skip_space();
            if (p_ != end_ && *p_ == (object ? '}' : ']')) {
              ++p_;
              if (!close()) {
                return std::nullopt;
              }
              need_value = false;
            } else if (object && !key()) {
              return std::nullopt;
            }
            continue;
          }
          case '"': {
            string_t s;
            if (!string(s)) {
              return std::nullopt;
            }
            add(J(std::move(s)), Run::Mixed);
            break;
          }
          case 't':
            if (!literal("true")) {
              return std::nullopt;
            }
            add(J(true), Run::Mixed);
            break;
          case 'f':
            if (!literal("false")) {
              return std::nullopt;
            }
            add(J(false), Run::Mixed);
            break;
          case 'n':
            if (!literal("null")) {
              return std::nullopt;
            }
            add(J(nullptr), Run::Mixed);
            break;
          default:
            if (!number()) {
              return std::nullopt;
            }
        }
        need_value = false;
        continue;
      }
      skip_space();
      if (frames_.empty()) {
        if (p_ != end_ || values_.size() != 1) {
          return std::nullopt;
        }
        return std::move(values_.back());
      }
      if (p_ == end_) {
        return std::nullopt;
      }
      const char c = *p_++;
      const bool object = frames_.back().object;
      if (c == ',') {
        if (object && !key()) {
          return std::nullopt;
        }
        need_value = true;
      } else if (c == (object ? '}' : ']')) {
        if (!close()) {
          return std::nullopt;
        }
      } else {
        return std::nullopt;
      }
    }
  }

 private:
  struct Frame {
    std::size_t first_value;  // where the container's elements start on the value stack
    std::size_t first_key;    // objects: where their keys start on the key stack
    bool object;
    Run run = Run::Empty;
    bool packed = false;  // the elements so far live in `packed_`
  };

  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
      ++p_;
    }
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // A key, its colon and the space around them; p_ is before the key's opening quote.
  bool key() {
    skip_space();
    if (p_ == end_ || *p_ != '"') {
      return false;
    }
    string_t& k = keys_.emplace_back();
    if (!string(k)) {
      return false;
    }
    skip_space();
    if (p_ == end_ || *p_ != ':') {
      return false;
    }
    ++p_;
    return true;
  }

  // A string from its opening quote, decoded into `out`.
  bool string(string_t& out) {
    ++p_;
    const auto* p = reinterpret_cast<const unsigned char*>(p_);
    const auto* end = reinterpret_cast<const unsigned char*>(end_);
    const auto* run = p;
    for (;;) {
      while (p != end && PLAIN[*p]) {
        ++p;
      }
      if (p == end) {
        return false;
      }
      const unsigned char c = *p;
      if (c == '"') {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        p_ = reinterpret_cast<const char*>(p + 1);
        return true;
      }
      if (c >= 0x80) {
        const std::size_t n = utf8_length(p, end);
        if (n == 0) {
          return false;
        }
        p += n;
        continue;
      }
      if (c != '\\') {
        return false;  // a control character
      }
      out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
      if (end - p < 2) {
        return false;
      }
      switch (p[1]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!hex4(p + 2, end, cp)) {
            return false;
          }
          p += 4;
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;  // a low surrogate alone
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end - p < 8 || p[2] != '\\' || p[3] != 'u' || !hex4(p + 4, end, low) ||
                low < 0xDC00 || low > 0xDFFF) {
              return false;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            p += 6;
          }
          append_utf8(out, cp);
          break;
        }
        default:
          return false;
      }
      p += 2;
      run = p;
    }
  }

  static bool hex4(const unsigned char* p, const unsigned char* end, std::uint32_t& out) {
    if (end - p < 4) {
      return false;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = p[i];
      std::uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return false;
      }
      v = v * 16 + digit;
    }
    out = v;
    return true;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // A number in JSON's grammar. Integers become signed (negative ones) or unsigned values and
  // numbers with a fraction or exponent doubles, as the reference reader makes them; integers
  // too long to be sure of their kind without more work are left to that reader.
  bool number() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) {
      ++p_;
    }
    if (p_ == end_ || !is_digit(*p_)) {
      return false;
    }
    // Every digit goes into the mantissa; past 19 of them it is not used.
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    if (*p_ == '0') {
      ++p_;
      digits = 1;
    } else {
      for (; p_ != end_ && is_digit(*p_); ++p_, ++digits) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p_ - '0');
      }
    }
    const std::size_t integer_digits = digits;
    bool fraction = false;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) {
        return false;
      }
      for (; p_ != end_ && is_digit(*p_); ++p_, ++digits) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p_ - '0');
      }
      fraction = true;
    }
    int exponent = 0;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      bool exponent_negative = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
        exponent_negative = *p_ == '-';
        ++p_;
      }
      if (p_ == end_ || !is_digit(*p_)) {
        return false;
      }
      for (; p_ != end_ && is_digit(*p_); ++p_) {
        exponent = std::min(exponent * 10 + (*p_ - '0'), 100000);
      }
      exponent = exponent_negative ? -exponent : exponent;
      fraction = true;
    }
    if (fraction) {
      double v = 0;
      if (!fast_double(mantissa, digits, exponent - static_cast<int>(digits - integer_digits), v)) {
        auto [ptr, ec] = std::from_chars(start, p_, v);
        if (ec != std::errc{} || ptr != p_ || !std::isfinite(v)) {
          return false;
        }
      } else if (negative) {
        v = -v;
      }
      add(J(v), Run::Floats);
      return true;
    }
    // Up to 18 digits fit a signed 64-bit integer, up to 19 an unsigned one.
    if (integer_digits > (negative ? 18u : 19u)) {
      return false;
    }
    if (negative) {
      add(J(static_cast<typename J::number_integer_t>(-static_cast<std::int64_t>(mantissa))),
          Run::Mixed);
    } else {
      add(J(static_cast<typename J::number_unsigned_t>(mantissa)),
          mantissa <= 255 ? Run::Bytes : Run::Mixed);
    }
    return true;
  }

  // mantissa * 10^power when both are exact doubles: then one correctly rounded multiplication or
  // division gives the double nearest to the decimal, as a full conversion does.
  static bool fast_double(std::uint64_t mantissa, std::size_t digits, int power, double& out) {
    static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits > 19 || mantissa > (std::uint64_t{1} << 53) || power < -22 || power > 22) {
      return false;
    }
    const auto m = static_cast<double>(mantissa);
    out = power < 0 ? m / POW10[-power] : m * POW10[power];
    return true;
  }

  bool open(bool object) {
    if (frames_.size() + 1 > limits_.max_depth) {
      return false;
    }
    note_kind(Run::Mixed);
    frames_.push_back(Frame{values_.size(), keys_.size(), object});
    return true;
  }

  bool close() {
    const Frame frame = frames_.back();
    frames_.pop_back();
    const auto first = values_.begin() + static_cast<std::ptrdiff_t>(frame.first_value);
    const std::size_t n = values_.size() - frame.first_value;
    J made;
    if (frame.object) {
      const auto first_key = keys_.begin() + static_cast<std::ptrdiff_t>(frame.first_key);
      made = J(nlohmann::detail::value_t::object);
      auto& object = made.template get_ref<typename J::object_t&>();
      if constexpr (ORDERED) {
        if (has_repeated_key(first_key, keys_.end())) {
          return false;
        }
        auto& entries = static_cast<typename J::object_t::Container&>(object);
        entries.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
          entries.emplace_back(std::move(first_key[static_cast<std::ptrdiff_t>(i)]),
                               std::move(first[static_cast<std::ptrdiff_t>(i)]));
        }
      } else {
        for (std::size_t i = 0; i < n; ++i) {
          if (!object
                   .emplace(std::move(first_key[static_cast<std::ptrdiff_t>(i)]),
                            std::move(first[static_cast<std::ptrdiff_t>(i)]))
                   .second) {
            return false;
          }
        }
      }
      keys_.erase(first_key, keys_.end());
    } else if (frame.packed) {
      made = J::binary(std::move(packed_), frame.run == Run::Bytes ? PACKED_BYTES : PACKED_FLOATS);
      packed_ = {};
    } else {
      typename J::array_t array;
      array.reserve(n);
      std::move(first, values_.end(), std::back_inserter(array));
      made = J(std::move(array));
    }
    values_.erase(first, values_.end());
    values_.push_back(std::move(made));
    return true;
  }

  template <class It>
  static bool has_repeated_key(It first, It last) {
    const auto n = static_cast<std::size_t>(last - first);
    if (n <= 16) {
      for (It a = first; a != last; ++a) {
        for (It b = first; b != a; ++b) {
          if (*a == *b) {
            return true;
          }
        }
      }
      return false;
    }
    // Many keys: sorted views, so that a crafted object cannot make the check quadratic.
    std::vector<std::string_view> sorted(first, last);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
  }

  // Tells the innermost array what kind of element comes next, with the reference reader's
  // packing rule: an array stays packed while all its elements are of the kind it started with.
  // Returns whether the element is to be held packed.
  bool note_kind(Run kind) {
    if (!limits_.pack_number_arrays || frames_.empty()) {
      return false;
    }
    Frame& frame = frames_.back();
    if (frame.object || frame.run == Run::Mixed) {
      return false;
    }
    if (frame.run == Run::Empty) {
      frame.run = kind;
    } else if (frame.run != kind) {
      if (frame.packed) {
        unpack(frame);
      }
      frame.run = Run::Mixed;
    }
    return frame.packed;
  }

  void add(J&& v, Run kind) {
    if (note_kind(kind)) {
      append_packed(kind, v);
      return;
    }
    values_.push_back(std::move(v));
    if (limits_.pack_number_arrays && !frames_.empty()) {
      Frame& frame = frames_.back();
      if (!frame.object && frame.run != Run::Mixed &&
          values_.size() - frame.first_value == PACK_FROM) {
        for (std::size_t i = frame.first_value; i < values_.size(); ++i) {
          append_packed(frame.run, values_[i]);
        }
        values_.resize(frame.first_value);
        frame.packed = true;
      }
    }
  }

  void append_packed(Run kind, const J& v) {
    if (kind == Run::Bytes) {
      packed_.push_back(static_cast<std::uint8_t>(v.template get<std::uint64_t>()));
      return;
    }
    const double d = v.template get<double>();
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (std::size_t k = 0; k < sizeof(double); ++k) {
      packed_.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    }
  }

  void unpack(Frame& frame) {
    J binary =
        J::binary(std::move(packed_), frame.run == Run::Bytes ? PACKED_BYTES : PACKED_FLOATS);
    packed_ = {};
    const std::size_t n = packed_size(binary);
    values_.reserve(values_.size() + n);
    for (std::size_t i = 0; i < n; ++i) {
      values_.push_back(packed_element(binary, i));
    }
    frame.packed = false;
  }

  const char* p_;
  const char* end_;
  ParseLimits limits_;
  std::vector<J> values_;
  std::vector<string_t> keys_;
  std::vector<Frame> frames_;
  // The elements of the innermost array while it is packed; only the innermost array can be,
  // since an array stops being packed when a container opens inside it.
  std::vector<std::uint8_t> packed_;
};

// Containers are emptied bottom-up so that each element is destroyed where it lies; levels
// deeper than this recursion goes are left to the value's own (iterative) destructor.
void empty_out(OrderedValue& value, unsigned levels) {
  if (levels == 0) {
    return;
  }
  if (value.is_array()) {
    auto& elements = value.get_ref<OrderedValue::array_t&>();
    for (auto& element : elements) {
      if (element.is_structured()) {
        empty_out(element, levels - 1);
      }
    }
    elements.clear();
  } else if (value.is_object()) {
    auto& entries =
        static_cast<OrderedValue::object_t::Container&>(value.get_ref<OrderedValue::object_t&>());
    for (auto& entry : entries) {
      if (entry.second.is_structured()) {
        empty_out(entry.second, levels - 1);
      }
    }
    entries.clear();
  }
}

}  // namespace

std::optional<OrderedValue> parse_direct(std::string_view text, const ParseLimits& limits) {
  return DirectParser<OrderedValue>(text, limits).run();
}

std::optional<Value> parse_direct_sorted(std::string_view text, const ParseLimits& limits) {
  return DirectParser<Value>(text, limits).run();
}

}  // namespace ostrel::base::json::detail

namespace ostrel::base::json {

void release(OrderedValue& value) {
  detail::empty_out(value, 64);
  value = nullptr;
}

}  // namespace ostrel::base::json
