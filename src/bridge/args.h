// Reading a command's arguments. Each command reads its keys in a fixed
// order; the first one that fails answers the call with
//   invalid args `key` for command `name`: <reason>
// and the body never runs. Records arrive under one key, either as an
// object (unknown keys skipped, a repeated field refused, a missing required
// field refused by name) or as an array of all their fields in order.
//
// Easy to get wrong: nlohmann's get<int64_t>() truncates 1.5 and wraps
// values beyond the range, so every integer is checked before it is taken.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "bridge/json_parse.h"
#include "common/error.h"
#include "common/json.h"

namespace kesto {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A value that does not fit what the reader expects; becomes the reason of
// an argument error.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ReadContext {
  const ParsedArgs* parsed;
};

// "string \"abc\"", "integer `5`", "floating point `1.5`", "map", ...; a
// string longer than 64 characters is quoted by its first 64 and "…".
std::string describe_json_value(const Json& v);
[[noreturn]] void throw_invalid_type(const Json& v, std::string_view expected);

template <class T>
struct ValueReader;

template <class T>
T read_value(const Json& v, const ReadContext& ctx) {
  return ValueReader<T>::read(v, ctx);
}

template <>
struct ValueReader<std::int64_t> {
  static std::int64_t read(const Json& v, const ReadContext&);
};
template <>
struct ValueReader<std::int32_t> {
  static std::int32_t read(const Json& v, const ReadContext&);
};
template <>
struct ValueReader<std::uint32_t> {
  static std::uint32_t read(const Json& v, const ReadContext&);
};
template <>
struct ValueReader<double> {
  static double read(const Json& v, const ReadContext&);
};
template <>
struct ValueReader<bool> {
  static bool read(const Json& v, const ReadContext&);
};
template <>
struct ValueReader<std::string> {
  static std::string read(const Json& v, const ReadContext&);
};

template <class T>
struct ValueReader<std::optional<T>> {
  static std::optional<T> read(const Json& v, const ReadContext& ctx) {
    if (v.is_null()) return std::nullopt;
    return read_value<T>(v, ctx);
  }
};

template <class T>
struct ValueReader<std::vector<T>> {
  static std::vector<T> read(const Json& v, const ReadContext& ctx) {
    if (!v.is_array()) throw_invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(read_value<T>(v[i], ctx));
    return out;
  }
};

// Reads one record's fields in order, from an object or an array; the
// record's fields are declared once in wire.h, which drives this reader.
class RecordReader {
 public:
  RecordReader(const Json& v, const ReadContext& ctx, std::string_view name, std::size_t fields);

  template <class T>
  T required(std::string_view field) {
    const Json* v = next(field);
    if (v == nullptr) throw ReadError("missing field `" + std::string(field) + "`");
    return read_value<T>(*v, ctx_);
  }

  // Absent or null gives none.
  template <class T>
  std::optional<T> optional(std::string_view field) {
    const Json* v = next(field);
    if (v == nullptr || v->is_null()) return std::nullopt;
    return read_value<T>(*v, ctx_);
  }

 private:
  const Json* next(std::string_view field);

  const Json& value_;
  const ReadContext& ctx_;
  std::size_t index_ = 0;
};

class Args {
 public:
  Args(std::string_view command, const ParsedArgs& parsed) : command_(command), parsed_(parsed) {}

  std::int64_t i64(std::string_view key) const { return required<std::int64_t>(key); }
  double f64(std::string_view key) const { return required<double>(key); }
  bool boolean(std::string_view key) const { return required<bool>(key); }
  std::string text(std::string_view key) const { return required<std::string>(key); }

  std::optional<std::int64_t> opt_i64(std::string_view key) const {
    return optional<std::int64_t>(key);
  }
  std::optional<std::string> opt_text(std::string_view key) const {
    return optional<std::string>(key);
  }
  std::optional<bool> opt_bool(std::string_view key) const { return optional<bool>(key); }
  std::optional<std::int32_t> opt_limit(std::string_view key) const {
    return optional<std::int32_t>(key);
  }

  template <class T>
  T record(std::string_view key) const {
    return required<T>(key);
  }

  // A declared parameter: an std::optional type is optional (absent or
  // null gives none), anything else is required.
  template <class T>
  T read(std::string_view key) const {
    if constexpr (IsOptional<T>::value) {
      return optional<typename T::value_type>(key);
    } else {
      return required<T>(key);
    }
  }

  template <class T>
  T required(std::string_view key) const {
    const Json* v = find(key);
    if (v == nullptr) {
      throw error(key,
                  "command " + std::string(command_) + " missing required key " + std::string(key));
    }
    try {
      return read_value<T>(*v, {&parsed_});
    } catch (const ReadError& e) {
      throw error(key, e.what());
    }
  }

  template <class T>
  std::optional<T> optional(std::string_view key) const {
    const Json* v = find(key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    try {
      return read_value<T>(*v, {&parsed_});
    } catch (const ReadError& e) {
      throw error(key, e.what());
    }
  }

  std::string_view command() const { return command_; }

 private:
  // The value under `key`, or null when absent; throws for a bytes payload
  // or a key given twice.
  const Json* find(std::string_view key) const;
  CommandError error(std::string_view key, std::string_view reason) const;

  std::string_view command_;
  const ParsedArgs& parsed_;
};

}  // namespace kesto
