// Records as they cross the bridge. Each record is declared once, as a
// `Wire<T>` specialisation naming its JSON keys in order:
//
//   template <> struct Wire<Store> {
//     static constexpr std::string_view name = "Store";
//     static constexpr auto fields = std::tuple{
//         field("id", &Store::id), field("name", &Store::name), ...};
//   };
//
// From that one list come the reader (object or array form, see args.h),
// the JSON writer (keys in that order, absent optionals as null) and the
// TypeScript interface the page is compiled against (tools/wire_typescript),
// so the two sides cannot drift apart.
//
// A result that takes one of several shapes is an std::variant of records,
// told apart on the wire by one key (a tagged union): the variant's Wire<>
// names the union and its `tag` key, and each alternative's Wire<> gives
// the key's value as `tag_value` before its fields:
//
//   template <> struct Wire<Lookup> {   // std::variant<Idle, Found>
//     static constexpr std::string_view name = "Lookup";
//     static constexpr std::string_view tag = "status";
//   };
//   template <> struct Wire<Found> {
//     static constexpr std::string_view name = "LookupFound";
//     static constexpr std::string_view tag_value = "found";
//     static constexpr auto fields = std::tuple{field("items", &Found::items)};
//   };
//
// written {"status": "found", "items": [...]}. Unions are only ever written
// (results), never read.
//
// Easy to get wrong: whether a field may be left out is its C++ type. An
// std::optional member is optional on the wire (absent or null); anything
// else is required. Key order is the record's order on the wire and in the
// array form, so reordering fields changes what the page may send.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <variant>
#include <vector>

#include "bridge/args.h"
#include "common/json.h"
#include "common/json_text.h"

namespace kesto {

// A field stored directly in the record.
template <class R, class M>
struct Field {
  using Record = R;
  using Type = M;
  std::string_view key;
  M R::*member;
  M& get(R& r) const { return r.*member; }
  const M& get(const R& r) const { return r.*member; }
};

// A field kept one level down in the C++ struct (AppUser::flags.can_discount)
// but flat on the wire.
template <class R, class S, class M>
struct NestedField {
  using Record = R;
  using Type = M;
  std::string_view key;
  S R::*outer;
  M S::*inner;
  M& get(R& r) const { return (r.*outer).*inner; }
  const M& get(const R& r) const { return (r.*outer).*inner; }
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
  return {key, member};
}

template <class R, class S, class M>
constexpr NestedField<R, S, M> field(std::string_view key, S R::*outer, M S::*inner) {
  return {key, outer, inner};
}

template <class T>
struct Wire;

template <class T>
concept WireRecord = requires {
  Wire<T>::name;
  Wire<T>::fields;
};

template <class T>
struct IsVariant : std::false_type {};
template <class... A>
struct IsVariant<std::variant<A...>> : std::true_type {};

template <class T>
concept WireUnion = IsVariant<T>::value && requires {
  Wire<T>::name;
  Wire<T>::tag;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// ---- Reading ----------------------------------------------------------

template <WireRecord T>
struct ValueReader<T> {
  static T read(const Json& v, const ReadContext& ctx) {
    constexpr std::size_t count = std::tuple_size_v<std::decay_t<decltype(Wire<T>::fields)>>;
    RecordReader r(v, ctx, Wire<T>::name, count);
    T out{};
    // A fold over the comma operator runs left to right: fields are read in
    // their declared order, which the array form and the first-error rule need.
    std::apply([&](const auto&... f) { (read_field(r, f, out), ...); }, Wire<T>::fields);
    return out;
  }

 private:
  template <class F>
  static void read_field(RecordReader& r, const F& f, T& out) {
    using M = typename F::Type;
    if constexpr (IsOptional<M>::value) {
      f.get(out) = r.optional<typename M::value_type>(f.key);
    } else {
      f.get(out) = r.required<M>(f.key);
    }
  }
};

// ---- Writing ----------------------------------------------------------

// A value's JSON, written straight into `out` without a tree of JSON values
// (json_text.h says why): keys in field order, absent optionals as null.
// Text that is not valid UTF-8 throws the JSON library's error.
template <class T>
void write_wire(std::string& out, const T& value);

template <class T>
void write_wire(std::string& out, const std::optional<T>& value) {
  if (value) {
    write_wire(out, *value);
  } else {
    out += "null";
  }
}

template <class T>
void write_wire(std::string& out, const std::vector<T>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    const std::size_t before = out.size();
    write_wire(out, values[i]);
    // A long list makes room once, from its first element's size: growing
    // a text of megabytes by doubling copied it over and over.
    if (i == 0 && values.size() >= 64)
      out.reserve(out.size() + (out.size() - before + 1) * (values.size() - 1) * 5 / 4);
  }
  out += ']';
}

namespace wire_detail {

template <class R>
void write_fields(std::string& out, const R& record, bool first) {
  std::apply(
      [&](const auto&... f) {
        [[maybe_unused]] const auto one = [&](const auto& field) {
          if (!first) out += ',';
          first = false;
          // Keys are the program's own snake_case words: nothing to escape.
          out += '"';
          out += field.key;
          out += "\":";
          write_wire(out, field.get(record));
        };
        (one(f), ...);
      },
      Wire<R>::fields);
}

}  // namespace wire_detail

template <class T>
void write_wire(std::string& out, const T& value) {
  if constexpr (WireUnion<T>) {
    std::visit(
        [&](const auto& alternative) {
          using A = std::decay_t<decltype(alternative)>;
          out += '{';
          append_json_string(out, Wire<T>::tag);
          out += ':';
          append_json_string(out, Wire<A>::tag_value);
          wire_detail::write_fields(out, alternative, false);
          out += '}';
        },
        value);
  } else if constexpr (WireRecord<T>) {
    out += '{';
    wire_detail::write_fields(out, value, true);
    out += '}';
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    append_json_number(out, static_cast<double>(value));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    append_json_number(out, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(value);
  } else {
    static_assert(std::is_same_v<T, std::string>,
                  "a value with no wire form: declare a Wire<T> for it");
    append_json_string(out, value);
  }
}

// ---- Describing, for the page's TypeScript ----------------------------

// Collects the TypeScript of every record a command touches, each once.
class WireSchema {
 public:
  template <class T>
  std::string type() {
    if constexpr (std::is_same_v<T, bool>) {
      return "boolean";
    } else if constexpr (std::is_arithmetic_v<T>) {
      return "number";
    } else if constexpr (std::is_same_v<T, std::string>) {
      return "string";
    } else if constexpr (IsOptional<T>::value) {
      return type<typename T::value_type>() + " | null";
    } else if constexpr (IsVector<T>::value) {
      const std::string inner = type<typename T::value_type>();
      return inner.find(' ') == std::string::npos ? inner + "[]" : "(" + inner + ")[]";
    } else if constexpr (WireUnion<T>) {
      return tagged_union<T>();
    } else {
      static_assert(WireRecord<T>, "a value with no wire form: declare a Wire<T> for it");
      return record<T>();
    }
  }

  // A parameter's type: records the page sends are `Input<R>`, in which
  // nullable fields may be left out (the generated file defines Input).
  template <class T>
  std::string input_type() {
    if constexpr (IsOptional<T>::value) {
      return input_type<typename T::value_type>() + " | null";
    } else if constexpr (IsVector<T>::value) {
      const std::string inner = input_type<typename T::value_type>();
      return inner.find(' ') == std::string::npos ? inner + "[]" : "(" + inner + ")[]";
    } else if constexpr (WireRecord<T>) {
      return "Input<" + record<T>() + ">";
    } else {
      return type<T>();
    }
  }

  // Every record met so far, as TypeScript interfaces, by name.
  std::vector<std::string> interfaces() const {
    std::vector<std::string> out;
    for (const auto& [name, text] : interfaces_) out.push_back(text);
    return out;
  }

 private:
  template <class T>
  std::string record() {
    std::string name(Wire<T>::name);
    if (!first_declaration<T>(name)) return name;
    interfaces_[name] = "export interface " + name + " {\n" + field_lines<T>() + "}\n";
    return name;
  }

  // The union as a type of its alternatives, each an interface that starts
  // with the tag key holding its own value.
  template <class T>
  std::string tagged_union() {
    std::string name(Wire<T>::name);
    if (!first_declaration<T>(name)) return name;
    std::vector<std::string> names;
    [&]<class... A>(std::variant<A...>*) {
      (names.push_back(alternative<A>(Wire<T>::tag)), ...);
    }(static_cast<T*>(nullptr));
    std::string text = "export type " + name + " =";
    for (const std::string& n : names) text += "\n  | " + n;
    interfaces_[name] = text + ";\n";
    return name;
  }

  template <class A>
  std::string alternative(std::string_view tag) {
    std::string name(Wire<A>::name);
    if (!first_declaration<A>(name)) return name;
    std::string body = "export interface " + name + " {\n  " + std::string(tag) + ": \"" +
                       std::string(Wire<A>::tag_value) + "\";\n";
    interfaces_[name] = body + field_lines<A>() + "}\n";
    return name;
  }

  // Claims `name` for T: false when T has it already (its interface is
  // written or being written), a logic_error when another record has it.
  template <class T>
  bool first_declaration(const std::string& name) {
    const auto [it, added] = declared_.insert({name, std::type_index(typeid(T))});
    if (!added && it->second != std::type_index(typeid(T)))
      throw std::logic_error("two records are both named " + name);
    return added;
  }

  // One "  key: type;" line per field, in declaration order.
  template <class T>
  std::string field_lines() {
    std::string lines;
    std::apply(
        [&](const auto&... f) {
          ((lines += "  " + std::string(f.key) + ": " +
                     type<typename std::decay_t<decltype(f)>::Type>() + ";\n"),
           ...);
        },
        Wire<T>::fields);
    return lines;
  }

  std::map<std::string, std::type_index> declared_;
  std::map<std::string, std::string> interfaces_;
};

}  // namespace kesto
