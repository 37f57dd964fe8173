/*
 * Turns the parsed JSON of a call into C++ values, and refuses a wrong type, an out-of-range
 * integer or a repeated key with a text that names the problem. Args::find looks up one key, and
 * the templates in the header hand what it finds to the ValueReader of the wanted type. Those
 * readers throw ReadError, which Args catches and rethrows as a CommandError carrying the key and
 * the command. RecordReader does the same lookup one level down, for the fields of a single
 * record.
 */
#include "bridge/args.h"

#include <limits>

#include <fmt/format.h>

namespace kesto {

namespace {

// A string value as an argument error quotes it: whole up to
// kQuotedChars characters, else its first ones and "…", so a text of
// megabytes sent to a number's key cannot make an error text of megabytes.
constexpr std::size_t kQuotedChars = 64;

std::string quoted(const std::string& text) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts characters instead of
    // bytes and lets the cut below fall only where a character begins.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    // Compares the count before this character: at the 65th it is 64, so the text is cut just
    // ahead of it, while a text of exactly 64 characters stays whole. dump() adds the quotes and
    // escapes.
    if (chars++ == kQuotedChars) return Json(text.substr(0, i) + "…").dump();
  }
  return Json(text).dump();
}

}  // namespace

std::string describe_json_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", v.get<double>());
    case Json::value_t::string:
      return "string " + quoted(v.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

void throw_invalid_type(const Json& v, std::string_view expected) {
  throw ReadError(fmt::format("invalid type: {}, expected {}", describe_json_value(v), expected));
}

namespace {

template <class Int>
Int read_integer(const Json& v, std::string_view expected) {
  // Must come before the signed branch: is_number_integer() is also true for unsigned values, and
  // 2^63 read as int64 would wrap to a negative number.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // Compared as uint64 so that neither side changes sign. With Int as int32, 2147483647 passes
    // and 2147483648 is refused.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
      throw ReadError(fmt::format("invalid value: integer `{}`, expected {}", u, expected));
    return static_cast<Int>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<Int>::min() || i > std::numeric_limits<Int>::max())
      throw ReadError(fmt::format("invalid value: integer `{}`, expected {}", i, expected));
    return static_cast<Int>(i);
  }
  // Floats end up here too, so even 1.0 is refused for an integer instead of being rounded.
  throw_invalid_type(v, expected);
}

}  // namespace

std::int64_t ValueReader<std::int64_t>::read(const Json& v, const ReadContext&) {
  return read_integer<std::int64_t>(v, "i64");
}

std::int32_t ValueReader<std::int32_t>::read(const Json& v, const ReadContext&) {
  return read_integer<std::int32_t>(v, "i32");
}

std::uint32_t ValueReader<std::uint32_t>::read(const Json& v, const ReadContext&) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > std::numeric_limits<std::uint32_t>::max())
      throw ReadError(fmt::format("invalid value: integer `{}`, expected u32", u));
    return static_cast<std::uint32_t>(u);
  }
  // Unsigned values were dealt with above, so a number here is held as signed, such as -1, and is
  // refused without a range test.
  if (v.is_number_integer())
    throw ReadError(
        fmt::format("invalid value: integer `{}`, expected u32", v.get<std::int64_t>()));
  throw_invalid_type(v, "u32");
}

double ValueReader<double>::read(const Json& v, const ReadContext&) {
  // Integers count as numbers here: 5 is accepted and read as 5.0.
  if (!v.is_number()) throw_invalid_type(v, "f64");
  return v.get<double>();
}

bool ValueReader<bool>::read(const Json& v, const ReadContext&) {
  if (!v.is_boolean()) throw_invalid_type(v, "a boolean");
  return v.get<bool>();
}

std::string ValueReader<std::string>::read(const Json& v, const ReadContext&) {
  if (!v.is_string()) throw_invalid_type(v, "a string");
  return v.get<std::string>();
}

// Settles the shape once, so that next() can index an array without a bounds check; `fields` must
// therefore equal the number of reads that follow. An array has to hold every field, with null
// standing in for an optional one. The reader keeps references, so the value and the context must
// outlive it.
RecordReader::RecordReader(const Json& v, const ReadContext& ctx, std::string_view name,
                           std::size_t fields)
    : value_(v), ctx_(ctx) {
  if (v.is_array()) {
    if (v.size() != fields)
      throw ReadError(fmt::format("invalid length {}, expected struct {} with {} elements",
                                  v.size(), name, fields));
  } else if (!v.is_object()) {
    throw_invalid_type(v, fmt::format("struct {}", name));
  }
}

const Json* RecordReader::next(std::string_view field) {
  // In an array only the position counts and `field` is ignored, so the caller must read in
  // declared order.
  if (value_.is_array()) return &value_[index_++];
  const auto* repeated = ctx_.parsed->repeated_in(value_);
  if (repeated != nullptr && repeated->count(std::string(field)) > 0)
    throw ReadError(fmt::format("duplicate field `{}`", field));
  const auto it = value_.find(std::string(field));
  return it == value_.end() ? nullptr : &*it;
}

// The pointer leads into the parsed arguments and is good only as long as they live.
const Json* Args::find(std::string_view key) const {
  if (parsed_.bytes_payload) {
    throw error(key, fmt::format("command {} expected a value for key {} but the IPC call used a "
                                 "bytes payload",
                                 command_, key));
  }
  // Arguments that are not an object count as having no keys: a required key is then reported
  // missing and an optional one gives none.
  if (!parsed_.value.is_object()) return nullptr;
  const auto* repeated = parsed_.repeated_in(parsed_.value);
  if (repeated != nullptr && repeated->count(std::string(key)) > 0)
    throw error(key, fmt::format("duplicate field `{}`", key));
  const auto it = parsed_.value.find(std::string(key));
  return it == parsed_.value.end() ? nullptr : &*it;
}

CommandError Args::error(std::string_view key, std::string_view reason) const {
  return CommandError(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

}  // namespace kesto
