// The process-wide id counter.
#include "doc/ids.hpp"

#include <atomic>
#include <ostream>

namespace ostrel::doc {
namespace {

std::atomic<std::uint64_t> NEXT_ID{1};

}  // namespace

std::uint64_t next_id_value() { return NEXT_ID.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t peek_next_id() { return NEXT_ID.load(std::memory_order_relaxed); }

std::expected<void, Error> ensure_ids_above(std::uint64_t n) {
  if (n > MAX_KEPT_ID) {
    return std::unexpected(Error{"id " + std::to_string(n) + " is too large to keep"});
  }
  std::uint64_t wanted = n + 1;
  std::uint64_t current = NEXT_ID.load(std::memory_order_relaxed);
  while (current < wanted &&
         !NEXT_ID.compare_exchange_weak(current, wanted, std::memory_order_relaxed)) {
  }
  return {};
}

std::ostream& operator<<(std::ostream& out, LayerId id) { return out << to_string(id); }
std::ostream& operator<<(std::ostream& out, DocId id) { return out << to_string(id); }
std::ostream& operator<<(std::ostream& out, SmartContentsId id) { return out << to_string(id); }

}  // namespace ostrel::doc
