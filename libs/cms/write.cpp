// ICC profile encoding.
#include "cms/write.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "cms/profile.hpp"
#include "cms/text.hpp"

namespace ostrel::cms::write {
namespace {

using profile::sig;
using Body = std::vector<std::uint8_t>;

void put16(Body& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

void put32(Body& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

void put_s15(Body& b, double v) { put32(b, static_cast<std::uint32_t>(s15_fixed16(v))); }

void set32(Body& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
}

void pad4(Body& b) {
  while (b.size() % 4 != 0) {
    b.push_back(0);
  }
}

// The samples of one curve at `count` evenly spaced inputs: a table of exactly that length as
// it is, anything else sampled.
std::vector<float> curve_samples(const curve::Curve& c, std::size_t count) {
  if (const auto* t = std::get_if<curve::Table>(&c.v); t && t->samples.size() == count) {
    return t->samples;
  }
  return c.sample(count);
}

void put_curve_table(Body& b, const curve::Curve& c, std::size_t count, bool sixteen) {
  for (float v : curve_samples(c, count)) {
    double x = v < 0.0f ? 0.0 : static_cast<double>(v);
    if (sixteen) {
      put16(b, sample16(x));
    } else {
      b.push_back(sample8(x));
    }
  }
}

const pipeline::stage::Curves* as_curves(const pipeline::Stage& s) {
  return std::get_if<pipeline::stage::Curves>(&s);
}
const pipeline::stage::Matrix* as_matrix(const pipeline::Stage& s) {
  return std::get_if<pipeline::stage::Matrix>(&s);
}
const pipeline::stage::Clut* as_clut(const pipeline::Stage& s) {
  return std::get_if<pipeline::stage::Clut>(&s);
}

void put_curves(Body& b, const std::vector<curve::Curve>& curves) {
  for (const auto& c : curves) {
    Body e = curve_elem(c);
    b.insert(b.end(), e.begin(), e.end());
    pad4(b);
  }
}

void put_clut_element(Body& b, const clut::Clut& t) {
  for (std::size_t i = 0; i < 16; ++i) {
    b.push_back(i < t.inputs ? static_cast<std::uint8_t>(t.grid[i]) : 0);
  }
  b.push_back(2);
  b.push_back(0);
  b.push_back(0);
  b.push_back(0);
  for (float v : t.samples) {
    put16(b, sample16(v));
  }
  pad4(b);
}

// lutAtoB / lutBtoA body, or nothing when the stages do not have one of the element forms.
std::optional<Body> encode_ab(const profile::Lut& lut, bool a_to_b) {
  const auto& s = lut.stages;
  const std::vector<curve::Curve>* a = nullptr;
  const std::vector<curve::Curve>* m = nullptr;
  const std::vector<curve::Curve>* bcurves = nullptr;
  const pipeline::stage::Matrix* matrix = nullptr;
  const clut::Clut* table = nullptr;
  if (a_to_b) {
    std::size_t i = 0;
    if (s.size() >= 2 && as_curves(s[0]) && as_clut(s[1])) {
      a = &as_curves(s[0])->curves;
      table = &as_clut(s[1])->table;
      i = 2;
    }
    std::size_t rest = s.size() - i;
    if (rest == 1 && as_curves(s[i])) {
      bcurves = &as_curves(s[i])->curves;
    } else if (rest == 3 && as_curves(s[i]) && as_matrix(s[i + 1]) && as_curves(s[i + 2])) {
      m = &as_curves(s[i])->curves;
      matrix = as_matrix(s[i + 1]);
      bcurves = &as_curves(s[i + 2])->curves;
    } else {
      return std::nullopt;
    }
  } else {
    if (s.empty() || !as_curves(s[0])) {
      return std::nullopt;
    }
    bcurves = &as_curves(s[0])->curves;
    std::size_t i = 1;
    if (i + 1 < s.size() && as_matrix(s[i]) && as_curves(s[i + 1])) {
      matrix = as_matrix(s[i]);
      m = &as_curves(s[i + 1])->curves;
      i += 2;
    }
    if (i + 1 < s.size() && as_clut(s[i]) && as_curves(s[i + 1])) {
      table = &as_clut(s[i])->table;
      a = &as_curves(s[i + 1])->curves;
      i += 2;
    }
    if (i != s.size()) {
      return std::nullopt;
    }
  }
  Body b;
  put32(b, a_to_b ? sig("mAB ") : sig("mBA "));
  put32(b, 0);
  b.push_back(static_cast<std::uint8_t>(lut.inputs));
  b.push_back(static_cast<std::uint8_t>(lut.outputs));
  put16(b, 0);
  for (int k = 0; k < 5; ++k) {
    put32(b, 0);
  }
  std::array<std::uint32_t, 5> offsets{};  // B, matrix, M, CLUT, A
  offsets[0] = static_cast<std::uint32_t>(b.size());
  put_curves(b, *bcurves);
  if (matrix) {
    offsets[1] = static_cast<std::uint32_t>(b.size());
    for (double v : matrix->matrix) {
      put_s15(b, v);
    }
    for (double v : matrix->offset) {
      put_s15(b, v);
    }
    offsets[2] = static_cast<std::uint32_t>(b.size());
    put_curves(b, *m);
  }
  if (table) {
    offsets[3] = static_cast<std::uint32_t>(b.size());
    put_clut_element(b, *table);
    offsets[4] = static_cast<std::uint32_t>(b.size());
    put_curves(b, *a);
  }
  for (int k = 0; k < 5; ++k) {
    set32(b, 12 + 4 * static_cast<std::size_t>(k), offsets[k]);
  }
  return b;
}

std::optional<Body> encode_lut(const profile::Lut& lut, bool a_to_b) {
  switch (lut.kind) {
    case profile::LutKind::Lut8:
      return encode_mft(lut.stages, false);
    case profile::LutKind::Lut16:
      return encode_mft(lut.stages, true);
    default:
      return encode_ab(lut, a_to_b);
  }
}

}  // namespace

std::int32_t s15_fixed16(double v) {
  double r = std::round(v * 65536.0);
  if (std::isnan(r)) {
    return 0;
  }
  if (r <= -2147483648.0) {
    return INT32_MIN;
  }
  if (r >= 2147483647.0) {
    return INT32_MAX;
  }
  return static_cast<std::int32_t>(r);
}

std::uint16_t sample16(double v) {
  if (!(v > 0.0)) {
    return 0;
  }
  if (v > 1.0) {
    v = 1.0;
  }
  return static_cast<std::uint16_t>(std::min(65535.0, std::trunc(v * 65535.0 + 0.5)));
}

std::uint8_t sample8(double v) {
  if (!(v > 0.0)) {
    return 0;
  }
  if (v > 1.0) {
    v = 1.0;
  }
  return static_cast<std::uint8_t>(std::min(255.0, std::trunc(v * 255.0 + 0.5)));
}

std::vector<std::uint8_t> mluc(std::string_view text) {
  std::u16string units = text::to_utf16(text);
  Body b;
  put32(b, sig("mluc"));
  put32(b, 0);
  put32(b, 1);
  put32(b, 12);
  b.push_back('e');
  b.push_back('n');
  b.push_back('U');
  b.push_back('S');
  put32(b, static_cast<std::uint32_t>(2 * units.size()));
  put32(b, 28);
  for (char16_t u : units) {
    put16(b, static_cast<std::uint16_t>(u));
  }
  return b;
}

std::vector<std::uint8_t> xyz_type(double x, double y, double z) {
  Body b;
  put32(b, sig("XYZ "));
  put32(b, 0);
  put_s15(b, x);
  put_s15(b, y);
  put_s15(b, z);
  return b;
}

std::vector<std::uint8_t> curve_elem(const curve::Curve& c) {
  Body b;
  switch (c.v.index()) {
    case 0:
      put32(b, sig("curv"));
      put32(b, 0);
      put32(b, 0);
      break;
    case 1:
      put32(b, sig("para"));
      put32(b, 0);
      put16(b, 0);
      put16(b, 0);
      put_s15(b, std::get<curve::Gamma>(c.v).g);
      break;
    case 2: {
      const auto& p = std::get<curve::Parametric>(c.v);
      put32(b, sig("para"));
      put32(b, 0);
      put16(b, p.kind);
      put16(b, 0);
      std::size_t n = curve::Curve::param_count(p.kind);
      for (std::size_t i = 0; i < n; ++i) {
        put_s15(b, p.params[i]);
      }
      break;
    }
    default: {
      const auto& t = std::get<curve::Table>(c.v).samples;
      put32(b, sig("curv"));
      put32(b, 0);
      put32(b, static_cast<std::uint32_t>(t.size()));
      for (float v : t) {
        put16(b, sample16(v));
      }
    }
  }
  return b;
}

std::size_t table_len(std::span<const curve::Curve> curves) {
  std::size_t best = 2;
  for (const auto& c : curves) {
    std::size_t candidate = 2;
    switch (c.v.index()) {
      case 1:
      case 2:
        candidate = 1024;
        break;
      case 3:
        candidate = std::get<curve::Table>(c.v).samples.size();
        break;
      default:
        break;
    }
    best = std::max(best, candidate);
  }
  return std::clamp<std::size_t>(best, 2, 4096);
}

std::optional<std::vector<std::uint8_t>> encode_mft(std::span<const pipeline::Stage> stages,
                                                    bool sixteen) {
  std::size_t i = 0;
  const pipeline::stage::Matrix* matrix = nullptr;
  if (stages.size() == 4) {
    matrix = as_matrix(stages[0]);
    if (!matrix || matrix->rows != 3 || matrix->cols != 3) {
      return std::nullopt;
    }
    i = 1;
  } else if (stages.size() != 3) {
    return std::nullopt;
  }
  const auto* in_curves = as_curves(stages[i]);
  const auto* table = as_clut(stages[i + 1]);
  const auto* out_curves = as_curves(stages[i + 2]);
  if (!in_curves || !table || !out_curves) {
    return std::nullopt;
  }
  const clut::Clut& t = table->table;
  if (std::any_of(t.grid.begin(), t.grid.end(), [&](std::size_t g) { return g != t.grid[0]; })) {
    return std::nullopt;
  }
  Body b;
  put32(b, sixteen ? sig("mft2") : sig("mft1"));
  put32(b, 0);
  b.push_back(static_cast<std::uint8_t>(t.inputs));
  b.push_back(static_cast<std::uint8_t>(t.outputs));
  b.push_back(static_cast<std::uint8_t>(t.grid[0]));
  b.push_back(0);
  for (std::size_t k = 0; k < 9; ++k) {
    put_s15(b, matrix ? matrix->matrix[k] : (k % 4 == 0 ? 1.0 : 0.0));
  }
  std::size_t n = 256;
  std::size_t m = 256;
  if (sixteen) {
    n = table_len(in_curves->curves);
    m = table_len(out_curves->curves);
    put16(b, static_cast<std::uint16_t>(n));
    put16(b, static_cast<std::uint16_t>(m));
  }
  for (const auto& c : in_curves->curves) {
    put_curve_table(b, c, n, sixteen);
  }
  for (float v : t.samples) {
    if (sixteen) {
      put16(b, sample16(v));
    } else {
      b.push_back(sample8(v));
    }
  }
  for (const auto& c : out_curves->curves) {
    put_curve_table(b, c, m, sixteen);
  }
  return b;
}

std::vector<std::uint8_t> encode(const profile::Profile& p) {
  std::vector<std::pair<std::uint32_t, Body>> tags;
  tags.emplace_back(sig("desc"), mluc(p.description));
  tags.emplace_back(sig("cprt"), mluc(p.cprt_text));
  tags.emplace_back(sig("wtpt"), xyz_type(p.white_point[0], p.white_point[1], p.white_point[2]));
  if (p.black_point) {
    const auto& k = *p.black_point;
    tags.emplace_back(sig("bkpt"), xyz_type(k[0], k[1], k[2]));
  }
  if (p.chad) {
    Body b;
    put32(b, sig("sf32"));
    put32(b, 0);
    for (const auto& row : *p.chad) {
      for (double v : row) {
        put_s15(b, v);
      }
    }
    tags.emplace_back(sig("chad"), std::move(b));
  }
  if (p.colorants) {
    const auto& m = *p.colorants;
    const std::uint32_t sigs[3] = {sig("rXYZ"), sig("gXYZ"), sig("bXYZ")};
    for (int c = 0; c < 3; ++c) {
      tags.emplace_back(sigs[c], xyz_type(m[0][c], m[1][c], m[2][c]));
    }
  }
  if (p.trc) {
    const std::uint32_t sigs[3] = {sig("rTRC"), sig("gTRC"), sig("bTRC")};
    for (int c = 0; c < 3; ++c) {
      tags.emplace_back(sigs[c], curve_elem((*p.trc)[c]));
    }
  }
  if (p.gray_trc) {
    tags.emplace_back(sig("kTRC"), curve_elem(*p.gray_trc));
  }
  const std::uint32_t a2b[3] = {sig("A2B0"), sig("A2B1"), sig("A2B2")};
  const std::uint32_t b2a[3] = {sig("B2A0"), sig("B2A1"), sig("B2A2")};
  for (int k = 0; k < 3; ++k) {
    if (p.a2b[k]) {
      if (auto body = encode_lut(*p.a2b[k], true)) {
        tags.emplace_back(a2b[k], std::move(*body));
      }
    }
  }
  for (int k = 0; k < 3; ++k) {
    if (p.b2a[k]) {
      if (auto body = encode_lut(*p.b2a[k], false)) {
        tags.emplace_back(b2a[k], std::move(*body));
      }
    }
  }

  std::size_t start = 132 + 12 * tags.size();
  struct Entry {
    std::uint32_t sig;
    std::uint32_t offset;
    std::uint32_t size;
  };
  std::vector<Entry> entries;
  Body area;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const Body& body = tags[i].second;
    bool shared = false;
    for (std::size_t j = 0; j < i && !shared; ++j) {
      if (tags[j].second == body) {
        entries.push_back({tags[i].first, entries[j].offset, entries[j].size});
        shared = true;
      }
    }
    if (shared) {
      continue;
    }
    entries.push_back({tags[i].first, static_cast<std::uint32_t>(start + area.size()),
                       static_cast<std::uint32_t>(body.size())});
    area.insert(area.end(), body.begin(), body.end());
    pad4(area);
  }

  Body out;
  out.reserve(start + area.size());
  put32(out, static_cast<std::uint32_t>(start + area.size()));
  put32(out, 0);
  put32(out, 0x04300000);
  put32(out, p.profile_class.sig());
  put32(out, p.color_space.sig());
  put32(out, p.pcs_is_lab ? sig("Lab ") : sig("XYZ "));
  for (std::uint16_t v : {2026, 1, 1, 0, 0, 0}) {
    put16(out, v);
  }
  put32(out, sig("acsp"));
  for (int k = 0; k < 6; ++k) {
    put32(out, 0);  // platform, flags, manufacturer, model, attributes
  }
  put32(out, static_cast<std::uint32_t>(p.intent));
  put_s15(out, 0.9642);
  put_s15(out, 1.0);
  put_s15(out, 0.8249);
  out.resize(128, 0);
  put32(out, static_cast<std::uint32_t>(tags.size()));
  for (const auto& e : entries) {
    put32(out, e.sig);
    put32(out, e.offset);
    put32(out, e.size);
  }
  out.insert(out.end(), area.begin(), area.end());
  return out;
}

}  // namespace ostrel::cms::write
