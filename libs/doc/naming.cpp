// Names for new layers and copies, and free link-group numbers.
#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>

#include "doc/document.hpp"

namespace ostrel::doc {
namespace {

std::unordered_set<std::string_view> names_of(const Document& document) {
  std::unordered_set<std::string_view> names;
  visit_layers_by_depth(std::span<const Layer>(document.layers),
                        [&](const Layer& layer, const auto&) {
                          names.insert(layer.name);
                          return Visit::Continue;
                        });
  return names;
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name without a trailing " copy" or " copy <digits>".
std::string_view copy_base(std::string_view name) {
  constexpr std::string_view SUFFIX = " copy";
  auto at = name.rfind(SUFFIX);
  if (at == std::string_view::npos) {
    return name;
  }
  std::string_view rest = name.substr(at + SUFFIX.size());
  if (rest.empty() || (rest.front() == ' ' && all_digits(rest.substr(1)))) {
    return name.substr(0, at);
  }
  return name;
}

}  // namespace

std::string Document::next_layer_name(std::string_view base) const {
  auto names = names_of(*this);
  const std::size_t last = names.size() + 1;
  std::string candidate;
  for (std::size_t n = 1; n <= last; ++n) {
    candidate.assign(base);
    candidate += ' ';
    candidate += std::to_string(n);
    if (!names.contains(candidate)) {
      break;
    }
  }
  return candidate;
}

std::string Document::copy_name(std::string_view name) const {
  const std::string base(copy_base(name));
  auto names = names_of(*this);
  std::string candidate = base + " copy";
  if (!names.contains(candidate)) {
    return candidate;
  }
  const std::size_t last = names.size() + 2;
  for (std::size_t n = 2; n <= last; ++n) {
    candidate = base + " copy " + std::to_string(n);
    if (!names.contains(candidate)) {
      break;
    }
  }
  return candidate;
}

std::optional<std::uint64_t> Document::unused_link_group() const {
  std::vector<std::uint64_t> used;
  visit_layers_by_depth(std::span<const Layer>(layers), [&](const Layer& layer, const auto&) {
    if (layer.link_group) {
      used.push_back(*layer.link_group);
    }
    return Visit::Continue;
  });
  if (used.empty()) {
    return 1;
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  if (used.back() != MAX) {
    return used.back() + 1;
  }
  std::uint64_t candidate = 1;
  for (std::uint64_t number : used) {
    if (number > candidate) {
      return candidate;
    }
    if (number == candidate) {
      if (candidate == MAX) {
        return std::nullopt;
      }
      ++candidate;
    }
  }
  return candidate;
}

}  // namespace ostrel::doc
