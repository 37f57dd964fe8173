// Which commands of the table the dispatcher's fuzzer calls. Every command
// must be named here, in one of two lists:
//   - fuzzed: called with whatever the fuzzer makes. A few of them would
//     reach outside the process and are pointed at a stand-in by the fuzz
//     shop, which the list says (printing goes to a scheduler socket that
//     does not exist, opening an export runs /bin/true);
//   - excluded: never called, with the reason.
// A command in neither list stops the fuzzer before its first input, so a
// new command is never fuzzed (or skipped) without somebody deciding it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kesto::fuzzing {

struct PolicyEntry {
  std::string_view name;
  std::string_view note;  // the stand-in of a fuzzed command, the reason of an exclusion
};

extern const std::vector<PolicyEntry> kFuzzedCommands;
extern const std::vector<PolicyEntry> kExcludedCommands;

bool is_excluded(std::string_view name);

// What is wrong with the lists against the table: a command in neither or
// in both, a fuzzed name the table lacks. Empty when they agree. Excluded
// names the table lacks are allowed: commands being built elsewhere can be
// decided before they arrive.
std::vector<std::string> command_policy_problems();

}  // namespace kesto::fuzzing
