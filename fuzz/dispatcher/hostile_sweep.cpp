// kesto-hostile-sweep: every fuzzed command, every one of its keys, every
// kind of bad input the page could send, once each, in a fixed order; the
// deterministic companion of fuzz_dispatcher, for what a fuzzer's inputs
// are too short or too unlikely to hold: texts of 10 MB, nesting a hundred
// thousand deep, numbers beyond 64 bits and beyond a double, broken UTF-8,
// NUL and control characters, every value of the wrong type, every key
// missing, arguments that are not an object. Then the same inside the
// records: every value of every call of seeds.calls replaced in turn by
// wrong types, edge numbers, NUL and control characters, a long text.
//
// Each call runs against the fuzz shop put back as seeded and goes through
// the same checks as the fuzzer's (FuzzShop::call: a well-formed answer, a
// failed call changes nothing; the shop's invariants after it). A call may
// well succeed (a long name is a name), except those no command may take:
// a text beyond the arguments' bound, nesting beyond theirs, a number
// beyond a double, bytes that are not UTF-8, which must be refused. None
// may crash, hang or take longer than the time allowed.
//
//   kesto-hostile-sweep [keys|fields] [MILLISECONDS [COMMAND]]
//
// keys or fields runs that pass only (make test runs the two at once);
// MILLISECONDS is the time allowed per call (default 5000); COMMAND runs
// that command's calls only, to look at one again. Exit 0 when all held,
// with a count of the calls and the slowest ones.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bridge/command_table.h"
#include "dispatcher/command_policy.h"
#include "support/fuzz_shop.h"

using namespace kesto;
using namespace kesto::fuzzing;

namespace {

// A JSON text of one value, as it would follow a key; `refused` when no
// command may take it.
struct Value {
  std::string json;
  bool refused = false;
};

std::vector<Value> hostile_values() {
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  std::vector<Value> v = {{"null"},
                          {"true"},
                          {"0"},
                          {"-1"},
                          {"1.5"},
                          {"\"7\""},
                          {"[]"},
                          {"{}"},
                          {"[1,2,3]"},
                          {"{\"a\":{\"b\":[null]}}"},
                          {"9223372036854775807"},
                          {"9223372036854775808"},
                          {"-9223372036854775809"},
                          {"18446744073709551616"},
                          {"1e19"},
                          {"1e308"},
                          {"1.79e308"},
                          {"1e309", true},
                          {"-1e309", true},
                          {"1e-320"},
                          {"-0"},
                          {"9.2e18"},
                          {"\"\""},
                          {"\"   \""},
                          {"\"\\u0000\""},
                          {"\"a\\u0000b\""},
                          {"\"\\u001b[2J\\r\\n\\t\\b\""},
                          {"\"\\ud800\"", true},
                          {"\"\xff\xfe\"", true},
                          {"\"\xc3\x28\"", true},
                          {"\"\xed\xa0\x80\"", true},
                          {"\"%_'\\\"; DROP TABLE sale;--\""},
                          {"\"../../../../etc/passwd\""},
                          {std::move(deep), true}};
  // Long but within the bound, so it reaches the command; then 10 MB.
  v.push_back({"\"" + std::string(200 * 1000, 'a') + "\""});
  v.push_back({"\"" + std::string(10 * 1024 * 1024, 'a') + "\"", true});
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pass = "both";
  if (argc > 1 && (std::string(argv[1]) == "keys" || std::string(argv[1]) == "fields")) {
    pass = argv[1];
    --argc;
    ++argv;
  }
  const std::chrono::milliseconds allowed(argc > 1 ? std::atoi(argv[1]) : 5000);
  const std::string only = argc > 2 ? argv[2] : "";
  const std::vector<std::string> problems = command_policy_problems();
  if (!problems.empty()) {
    for (const std::string& p : problems) std::cerr << p << '\n';
    return 1;
  }
  FuzzShop& shop = FuzzShop::get();
  const std::vector<Value> values = hostile_values();
  // Whole arguments that are not an object of keys.
  const std::vector<std::string> wholes = {
      "", "{}", "null", "[]", "42", "\"x\"", "[{}]", "{\"\":1}", "{\"a\":1,\"a\":2}", "\xff", "{"};
  std::size_t calls = 0;
  std::vector<std::pair<std::chrono::milliseconds, std::string>> slowest;
  // `before`: the calls of a seed block that come first, run unchecked but
  // for the shop's own checks.
  const auto run = [&](const Call& call, bool refused, const std::vector<Call>& before = {}) {
    const std::string shown = call_line(call).substr(0, 120);
    shop.reset();
    for (const Call& c : before) shop.call(c, shown);
    const auto start = std::chrono::steady_clock::now();
    const Answer answer = shop.call(call, shown);
    if (refused && answer.ok) finding(call.name + " took what no command may take", shown);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    if (took > allowed) finding(fmt::format("{} took {} ms", call.name, took.count()), shown);
    shop.check_invariants(shown);
    slowest.emplace_back(took, shown);
    std::sort(slowest.rbegin(), slowest.rend());
    if (slowest.size() > 5) slowest.pop_back();
    ++calls;
  };
  for (const Command& command : all_commands()) {
    if (pass == "fields") break;
    if (is_excluded(command.name) || (!only.empty() && command.name != only)) continue;
    const std::string name(command.name);
    for (const std::string& whole : wholes) run({name, whole}, false);
    for (std::string_view key : command.keys) {
      if (key.empty()) continue;
      for (const Value& value : values)
        run({name, fmt::format("{{\"{}\":{}}}", key, value.json)}, value.refused);
    }
  }
  // Inside the records: every value of every seed call (a sale's line, a
  // product's price, a setting) replaced in turn by each value below, the
  // rest of its block left as it is, so the bad value reaches the command.
  std::vector<Json> field_values;
  for (const char* json :
       {"null", "\"7\"", "-1", "1.5", "[]", "{}", "9223372036854775808", "18446744073709551616",
        "1e19", "-9223372036854775809", "1.79e308", "1e-320", "-0", "\"\"", "\"\\u0000\"",
        "\"a\\u0000b\"", "\"\\u001b[2J\\r\\n\""})
    field_values.push_back(Json::parse(json));
  field_values.emplace_back(std::string(200 * 1000, 'a'));
  std::size_t field_calls = 0;
  for (const std::string& block : read_seed_blocks(KESTO_FUZZ_SEED_CALLS)) {
    if (pass == "keys") break;
    const std::vector<Call> block_calls = parse_calls(block);
    for (std::size_t i = 0; i < block_calls.size(); ++i) {
      const Call& seed = block_calls[i];
      if (!only.empty() && seed.name != only) continue;
      Json args;
      try {
        args = Json::parse(seed.args);
      } catch (const Json::exception&) {
        continue;  // a seed that is hostile text already
      }
      const std::vector<Call> before(block_calls.begin(), block_calls.begin() + i);
      const Json leaves = args.flatten();  // pointer -> value, held for the loop
      for (const auto& [pointer, leaf] : leaves.items()) {
        for (const Json& value : field_values) {
          Json changed = args;
          changed[Json::json_pointer(pointer)] = value;
          run({seed.name, changed.dump()}, false, before);
          ++field_calls;
        }
      }
    }
  }

  std::cout << fmt::format(
      "{} hostile calls ({} of them inside the seeds' records), each answered in time and well "
      "formed; the slowest:\n",
      calls, field_calls);
  for (const auto& [took, shown] : slowest)
    std::cout << fmt::format("  {:6} ms  {}\n", took.count(), shown);
  return 0;
}
