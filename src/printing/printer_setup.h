// Setting a receipt printer up: finding where it is plugged in, which queues
// already print there, and making a raw queue for it. This file is the part
// that knows no scheduler: the scan document and what it becomes, the kind
// of a port, the checks of a queue name and a device address, and the texts
// that each outcome of the set-up is told with. printer_setup_cups.cpp feeds
// it from CUPS.
//
// A "port" is a CUPS device address (usb://EPSON/TM-T20II?serial=..., or
// socket://192.168.1.50:9100); a queue prints on the port its device-uri
// names.
//
// Rules easy to break:
//   - The scan document is read strictly: a key given twice, a value of
//     another type or text after the value makes it unreadable, never a
//     half-read list.
//   - Ports are sorted by their names' bytes, stably; queues keep the
//     scheduler's order.
//   - A name or an address reaches the scheduler, or the command line of an
//     elevated program, only after its check.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesto {

// The name the wizard proposes for a new queue. CUPS takes no space in a
// queue name.
inline constexpr const char* kDefaultQueueName = "Kesto_Ticket";

inline constexpr const char* kScanRefused = "El sistema no dejó leer la lista de impresoras";
inline constexpr const char* kScanUnreadable = "No se entendió la lista de impresoras del sistema";
inline constexpr const char* kQueueNameRefused =
    "El nombre de la cola solo puede llevar letras, números, guiones, puntos y guiones bajos, "
    "sin espacios.";
// CUPS takes these names, but no job reaches them: the print commands read
// a leading '-' as an option ("-E", "--help"), and a queue's address
// (/printers/..) reads "." and ".." as steps between folders.
inline constexpr const char* kQueueNameForm =
    "El nombre de la cola no puede empezar con guion ni ser solo puntos.";
inline constexpr const char* kQueueNameTooLong =
    "El nombre de la cola es demasiado largo: acórtalo (hasta 60 letras, menos si usa otros "
    "alfabetos).";
inline constexpr const char* kPortRefused = "Ese puerto no es válido";
inline constexpr const char* kSchedulerSilent =
    "CUPS, el servicio de impresión del sistema, no contestó. Revisa que esté instalado y "
    "encendido, y vuelve a intentarlo.";
inline constexpr const char* kCupsMissing =
    "Falta CUPS, el servicio de impresión del sistema (paquete cups).";
inline constexpr const char* kCreateRefusedPrefix = "CUPS no pudo crear la cola: ";

// At most this many characters, and this many bytes (CUPS' own limit).
inline constexpr std::size_t kQueueNameMaxChars = 60;
inline constexpr std::size_t kQueueNameMaxBytes = 127;
inline constexpr std::size_t kPortMaxBytes = 1024;

struct PrinterPort {
  std::string name;                  // the device address
  std::string description;           // what the device calls itself; empty when unknown
  std::string kind;                  // "usb", "serial", "parallel" or "other"
  std::vector<std::string> used_by;  // the queues printing on it, in queue order
};

struct SystemPrinter {
  std::string name;
  std::string port;    // its device address(es), as the scheduler gave them
  std::string driver;  // its make and model; "Local Raw Printer" for a raw queue
};

struct PrinterScanResult {
  std::vector<PrinterPort> ports;
  std::vector<SystemPrinter> printers;
  bool generic_driver = false;  // whether raw queues can be made
  std::string default_name = kDefaultQueueName;
};

// The kind of a port from its address and description: "usb" for USB
// addresses (and any port whose description mentions USB), "serial" for
// serial: and COM ports, "parallel" for parallel: and LPT ports, else "other".
std::string port_kind(std::string_view name, std::string_view description);

// Whether a queue's port text (addresses separated by commas) names the
// port: an item, trimmed, equal to the name with ASCII letters compared
// without regard to case.
bool port_text_names(std::string_view port_text, std::string_view port_name);

// The scan document: one JSON object
//   {"ports": [{"name": text, "description": text|null}, ...],
//    "printers": [{"name": text, "port": text|null, "driver": text|null}, ...],
//    "genericDriver": true|false}
// (absent keys read as empty lists and false; other keys are ignored).
// Throws kScanUnreadable for anything else.
PrinterScanResult build_scan_result(std::string_view scan_document);

// A device the scheduler found, as it describes it.
struct ScannedDevice {
  std::string uri;
  std::string info;
  std::string make_and_model;
};
// A queue the scheduler holds.
struct ScannedQueue {
  std::string name;
  std::string device_uri;
  std::string make_and_model;
};
// The scan document for these devices and queues. A device whose address
// has no ':' is a kind of connection offering itself without a printer
// behind it (CUPS lists "socket" so), not a port, and is left out.
std::string scan_document(const std::vector<ScannedDevice>& devices,
                          const std::vector<ScannedQueue>& queues, bool generic_driver);

// The devices in `lpinfo -l -v`'s answer: a "Device: uri = ..." line starts
// each one, indented "key = value" lines follow.
std::vector<ScannedDevice> parse_lpinfo_devices(std::string_view text);

// The queue name trimmed, or throws, in this order, kQueueNameRefused
// (empty, a character other than a letter or number of any script, '-',
// '.', '_', or text that is not UTF-8), kQueueNameForm (beginning with '-'
// or only points) or kQueueNameTooLong (over 60 characters or 127 bytes).
std::string checked_queue_name(std::string_view name);

// Throws kPortRefused unless `uri` is a device address a receipt printer can
// have: scheme usb, serial, parallel or socket, then ':' and an address;
// printable ASCII without spaces, quotes or backslashes; at most 1 KiB.
void check_device_uri(std::string_view uri);

// The scheme of a checked address ("usb", "serial", ...).
std::string_view uri_scheme(std::string_view uri);

// How a run of the elevated program ended.
enum class ElevatedEnd {
  done,         // exit status 0
  dismissed,    // the person closed the password prompt (status 126)
  failed,       // any other status, or killed
  timed_out,    // still running at the time limit
  not_started,  // the program could not be started
};

enum class SetupStep { scan, create };

// What a set-up step answers when the scheduler wanted administrator rights
// and the elevated program was asked to do it instead; none for `done`.
// `start_error` is the system's message when the program did not start.
std::optional<std::string> elevated_failure_text(ElevatedEnd end, SetupStep step,
                                                 std::string_view start_error = {});

// The text for a scheduler that refused to make the queue with its own
// message; a refusal without a message gets the prefix alone.
std::string create_refused_text(std::string_view scheduler_message);
// The text for a port whose kind of connection the scheduler has no program
// for (Debian's CUPS has none for serial or parallel ports).
std::string backend_missing_text(std::string_view scheme);

}  // namespace kesto
