// JSON as the bridge speaks it. Results keep their keys in field order, so
// the ordered flavour is used everywhere, for arguments and results alike.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace kesto {

using Json = nlohmann::ordered_json;

// An absent optional value is written as null.
template <class T>
Json opt_json(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace kesto
