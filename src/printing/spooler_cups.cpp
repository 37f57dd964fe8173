// The spooler on CUPS. libcups is opened with dlopen the first time a print
// or a printer list is asked for; its headers give the functions' types, so
// nothing here is declared by hand.
#include <cups/cups.h>
#include <dlfcn.h>

#include <algorithm>
#include <mutex>

#include "common/error.h"
#include "common/text.h"
#include "common/utf8.h"
#include "printing/spooler.h"

namespace kesto {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLibrary = "libcups.so.2";
constexpr int kConnectMs = 3000;
constexpr double kWaitSlice = 0.25;  // seconds
// How long a clean-up (cancelling a half-made job) may still take once the
// print itself has failed.
constexpr std::chrono::seconds kCleanUpLimit{2};

struct CupsLibrary {
  decltype(&::cupsServer) server;
  decltype(&::cupsUser) user;
  decltype(&::cupsEncryption) encryption;
  decltype(&::ippPort) port;
  decltype(&::httpConnect2) connect;
  decltype(&::httpClose) close;
  decltype(&::httpSetTimeout) set_timeout;
  decltype(&::httpAssembleURI) assemble_uri;
  decltype(&::ippNewRequest) new_request;
  decltype(&::ippAddString) add_string;
  decltype(&::ippDelete) ipp_delete;
  decltype(&::ippGetStatusCode) status_code;
  decltype(&::cupsDoRequest) do_request;
  decltype(&::cupsLastError) last_error;
  decltype(&::cupsGetDests2) get_dests;
  decltype(&::cupsFreeDests) free_dests;
  decltype(&::cupsCreateJob) create_job;
  decltype(&::cupsStartDocument) start_document;
  decltype(&::cupsWriteRequestData) write_request_data;
  decltype(&::cupsFinishDocument) finish_document;
  decltype(&::cupsCancelJob2) cancel_job;
};

template <class F>
bool resolve(void* handle, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(handle, name));
  return fn != nullptr;
}

// Null when the library is missing or lacks a function. The handle is kept
// for the life of the process: libcups keeps per-thread state.
const CupsLibrary* cups_library() {
  static std::once_flag once;
  static CupsLibrary lib;
  static bool loaded = false;
  std::call_once(once, [] {
    void* h = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) return;
    loaded =
        resolve(h, "cupsServer", lib.server) && resolve(h, "cupsUser", lib.user) &&
        resolve(h, "cupsEncryption", lib.encryption) && resolve(h, "ippPort", lib.port) &&
        resolve(h, "httpConnect2", lib.connect) && resolve(h, "httpClose", lib.close) &&
        resolve(h, "httpSetTimeout", lib.set_timeout) &&
        resolve(h, "httpAssembleURI", lib.assemble_uri) &&
        resolve(h, "ippNewRequest", lib.new_request) &&
        resolve(h, "ippAddString", lib.add_string) && resolve(h, "ippDelete", lib.ipp_delete) &&
        resolve(h, "ippGetStatusCode", lib.status_code) &&
        resolve(h, "cupsDoRequest", lib.do_request) &&
        resolve(h, "cupsLastError", lib.last_error) && resolve(h, "cupsGetDests2", lib.get_dests) &&
        resolve(h, "cupsFreeDests", lib.free_dests) &&
        resolve(h, "cupsCreateJob", lib.create_job) &&
        resolve(h, "cupsStartDocument", lib.start_document) &&
        resolve(h, "cupsWriteRequestData", lib.write_request_data) &&
        resolve(h, "cupsFinishDocument", lib.finish_document) &&
        resolve(h, "cupsCancelJob2", lib.cancel_job);
  });
  return loaded ? &lib : nullptr;
}

bool ipp_failed(ipp_status_t status) {
  return status >= IPP_STATUS_REDIRECTION_OTHER_SITE;
}

// One connection to the scheduler whose every wait ends at a deadline: libcups
// asks the callback whenever a read or write has waited kWaitSlice, and gives
// up when it says so. The slice is short because a failed request may be
// followed by a few more inside libcups (the printer list asks several
// things), each of which waits one slice before it hears "no".
class Connection {
 public:
  Connection(const CupsLibrary& cups, std::chrono::seconds limit)
      : cups_(cups), deadline_(Clock::now() + limit) {
    http_ = cups_.connect(cups_.server(), cups_.port(), nullptr, AF_UNSPEC, cups_.encryption(), 1,
                          kConnectMs, nullptr);
    if (http_ != nullptr) cups_.set_timeout(http_, kWaitSlice, &Connection::keep_waiting, this);
  }
  ~Connection() {
    if (http_ != nullptr) cups_.close(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  http_t* get() const { return http_; }

 private:
  static int keep_waiting(http_t*, void* self) {
    return Clock::now() < static_cast<Connection*>(self)->deadline_ ? 1 : 0;
  }

  const CupsLibrary& cups_;
  Clock::time_point deadline_;
  http_t* http_ = nullptr;
};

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
bool queue_exists(const CupsLibrary& cups, const Connection& http, const std::string& name) {
  char uri[1024];
  const std::string resource = "/printers/" + name;
  if (cups.assemble_uri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                        cups.port(), resource.c_str()) < HTTP_URI_STATUS_OK)
    return false;
  ipp_t* request = cups.new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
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
  Connection http(*cups, kSpoolerTimeLimit);
  if (http.get() == nullptr) throw CommandError(kUnreadable);
  cups_dest_t* dests = nullptr;
  const int count = cups->get_dests(http.get(), &dests);
  // No queue at all is answered as "not found": an empty list, not a failure.
  const ipp_status_t status = cups->last_error();
  if (count == 0 && ipp_failed(status) && status != IPP_STATUS_ERROR_NOT_FOUND) {
    cups->free_dests(count, dests);
    throw CommandError(kUnreadable);
  }
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& d = dests[i];
    if (d.instance != nullptr || d.name == nullptr) continue;
    const std::string name = d.name;
    if (name.empty() || encode_utf8(decode_utf8(name)) != name) continue;
    names.push_back(name);
  }
  cups->free_dests(count, dests);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void send_raw_to_printer(const std::string& printer_name, std::string_view bytes) {
  if (bytes.empty()) return;
  const std::string not_opened = "No se pudo abrir la impresora «" + shown(printer_name) + "»";
  const CupsLibrary* cups = cups_library();
  if (cups == nullptr || !valid_queue_name(printer_name)) throw CommandError(not_opened);
  Connection http(*cups, kSpoolerTimeLimit);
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
    Connection cleanup(*cups, kCleanUpLimit);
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
