// kesto-fuzz-corpus SEEDS OUT_DIR DICT_FILE: the dispatcher fuzzer's first
// corpus and dictionary from seeds.calls.
//
// Every block of the seed file is run against the fuzz shop exactly as the
// fuzzer would run it, and the file is refused (exit 1, with the reasons)
// unless each call answers as its line says (success, or failure for a line
// marked "!"), no finding is raised, the shop's invariants hold after each
// block, no excluded command is called, and every fuzzed command has a
// block. So the corpus is known to hold valid calls of every command, and it
// follows the command table as it changes.
//
// The dictionary holds the table's command names, every key of the seeds'
// JSON, and the tokens hostile input is made of.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bridge/command_table.h"
#include "common/json.h"
#include "dispatcher/command_policy.h"
#include "support/fuzz_shop.h"

namespace fs = std::filesystem;
using namespace kesto;
using namespace kesto::fuzzing;

namespace {

void collect_keys(const Json& v, std::set<std::string>& keys) {
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      keys.insert(it.key());
      collect_keys(it.value(), keys);
    }
  } else if (v.is_array()) {
    for (const Json& e : v) collect_keys(e, keys);
  }
}

// A libFuzzer dictionary entry: the bytes in double quotes, escaped.
std::string dict_entry(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      out += fmt::format("\\x{:02X}", b);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Pieces of hostile input: numbers at and beyond the edges, broken and
// unusual text, nesting.
constexpr std::string_view kTokens[] = {
    "null",
    "true",
    "false",
    "{}",
    "[]",
    "[[[[[[[[",
    "]]]]]]]]",
    "{\"a\":{\"a\":",
    "1e309",
    "-1e309",
    "1.79e308",
    "9e9",
    "9.2e18",
    "-9.2e18",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775809",
    "18446744073709551616",
    "4294967296",
    "2147483648",
    "-0",
    "0.0000001",
    "1e-320",
    "1.5",
    "\\u0000",
    "\\ud800",
    "\\udc00",
    "\\uffff",
    "\\n",
    "\\t",
    "\\u001b",
    "\xff",
    "\xc3\x28",
    "\xf4\x90\x80\x80",
    "\xe2\x80\xa8",
    "%",
    "_",
    "'",
    "--",
    "../",
    "$DOWNLOADS",
    "Kesto - Reporte ",
    ".xlsx",
    "2025-03-01",
    "2025-02-30",
    "9999-12-31",
    "0000-00-00",
};

int run(const fs::path& seeds, const fs::path& out_dir, const fs::path& dict_file) {
  std::vector<std::string> problems = command_policy_problems();
  FuzzShop& shop = FuzzShop::get();
  std::set<std::string> seeded, keys;
  std::vector<std::string> blocks = read_seed_blocks(seeds);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string& block = blocks[i];
    shop.reset();
    for (const Call& call : parse_calls(block)) {
      if (is_excluded(call.name)) {
        problems.push_back(fmt::format("block {}: `{}` is excluded", i + 1, call.name));
        continue;
      }
      seeded.insert(call.name);
      const Answer a = shop.call(call, block);
      if (a.ok == call.expect_error)
        problems.push_back(fmt::format("block {}: {} {}: {}", i + 1, call_line(call),
                                       a.ok ? "succeeded, marked to fail" : "failed",
                                       a.ok ? "" : a.payload));
      try {
        collect_keys(Json::parse(call.args), keys);
      } catch (const Json::exception&) {
        // Hostile seeds need not be JSON.
      }
    }
    shop.check_invariants(block);
  }
  for (const PolicyEntry& e : kFuzzedCommands)
    if (!seeded.contains(std::string(e.name)))
      problems.push_back(fmt::format("`{}` has no seed block", e.name));
  if (!problems.empty()) {
    std::cerr << seeds.string() << ":\n";
    for (const std::string& p : problems) std::cerr << "  " << p << '\n';
    return 1;
  }

  fs::remove_all(out_dir);
  fs::create_directories(out_dir);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::ofstream file(out_dir / fmt::format("seed-{:03}", i + 1), std::ios::binary);
    for (const Call& call : parse_calls(blocks[i])) file << call_line(call) << '\n';
  }
  std::ofstream dict(dict_file, std::ios::binary);
  std::size_t entries = 0;
  const auto entry = [&](std::string_view bytes) {
    dict << dict_entry(bytes) << '\n';
    ++entries;
  };
  for (const Command& c : all_commands())
    if (!is_excluded(c.name)) entry(c.name);
  for (const std::string& k : keys) entry("\"" + k + "\"");
  for (std::string_view t : kTokens) entry(t);
  std::cout << fmt::format("{} seed inputs, {} dictionary entries\n", blocks.size(), entries);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: kesto-fuzz-corpus SEEDS OUT_DIR DICT_FILE\n";
    return 2;
  }
  try {
    return run(argv[1], argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
