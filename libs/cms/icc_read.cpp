// The ICC profile reader: versions 2 and 4, only the tags colour conversion uses, every offset
// tested, every count capped, curve samples budgeted per thread and decoded tables budgeted per
// profile (tag data shared by several tags counts once per use).
#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include <fmt/format.h>

#include "cms/profile.hpp"
#include "cms/text.hpp"

namespace ostrel::cms::profile {
namespace {

using Span = std::span<const std::uint8_t>;

constexpr std::uint64_t CURVE_SAMPLE_BUDGET = 16777216;
constexpr std::uint64_t TABLE_BYTE_BUDGET = 128ull << 20;
constexpr std::uint64_t MAX_CLUT_ENTRIES = 16777216;
constexpr std::uint32_t MAX_CURVE_ENTRIES = 1048576;
constexpr std::uint32_t MAX_TAGS = 1024;

struct Budget {
  std::uint64_t curve_samples = CURVE_SAMPLE_BUDGET;
  std::uint64_t table_bytes = TABLE_BYTE_BUDGET;
};

thread_local Budget BUDGET;

// Decoded tables cost four bytes per value, counted every time a tag is decoded, so a small
// file whose tags all point at one large table cannot expand without bound.
CmsResult<void> charge_table_values(std::uint64_t values) {
  std::uint64_t bytes = values * 4;
  if (BUDGET.table_bytes < bytes) {
    return std::unexpected(CmsError::invalid("the profile's tables need more than 128 MiB"));
  }
  BUDGET.table_bytes -= bytes;
  return {};
}

std::uint16_t be16(Span b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

std::uint32_t be32(Span b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

double s15(Span b, std::size_t at) {
  return static_cast<double>(static_cast<std::int32_t>(be32(b, at))) / 65536.0;
}

// True when [offset, offset + length) lies within a buffer of `size` bytes.
bool fits(std::size_t size, std::uint64_t offset, std::uint64_t length) {
  return offset <= size && length <= size - offset;
}

std::string type_text(Span tag) { return text::debug_quote(text::utf8_lossy(tag.first(4))); }

std::string sig_text(std::uint32_t s) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((s >> shift) & 0xFF));
  }
  return text::utf8_lossy(out);
}

CmsError unexpected_curve(Span tag) {
  return CmsError::unsupported("curve type " + type_text(tag));
}

CmsResult<std::vector<float>> read_table(Span tag, std::size_t at, std::size_t count,
                                         bool sixteen) {
  std::size_t width = sixteen ? 2 : 1;
  if (!fits(tag.size(), at, static_cast<std::uint64_t>(count) * width)) {
    return std::unexpected(CmsError::truncated());
  }
  if (auto charged = charge_table_values(count); !charged) {
    return std::unexpected(charged.error());
  }
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = sixteen ? static_cast<float>(be16(tag, at + 2 * i)) / 65535.0f
                     : static_cast<float>(tag[at + i]) / 255.0f;
  }
  return out;
}

bool is_identity_matrix(const math::Mat3& m) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double ideal = r == c ? 1.0 : 0.0;
      if (!(std::fabs(m[r][c] - ideal) < 1e-6)) {
        return false;
      }
    }
  }
  return true;
}

CmsResult<Lut> parse_mft(Span tag, bool device_side, bool sixteen) {
  if (tag.size() < 11) {
    return std::unexpected(CmsError::truncated());
  }
  std::size_t in = tag[8];
  std::size_t out = tag[9];
  std::size_t grid = tag[10];
  if (in < 1 || in > 15 || out < 1 || out > 15 || grid < 1) {
    return std::unexpected(CmsError::invalid("bad lut dimensions"));
  }
  if (tag.size() < 48) {
    return std::unexpected(CmsError::truncated());
  }
  math::Mat3 matrix{};
  for (int i = 0; i < 9; ++i) {
    matrix[i / 3][i % 3] = s15(tag, 12 + 4 * static_cast<std::size_t>(i));
  }
  std::size_t n = 256;
  std::size_t m = 256;
  std::size_t pos = 48;
  if (sixteen) {
    if (tag.size() < 52) {
      return std::unexpected(CmsError::truncated());
    }
    n = be16(tag, 48);
    m = be16(tag, 50);
    if (n < 2 || n > 4096 || m < 2 || m > 4096) {
      return std::unexpected(CmsError::invalid("bad lut16 table size"));
    }
    pos = 52;
  }
  std::size_t width = sixteen ? 2 : 1;
  std::vector<curve::Curve> input_curves;
  for (std::size_t c = 0; c < in; ++c) {
    auto t = read_table(tag, pos, n, sixteen);
    if (!t) {
      return std::unexpected(t.error());
    }
    input_curves.push_back(curve::table(std::move(*t)));
    pos += n * width;
  }
  std::uint64_t points = 1;
  bool too_large = false;
  for (std::size_t d = 0; d < in && !too_large; ++d) {
    points *= grid;
    too_large = points > MAX_CLUT_ENTRIES;
  }
  std::uint64_t entries = points * out;
  if (too_large || entries > MAX_CLUT_ENTRIES) {
    return std::unexpected(CmsError::invalid("CLUT too large"));
  }
  auto samples = read_table(tag, pos, entries, sixteen);
  if (!samples) {
    return std::unexpected(samples.error());
  }
  pos += entries * width;
  std::vector<curve::Curve> output_curves;
  for (std::size_t c = 0; c < out; ++c) {
    auto t = read_table(tag, pos, m, sixteen);
    if (!t) {
      return std::unexpected(t.error());
    }
    output_curves.push_back(curve::table(std::move(*t)));
    pos += m * width;
  }
  Lut lut;
  if (in == 3 && !device_side && !is_identity_matrix(matrix)) {
    lut.stages.push_back(pipeline::stage::matrix3(matrix));
  }
  lut.stages.push_back(pipeline::stage::Curves{std::move(input_curves)});
  lut.stages.push_back(pipeline::stage::Clut{
      clut::Clut(std::vector<std::size_t>(in, grid), out, std::move(*samples))});
  lut.stages.push_back(pipeline::stage::Curves{std::move(output_curves)});
  lut.inputs = in;
  lut.outputs = out;
  lut.kind = sixteen ? LutKind::Lut16 : LutKind::Lut8;
  return lut;
}

CmsResult<pipeline::Stage> matrix_element(Span tag, std::size_t offset) {
  if (!fits(tag.size(), offset, 48)) {
    return std::unexpected(CmsError::truncated());
  }
  pipeline::stage::Matrix m{std::vector<double>(9), std::vector<double>(3), 3, 3};
  for (std::size_t i = 0; i < 9; ++i) {
    m.matrix[i] = s15(tag, offset + 4 * i);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    m.offset[i] = s15(tag, offset + 36 + 4 * i);
  }
  return m;
}

CmsResult<Lut> parse_lut_ab(Span tag, bool a_to_b) {
  using pipeline::stage::Curves;
  if (tag.size() < 10) {
    return std::unexpected(CmsError::truncated());
  }
  std::size_t in = tag[8];
  std::size_t out = tag[9];
  if (in < 1 || in > 15 || out < 1 || out > 15) {
    return std::unexpected(CmsError::invalid("bad lutAB dimensions"));
  }
  if (tag.size() < 32) {
    return std::unexpected(CmsError::truncated());
  }
  std::size_t off_b = be32(tag, 12);
  std::size_t off_matrix = be32(tag, 16);
  std::size_t off_m = be32(tag, 20);
  std::size_t off_clut = be32(tag, 24);
  std::size_t off_a = be32(tag, 28);
  const char* name = a_to_b ? "lutAtoB" : "lutBtoA";
  Lut lut;
  lut.inputs = in;
  lut.outputs = out;
  lut.kind = LutKind::LutAb;

  auto curves = [&](std::size_t offset, std::size_t count) -> CmsResult<void> {
    auto c = parse_curves_at(tag, offset, count);
    if (!c) {
      return std::unexpected(c.error());
    }
    lut.stages.push_back(Curves{std::move(*c)});
    return {};
  };
  auto matrix = [&]() -> CmsResult<void> {
    auto m = matrix_element(tag, off_matrix);
    if (!m) {
      return std::unexpected(m.error());
    }
    lut.stages.push_back(std::move(*m));
    return {};
  };
  // The matrix element is 3 x 3: the channels around it must be three, or the stages would not
  // fit together.
  auto matrix_channels = [&](std::size_t channels) -> CmsResult<void> {
    if (channels != 3) {
      return std::unexpected(
          CmsError::invalid(fmt::format("{} matrix on {} channels", name, channels)));
    }
    return {};
  };
  auto table = [&]() -> CmsResult<void> {
    auto c = lut_ab_clut(tag, off_clut, in, out);
    if (!c) {
      return std::unexpected(c.error());
    }
    lut.stages.push_back(pipeline::stage::Clut{std::move(*c)});
    return {};
  };

  if (a_to_b) {
    if (off_clut != 0) {
      if (off_a == 0) {
        return std::unexpected(CmsError::invalid("lutAtoB with CLUT but no A curves"));
      }
      if (auto r = curves(off_a, in); !r) {
        return std::unexpected(r.error());
      }
      if (auto r = table(); !r) {
        return std::unexpected(r.error());
      }
    } else if (in != out) {
      return std::unexpected(CmsError::invalid("lutAtoB without CLUT changes channel count"));
    }
    if (off_matrix != 0) {
      if (auto r = matrix_channels(out); !r) {
        return std::unexpected(r.error());
      }
      if (auto r = curves(off_m, out); !r) {
        return std::unexpected(r.error());
      }
      if (auto r = matrix(); !r) {
        return std::unexpected(r.error());
      }
    }
    if (off_b == 0) {
      return std::unexpected(CmsError::invalid("lutAtoB without B curves"));
    }
    if (auto r = curves(off_b, out); !r) {
      return std::unexpected(r.error());
    }
    return lut;
  }

  if (off_b == 0) {
    return std::unexpected(CmsError::invalid("lutBtoA without B curves"));
  }
  if (auto r = curves(off_b, in); !r) {
    return std::unexpected(r.error());
  }
  if (off_matrix != 0) {
    if (auto r = matrix_channels(in); !r) {
      return std::unexpected(r.error());
    }
    if (auto r = matrix(); !r) {
      return std::unexpected(r.error());
    }
    if (auto r = curves(off_m, in); !r) {
      return std::unexpected(r.error());
    }
  }
  if (off_clut != 0) {
    if (off_a == 0) {
      return std::unexpected(CmsError::invalid("lutBtoA with CLUT but no A curves"));
    }
    if (auto r = table(); !r) {
      return std::unexpected(r.error());
    }
    if (auto r = curves(off_a, out); !r) {
      return std::unexpected(r.error());
    }
  } else if (in != out) {
    return std::unexpected(CmsError::invalid("lutBtoA without CLUT changes channel count"));
  }
  return lut;
}

struct TagEntry {
  std::uint32_t sig;
  std::uint32_t offset;
  std::uint32_t size;
};

class TagTable {
 public:
  TagTable(Span data, std::vector<TagEntry> entries) : data_(data), entries_(std::move(entries)) {}

  const TagEntry* find(std::uint32_t s) const {
    for (const auto& e : entries_) {
      if (e.sig == s) {
        return &e;
      }
    }
    return nullptr;
  }

  // The tag's bytes: nothing when absent, Truncated when outside the data.
  CmsResult<std::optional<Span>> bytes(std::uint32_t s) const {
    const TagEntry* e = find(s);
    if (!e) {
      return std::optional<Span>();
    }
    if (!fits(data_.size(), e->offset, e->size)) {
      return std::unexpected(CmsError::truncated());
    }
    return std::optional<Span>(data_.subspan(e->offset, e->size));
  }

 private:
  Span data_;
  std::vector<TagEntry> entries_;
};

CmsResult<math::Vec3> read_xyz(Span tag, std::uint32_t s) {
  if (tag.size() < 20 || be32(tag, 0) != sig("XYZ ")) {
    return std::unexpected(CmsError::invalid("tag " + sig_text(s) + " is not XYZType"));
  }
  return math::Vec3{s15(tag, 8), s15(tag, 12), s15(tag, 16)};
}

// An optional tag read by `read`; Truncated and the reader's own errors pass through.
template <class T, class F>
CmsResult<std::optional<T>> read_tag(const TagTable& tags, std::uint32_t s, F&& read) {
  auto b = tags.bytes(s);
  if (!b) {
    return std::unexpected(b.error());
  }
  if (!*b) {
    return std::optional<T>();
  }
  auto v = read(**b);
  if (!v) {
    return std::unexpected(v.error());
  }
  return std::optional<T>(std::move(*v));
}

CmsResult<Profile> parse_data(Span all) {
  BUDGET = Budget{};
  if (all.size() < 132) {
    return std::unexpected(CmsError::truncated());
  }
  if (be32(all, 36) != sig("acsp")) {
    return std::unexpected(CmsError::not_icc());
  }
  std::uint32_t declared = be32(all, 0);
  Span data = declared > 131 ? all.first(std::min<std::size_t>(declared, all.size())) : all;

  Profile p;
  p.version = {data[8], data[9]};
  p.profile_class = ProfileClass::from_sig(be32(data, 12));
  p.color_space = ColorSpace::from_sig(be32(data, 16));
  std::uint32_t pcs_sig = be32(data, 20);
  p.pcs_is_lab = pcs_sig == sig("Lab ");
  p.intent = intent::from_u32(be16(data, 66)).value_or(Intent::Perceptual);

  std::uint32_t count = be32(data, 128);
  if (count > MAX_TAGS) {
    return std::unexpected(CmsError::invalid(fmt::format("{} tags", count)));
  }
  std::vector<TagEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 132 + 12 * i;
    if (!fits(data.size(), at, 12)) {
      return std::unexpected(CmsError::truncated());
    }
    entries.push_back({be32(data, at), be32(data, at + 4), be32(data, at + 8)});
  }
  TagTable tags(data, std::move(entries));

  auto xyz = [](std::uint32_t s) { return [s](Span t) { return read_xyz(t, s); }; };
  auto one_curve = [](Span t) -> CmsResult<curve::Curve> {
    auto c = parse_curve(t);
    if (!c) {
      return std::unexpected(c.error());
    }
    return std::move(c->curve);
  };

  auto wtpt = read_tag<math::Vec3>(tags, sig("wtpt"), xyz(sig("wtpt")));
  if (!wtpt) {
    return std::unexpected(wtpt.error());
  }
  p.white_point = wtpt->value_or(math::D50);
  if (auto bkpt = read_tag<math::Vec3>(tags, sig("bkpt"), xyz(sig("bkpt"))); bkpt) {
    p.black_point = *bkpt;
  }
  auto chad = tags.bytes(sig("chad"));
  if (!chad) {
    return std::unexpected(chad.error());
  }
  if (*chad && (*chad)->size() >= 44 && be32(**chad, 0) == sig("sf32")) {
    math::Mat3 m{};
    for (std::size_t i = 0; i < 9; ++i) {
      m[i / 3][i % 3] = s15(**chad, 8 + 4 * i);
    }
    p.chad = m;
  }

  std::array<std::optional<math::Vec3>, 3> columns;
  const std::uint32_t colorant_sigs[3] = {sig("rXYZ"), sig("gXYZ"), sig("bXYZ")};
  for (int c = 0; c < 3; ++c) {
    auto v = read_tag<math::Vec3>(tags, colorant_sigs[c], xyz(colorant_sigs[c]));
    if (!v) {
      return std::unexpected(v.error());
    }
    columns[c] = *v;
  }
  if (columns[0] && columns[1] && columns[2]) {
    math::Mat3 m{};
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 3; ++r) {
        m[r][c] = (*columns[c])[r];
      }
    }
    p.colorants = m;
  }

  std::array<std::optional<curve::Curve>, 3> trc;
  const std::uint32_t trc_sigs[3] = {sig("rTRC"), sig("gTRC"), sig("bTRC")};
  for (int c = 0; c < 3; ++c) {
    auto v = read_tag<curve::Curve>(tags, trc_sigs[c], one_curve);
    if (!v) {
      return std::unexpected(v.error());
    }
    trc[c] = std::move(*v);
  }
  if (trc[0] && trc[1] && trc[2]) {
    p.trc = std::array<curve::Curve, 3>{std::move(*trc[0]), std::move(*trc[1]), std::move(*trc[2])};
  }
  auto gray = read_tag<curve::Curve>(tags, sig("kTRC"), one_curve);
  if (!gray) {
    return std::unexpected(gray.error());
  }
  p.gray_trc = std::move(*gray);

  const std::uint32_t a2b_sigs[3] = {sig("A2B0"), sig("A2B1"), sig("A2B2")};
  const std::uint32_t b2a_sigs[3] = {sig("B2A0"), sig("B2A1"), sig("B2A2")};
  for (int k = 0; k < 3; ++k) {
    auto v = read_tag<Lut>(tags, a2b_sigs[k], [](Span t) { return parse_lut(t, true); });
    if (!v) {
      return std::unexpected(v.error());
    }
    p.a2b[k] = std::move(*v);
  }
  for (int k = 0; k < 3; ++k) {
    auto v = read_tag<Lut>(tags, b2a_sigs[k], [](Span t) { return parse_lut(t, false); });
    if (!v) {
      return std::unexpected(v.error());
    }
    p.b2a[k] = std::move(*v);
  }
  for (auto [s, field] : {std::pair{sig("desc"), &p.description}, {sig("cprt"), &p.cprt_text}}) {
    auto b = tags.bytes(s);
    if (!b) {
      return std::unexpected(b.error());
    }
    if (*b) {
      *field = parse_text(**b);
    }
  }

  // Tables indexed by Lab: the connection side of a Lab profile's B2A tables, the device side of
  // a Lab data space's A2B tables.
  auto mark_lab = [](std::optional<Lut>& lut) {
    if (!lut) {
      return;
    }
    for (auto& s : lut->stages) {
      if (auto* c = std::get_if<pipeline::stage::Clut>(&s)) {
        c->table.lab_input = true;
      }
    }
  };
  if (p.pcs_is_lab) {
    std::for_each(p.b2a.begin(), p.b2a.end(), mark_lab);
  }
  if (p.color_space.kind == ColorSpace::Kind::Lab) {
    std::for_each(p.a2b.begin(), p.a2b.end(), mark_lab);
  }

  std::size_t device = p.color_space.channels();
  std::size_t connection = 3;
  if (p.profile_class.kind == ProfileClass::Kind::DeviceLink) {
    connection = ColorSpace::from_sig(pcs_sig).channels();
  }
  auto mismatch = [&](const char* what, const Lut& l) {
    return CmsError::invalid(fmt::format("{} tag has {}\u2192{} channels for a {} profile", what,
                                         l.inputs, l.outputs, p.color_space.name()));
  };
  for (const auto& l : p.a2b) {
    if (l &&
        ((device != 0 && l->inputs != device) || (connection != 0 && l->outputs != connection))) {
      return std::unexpected(mismatch("AToB", *l));
    }
  }
  for (const auto& l : p.b2a) {
    if (l &&
        ((connection != 0 && l->inputs != connection) || (device != 0 && l->outputs != device))) {
      return std::unexpected(mismatch("BToA", *l));
    }
  }
  return p;
}

}  // namespace

CmsResult<void> charge_curve_samples(std::size_t n) {
  if (BUDGET.curve_samples < n) {
    return std::unexpected(CmsError::invalid("the profile's curves hold too many samples"));
  }
  BUDGET.curve_samples -= n;
  return {};
}

CmsResult<CurveElem> parse_curve(Span tag) {
  if (tag.size() < 4) {
    return std::unexpected(CmsError::truncated());
  }
  std::uint32_t type = be32(tag, 0);
  if (type == sig("curv")) {
    if (tag.size() < 12) {
      return std::unexpected(CmsError::truncated());
    }
    std::uint32_t n = be32(tag, 8);
    if (n > MAX_CURVE_ENTRIES) {
      return std::unexpected(CmsError::invalid("curve too long"));
    }
    if (n == 0) {
      return CurveElem{curve::identity(), 12};
    }
    if (n == 1) {
      if (tag.size() < 14) {
        return std::unexpected(CmsError::truncated());
      }
      return CurveElem{curve::gamma(static_cast<double>(be16(tag, 12)) / 256.0), 14};
    }
    if (tag.size() < 12 + 2 * static_cast<std::size_t>(n)) {
      return std::unexpected(CmsError::truncated());
    }
    if (auto charged = charge_curve_samples(n); !charged) {
      return std::unexpected(charged.error());
    }
    auto t = read_table(tag, 12, n, true);
    if (!t) {
      return std::unexpected(t.error());
    }
    return CurveElem{curve::table(std::move(*t)), 12 + 2 * static_cast<std::size_t>(n)};
  }
  if (type == sig("para")) {
    if (tag.size() < 10) {
      return std::unexpected(CmsError::truncated());
    }
    std::uint16_t kind = be16(tag, 8);
    if (kind > 4) {
      return std::unexpected(CmsError::unsupported(fmt::format("parametric curve type {}", kind)));
    }
    std::size_t count = curve::Curve::param_count(kind);
    if (tag.size() < 12 + 4 * count) {
      return std::unexpected(CmsError::truncated());
    }
    std::array<double, 7> params{};
    for (std::size_t i = 0; i < count; ++i) {
      params[i] = s15(tag, 12 + 4 * i);
    }
    curve::Curve c = kind == 0 ? curve::gamma(params[0]) : curve::parametric(kind, params);
    return CurveElem{std::move(c), 12 + 4 * count};
  }
  return std::unexpected(unexpected_curve(tag));
}

CmsResult<std::vector<curve::Curve>> parse_curves_at(Span tag, std::size_t offset,
                                                     std::size_t count) {
  std::vector<curve::Curve> out;
  for (std::size_t i = 0; i < count; ++i) {
    if (offset > tag.size()) {
      return std::unexpected(CmsError::truncated());
    }
    auto c = parse_curve(tag.subspan(offset));
    if (!c) {
      return std::unexpected(c.error());
    }
    out.push_back(std::move(c->curve));
    offset += (c->length + 3) / 4 * 4;
  }
  return out;
}

CmsResult<Lut> parse_lut(Span tag, bool device_side) {
  if (tag.size() < 4) {
    return std::unexpected(CmsError::truncated());
  }
  std::uint32_t type = be32(tag, 0);
  if (type == sig("mft1") || type == sig("mft2")) {
    return parse_mft(tag, device_side, type == sig("mft2"));
  }
  if (type == sig("mAB ") || type == sig("mBA ")) {
    return parse_lut_ab(tag, type == sig("mAB "));
  }
  return std::unexpected(CmsError::unsupported("LUT type " + type_text(tag)));
}

CmsResult<clut::Clut> lut_ab_clut(Span tag, std::size_t offset, std::size_t in, std::size_t out) {
  if (!fits(tag.size(), offset, 20)) {
    return std::unexpected(CmsError::truncated());
  }
  std::vector<std::size_t> grid(in);
  for (std::size_t i = 0; i < in; ++i) {
    grid[i] = tag[offset + i];
    if (grid[i] == 0) {
      return std::unexpected(CmsError::invalid("zero grid points"));
    }
  }
  // Grid sizes are below 256, so stopping once past the limit keeps the product in range.
  std::uint64_t entries = out;
  for (std::size_t i = 0; i < in && entries <= MAX_CLUT_ENTRIES; ++i) {
    entries *= grid[i];
  }
  std::uint8_t precision = tag[offset + 16];
  if (entries > MAX_CLUT_ENTRIES) {
    return std::unexpected(CmsError::invalid("CLUT too large"));
  }
  if (precision != 1 && precision != 2) {
    return std::unexpected(CmsError::invalid(fmt::format("CLUT precision {}", precision)));
  }
  auto samples = read_table(tag, offset + 20, static_cast<std::size_t>(entries), precision == 2);
  if (!samples) {
    return std::unexpected(samples.error());
  }
  return clut::Clut(std::move(grid), out, std::move(*samples));
}

std::string parse_text(Span tag) {
  if (tag.size() < 4) {
    return {};
  }
  std::uint32_t type = be32(tag, 0);
  auto finish = [](Span raw) {
    auto zero = std::find(raw.begin(), raw.end(), std::uint8_t{0});
    std::string s = text::utf8_lossy(raw.first(static_cast<std::size_t>(zero - raw.begin())));
    return std::string(text::trim(s));
  };
  if (type == sig("desc")) {
    std::size_t count = tag.size() >= 12 ? be32(tag, 8) : 0;
    if (!fits(tag.size(), 12, count)) {
      return {};
    }
    return finish(tag.subspan(12, count));
  }
  if (type == sig("text")) {
    return tag.size() >= 8 ? finish(tag.subspan(8)) : std::string();
  }
  if (type != sig("mluc") || tag.size() < 16) {
    return {};
  }
  std::size_t records = be32(tag, 8);
  std::size_t record_size = be32(tag, 12);
  if (records == 0 || tag.size() < 28) {
    return {};
  }
  std::size_t chosen = 16;
  auto is_en = [&](std::size_t at) { return tag[at] == 'e' && tag[at + 1] == 'n'; };
  if (records != 1 && !is_en(16)) {
    std::size_t limit = std::min<std::size_t>(records, 256);
    for (std::size_t k = 1; k < limit; ++k) {
      std::uint64_t at = 16 + static_cast<std::uint64_t>(k) * record_size;
      if (!fits(tag.size(), at, 12)) {
        break;
      }
      if (is_en(at)) {
        chosen = at;
        break;
      }
    }
  }
  std::size_t length = be32(tag, chosen + 4);
  std::size_t offset = be32(tag, chosen + 8);
  if (!fits(tag.size(), offset, length)) {
    return {};
  }
  std::string s = text::utf16_lossy(tag.subspan(offset, length / 2 * 2), true);
  while (!s.empty() && s.back() == '\0') {
    s.pop_back();
  }
  return std::string(text::trim(s));
}

CmsResult<Profile> Profile::parse(Span bytes) {
  try {
    auto p = parse_data(bytes);
    if (p) {
      p->encoded = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    }
    return p;
  } catch (const std::bad_alloc&) {
    return std::unexpected(CmsError::out_of_memory());
  }
}

}  // namespace ostrel::cms::profile
