#include "printing/printer_setup_cups.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>

#include "common/error.h"
#include "printing/cups_client.h"
#include "printing/elevated_program.h"

namespace kesto {

namespace {

using std::chrono::seconds;

// The kinds of connection a receipt printer is found on. Asking only for
// these keeps the network searches (snmp, dnssd), which take their whole
// time, out of the scan.
constexpr const char* kSchemes[] = {"usb", "serial", "parallel", "socket"};
constexpr const char* kSchemeList = "usb,serial,parallel,socket";
// How long the scheduler's backends may search for devices, and how long the
// whole answer may take on top of that.
constexpr int kDeviceSearchSeconds = 8;
constexpr seconds kDeviceAnswerLimit{kDeviceSearchSeconds + 6};
constexpr seconds kQueueListLimit{5};
constexpr seconds kCreateLimit{10};

bool needs_rights(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
         status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
         status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

const CupsLibrary& library() {
  const CupsLibrary* cups = cups_library();
  if (cups == nullptr) throw CommandError(kCupsMissing);
  return *cups;
}

// The scheduler's address for lpinfo and lpadmin, so that the
// administrator's run reaches the scheduler we asked (the elevation program
// clears the environment that may have named it).
std::vector<std::string> server_option(const CupsLibrary& cups) {
  const char* server = cups.server();
  if (server == nullptr || server[0] == '\0' || server[0] == '-') return {};
  return {"-h", server};
}

std::vector<ScannedQueue> read_queues(const CupsLibrary& cups) {
  CupsConnection http(cups, kQueueListLimit);
  if (http.get() == nullptr) throw CommandError(kSchedulerSilent);
  ipp_t* request = new_cups_request(cups, IPP_OP_CUPS_GET_PRINTERS);
  const char* wanted[] = {"printer-name", "device-uri", "printer-make-and-model", "printer-type"};
  cups.add_strings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                   static_cast<int>(std::size(wanted)), nullptr, wanted);
  const CupsResponse response(cups, http, request, "/");
  std::vector<ScannedQueue> queues;
  if (response.failed()) {
    if (response.status() == IPP_STATUS_ERROR_NOT_FOUND) return queues;  // none yet
    throw CommandError(http.out_of_time() ? kSchedulerSilent : kScanRefused);
  }
  ScannedQueue q;
  bool is_class = false;
  response.each_record(
      IPP_TAG_PRINTER,
      [&](std::string_view name, ipp_attribute_t* a) {
        if (name == "printer-name") q.name = response.text(a);
        if (name == "device-uri") q.device_uri = response.text(a);
        if (name == "printer-make-and-model") q.make_and_model = response.text(a);
        if (name == "printer-type") is_class = (response.integer(a) & CUPS_PRINTER_CLASS) != 0;
      },
      [&] {
        // A class (a group of queues) prints on no port of its own.
        if (!q.name.empty() && !is_class) queues.push_back(std::move(q));
        q = {};
        is_class = false;
      });
  return queues;
}

// The devices as lpinfo, run as the administrator, lists them.
std::vector<ScannedDevice> devices_as_administrator(const AppContext& app,
                                                    const CupsLibrary& cups) {
  std::vector<std::string> command = {kLpinfoProgram};
  for (std::string& s : server_option(cups)) command.push_back(std::move(s));
  for (const char* s : {"--include-schemes", kSchemeList, "--timeout"}) command.emplace_back(s);
  command.push_back(std::to_string(kDeviceSearchSeconds));
  command.emplace_back("-l");
  command.emplace_back("-v");
  const ElevatedRun run = run_elevated(app.elevation.program, command, app.elevation.time_limit);
  if (const auto text = elevated_failure_text(run.end, SetupStep::scan, run.start_error))
    throw CommandError(*text);
  return parse_lpinfo_devices(run.output);
}

bool any_usb(const std::vector<ScannedDevice>& devices) {
  return std::any_of(devices.begin(), devices.end(),
                     [](const ScannedDevice& d) { return port_kind(d.uri, d.info) == "usb"; });
}

// The devices, or none when the scheduler wants administrator rights for
// them.
std::optional<std::vector<ScannedDevice>> ask_for_devices(const CupsLibrary& cups) {
  std::vector<ScannedDevice> devices;
  CupsConnection http(cups, kDeviceAnswerLimit);
  if (http.get() == nullptr) throw CommandError(kSchedulerSilent);
  ipp_t* request = new_cups_request(cups, IPP_OP_CUPS_GET_DEVICES);
  cups.add_integer(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "timeout", kDeviceSearchSeconds);
  cups.add_strings(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "include-schemes",
                   static_cast<int>(std::size(kSchemes)), nullptr, kSchemes);
  const CupsResponse response(cups, http, request, "/");
  if (response.failed()) {
    if (needs_rights(response.status())) return std::nullopt;
    throw CommandError(http.out_of_time() ? kSchedulerSilent : kScanRefused);
  }
  ScannedDevice d;
  response.each_record(
      IPP_TAG_PRINTER,
      [&](std::string_view name, ipp_attribute_t* a) {
        if (name == "device-uri") d.uri = response.text(a);
        if (name == "device-info") d.info = response.text(a);
        if (name == "device-make-and-model") d.make_and_model = response.text(a);
      },
      [&] {
        if (!d.uri.empty()) devices.push_back(std::move(d));
        d = {};
      });
  return devices;
}

std::vector<ScannedDevice> read_devices(const AppContext& app, const CupsLibrary& cups) {
  std::optional<std::vector<ScannedDevice>> devices = ask_for_devices(cups);
  if (!devices) return devices_as_administrator(app, cups);
  // CUPS' device daemon stops reading a backend once that has ended, so the
  // report of one that ends right after writing it can be lost. An answer
  // without the USB printer the person is looking for is asked for again.
  if (!any_usb(*devices)) {
    if (auto again = ask_for_devices(cups)) devices = std::move(again);
  }
  return *devices;
}

// lpadmin, run as the administrator, does what the scheduler refused us.
void create_as_administrator(const AppContext& app, const CupsLibrary& cups,
                             const std::string& queue, const std::string& port) {
  std::vector<std::string> command = {kLpadminProgram};
  for (std::string& s : server_option(cups)) command.push_back(std::move(s));
  for (const std::string& s :
       {std::string("-p"), queue, std::string("-E"), std::string("-v"), port, std::string("-m"),
        std::string("raw"), std::string("-o"), std::string("printer-is-shared=false"),
        std::string("-o"), std::string("printer-error-policy=abort-job")})
    command.push_back(s);
  const ElevatedRun run = run_elevated(app.elevation.program, command, app.elevation.time_limit);
  if (const auto text = elevated_failure_text(run.end, SetupStep::create, run.start_error))
    throw CommandError(*text);
}

}  // namespace

PrinterScanResult printer_setup_scan(const AppContext& app) {
  const CupsLibrary& cups = library();
  const std::vector<ScannedQueue> queues = read_queues(cups);
  const std::vector<ScannedDevice> devices = read_devices(app, cups);
  // Raw queues come with the scheduler itself: no driver is ever missing.
  return build_scan_result(scan_document(devices, queues, /*generic_driver=*/true));
}

void printer_setup_create(const AppContext& app, const std::string& name, const std::string& port) {
  const std::string queue = checked_queue_name(name);
  check_device_uri(port);
  // One creation at a time: two at once would show two password prompts.
  static std::mutex one_at_a_time;
  const std::lock_guard<std::mutex> lock(one_at_a_time);

  const CupsLibrary& cups = library();
  {
    CupsConnection http(cups, kCreateLimit);
    if (http.get() == nullptr) throw CommandError(kSchedulerSilent);
    const std::string uri = queue_uri(cups, queue);
    if (uri.empty()) throw CommandError(kQueueNameRefused);
    ipp_t* request = new_cups_request(cups, IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    cups.add_string(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, port.c_str());
    // The raw model: the job's bytes reach the printer untouched.
    cups.add_string(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr, "raw");
    // A receipt printer is never offered to the network.
    cups.add_boolean(request, IPP_TAG_PRINTER, "printer-is-shared", 0);
    // A ticket for a printer that cannot be reached must not come out (nor
    // open the drawer) hours later.
    cups.add_string(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-error-policy", nullptr,
                    "abort-job");
    cups.add_boolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    cups.add_integer(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    const CupsResponse response(cups, http, request, "/admin/");
    if (!response.failed()) return;
    if (!needs_rights(response.status())) {
      if (http.out_of_time()) throw CommandError(kSchedulerSilent);
      // CUPS answers "not possible" for a device whose kind of connection
      // it has no backend for, naming the scheme in quotes.
      const std::string scheme(uri_scheme(port));
      if (response.status() == IPP_STATUS_ERROR_NOT_POSSIBLE &&
          response.message().find('"' + scheme + '"') != std::string::npos)
        throw CommandError(backend_missing_text(scheme));
      throw CommandError(create_refused_text(response.message()));
    }
  }
  create_as_administrator(app, cups, queue, port);
}

}  // namespace kesto
