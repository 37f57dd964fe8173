// The one failure that crosses the command bridge: a text that reaches the
// interface unchanged. Bodies throw it (or DbError, which is one) to end a
// command; anything else escaping a body is a programming fault and is
// reported as such by the dispatcher.
#pragma once

#include <stdexcept>
#include <string>

namespace kesto {

class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace kesto
