#include "bridge/json_parse.h"

#include <set>
#include <vector>

#include "common/error.h"

namespace kesto {

std::string json_pointer_child(const std::string& parent, std::string_view key) {
  std::string out = parent + "/";
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string json_pointer_child(const std::string& parent, std::size_t index) {
  return parent + "/" + std::to_string(index);
}

namespace {

struct Frame {
  bool is_object;
  std::string path;
  std::set<std::string> keys;
  std::string current_key;
  std::size_t index = 0;
};

}  // namespace

ParsedArgs parse_args(std::string_view text) {
  ParsedArgs out;
  std::vector<Frame> stack;

  auto child_path = [&]() -> std::string {
    if (stack.empty()) return "";
    const Frame& top = stack.back();
    return top.is_object ? json_pointer_child(top.path, top.current_key)
                         : json_pointer_child(top.path, top.index);
  };
  auto finish_child = [&]() {
    if (!stack.empty() && !stack.back().is_object) ++stack.back().index;
  };

  Json::parser_callback_t cb = [&](int, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        stack.push_back(Frame{event == E::object_start, child_path(), {}, {}, 0});
        break;
      case E::key: {
        Frame& top = stack.back();
        top.current_key = parsed.get<std::string>();
        if (!top.keys.insert(top.current_key).second)
          out.duplicate_keys[top.path].insert(top.current_key);
        break;
      }
      case E::object_end:
      case E::array_end:
        stack.pop_back();
        finish_child();
        break;
      case E::value:
        finish_child();
        break;
    }
    return true;
  };

  try {
    out.value = Json::parse(text.begin(), text.end(), cb);
  } catch (const Json::parse_error& e) {
    throw CommandError(e.what());
  }
  return out;
}

}  // namespace kesto
