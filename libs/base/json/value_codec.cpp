// Equality of JSON values with integers and floats kept apart.
#include "base/json/value_codec.hpp"

namespace ostrel::base::json {

bool same_value(const Value& a, const Value& b) {
  using Kind = nlohmann::detail::value_t;
  auto is_integer = [](Kind k) { return k == Kind::number_integer || k == Kind::number_unsigned; };
  Kind ka = a.type();
  Kind kb = b.type();
  if (is_integer(ka) && is_integer(kb)) {
    if (ka == kb) {
      return ka == Kind::number_integer ? a.get<std::int64_t>() == b.get<std::int64_t>()
                                        : a.get<std::uint64_t>() == b.get<std::uint64_t>();
    }
    // One signed, one unsigned: equal only when the signed one is not negative.
    const Value& s = ka == Kind::number_integer ? a : b;
    const Value& u = ka == Kind::number_integer ? b : a;
    auto sv = s.get<std::int64_t>();
    return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
  }
  if (ka != kb) {
    return false;
  }
  switch (ka) {
    case Kind::null:
      return true;
    case Kind::boolean:
      return a.get<bool>() == b.get<bool>();
    case Kind::number_float:
      return a.get<double>() == b.get<double>();
    case Kind::string:
      return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case Kind::array: {
      if (a.size() != b.size()) {
        return false;
      }
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_value(a[i], b[i])) {
          return false;
        }
      }
      return true;
    }
    case Kind::object:
      return same_object(a.get_ref<const Value::object_t&>(), b.get_ref<const Value::object_t&>());
    case Kind::binary:
      return a == b;
    default:
      return false;
  }
}

bool same_object(const Value::object_t& a, const Value::object_t& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || !same_value(ia->second, ib->second)) {
      return false;
    }
  }
  return true;
}

}  // namespace ostrel::base::json
