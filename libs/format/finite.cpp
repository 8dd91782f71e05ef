// Path forming of the finiteness check.
#include "format/finite.hpp"

#include "base/json/writer.hpp"

namespace ostrel::format::finite {

bool Check::begin_entry(std::string_view key) {
  std::string escaped;
  base::json::append_escaped(escaped, key);
  segments_.push_back({Segment::OwnedKey, {}, std::move(escaped), 0});
  return true;
}

bool Check::non_finite() {
  std::string path;
  for (const auto& segment : segments_) {
    switch (segment.kind) {
      case Segment::Key:
        path += '.';
        path += segment.key;
        break;
      case Segment::OwnedKey:
        path += '.';
        path += segment.owned;
        break;
      case Segment::Index:
        path += '[';
        path += std::to_string(segment.index);
        path += ']';
        break;
    }
  }
  std::size_t start = path.find_first_not_of('.');
  error_ = CheckError{CheckError::Kind::NonFinite,
                      start == std::string::npos ? std::string() : path.substr(start)};
  return false;
}

}  // namespace ostrel::format::finite
