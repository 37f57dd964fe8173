// A record's JSON as a tree of the JSON library's values, from the same
// Wire<T> declarations the program writes its text from (bridge/wire.h).
// The program no longer builds such trees; tests keep this one as the
// reference the text is compared with, and to look into a result by key.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "bridge/wire.h"
#include "common/json.h"

namespace kesto {

template <class T>
Json to_wire(const T& value);

template <class T>
Json to_wire(const std::optional<T>& value) {
  return value ? to_wire(*value) : Json(nullptr);
}

template <class T>
Json to_wire(const std::vector<T>& values) {
  Json out = Json::array();
  for (const T& v : values) out.push_back(to_wire(v));
  return out;
}

template <class T>
Json to_wire(const T& value) {
  if constexpr (WireUnion<T>) {
    return std::visit(
        [](const auto& alternative) {
          using A = std::decay_t<decltype(alternative)>;
          Json out = Json::object();
          out[std::string(Wire<T>::tag)] = std::string(Wire<A>::tag_value);
          std::apply(
              [&](const auto&... f) {
                ((out[std::string(f.key)] = to_wire(f.get(alternative))), ...);
              },
              Wire<A>::fields);
          return out;
        },
        value);
  } else if constexpr (WireRecord<T>) {
    Json out = Json::object();
    std::apply([&](const auto&... f) { ((out[std::string(f.key)] = to_wire(f.get(value))), ...); },
               Wire<T>::fields);
    return out;
  } else {
    static_assert(
        std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>,
        "a value with no wire form: declare a Wire<T> for it");
    return Json(value);
  }
}

}  // namespace kesto
