// The health request's reply as the header's indicator shows it: ok for a
// status below 400, else a sentence for the shop and a bounded technical
// note, whatever the network module described.
#include <fuzzer/FuzzedDataProvider.h>

#include "support/fuzzed_reply.h"
#include "support/text_checks.h"
#include "sync/server_status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesto;
  using namespace kesto::fuzzing;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzedDataProvider in(data, size);
  const NetReply reply = fuzzed_reply(in);
  ServerStatus status;
  read_health_reply(reply, status);
  const bool healthy = reply.outcome == NetOutcome::answered && reply.status < 400;
  if (status.ok != healthy) finding("the health does not follow the reply", input);
  if (!status.ok && status.detail.empty()) finding("an unhealthy server without a detail", input);
  check_display_text(status.detail, 200, "the detail", input);
  check_display_text(status.technical, 503, "the technical note", input);
  return 0;
}
