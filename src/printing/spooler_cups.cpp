// The spooler on CUPS, through the libcups that cups_client.h opens on
// first use.
#include <algorithm>

#include "common/error.h"
#include "common/text.h"
#include "common/utf8.h"
#include "printing/cups_client.h"
#include "printing/spooler.h"

namespace kesto {

namespace {

// The part of a print's time kept for cancelling a half-made job when the
// print fails: the print's own exchanges end this much before its deadline.
constexpr std::chrono::milliseconds kCleanUpShare{1500};

// CUPS refuses these in a queue name; a name holding one cannot be a queue,
// and would change the request's address if sent.
bool valid_queue_name(std::string_view name) {
  if (name.empty() || name.size() > 127) return false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || ch == '/' || ch == '\\' || ch == '?' || ch == '#' || ch == '\'' ||
        ch == '"')
      return false;
  }
  return encode_utf8(decode_utf8(name)) == name;
}

// Whether the scheduler answers for a queue of that name.
bool queue_exists(const CupsLibrary& cups, const CupsConnection& http, const std::string& name) {
  const std::string uri = queue_uri(cups, name);
  if (uri.empty()) return false;
  ipp_t* request = cups.new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                  cups.user());
  cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                  "printer-name");
  ipp_t* response = cups.do_request(http.get(), request, "/");  // frees the request
  const bool found = response != nullptr && !ipp_failed(cups.status_code(response));
  if (response != nullptr) cups.ipp_delete(response);
  return found;
}

// The name inside a message, made safe to show: a name with broken UTF-8
// would break the answer carrying it.
std::string shown(const std::string& name) {
  return encode_utf8(decode_utf8(name));
}

}  // namespace

std::vector<std::string> list_printers() {
  constexpr const char* kUnreadable = "No se pudieron leer las impresoras del sistema";
  const CupsLibrary* cups = cups_library();
  if (cups == nullptr) throw CommandError(kUnreadable);
  CupsConnection http(*cups, kSpoolerTimeLimit);
  if (http.get() == nullptr) throw CommandError(kUnreadable);
  // One request, so that a scheduler that stopped answering costs one time
  // limit. Instances (a user's saved option sets, "b/copia") are not
  // printers and are not asked for.
  ipp_t* request = new_cups_request(*cups, IPP_OP_CUPS_GET_PRINTERS);
  cups->add_string(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                   "printer-name");
  const CupsResponse response(*cups, http, request, "/");
  std::vector<std::string> names;
  // No queue at all is answered as "not found": an empty list, not a failure.
  if (response.failed()) {
    if (response.status() == IPP_STATUS_ERROR_NOT_FOUND) return names;
    throw CommandError(kUnreadable);
  }
  response.each_record(
      IPP_TAG_PRINTER,
      [&](std::string_view attribute, ipp_attribute_t* a) {
        if (attribute != "printer-name") return;
        const std::string name = response.text(a);
        if (!name.empty() && encode_utf8(decode_utf8(name)) == name) names.push_back(name);
      },
      [] {});
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void send_raw_to_printer(const std::string& printer_name, std::string_view bytes) {
  if (bytes.empty()) return;
  const std::string not_opened = "No se pudo abrir la impresora «" + shown(printer_name) + "»";
  const CupsLibrary* cups = cups_library();
  if (cups == nullptr || !valid_queue_name(printer_name)) throw CommandError(not_opened);
  const auto deadline = CupsConnection::Clock::now() + kSpoolerTimeLimit;
  CupsConnection http(*cups, deadline - kCleanUpShare);
  if (http.get() == nullptr || !queue_exists(*cups, http, printer_name))
    throw CommandError(not_opened);

  const char* queue = printer_name.c_str();
  const int job = cups->create_job(http.get(), queue, kTicketJobName, 0, nullptr);
  if (job == 0)
    throw CommandError("La impresora «" + shown(printer_name) + "» no aceptó el trabajo");
  // From here a failure leaves a job without its document (or with part of
  // it): it is cancelled, on a connection of its own since this one may be
  // half-way through a request, so that nothing prints later on its own.
  auto fail = [&](const char* text) {
    CupsConnection cleanup(*cups, deadline);
    if (cleanup.get() != nullptr) cups->cancel_job(cleanup.get(), queue, job, 0);
    throw CommandError(text);
  };
  if (cups->start_document(http.get(), queue, job, kTicketJobName, CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE)
    fail("La impresora no aceptó la página");
  constexpr const char* kNotSent = "No se pudo enviar el ticket completo a la impresora";
  if (cups->write_request_data(http.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
    fail(kNotSent);
  // The scheduler's answer to the whole document: a failure here is a
  // failure, not a printed ticket.
  if (ipp_failed(cups->finish_document(http.get(), queue))) fail(kNotSent);
}

}  // namespace kesto
