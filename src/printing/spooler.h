// The system's print spooler, CUPS: the print queues it offers and one raw
// job per print. A chosen printer is a CUPS queue name; its bytes go to the
// queue unchanged (raw format), so a queue without a driver delivers the
// ESC/POS stream to the printer as it is.
//
// Rules easy to break:
//   - A whole print (connecting, every exchange, and cancelling a half-sent
//     job) or printer list ends within kSpoolerTimeLimit. The prints run in
//     order on a thread of their own, never the window's; a scheduler that
//     stopped answering costs the next print in line that long, not more.
//   - The queue is looked up before the job is made: asked for a queue it
//     does not have, CUPS answers with a text that points elsewhere.
//   - Acceptance by the scheduler is success. A job on a queue whose printer
//     is unreachable waits there; queues this program creates abort such
//     jobs instead, so a ticket never comes out (or opens the drawer) hours
//     later.
//   - libcups is opened on first use, not linked: it brings Kerberos,
//     Avahi and GnuTLS into the process, which the start need not pay for.
//   - The scheduler is the one libcups finds by itself (CUPS_SERVER, the
//     client configuration, the local socket); tests point CUPS_SERVER at a
//     scheduler of their own.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kesto {

inline constexpr const char* kTicketJobName = "Ticket Kesto";
inline constexpr std::chrono::seconds kSpoolerTimeLimit{6};

// The names of the scheduler's queues and classes (instances left out),
// sorted by their bytes. Throws "No se pudieron leer las impresoras del
// sistema" when the scheduler cannot be asked.
std::vector<std::string> list_printers();

// One job "Ticket Kesto" of one raw document holding `bytes` on the queue;
// empty bytes send nothing. Throws the failure's text.
void send_raw_to_printer(const std::string& printer_name, std::string_view bytes);

}  // namespace kesto
