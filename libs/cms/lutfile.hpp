// Colour look-up-table files: .cube (read and written), .3dl and .look (read), and the built-in
// looks. Every reader turns its file into one validated value, a cubic table giving an RGB
// output for every point of a regular RGB input grid.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::cms::lutfile {

struct LutError {
  std::string message;
  friend bool operator==(const LutError&, const LutError&) = default;
};

template <class T>
using LutResult = std::expected<T, LutError>;

using Rgb = std::array<float, 3>;

struct LutFile {
  std::string title;
  // 3 * size^3 values, one RGB triple per grid point, red index fastest and blue slowest.
  std::vector<float> data;
  std::size_t size = 0;
  Rgb domain_min = {0.0f, 0.0f, 0.0f};
  Rgb domain_max = {1.0f, 1.0f, 1.0f};

  // The value unchanged when its size is 2..129, it holds 3 * size^3 values and all are finite.
  static LutResult<LutFile> check(LutFile lut);
  bool domain_is_default() const;
  // fn at every grid point, in grid order, each output clamped to 0..1 (NaN kept). Does not
  // validate.
  static LutFile from_fn(std::string_view title, std::size_t size,
                         const std::function<Rgb(const Rgb&)>& fn);
  static LutFile identity(std::size_t size);
};

enum class Format : std::uint8_t { Cube, ThreeDl, Look };

namespace format {
// "cube", "3dl", "look".
std::string_view extension(Format f);
// By the name's extension (.3dl, .look), else by content (a first non-blank "<" is a look
// file), else .cube.
Format detect(std::string_view name, std::span<const std::uint8_t> bytes);
}  // namespace format

// UTF-8, or UTF-16 behind a byte-order mark; invalid sequences become U+FFFD.
std::string decode_text(std::span<const std::uint8_t> bytes);

LutResult<LutFile> parse(std::string_view name, std::span<const std::uint8_t> bytes);
LutResult<LutFile> parse_as(Format f, std::span<const std::uint8_t> bytes);

LutResult<LutFile> parse_cube(std::string_view text);
std::string write_cube(const LutFile& lut);
LutResult<LutFile> parse_3dl(std::string_view text);
double inferred_3dl_scale(double largest, bool text_flag);
LutResult<LutFile> parse_look(std::string_view text);

// The built-in look with that id, 33 points per axis, or nothing.
std::optional<LutFile> builtin(std::string_view id);

inline std::unexpected<LutError> err(std::string message) {
  return std::unexpected(LutError{std::move(message)});
}

}  // namespace ostrel::cms::lutfile
