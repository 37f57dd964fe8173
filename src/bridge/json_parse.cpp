#include "bridge/json_parse.h"

#include <vector>

#include <fmt/format.h>

#include "common/error.h"
#include "common/utf8.h"

namespace kesto {

const std::set<std::string>* ParsedArgs::repeated_in(const Json& object) const {
  if (!object.is_object()) return nullptr;
  const auto it = duplicate_keys.find(&object.get_ref<const Json::object_t&>());
  return it == duplicate_keys.end() ? nullptr : &it->second;
}

namespace {

struct Frame {
  bool is_object = false;
  std::set<std::string> keys;      // objects only
  std::set<std::string> repeated;  // objects only
};

// Raised inside the parse to stop it; turned into the argument error.
struct TooDeep {};

}  // namespace

ParsedArgs parse_args(std::string_view text, std::string_view command) {
  if (text.size() > kMaxArgsBytes)
    throw CommandError(
        fmt::format("invalid args for command `{}`: longer than {} bytes", command, kMaxArgsBytes));
  ParsedArgs out;
  std::vector<Frame> stack;
  // The top-level key being read, to name it in an argument error.
  std::string top_key;

  Json::parser_callback_t cb = [&](int depth, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        if (static_cast<std::size_t>(depth) >= kMaxArgsDepth) throw TooDeep{};
        stack.push_back(Frame{event == E::object_start, {}, {}});
        break;
      case E::key: {
        Frame& top = stack.back();
        std::string key = parsed.get<std::string>();
        if (stack.size() == 1) top_key = key;
        if (!top.keys.insert(key).second) top.repeated.insert(std::move(key));
        break;
      }
      case E::object_end:
      case E::array_end:
        // `parsed` is the finished node in place in the tree; its storage
        // stays where it is when the tree is moved.
        if (!stack.back().repeated.empty() && parsed.is_object())
          out.duplicate_keys[&parsed.get_ref<const Json::object_t&>()] =
              std::move(stack.back().repeated);
        stack.pop_back();
        break;
      case E::value:
        break;
    }
    return true;
  };

  const auto argument_error = [&](std::string_view reason) {
    return CommandError(
        fmt::format("invalid args `{}` for command `{}`: {}", top_key, command, reason));
  };
  try {
    out.value = Json::parse(text.begin(), text.end(), cb);
  } catch (const TooDeep&) {
    throw argument_error(fmt::format("nested deeper than {} levels", kMaxArgsDepth));
  } catch (const Json::out_of_range&) {
    // nlohmann refuses numbers beyond a double's range (1e309) this way.
    throw argument_error("number out of range");
  } catch (const Json::parse_error& e) {
    // The parser's message quotes the bytes it stopped at, which may be no
    // UTF-8 at all; every answer of the bridge is text the page can take.
    throw CommandError(valid_utf8(e.what()));
  }
  return out;
}

}  // namespace kesto
