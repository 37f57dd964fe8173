// Runs a program the way a person would from a shell, for the tests that
// check what a whole process prints and how it ends.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace kesto::testing {

// Single quotes for a shell line.
inline std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

struct CommandRun {
  bool exited = false;  // ended by itself, not by a signal
  int status = -1;      // its exit status, when it exited
  std::string output;   // what it wrote to the stream the command line sends here
};

// `command` is a shell line (tests add "2>&1" when they want the error stream).
inline CommandRun run_command(const std::string& command) {
  CommandRun run;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return run;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.output.append(buf, n);
  const int status = pclose(p);
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace kesto::testing
