// The command bridge under fuzzing: an input is a short stream of calls in
// kesto-call's form ("NAME JSON-ARGS" per line), run in order through the
// dispatcher against the fuzz shop put back as seeded, as the page could
// send them. Excluded commands (command_policy.h) are skipped; names that
// are not in the table go through and must be answered "not found".
//
// The corpus starts from seeds.calls (valid calls of every command, and a
// few known hostile ones), which kesto-fuzz-corpus checks and writes out.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string_view>

#include "dispatcher/command_policy.h"
#include "support/fuzz_shop.h"

namespace {

// More calls than any sequence the seeds need, few enough that an input
// stays well within the time limit.
constexpr std::size_t kMaxCallsPerInput = 8;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto problems = kesto::fuzzing::command_policy_problems();
  if (!problems.empty()) {
    for (const std::string& p : problems) std::cerr << p << '\n';
    std::exit(2);
  }
  kesto::fuzzing::FuzzShop::get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesto::fuzzing;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzShop& shop = FuzzShop::get();
  shop.reset();
  for (const Call& call : parse_calls(input, kMaxCallsPerInput)) {
    if (is_excluded(call.name)) continue;
    shop.call(call, input);
  }
  shop.check_invariants(input);
  return 0;
}
