// The server's replies, as the reply readers of src/sync see them, made from
// a fuzz input: its last bytes say how the exchange ended, the status
// (mostly a usual one, now and then any long), whether the body was read or
// passed its limit, and the kind of a transport failure; the rest of the
// input is the text, which goes into the body, the failure's description
// and the kept header alike (each reader reads the one it reads). So a
// corpus of plain reply bodies mutates the part that matters most.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "sync/net_module.h"

namespace kesto::fuzzing {

inline NetReply fuzzed_reply(FuzzedDataProvider& in) {
  NetReply r;
  // FuzzedDataProvider takes numbers from the end of the input.
  r.outcome = static_cast<NetOutcome>(in.ConsumeIntegralInRange<int>(0, 4));
  r.status =
      in.ConsumeBool() ? in.ConsumeIntegralInRange<long>(100, 599) : in.ConsumeIntegral<long>();
  r.body_read = in.ConsumeBool();
  r.body_too_big = in.ConsumeBool();
  r.kind = static_cast<TransportKind>(in.ConsumeIntegralInRange<int>(0, 12));
  r.body = in.ConsumeRemainingBytesAsString();
  r.description = r.body;
  r.header_value = r.body;
  return r;
}

}  // namespace kesto::fuzzing
