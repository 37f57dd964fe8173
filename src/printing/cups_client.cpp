#include "printing/cups_client.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <algorithm>

namespace kesto {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLibrary = "libcups.so.2";
constexpr std::chrono::milliseconds kConnectLimit{3000};

template <class F>
bool resolve(void* handle, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(handle, name));
  return fn != nullptr;
}

// Nobody is at a terminal to type a password: a request that needs one is
// refused, and the caller decides what to do about it.
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

}  // namespace

const CupsLibrary* cups_library() {
  static std::once_flag once;
  static CupsLibrary lib;
  static bool loaded = false;
  std::call_once(once, [] {
    void* h = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) return;
    loaded =
        resolve(h, "cupsServer", lib.server) && resolve(h, "cupsSetServer", lib.set_server) &&
        resolve(h, "cupsUser", lib.user) && resolve(h, "cupsEncryption", lib.encryption) &&
        resolve(h, "cupsSetPasswordCB2", lib.set_password_cb) && resolve(h, "ippPort", lib.port) &&
        resolve(h, "httpConnect2", lib.connect) && resolve(h, "httpClose", lib.close) &&
        resolve(h, "httpSetTimeout", lib.set_timeout) && resolve(h, "httpGetFd", lib.get_fd) &&
        resolve(h, "httpAssembleURI", lib.assemble_uri) &&
        resolve(h, "ippNewRequest", lib.new_request) &&
        resolve(h, "ippAddString", lib.add_string) &&
        resolve(h, "ippAddStrings", lib.add_strings) &&
        resolve(h, "ippAddBoolean", lib.add_boolean) &&
        resolve(h, "ippAddInteger", lib.add_integer) && resolve(h, "ippDelete", lib.ipp_delete) &&
        resolve(h, "ippGetStatusCode", lib.status_code) &&
        resolve(h, "ippFirstAttribute", lib.first_attribute) &&
        resolve(h, "ippNextAttribute", lib.next_attribute) &&
        resolve(h, "ippGetName", lib.attribute_name) &&
        resolve(h, "ippGetGroupTag", lib.group_tag) && resolve(h, "ippGetString", lib.get_string) &&
        resolve(h, "ippGetInteger", lib.get_integer) &&
        resolve(h, "cupsDoRequest", lib.do_request) &&
        resolve(h, "cupsLastError", lib.last_error) &&
        resolve(h, "cupsLastErrorString", lib.last_error_string) &&
        resolve(h, "cupsCreateJob", lib.create_job) &&
        resolve(h, "cupsStartDocument", lib.start_document) &&
        resolve(h, "cupsWriteRequestData", lib.write_request_data) &&
        resolve(h, "cupsFinishDocument", lib.finish_document) &&
        resolve(h, "cupsCancelJob2", lib.cancel_job);
  });
  return loaded ? &lib : nullptr;
}

CupsConnection::CupsConnection(const CupsLibrary& cups, Clock::time_point deadline)
    : cups_(cups), deadline_(deadline) {
  cups_.set_password_cb(&no_password, nullptr);
  cups_.set_server(nullptr);  // the environment and client.conf, read now
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  if (left.count() <= 0) return;
  http_ = cups_.connect(cups_.server(), cups_.port(), nullptr, AF_UNSPEC, cups_.encryption(), 1,
                        static_cast<int>(std::min(left, kConnectLimit).count()), nullptr);
  if (http_ == nullptr) return;
  // One wait may last all the time left, and a wait that runs out ends the
  // request. libcups can also ask, after each short wait, whether to go on;
  // but going on does not always keep the answer whole: when the scheduler
  // pauses mid-answer for longer than the short wait (the device search, or
  // any request on a busy machine) the request fails all the same. The
  // watcher ends whatever is still waiting at the deadline.
  cups_.set_timeout(http_, std::chrono::duration<double>(deadline_ - Clock::now()).count(), nullptr,
                    nullptr);
  watcher_ = std::thread([this] { watch(); });
}

void CupsConnection::watch() {
  std::unique_lock lock(mutex_);
  if (closing_.wait_until(lock, deadline_, [this] { return closed_; })) return;
  // Both ways shut: a read or write under way fails at once, and so does
  // any that follows. The descriptor stays ours until httpClose.
  ::shutdown(cups_.get_fd(http_), SHUT_RDWR);
}

CupsConnection::~CupsConnection() {
  if (watcher_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    closing_.notify_one();
    watcher_.join();
  }
  if (http_ != nullptr) cups_.close(http_);
}

std::string queue_uri(const CupsLibrary& cups, const std::string& name) {
  char uri[1024];
  const std::string resource = "/printers/" + name;
  if (cups.assemble_uri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                        cups.port(), resource.c_str()) < HTTP_URI_STATUS_OK)
    return {};
  return uri;
}

ipp_t* new_cups_request(const CupsLibrary& cups, ipp_op_t op) {
  ipp_t* request = cups.new_request(op);
  cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                  cups.user());
  return request;
}

}  // namespace kesto
