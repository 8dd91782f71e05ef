// Reading and writing .cube files: three-dimensional tables, and one-dimensional tables expanded
// to 33 points per axis.
#include <charconv>
#include <cmath>

#include "cms/lut_text.hpp"
#include "cms/lutfile.hpp"
#include "cms/text.hpp"

namespace ostrel::cms::lutfile {
namespace {

std::string quoted_line(std::string_view line) { return "`" + std::string(line) + "`"; }

std::string bracketed(const Rgb& v) {
  return "[" + text::debug_number(v[0]) + ", " + text::debug_number(v[1]) + ", " +
         text::debug_number(v[2]) + "]";
}

// The numbers among the tokens after the first, others skipped.
std::size_t numbers_after_keyword(std::string_view line, std::size_t pos, float* out,
                                  std::size_t room) {
  std::size_t count = 0;
  while (true) {
    std::string_view tok = next_token(line, pos);
    if (tok.empty()) {
      return count;
    }
    if (auto v = number_f32(tok)) {
      if (count < room) {
        out[count] = *v;
      }
      ++count;
    }
  }
}

bool starts_data_row(std::string_view tok) {
  char c = tok[0];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

struct CubeState {
  std::string title;
  std::vector<float> rows;
  std::uint64_t size3 = 0;
  std::uint64_t size1 = 0;
  Rgb domain_min = {0.0f, 0.0f, 0.0f};
  Rgb domain_max = {1.0f, 1.0f, 1.0f};
  std::optional<LutError> error;
};

// One prepared line; false stops the reading at an error.
bool read_line(CubeState& st, std::string_view raw) {
  std::string_view line = text::trim_start(raw);
  std::size_t search = 0;
  if (line.starts_with("TITLE")) {
    std::size_t first = line.find('"');
    std::size_t second = first == std::string_view::npos ? first : line.find('"', first + 1);
    if (second != std::string_view::npos) {
      search = second + 1;
    }
  }
  std::size_t hash = line.find('#', search);
  if (hash != std::string_view::npos) {
    line = line.substr(0, hash);
  }
  line = text::trim(line);
  if (line.empty()) {
    return true;
  }
  std::size_t pos = 0;
  std::string_view key = next_token(line, pos);
  if (starts_data_row(key)) {
    auto first = number_f32(key);
    if (!first) {
      st.error = LutError{"bad number in " + quoted_line(line)};
      return false;
    }
    float values[3] = {*first, 0.0f, 0.0f};
    std::size_t count = 1 + numbers_after_keyword(line, pos, values + 1, 2);
    if (count != 3) {
      st.error = LutError{"bad data line " + quoted_line(line)};
      return false;
    }
    st.rows.insert(st.rows.end(), values, values + 3);
    return true;
  }
  if (key == "TITLE") {
    std::string_view t = text::trim(line.substr(5));
    while (!t.empty() && t.front() == '"') {
      t.remove_prefix(1);
    }
    while (!t.empty() && t.back() == '"') {
      t.remove_suffix(1);
    }
    st.title = std::string(t);
  } else if (key == "DOMAIN_MIN" || key == "DOMAIN_MAX") {
    float values[3] = {};
    if (numbers_after_keyword(line, pos, values, 3) != 3) {
      st.error = LutError{"bad line " + quoted_line(line)};
      return false;
    }
    Rgb& target = key == "DOMAIN_MIN" ? st.domain_min : st.domain_max;
    target = {values[0], values[1], values[2]};
  } else if (key == "LUT_3D_SIZE" || key == "LUT_1D_SIZE") {
    auto n = unsigned_u64(next_token(line, pos));
    bool three = key == "LUT_3D_SIZE";
    if (!n) {
      st.error = LutError{three ? "bad LUT_3D_SIZE" : "bad LUT_1D_SIZE"};
      return false;
    }
    (three ? st.size3 : st.size1) = *n;
  } else if (key == "LUT_3D_INPUT_RANGE" || key == "LUT_1D_INPUT_RANGE") {
    float values[2] = {};
    if (numbers_after_keyword(line, pos, values, 2) == 2) {
      st.domain_min = {values[0], values[0], values[0]};
      st.domain_max = {values[1], values[1], values[1]};
    }
  }
  return true;
}

LutResult<LutFile> expand_1d(const CubeState& st) {
  std::uint64_t m = st.size1;
  if (m < 2) {
    return err("no LUT_3D_SIZE in .cube file");
  }
  if (m > UINT64_MAX / 3) {
    return err("unsupported 1D LUT size " + std::to_string(m));
  }
  if (st.rows.size() != 3 * m) {
    return err("no LUT_3D_SIZE in .cube file");
  }
  const std::vector<float>& t = st.rows;
  Rgb lo = st.domain_min;
  Rgb hi = st.domain_max;
  auto fn = [&](const Rgb& x) {
    Rgb out{};
    for (std::size_t c = 0; c < 3; ++c) {
      float v = (x[c] - lo[c]) / (hi[c] - lo[c]);
      if (std::isnan(v)) {
        v = 0.0f;
      }
      v = std::clamp(v, 0.0f, 1.0f);
      float p = v * static_cast<float>(m - 1);
      std::size_t i =
          std::min(static_cast<std::size_t>(std::floor(p)), static_cast<std::size_t>(m - 2));
      float w = p - static_cast<float>(i);
      out[c] = (1.0f - w) * t[3 * i + c] + w * t[3 * (i + 1) + c];
    }
    return out;
  };
  LutFile lut = LutFile::from_fn(st.title, 33, fn);
  return LutFile::check(std::move(lut));
}

}  // namespace

LutResult<LutFile> parse_cube(std::string_view text) {
  // A UTF-8 byte-order mark is no part of the first line.
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  CubeState st;
  for_each_line(text, [&](std::string_view line) { return read_line(st, line); });
  if (st.error) {
    return std::unexpected(*st.error);
  }
  bool domain_ok = true;
  for (int c = 0; c < 3; ++c) {
    domain_ok = domain_ok && std::isfinite(st.domain_min[c]) && std::isfinite(st.domain_max[c]) &&
                st.domain_min[c] < st.domain_max[c];
  }
  if (!domain_ok) {
    if (st.size3 != 0 || st.size1 >= 2) {
      return err("DOMAIN_MIN " + bracketed(st.domain_min) + " must lie below DOMAIN_MAX " +
                 bracketed(st.domain_max));
    }
    return err("no LUT_3D_SIZE in .cube file");
  }
  if (st.size3 != 0) {
    LutFile lut;
    lut.title = std::move(st.title);
    lut.size = static_cast<std::size_t>(std::min<std::uint64_t>(st.size3, SIZE_MAX));
    lut.data = std::move(st.rows);
    lut.domain_min = st.domain_min;
    lut.domain_max = st.domain_max;
    return LutFile::check(std::move(lut));
  }
  return expand_1d(st);
}

std::string write_cube(const LutFile& lut) {
  std::string out;
  if (!lut.title.empty()) {
    std::string title = lut.title;
    std::replace(title.begin(), title.end(), '"', '\'');
    out += "TITLE \"" + title + "\"\n";
  }
  out += "LUT_3D_SIZE " + std::to_string(lut.size) + "\n";
  if (!lut.domain_is_default()) {
    out += "DOMAIN_MIN " + plain_float(lut.domain_min[0]) + " " + plain_float(lut.domain_min[1]) +
           " " + plain_float(lut.domain_min[2]) + "\n";
    out += "DOMAIN_MAX " + plain_float(lut.domain_max[0]) + " " + plain_float(lut.domain_max[1]) +
           " " + plain_float(lut.domain_max[2]) + "\n";
  }
  std::size_t triples = lut.data.size() / 3;
  out.reserve(out.size() + triples * 30);
  char buf[64];
  for (std::size_t i = 0; i < triples; ++i) {
    for (int c = 0; c < 3; ++c) {
      auto res =
          std::to_chars(buf, buf + sizeof buf, lut.data[3 * i + c], std::chars_format::fixed, 6);
      out.append(buf, res.ptr);
      out.push_back(c == 2 ? '\n' : ' ');
    }
  }
  return out;
}

}  // namespace ostrel::cms::lutfile
