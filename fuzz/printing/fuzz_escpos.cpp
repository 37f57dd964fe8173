// The ESC/POS encoder with lines of any bytes and any style values: one
// byte per character, style commands only on a change, the fixed ending.
#include <fuzzer/FuzzedDataProvider.h>

#include "printing/escpos.h"
#include "printing/escpos_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesto;
  FuzzedDataProvider in(data, size);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<TicketLine> lines;
  while (in.remaining_bytes() > 0 && lines.size() < 200) {
    TicketLine line;
    line.align = in.ConsumeIntegral<std::uint8_t>();
    line.bold = in.ConsumeIntegral<std::uint8_t>();
    line.size = in.ConsumeIntegral<std::uint8_t>();
    line.text = in.ConsumeRandomLengthString(400);
    lines.push_back(std::move(line));
  }
  kesto::fuzzing::check_escpos(escpos_encode(lines), lines, true, input);
  return 0;
}
