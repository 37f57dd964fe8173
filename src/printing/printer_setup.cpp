/*
 * Checks and translates the texts exchanged while a printer is set up; nothing here starts a
 * program or writes a file. parse_lpinfo_devices turns a device listing into records,
 * scan_document writes records as JSON, and build_scan_result reads JSON of that same shape into
 * printers and ports, giving each port a kind and the queues that use it. checked_queue_name and
 * check_device_uri refuse unfit input by throwing CommandError, and the last three functions
 * choose the sentence that explains a failure.
 */
#include "printing/printer_setup.h"

#include <glib.h>

#include <algorithm>
#include <set>

#include "common/error.h"
#include "common/json.h"
#include "common/text.h"
#include "common/utf8.h"

namespace kesto {

namespace {

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return ascii_upper(c); });
  return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_upper(x) == ascii_upper(y);
         });
}

// A letter or a number of any script, or a mark that belongs to one (an
// accent typed as a character of its own, a vowel sign of Devanagari).
bool letter_or_number(char32_t c) {
  switch (g_unichar_type(static_cast<gunichar>(c))) {
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void unreadable() {
  throw CommandError(kScanUnreadable);
}

// The document, or unreadable: not JSON, text after the value, or an object
// naming a key twice (which nlohmann would settle silently by keeping the
// last one).
Json parse_strictly(std::string_view text) {
  // One set of keys for each object still open, innermost last, so the same key may appear in two
  // objects. {"name":"A","name":"B"} is refused, while a list of two objects with one "name" each
  // passes.
  std::vector<std::set<std::string>> open_objects;
  bool repeated = false;
  const Json::parser_callback_t note_keys = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second)
          repeated = true;
        break;
      default:
        break;
    }
    return true;
  };
  // With exceptions off, a syntax error comes back as a discarded value, so it ends in the same
  // refusal as a repeated key or a top-level list.
  Json doc = Json::parse(text.begin(), text.end(), note_keys, /*allow_exceptions=*/false);
  if (doc.is_discarded() || repeated || !doc.is_object()) unreadable();
  return doc;
}

// The list under `key`: absent is empty, anything but a list is unreadable.
const Json& list_at(const Json& object, const char* key) {
  // Static because a reference to it is returned. A list that is found is a reference into object,
  // good only while object lives.
  static const Json empty = Json::array();
  const auto it = object.find(key);
  if (it == object.end()) return empty;
  if (!it->is_array()) unreadable();
  return *it;
}

std::string required_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) unreadable();
  return it->get<std::string>();
}

// Absent or null is empty; anything but a text is unreadable.
std::string optional_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) unreadable();
  return it->get<std::string>();
}

}  // namespace

// USB in the name or description is looked for before the other kinds, so COM3 described as "USB
// Serial Port" is usb, not serial. CUPS addresses fit the same prefixes: serial:/dev/ttyS0 in
// capitals starts with SERIAL: and gives serial, while a socket address that does not mention USB
// gives other.
std::string port_kind(std::string_view name, std::string_view description) {
  const std::string n = ascii_upper(name);
  const std::string d = ascii_upper(description);
  if (n.size() >= 3 &&
      (starts_with(n, "USB") || starts_with(n, "TMUSB") || starts_with(n, "ESDPRT")))
    return "usb";
  if (d.find("USB") != std::string::npos) return "usb";
  if (n.size() < 3) return "other";
  if (starts_with(n, "COM") || starts_with(n, "SERIAL:")) return "serial";
  if (starts_with(n, "LPT") || starts_with(n, "PARALLEL:")) return "parallel";
  return "other";
}

// Reads port_text as a comma-separated list and compares whole items, not parts. For "LPT1:, COM3"
// and "com3" the first item differs and the second, trimmed, matches; "COM10" would not match
// "COM1".
bool port_text_names(std::string_view port_text, std::string_view port_name) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = port_text.find(',', start);
    const std::string_view item = port_text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (equal_ignoring_ascii_case(trim_view(item), port_name)) return true;
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

PrinterScanResult build_scan_result(std::string_view scan_document) {
  const Json doc = parse_strictly(scan_document);
  PrinterScanResult result;
  for (const Json& p : list_at(doc, "printers")) {
    if (!p.is_object()) unreadable();
    result.printers.push_back(
        {required_text(p, "name"), optional_text(p, "port"), optional_text(p, "driver")});
  }
  // Ports are read after printers, whatever their order in the document, because used_by is filled
  // from the printers already in the result.
  for (const Json& p : list_at(doc, "ports")) {
    if (!p.is_object()) unreadable();
    PrinterPort port;
    port.name = required_text(p, "name");
    port.description = optional_text(p, "description");
    port.kind = port_kind(port.name, port.description);
    for (const SystemPrinter& printer : result.printers)
      if (port_text_names(printer.port, port.name)) port.used_by.push_back(printer.name);
    result.ports.push_back(std::move(port));
  }
  // Names compare byte by byte, so COM10 comes before COM2; ports of the same name keep the
  // document's order.
  std::stable_sort(result.ports.begin(), result.ports.end(),
                   [](const PrinterPort& a, const PrinterPort& b) { return a.name < b.name; });
  // An absent key leaves the result's default; null is refused here, unlike in the optional texts.
  if (const auto it = doc.find("genericDriver"); it != doc.end()) {
    if (!it->is_boolean()) unreadable();
    result.generic_driver = it->get<bool>();
  }
  return result;
}

std::string scan_document(const std::vector<ScannedDevice>& devices,
                          const std::vector<ScannedQueue>& queues, bool generic_driver) {
  Json ports = Json::array();
  for (const ScannedDevice& d : devices) {
    // An entry without a colon is a bare scheme, with no address to print to.
    if (d.uri.find(':') == std::string::npos) continue;
    // CUPS says "Unknown" when it knows no make and model.
    const std::string& described =
        !d.info.empty() ? d.info : (d.make_and_model == "Unknown" ? d.info : d.make_and_model);
    // The description is info, else the make and model unless that is "Unknown", else null, which
    // optional_text reads back as empty.
    ports.push_back(
        {{"name", d.uri}, {"description", described.empty() ? Json(nullptr) : Json(described)}});
  }
  Json printers = Json::array();
  for (const ScannedQueue& q : queues)
    printers.push_back(
        {{"name", q.name},
         {"port", q.device_uri.empty() ? Json(nullptr) : Json(q.device_uri)},
         {"driver", q.make_and_model.empty() ? Json(nullptr) : Json(q.make_and_model)}});
  // Bytes that are not UTF-8 (a device's own description may hold any)
  // become U+FFFD rather than spoiling the document.
  return Json{{"ports", ports}, {"printers", printers}, {"genericDriver", generic_driver}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
}

std::vector<ScannedDevice> parse_lpinfo_devices(std::string_view text) {
  std::vector<ScannedDevice> devices;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool indented = !line.empty() && (line.front() == ' ' || line.front() == '\t');
    const std::size_t eq = line.find(" = ");
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : line.substr(eq + 3);
    if (starts_with(line, "Device: uri") && eq != std::string_view::npos) {
      devices.push_back({std::string(value), {}, {}});
    } else if (indented && eq != std::string_view::npos && !devices.empty()) {
      const std::string_view key = trim_view(line.substr(0, eq));
      if (key == "info") devices.back().info = std::string(value);
      if (key == "make-and-model") devices.back().make_and_model = std::string(value);
    }
  }
  return devices;
}

std::string checked_queue_name(std::string_view name) {
  std::string trimmed = trim(name);
  const std::u32string chars = decode_utf8(trimmed);
  // Text that decoding and encoding do not give back unchanged is refused, so the characters
  // tested below stand for exactly the bytes returned.
  if (trimmed.empty() || encode_utf8(chars) != trimmed) throw CommandError(kQueueNameRefused);
  for (const char32_t c : chars)
    if (c != '-' && c != '.' && c != '_' && !letter_or_number(c))
      throw CommandError(kQueueNameRefused);
  // A leading hyphen could pass for an option on a command line, and "." or ".." for a directory;
  // "..a" is accepted. front() relies on the empty name having been refused above.
  if (trimmed.front() == '-' || trimmed.find_first_not_of('.') == std::string::npos)
    throw CommandError(kQueueNameForm);
  if (chars.size() > kQueueNameMaxChars || trimmed.size() > kQueueNameMaxBytes)
    throw CommandError(kQueueNameTooLong);
  return trimmed;
}

// Without a colon the whole text is the answer, so "usb" alone gives usb and check_device_uri has
// to test for the colon itself. The view points into uri.
std::string_view uri_scheme(std::string_view uri) {
  return uri.substr(0, uri.find(':'));
}

void check_device_uri(std::string_view uri) {
  if (uri.empty() || uri.size() > kPortMaxBytes) throw CommandError(kPortRefused);
  for (const char ch : uri) {
    const auto c = static_cast<unsigned char>(ch);
    // This leaves printable ASCII without the space, quotes and backslash; a space has to come as
    // %20.
    if (c < 0x21 || c > 0x7E || ch == '"' || ch == '\'' || ch == '\\')
      throw CommandError(kPortRefused);
  }
  const std::size_t colon = uri.find(':');
  const std::string_view scheme = uri_scheme(uri);
  if (colon == std::string_view::npos ||
      (scheme != "usb" && scheme != "serial" && scheme != "parallel" && scheme != "socket"))
    throw CommandError(kPortRefused);
  const std::string_view address = uri.substr(colon + 1);
  if (address.find_first_not_of('/') == std::string_view::npos) throw CommandError(kPortRefused);
}

std::optional<std::string> elevated_failure_text(ElevatedEnd end, SetupStep step,
                                                 std::string_view start_error) {
  const bool scan = step == SetupStep::scan;
  switch (end) {
    case ElevatedEnd::done:
      return std::nullopt;
    case ElevatedEnd::dismissed:
      return std::string(
                 "Hace falta aceptar el aviso del sistema (escribir la contraseña de "
                 "administrador) para ") +
             (scan ? "buscar la impresora." : "crear la cola.");
    case ElevatedEnd::not_started:
      return "No se pudo pedir permiso de administrador: " + encode_utf8(decode_utf8(start_error));
    // A failed run and one out of time share the closing text, which depends on the step alone.
    case ElevatedEnd::failed:
    case ElevatedEnd::timed_out:
      break;
  }
  return scan ? std::string(kScanRefused)
              : std::string(
                    "El sistema no terminó de crear la cola. Inténtalo de nuevo o hazlo a mano "
                    "con los pasos de abajo.");
}

std::string create_refused_text(std::string_view scheduler_message) {
  return kCreateRefusedPrefix + encode_utf8(decode_utf8(trim_view(scheduler_message)));
}

std::string backend_missing_text(std::string_view scheme) {
  const std::string s(scheme);
  // usb has a sentence of its own because the general one advises connecting the printer by USB.
  if (scheme == "usb")
    return "CUPS no tiene en este equipo cómo imprimir por «usb» (le falta ese programa, del "
           "paquete cups).";
  return "CUPS no tiene en este equipo cómo imprimir por puertos «" + s +
         "»: conecta la impresora por USB o elige otro puerto.";
}

}  // namespace kesto
