// The reply to one upload pass: accepted only when the server answered a 2xx
// to a request that carried the credential; anything else is a refusal with
// a text the settings can show.
#include <fuzzer/FuzzedDataProvider.h>

#include "support/fuzzed_reply.h"
#include "support/text_checks.h"
#include "sync/sync_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesto;
  using namespace kesto::fuzzing;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzedDataProvider in(data, size);
  ServerReply reply;
  reply.no_credential = in.ConsumeBool();
  reply.net = fuzzed_reply(in);
  const auto refusal = upload_refusal(reply);
  const bool accepted = !reply.no_credential && reply.net.outcome == NetOutcome::answered &&
                        reply.net.status >= 200 && reply.net.status <= 299;
  if (accepted != !refusal.has_value())
    finding(accepted ? "an accepted pass was refused" : "a pass was taken as accepted", input);
  if (refusal) check_display_text(*refusal, 800, "the refusal", input);
  return 0;
}
