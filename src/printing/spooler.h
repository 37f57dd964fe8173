// The system's print spooler, CUPS: the print queues it offers and one raw
// job per print. A chosen printer is a CUPS queue name; its bytes go to the
// queue unchanged (raw format), so a queue without a driver delivers the
// ESC/POS stream to the printer as it is.
//
// Rules easy to break:
//   - kSpoolerTimeLimit bounds a whole call, not each exchange in it: one
//     print (connecting, looking the queue up, the job with all its copies
//     and the drawer kick, and cancelling a half-sent job) or one printer
//     list ends within it, from one deadline taken at its start; a print's
//     own exchanges stop a little earlier to leave time for the cancelling.
//   - These calls block their caller while they run. The commands run them on
//     the one command queue (CommandMode::queued: a single thread of its
//     own), never on the window's thread, one at a time in the order asked:
//     a scheduler that stopped answering holds each call in that queue up to
//     the limit, and the window not at all.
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
