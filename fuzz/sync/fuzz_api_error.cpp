// The server's error body ({"error": {"code", "message"}}) as any reply may
// carry it: read leniently, the texts made safe to show and bounded.
#include <fuzzer/FuzzedDataProvider.h>

#include "support/fuzzed_reply.h"
#include "support/text_checks.h"
#include "sync/server_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesto;
  using namespace kesto::fuzzing;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzedDataProvider in(data, size);
  const NetReply reply = fuzzed_reply(in);
  const ApiError error = read_api_error(reply);
  // 500 and 100 bytes, plus the "…" that marks a cut.
  check_display_text(error.message, 503, "the error's message", input);
  check_display_text(error.code, 103, "the error's code", input);
  return 0;
}
