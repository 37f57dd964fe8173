// The printer set-up's records on the wire: what a scan found.
#pragma once

#include "bridge/wire.h"
#include "printing/printer_setup.h"

namespace kesto {

// Describes the result of a printer scan as constexpr tuples of wire key and member pointer. The
// scan result gathers ports and installed printers as two separate members, and their own keys
// stand in the descriptions above it.
template <>
struct Wire<PrinterPort> {
  static constexpr std::string_view name = "PrinterPort";
  static constexpr auto fields =
      std::tuple{field("name", &PrinterPort::name), field("description", &PrinterPort::description),
                 field("kind", &PrinterPort::kind), field("used_by", &PrinterPort::used_by)};
};

// The port goes under the key port, whereas a PrinterPort gives its own as name. Matching a
// printer to its port means comparing those two.
template <>
struct Wire<SystemPrinter> {
  static constexpr std::string_view name = "SystemPrinter";
  static constexpr auto fields =
      std::tuple{field("name", &SystemPrinter::name), field("port", &SystemPrinter::port),
                 field("driver", &SystemPrinter::driver)};
};

template <>
struct Wire<PrinterScanResult> {
  static constexpr std::string_view name = "PrinterScanResult";
  static constexpr auto fields = std::tuple{
      field("ports", &PrinterScanResult::ports), field("printers", &PrinterScanResult::printers),
      field("generic_driver", &PrinterScanResult::generic_driver),
      field("default_name", &PrinterScanResult::default_name)};
};

}  // namespace kesto
