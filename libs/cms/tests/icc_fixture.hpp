// Hand-made ICC fixtures for the tests: a header, a tag table and tag bodies laid out in order,
// with helpers for the tag types the reader knows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::cms::test {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t sig4(std::string_view s) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

inline void be16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

inline void be32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) {
    b.push_back(static_cast<std::uint8_t>(v >> s));
  }
}

inline void s15(Bytes& b, double v) {
  be32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536.0)));
}

inline void put_sig(Bytes& b, std::string_view s) { be32(b, sig4(s)); }

inline void pad4(Bytes& b) {
  while (b.size() % 4) {
    b.push_back(0);
  }
}

inline Bytes xyz_tag(double x, double y, double z, std::string_view type = "XYZ ") {
  Bytes b;
  put_sig(b, type);
  be32(b, 0);
  s15(b, x);
  s15(b, y);
  s15(b, z);
  return b;
}

// curveType with the given 16-bit entries (none: identity; one: u8Fixed8 gamma).
inline Bytes curv(const std::vector<std::uint16_t>& entries) {
  Bytes b;
  put_sig(b, "curv");
  be32(b, 0);
  be32(b, static_cast<std::uint32_t>(entries.size()));
  for (auto e : entries) {
    be16(b, e);
  }
  return b;
}

inline Bytes para(std::uint16_t kind, const std::vector<double>& params) {
  Bytes b;
  put_sig(b, "para");
  be32(b, 0);
  be16(b, kind);
  be16(b, 0);
  for (double p : params) {
    s15(b, p);
  }
  return b;
}

// lut16 with the given counts; tables are ramps, the CLUT is zeros unless given.
inline Bytes mft2(std::uint8_t in, std::uint8_t out, std::uint8_t grid, std::uint16_t n = 2,
                  std::uint16_t m = 2, std::array<double, 9> matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1},
                  std::vector<std::uint16_t> clut = {}) {
  Bytes b;
  put_sig(b, "mft2");
  be32(b, 0);
  b.push_back(in);
  b.push_back(out);
  b.push_back(grid);
  b.push_back(0);
  for (double v : matrix) {
    s15(b, v);
  }
  be16(b, n);
  be16(b, m);
  for (int c = 0; c < in; ++c) {
    for (int i = 0; i < n; ++i) {
      be16(b, n > 1 ? static_cast<std::uint32_t>(i * 65535 / (n - 1)) : 0);
    }
  }
  std::size_t entries = out;
  for (int d = 0; d < in; ++d) {
    entries *= grid;
  }
  for (std::size_t i = 0; i < entries; ++i) {
    be16(b, i < clut.size() ? clut[i] : 0);
  }
  for (int c = 0; c < out; ++c) {
    for (int i = 0; i < m; ++i) {
      be16(b, m > 1 ? static_cast<std::uint32_t>(i * 65535 / (m - 1)) : 0);
    }
  }
  return b;
}

// The 32-byte lutAtoB / lutBtoA header with element offsets (B, matrix, M, CLUT, A).
inline Bytes lut_ab_header(bool a_to_b, std::uint8_t in, std::uint8_t out,
                           std::array<std::uint32_t, 5> offsets) {
  Bytes b;
  put_sig(b, a_to_b ? "mAB " : "mBA ");
  be32(b, 0);
  b.push_back(in);
  b.push_back(out);
  be16(b, 0);
  for (auto o : offsets) {
    be32(b, o);
  }
  return b;
}

inline Bytes clut_element(std::vector<std::uint8_t> grid, std::uint8_t precision,
                          std::size_t entries, std::uint8_t fill = 0) {
  Bytes b;
  for (std::size_t i = 0; i < 16; ++i) {
    b.push_back(i < grid.size() ? grid[i] : 0);
  }
  b.push_back(precision);
  b.push_back(0);
  b.push_back(0);
  b.push_back(0);
  b.insert(b.end(), entries * (precision == 2 ? 2 : 1), fill);
  return b;
}

inline Bytes mluc_tag(const std::vector<std::pair<std::string, std::u16string>>& records) {
  Bytes b;
  put_sig(b, "mluc");
  be32(b, 0);
  be32(b, static_cast<std::uint32_t>(records.size()));
  be32(b, 12);
  std::size_t text_at = 16 + 12 * records.size();
  std::size_t at = text_at;
  for (const auto& [lang, text] : records) {
    b.push_back(static_cast<std::uint8_t>(lang[0]));
    b.push_back(static_cast<std::uint8_t>(lang[1]));
    b.push_back('U');
    b.push_back('S');
    be32(b, static_cast<std::uint32_t>(2 * text.size()));
    be32(b, static_cast<std::uint32_t>(at));
    at += 2 * text.size();
  }
  for (const auto& r : records) {
    for (char16_t u : r.second) {
      be16(b, u);
    }
  }
  return b;
}

struct Tag {
  std::string sig;
  Bytes body{};
  // When set, the entry points into this earlier tag's body (at `delta`) instead of a body.
  std::optional<std::size_t> share{};
  std::uint32_t delta = 0;
  // When set, replaces the entry's size (to point past the data).
  std::optional<std::uint32_t> size{};
};

struct Icc {
  std::string cls = "mntr";
  std::string space = "RGB ";
  std::string pcs = "XYZ ";
  std::uint8_t major = 4;
  std::uint16_t intent = 0;
  std::string magic = "acsp";
  std::optional<std::uint32_t> declared{};
  std::optional<std::uint32_t> count{};
  std::vector<Tag> tags{};

  Bytes build() const {
    Bytes h(128, 0);
    h[8] = major;
    h[9] = 0x30;
    auto set = [&](std::size_t at, std::string_view s) {
      for (std::size_t i = 0; i < 4; ++i) {
        h[at + i] = static_cast<std::uint8_t>(s[i]);
      }
    };
    set(12, cls);
    set(16, space);
    set(20, pcs);
    set(36, magic);
    h[66] = static_cast<std::uint8_t>(intent >> 8);
    h[67] = static_cast<std::uint8_t>(intent);
    std::size_t start = 132 + 12 * tags.size();
    Bytes area;
    std::vector<std::array<std::uint32_t, 2>> where;
    for (const auto& t : tags) {
      if (t.share) {
        auto w = where[*t.share];
        where.push_back({w[0] + t.delta, w[1] - t.delta});
        continue;
      }
      std::uint32_t off = static_cast<std::uint32_t>(start + area.size());
      where.push_back({off, static_cast<std::uint32_t>(t.body.size())});
      area.insert(area.end(), t.body.begin(), t.body.end());
      pad4(area);
    }
    Bytes out = h;
    be32(out, count.value_or(static_cast<std::uint32_t>(tags.size())));
    for (std::size_t i = 0; i < tags.size(); ++i) {
      put_sig(out, tags[i].sig);
      be32(out, where[i][0]);
      be32(out, tags[i].size.value_or(where[i][1]));
    }
    out.insert(out.end(), area.begin(), area.end());
    std::uint32_t size = declared.value_or(static_cast<std::uint32_t>(out.size()));
    for (int i = 0; i < 4; ++i) {
      out[i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    }
    return out;
  }
};

}  // namespace ostrel::cms::test
