// Slice identities and codes, the automatic partition, visible pieces and resolution.
#include "doc/slices/slices.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace ostrel::doc::slices {
namespace {

struct EdgeKey {
  std::int32_t x0;
  std::int32_t x1;
  std::int32_t bottom;
  friend bool operator==(const EdgeKey&, const EdgeKey&) = default;
};

struct EdgeKeyHash {
  std::size_t operator()(const EdgeKey& k) const noexcept {
    std::uint64_t h = static_cast<std::uint32_t>(k.x0);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(k.x1);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(k.bottom);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

void sort_unique(std::vector<std::int32_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The number of cuts less than or equal to v, minus one; 0 when there are none.
std::size_t cut_index(const std::vector<std::int32_t>& cuts, std::int32_t v) {
  auto n = static_cast<std::size_t>(std::upper_bound(cuts.begin(), cuts.end(), v) - cuts.begin());
  return n == 0 ? 0 : n - 1;
}

bool letter_or_digit(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
    return true;
  }
  auto category = static_cast<UCharCategory>(u_charType(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

std::string numbered(std::string_view stem, char separator, std::size_t n) {
  std::string digits = std::to_string(n);
  std::string out(stem);
  out += separator;
  if (digits.size() < 2) {
    out += '0';
  }
  out += digits;
  return out;
}

}  // namespace

std::optional<SliceKind> slice_kind_from_id(std::string_view text) {
  if (text == "image" || text == "img") {
    return SliceKind::Image;
  }
  if (text == "noImage" || text == "no-image" || text == "none") {
    return SliceKind::NoImage;
  }
  if (text == "table") {
    return SliceKind::Table;
  }
  return std::nullopt;
}

SliceKind slice_kind_from_code(std::uint32_t code) {
  switch (code) {
    case 0:
      return SliceKind::NoImage;
    case 2:
      return SliceKind::Table;
    default:
      return SliceKind::Image;
  }
}

std::optional<std::uint32_t> Slices::next_id() const {
  if (list.empty()) {
    return 1;
  }
  std::uint32_t largest = 0;
  for (const auto& slice : list) {
    largest = std::max(largest, slice.id);
  }
  if (largest == std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return largest + 1;
}

Slice* Slices::get_mut(std::uint32_t slice_id) {
  for (auto& slice : list) {
    if (slice.id == slice_id) {
      return &slice;
    }
  }
  return nullptr;
}

std::vector<geom::Rect> auto_slices(const geom::Rect& bounds,
                                    const std::vector<geom::Rect>& occupied) {
  std::vector<geom::Rect> result;
  if (bounds.is_empty()) {
    return result;
  }
  std::vector<std::int32_t> xs{bounds.x0, bounds.x1};
  std::vector<std::int32_t> ys{bounds.y0, bounds.y1};
  std::vector<geom::Rect> covering;
  for (const auto& r : occupied) {
    geom::Rect c = r.intersect(bounds);
    if (!c.is_empty()) {
      xs.push_back(c.x0);
      xs.push_back(c.x1);
      ys.push_back(c.y0);
      ys.push_back(c.y1);
      covering.push_back(c);
    }
  }
  sort_unique(xs);
  sort_unique(ys);
  const std::size_t columns = xs.size() - 1;
  std::vector<bool> covered(columns);
  std::unordered_map<EdgeKey, std::size_t, EdgeKeyHash> open;

  auto emit = [&](std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    auto it = open.find(EdgeKey{left, right, top});
    if (it != open.end()) {
      std::size_t position = it->second;
      open.erase(it);
      result[position].y1 = bottom;
      open.emplace(EdgeKey{left, right, bottom}, position);
    } else {
      result.push_back({left, top, right, bottom});
      open.emplace(EdgeKey{left, right, bottom}, result.size() - 1);
    }
  };

  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    std::int32_t top = ys[k];
    std::int32_t bottom = ys[k + 1];
    std::fill(covered.begin(), covered.end(), false);
    for (const auto& c : covering) {
      if (c.y0 <= top && c.y1 >= bottom) {
        std::size_t end = std::min(cut_index(xs, c.x1), columns);
        for (std::size_t i = cut_index(xs, c.x0); i < end; ++i) {
          covered[i] = true;
        }
      }
    }
    bool open_run = false;
    std::int32_t run_start = 0;
    for (std::size_t i = 0; i < columns; ++i) {
      if (!covered[i] && !open_run) {
        open_run = true;
        run_start = xs[i];
      } else if (covered[i] && open_run) {
        emit(run_start, top, xs[i], bottom);
        open_run = false;
      }
    }
    if (open_run) {
      emit(run_start, top, xs.back(), bottom);
    }
  }
  return result;
}

std::vector<std::pair<std::size_t, geom::Rect>> visible(const std::vector<Slice>& slices,
                                                        const geom::Rect& bounds) {
  std::vector<geom::Rect> clipped;
  clipped.reserve(slices.size());
  for (const auto& slice : slices) {
    clipped.push_back(slice.rect.intersect(bounds));
  }
  std::vector<std::pair<std::size_t, geom::Rect>> pieces;
  std::vector<geom::Rect> above;
  for (std::size_t i = 0; i < clipped.size(); ++i) {
    above.assign(clipped.begin() + static_cast<std::ptrdiff_t>(i) + 1, clipped.end());
    for (const auto& piece : auto_slices(clipped[i], above)) {
      pieces.emplace_back(i, piece);
    }
  }
  return pieces;
}

std::string base_name(std::string_view document_name) {
  std::string_view stem = document_name;
  if (auto dot = stem.rfind('.'); dot != std::string_view::npos) {
    stem = stem.substr(0, dot);
  }
  std::string out;
  out.reserve(stem.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(stem.data());
  const auto length = static_cast<std::int32_t>(
      std::min<std::size_t>(stem.size(), std::numeric_limits<std::int32_t>::max()));
  std::int32_t i = 0;
  while (i < length) {
    std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c == '-' || (c >= 0 && letter_or_digit(c))) {
      out.append(stem.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    } else {
      out += '_';
    }
  }
  return out.empty() ? std::string("Untitled") : out;
}

std::vector<ResolvedSlice> resolve(std::string_view document_name, const geom::Rect& bounds,
                                   const std::vector<Slice>& slices) {
  constexpr std::size_t AUTOMATIC = std::numeric_limits<std::size_t>::max();
  const std::string base = base_name(document_name);
  auto pieces = visible(slices, bounds);
  std::vector<geom::Rect> taken;
  taken.reserve(pieces.size());
  for (const auto& [index, rect] : pieces) {
    taken.push_back(rect);
  }
  for (const auto& rect : auto_slices(bounds, taken)) {
    pieces.emplace_back(AUTOMATIC, rect);
  }
  std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
    return a.second.y0 != b.second.y0 ? a.second.y0 < b.second.y0 : a.second.x0 < b.second.x0;
  });

  const bool single = pieces.size() == 1;
  std::vector<bool> seen(slices.size(), false);
  std::vector<ResolvedSlice> out;
  out.reserve(pieces.size());
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const auto& [index, rect] = pieces[k];
    ResolvedSlice entry;
    entry.number = k + 1;
    entry.rect = rect;
    bool named = false;
    if (index != AUTOMATIC) {
      const Slice& slice = slices[index];
      bool first = !seen[index];
      seen[index] = true;
      entry.id = slice.id;
      entry.origin = slice.origin;
      entry.kind = slice.kind;
      if (!slice.name.empty()) {
        entry.name = first ? slice.name : numbered(slice.name, '-', entry.number);
        named = true;
      }
    }
    if (!named) {
      entry.name = single ? base : numbered(base, '_', entry.number);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace ostrel::doc::slices
