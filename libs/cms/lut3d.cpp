// Sampling transforms into display cubes.
#include "cms/lut3d.hpp"

#include <new>

namespace ostrel::cms::lut3d {

CmsResult<Lut3d> Lut3d::from_transform(const transform::Transform& t, std::size_t size) {
  // A display profile comes from outside (a monitor profile, a proof profile): a transform of
  // the wrong shape is refused, not trusted.
  if (t.inputs != 3 || (t.outputs != 3 && t.outputs != 1)) {
    return std::unexpected(CmsError::usage("display LUTs need a 3\u21923 or 3\u21921 transform"));
  }
  if (size < 2) {
    return std::unexpected(CmsError::usage("LUT size"));
  }
  try {
    Lut3d lut;
    lut.size = size;
    lut.data.assign(size * size * size, {0.0f, 0.0f, 0.0f, 1.0f});
    float d = static_cast<float>(size - 1);
    bool gray = t.outputs == 1;
    std::array<float, 16> in{};
    std::array<float, 16> out{};
    for (std::size_t b = 0; b < size; ++b) {
      for (std::size_t g = 0; g < size; ++g) {
        for (std::size_t r = 0; r < size; ++r) {
          in[0] = static_cast<float>(r) / d;
          in[1] = static_cast<float>(g) / d;
          in[2] = static_cast<float>(b) / d;
          t.eval(in, out);
          lut.data[r + size * (g + size * b)] =
              gray ? std::array<float, 4>{out[0], out[0], out[0], 1.0f}
                   : std::array<float, 4>{out[0], out[1], out[2], 1.0f};
        }
      }
    }
    return lut;
  } catch (const std::bad_alloc&) {
    return std::unexpected(CmsError::out_of_memory());
  }
}

std::vector<std::uint8_t> Lut3d::to_rgba8() const {
  std::vector<std::uint8_t> out;
  out.reserve(data.size() * 4);
  for (const auto& e : data) {
    for (float v : e) {
      if (v < 0.0f) {
        v = 0.0f;
      }
      if (v > 1.0f) {
        v = 1.0f;
      }
      float x = v * 255.0f + 0.5f;
      unsigned q = x > 0.0f ? static_cast<unsigned>(x) : 0;
      out.push_back(static_cast<std::uint8_t>(q > 255 ? 255 : q));
    }
  }
  return out;
}

}  // namespace ostrel::cms::lut3d
