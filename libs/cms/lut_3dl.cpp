// Reading .3dl files: integer output codes of a declared or inferred bit depth, listed with the
// blue index fastest.
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "cms/lut_text.hpp"
#include "cms/lutfile.hpp"
#include "cms/text.hpp"

namespace ostrel::cms::lutfile {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_mesh(std::string_view tok) {
  if (tok.size() != 4) {
    return false;
  }
  const char* word = "mesh";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = tok[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != word[i]) {
      return false;
    }
  }
  return true;
}

struct Mesh {
  std::uint32_t exponent;
  std::uint32_t bits;
};

}  // namespace

double inferred_3dl_scale(double largest, bool text_flag) {
  if (largest <= 1.0) {
    return 1.0;
  }
  if (largest > 65535.0) {
    return largest;
  }
  for (double s : {1023.0, 4095.0, 16383.0, 65535.0}) {
    if (s == 1023.0 && !text_flag) {
      continue;
    }
    if (s >= largest) {
      return s;
    }
  }
  return largest;
}

LutResult<LutFile> parse_3dl(std::string_view text) {
  std::vector<std::array<double, 3>> rows;
  bool text_flag = false;
  std::optional<std::size_t> first_count;
  std::optional<Mesh> mesh;
  for_each_line(text, [&](std::string_view raw) {
    std::string_view line = raw.substr(0, raw.find('#'));
    line = text::trim(line);
    if (line.empty()) {
      return true;
    }
    std::size_t pos = 0;
    if (is_ascii_letter(line[0])) {
      text_flag = true;
      std::string_view key = next_token(line, pos);
      if (is_mesh(key)) {
        std::string_view a = next_token(line, pos);
        std::string_view b = next_token(line, pos);
        std::string_view extra = next_token(line, pos);
        if (!a.empty() && !b.empty() && extra.empty()) {
          auto m = unsigned_u32(a);
          auto bits = unsigned_u32(b);
          if (m && bits && *m >= 1 && *m <= 7 && *bits >= 1 && *bits <= 16) {
            mesh = Mesh{*m, *bits};
          }
        }
      }
      return true;
    }
    std::array<double, 3> values{};
    std::size_t count = 0;
    while (true) {
      std::string_view tok = next_token(line, pos);
      if (tok.empty()) {
        break;
      }
      if (auto v = number_f64(tok)) {
        if (count < 3) {
          values[count] = *v;
        }
        ++count;
      }
    }
    if (count == 0) {
      text_flag = true;
      return true;
    }
    if (!first_count) {
      first_count = count;
    }
    if (count == 3) {
      rows.push_back(values);
    }
    return true;
  });

  std::size_t n = 0;
  std::size_t first_row = 0;
  auto largest = [&] {
    double v = 0.0;
    for (std::size_t k = first_row; k < rows.size(); ++k) {
      for (double x : rows[k]) {
        if (x > v) {
          v = x;
        }
      }
    }
    return v;
  };
  double scale = 1.0;
  if (mesh) {
    n = (std::size_t{1} << mesh->exponent) + 1;
    std::size_t cube = n * n * n;
    if (rows.size() == cube + 1 && first_count == n) {
      first_row = 1;
    } else if (rows.size() != cube) {
      return err(fmt::format("expected {} rows for the declared {}\u00b3 cube, found {}", cube, n,
                             rows.size()));
    }
    double v = largest();
    double declared = static_cast<double>((1u << mesh->bits) - 1);
    // Codes beyond the declared depth mean the header is wrong; guessing another scale would
    // silently change every colour of the table.
    if (v > declared) {
      return err(fmt::format("3DL value {} exceeds the declared {}-bit range", v, mesh->bits));
    }
    scale = declared;
  } else {
    double root = std::round(std::cbrt(static_cast<double>(rows.size())));
    n = static_cast<std::size_t>(root);
    if (n < 2 || n * n * n != rows.size()) {
      return err(fmt::format("{} rows is not a cube", rows.size()));
    }
    scale = inferred_3dl_scale(largest(), text_flag);
  }
  LutFile lut;
  lut.size = n;
  if (n <= 129) {
    lut.data.assign(3 * n * n * n, 0.0f);
    for (std::size_t k = 0; k + first_row < rows.size(); ++k) {
      std::size_t r = k / (n * n);
      std::size_t g = (k / n) % n;
      std::size_t b = k % n;
      std::size_t at = 3 * (r + n * g + n * n * b);
      for (std::size_t c = 0; c < 3; ++c) {
        lut.data[at + c] = static_cast<float>(rows[k + first_row][c] / scale);
      }
    }
  }
  return LutFile::check(std::move(lut));
}

}  // namespace ostrel::cms::lutfile
