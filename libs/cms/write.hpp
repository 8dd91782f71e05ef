// The ICC profile writer: every profile is written with a version 4.3 header, a fixed creation
// date and identical tag bodies stored once, so two encodings of one profile are byte-identical.
// Writing never fails: a lookup table it cannot represent is left out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cms/curve.hpp"
#include "cms/pipeline.hpp"

namespace ostrel::cms::profile {
struct Profile;
}

namespace ostrel::cms::write {

std::vector<std::uint8_t> encode(const profile::Profile& p);

std::vector<std::uint8_t> mluc(std::string_view text);
std::vector<std::uint8_t> xyz_type(double x, double y, double z);
std::vector<std::uint8_t> curve_elem(const curve::Curve& c);
// A lut16 (sixteen) or lut8 body for stages [Matrix,] Curves, Clut, Curves on a uniform grid.
std::optional<std::vector<std::uint8_t>> encode_mft(std::span<const pipeline::Stage> stages,
                                                    bool sixteen);
// Entry count of lut16 curve tables: the largest candidate, 2..4096.
std::size_t table_len(std::span<const curve::Curve> curves);

// s15Fixed16 of v: rounded half away from zero, saturated.
std::int32_t s15_fixed16(double v);
// Clamped (NaN as 0), scaled and rounded half up.
std::uint16_t sample16(double v);
std::uint8_t sample8(double v);

}  // namespace ostrel::cms::write
