// Identities of layers, documents and smart-object contents, and the one process-wide counter
// they are drawn from.
//
// The three id types are distinct wrappers of one u64; fresh values of any of them come from
// `NEXT_ID`, which starts at 1, so no id handed out is 0 and no two are equal in one run. A loader
// that keeps the ids it read raises the counter above them with `ensure_ids_above`. Kept ids are
// limited to `MAX_KEPT_ID`: the counter then has 2^62 values of headroom before it could wrap and
// hand out an id that is already in use, which no process can exhaust.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <iosfwd>
#include <string>

#include "base/json/codec.hpp"
#include "doc/error.hpp"

namespace ostrel::doc {

// The largest id a loaded document may keep. A loader meeting a larger one gives the loaded
// layers fresh ids instead (or refuses the file).
inline constexpr std::uint64_t MAX_KEPT_ID = (std::uint64_t{1} << 62) - 1;

// Draws one value from the process-wide counter (atomic, relaxed).
std::uint64_t next_id_value();

// Raises the counter so that later fresh ids are greater than `n`; never lowers it. Refuses (and
// changes nothing) when `n` is above `MAX_KEPT_ID`.
std::expected<void, Error> ensure_ids_above(std::uint64_t n);

// The value the next fresh id will have; for tests and diagnostics only.
std::uint64_t peek_next_id();

template <class Tag>
struct Id {
  std::uint64_t value = 0;

  static Id fresh() { return Id{next_id_value()}; }

  friend constexpr bool operator==(Id, Id) = default;
  friend constexpr auto operator<=>(Id, Id) = default;
};

struct LayerIdTag {
  static constexpr const char* NAME = "LayerId";
};
struct DocIdTag {
  static constexpr const char* NAME = "DocId";
};
struct SmartContentsIdTag {
  static constexpr const char* NAME = "SmartContentsId";
};

using LayerId = Id<LayerIdTag>;
using DocId = Id<DocIdTag>;
using SmartContentsId = Id<SmartContentsIdTag>;

// Debug text: the type name and the number, LayerId(12).
template <class Tag>
std::string to_string(Id<Tag> id) {
  return std::string(Tag::NAME) + "(" + std::to_string(id.value) + ")";
}

std::ostream& operator<<(std::ostream& out, LayerId id);
std::ostream& operator<<(std::ostream& out, DocId id);
std::ostream& operator<<(std::ostream& out, SmartContentsId id);

}  // namespace ostrel::doc

template <class Tag>
struct std::hash<ostrel::doc::Id<Tag>> {
  std::size_t operator()(ostrel::doc::Id<Tag> id) const noexcept {
    return std::hash<std::uint64_t>{}(id.value);
  }
};

// JSON form: a bare unsigned integer; reading takes any integer 0..2^64-1 and never touches the
// counter.
template <class Tag>
struct ostrel::base::json::Codec<ostrel::doc::Id<Tag>> {
  static constexpr bool defined = true;

  template <class S>
  static bool save(S& sink, ostrel::doc::Id<Tag> id) {
    return sink.u64(id.value);
  }
  template <class J>
  static Status read(const J& json, ostrel::doc::Id<Tag>& out) {
    return json::read(json, out.value);
  }
};
