// The printer set-up on CUPS: the scan asks the scheduler for the devices it
// can print to (its device daemon runs the backends) and for its queues; the
// creation asks it for a raw queue on a device. Debian lets only root and
// the group lpadmin do either: when the scheduler answers that the person
// lacks the rights, the same request is made once more by lpinfo or lpadmin
// run as the administrator through the context's elevation program.
//
// Both run on a worker thread and every exchange with the scheduler has a
// time limit, so a scheduler that is stopped or gone answers a text within
// seconds.
#pragma once

#include <string>

#include "common/app_context.h"
#include "printing/printer_setup.h"

namespace kesto {

inline constexpr const char* kLpinfoProgram = "/usr/sbin/lpinfo";
inline constexpr const char* kLpadminProgram = "/usr/sbin/lpadmin";

// The ports (devices on the kinds of connection a receipt printer uses), the
// queues with the port each prints on, and whether raw queues can be made.
PrinterScanResult printer_setup_scan(const AppContext& app);

// Creates the raw queue `name` (trimmed) on the device `port`, or points the
// queue of that name (letter case aside) at it: not shared, and a job for a
// printer that cannot be reached is dropped rather than kept to print later.
void printer_setup_create(const AppContext& app, const std::string& name, const std::string& port);

}  // namespace kesto
