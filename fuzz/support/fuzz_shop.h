// The shop the fuzz targets work on: a data folder made once per process
// (on /dev/shm when there is one, so a commit's sync costs nothing), filled
// by the calls of shop.calls through the real dispatcher, then kept as bytes.
// Every input starts from that same shop (the file put back, a new
// authorisation state), so a finding reproduces from its input alone; an
// input that needs a sequence carries several calls.
//
// What counts as a finding, besides a crash, a sanitizer report or a hang:
//   - an answer that is not well formed: a success whose payload is not
//     JSON, an empty error text, an error text that is not UTF-8, or the
//     bridge's last resort ("terminó de forma anormal"), which means a
//     failure nobody turned into a clear text;
//   - a failed call that changed the shop (the report cache apart, and the
//     two commands that write in steps by design, see kPartialWriters);
//   - a broken invariant after the input (support/shop_invariants.h).
// A finding prints what ran and ends the process with abort(), which
// libFuzzer reports as a crash and keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/dispatcher.h"
#include "common/app_context.h"
#include "db/connection.h"

namespace kesto::fuzzing {

// One line of a stream as kesto-call reads it: "NAME [JSON-ARGS]", blank
// arguments read as {}. In the seed files a line may start with "!": the
// call is expected to fail.
struct Call {
  std::string name;
  std::string args;
  bool expect_error = false;
};

// The calls of a text, at most `max_calls`; blank lines and lines starting
// with "#" are skipped.
std::vector<Call> parse_calls(std::string_view text, std::size_t max_calls = SIZE_MAX);

// The blocks of a seed file: lines up to a blank line, comment lines
// ("#" first) belonging to none. Each block is one input.
std::vector<std::string> read_seed_blocks(const std::filesystem::path& file);

// The call as one stream line (without "!"), for reports and corpus files.
std::string call_line(const Call& call);

inline constexpr const char* kDownloadsMark = "$DOWNLOADS";
inline constexpr const char* kExportName = "Kesto - Reporte 2025-03-01 a 2025-03-31.xlsx";

// Ends the process as a finding, after printing `what` and `context`.
[[noreturn]] void finding(std::string_view what, std::string_view context);

class FuzzShop {
 public:
  // The process's shop, made on first use from shop.calls; any failure
  // there ends the process (the fuzz run cannot start).
  static FuzzShop& get();

  FuzzShop(const FuzzShop&) = delete;
  FuzzShop& operator=(const FuzzShop&) = delete;
  ~FuzzShop();

  // Back to the shop as seeded.
  void reset();

  const AppContext& app() const { return app_; }

  // Runs one call through the dispatcher and checks its answer and, when it
  // failed, that it changed nothing; `context` (the whole input) goes into
  // a finding's report. "$DOWNLOADS" in the arguments becomes the export
  // folder, which holds one export to open (kExportName).
  Answer call(const Call& call, std::string_view context);

  // Ends the process as a finding when an invariant is broken.
  void check_invariants(std::string_view context);

 private:
  FuzzShop();
  std::string content();  // the shop's rows, the report cache apart

  std::filesystem::path root_;
  AppContext app_;
  std::string pristine_;          // kesto.db as seeded
  std::string pristine_content_;  // content() of it
  std::unique_ptr<Dispatcher> dispatcher_;
  std::optional<Db> keeper_;  // held between calls, as the program does
  // The keeper's data_version when the file was put back: while it stays,
  // nothing was written since.
  std::int64_t reset_version_ = 0;
  std::string last_content_;
};

}  // namespace kesto::fuzzing
