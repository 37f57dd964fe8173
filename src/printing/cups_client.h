// libcups as the printing code reaches it: opened with dlopen on first use
// (it brings Kerberos, Avahi and GnuTLS into the process, which the start
// need not pay for), its functions typed by its own headers, and one
// connection to the scheduler whose every wait ends at a deadline.
//
// Rules easy to break:
//   - libcups keeps its settings (the scheduler, the user, the password
//     callback) per thread. A Connection sets the password callback of the
//     thread that makes it: libcups' own asks on the terminal, which would
//     hold a command thread for ever in a program without one.
//   - The scheduler is the one libcups finds by itself (CUPS_SERVER, the
//     client configuration, the local socket), looked up afresh for every
//     connection: the prints run on a thread that lives as long as the
//     program, and libcups would otherwise keep the first answer for good.
//   - A connection ends at its deadline whatever the scheduler does: libcups
//     bounds each wait, but one request may wait several times, so a
//     watcher shuts the socket at the deadline and the wait under way
//     returns at once.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kesto {

struct CupsLibrary {
  decltype(&::cupsServer) server;
  decltype(&::cupsSetServer) set_server;
  decltype(&::cupsUser) user;
  decltype(&::cupsEncryption) encryption;
  decltype(&::cupsSetPasswordCB2) set_password_cb;
  decltype(&::ippPort) port;
  decltype(&::httpConnect2) connect;
  decltype(&::httpClose) close;
  decltype(&::httpSetTimeout) set_timeout;
  decltype(&::httpGetFd) get_fd;
  decltype(&::httpAssembleURI) assemble_uri;
  decltype(&::ippNewRequest) new_request;
  decltype(&::ippAddString) add_string;
  decltype(&::ippAddStrings) add_strings;
  decltype(&::ippAddBoolean) add_boolean;
  decltype(&::ippAddInteger) add_integer;
  decltype(&::ippDelete) ipp_delete;
  decltype(&::ippGetStatusCode) status_code;
  decltype(&::ippFirstAttribute) first_attribute;
  decltype(&::ippNextAttribute) next_attribute;
  decltype(&::ippGetName) attribute_name;
  decltype(&::ippGetGroupTag) group_tag;
  decltype(&::ippGetString) get_string;
  decltype(&::ippGetInteger) get_integer;
  decltype(&::cupsDoRequest) do_request;
  decltype(&::cupsLastError) last_error;
  decltype(&::cupsLastErrorString) last_error_string;
  decltype(&::cupsCreateJob) create_job;
  decltype(&::cupsStartDocument) start_document;
  decltype(&::cupsWriteRequestData) write_request_data;
  decltype(&::cupsFinishDocument) finish_document;
  decltype(&::cupsCancelJob2) cancel_job;
};

// Null when the library is missing or lacks a function. The library stays
// loaded for the life of the process: libcups keeps per-thread state.
const CupsLibrary* cups_library();

// Whether an IPP answer is a failure.
inline bool ipp_failed(ipp_status_t status) {
  return status >= IPP_STATUS_REDIRECTION_OTHER_SITE;
}

// One connection to the scheduler, over by `deadline`: the connecting, every
// request on it and every wait inside a request end by then.
class CupsConnection {
 public:
  using Clock = std::chrono::steady_clock;

  CupsConnection(const CupsLibrary& cups, Clock::time_point deadline);
  CupsConnection(const CupsLibrary& cups, std::chrono::milliseconds limit)
      : CupsConnection(cups, Clock::now() + limit) {}
  ~CupsConnection();
  CupsConnection(const CupsConnection&) = delete;
  CupsConnection& operator=(const CupsConnection&) = delete;

  // Null when the scheduler could not be reached in time.
  http_t* get() const { return http_; }
  // Whether the deadline has passed (a failure then means "no answer").
  bool out_of_time() const { return Clock::now() >= deadline_; }

 private:
  void watch();

  const CupsLibrary& cups_;
  Clock::time_point deadline_;
  http_t* http_ = nullptr;
  std::mutex mutex_;
  std::condition_variable closing_;
  bool closed_ = false;
  std::thread watcher_;
};

// "ipp://localhost/printers/NAME", the address of a queue in a request, with
// the name percent-encoded; empty when it cannot be formed.
std::string queue_uri(const CupsLibrary& cups, const std::string& name);

// A request of `op` in our user's name.
ipp_t* new_cups_request(const CupsLibrary& cups, ipp_op_t op);

// The scheduler's answer to one request (which it frees), kept until the end
// of the scope.
class CupsResponse {
 public:
  CupsResponse(const CupsLibrary& cups, const CupsConnection& http, ipp_t* request,
               const char* resource)
      : cups_(cups), response_(cups.do_request(http.get(), request, resource)) {
    status_ = response_ != nullptr ? cups.status_code(response_) : cups.last_error();
    const char* message = cups.last_error_string();
    message_ = message != nullptr ? message : "";
  }
  ~CupsResponse() {
    if (response_ != nullptr) cups_.ipp_delete(response_);
  }
  CupsResponse(const CupsResponse&) = delete;
  CupsResponse& operator=(const CupsResponse&) = delete;

  bool failed() const { return response_ == nullptr || ipp_failed(status_); }
  ipp_status_t status() const { return status_; }
  const std::string& message() const { return message_; }

  // The records of `group` (one per printer, one per device), each as the
  // attributes it holds: `take(name, attribute)` for each, `end()` after
  // each record.
  template <class Take, class End>
  void each_record(ipp_tag_t group, Take take, End end) const {
    bool open = false;
    for (ipp_attribute_t* a = cups_.first_attribute(response_); a != nullptr;
         a = cups_.next_attribute(response_)) {
      const char* name = cups_.attribute_name(a);
      if (name == nullptr || cups_.group_tag(a) != group) {
        if (open) end();
        open = false;
        continue;
      }
      open = true;
      take(std::string_view(name), a);
    }
    if (open) end();
  }

  std::string text(ipp_attribute_t* a) const {
    const char* t = cups_.get_string(a, 0, nullptr);
    return t != nullptr ? t : "";
  }
  int integer(ipp_attribute_t* a) const { return cups_.get_integer(a, 0); }

 private:
  const CupsLibrary& cups_;
  ipp_t* response_;
  ipp_status_t status_;
  std::string message_;
};

}  // namespace kesto
