// The picture module (see picture_module.h): downloading with libcurl and
// normalising with libvips, loaded by kesto_core only when a picture is
// first needed so the program does not pay for both libraries at start-up.
#include "images/picture_module.h"

#include <curl/curl.h>
#include <vips/vips.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

#include "common/curl_transfer.h"
#include "common/error.h"
#include "images/picture_texts.h"
#include "images/product_images.h"

namespace kesto {

namespace {

constexpr const char* kUnsupported = "Formato de imagen no soportado";
constexpr long kTimeoutMs = 6000;

// Stores a failure's text; if even that cannot be allocated, the status
// alone still tells the caller the call failed.
PictureStatus answer_text(std::string* out, PictureStatus status, const char* text) noexcept {
  try {
    *out = text;
  } catch (...) {
    out->clear();
  }
  return status;
}

// --- download ---

struct Download {
  const std::atomic<bool>* cancel = nullptr;
  std::string body;
  bool too_big = false;
  long status = 0;
  bool has_location = false;
  // The header block of the answer whose body is being read has ended: a
  // failure from here on is a failure to read the picture, not to get it.
  bool answered = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* d = static_cast<Download*>(user);
  const std::size_t len = size * count;
  if (d->body.size() + len > kMaxPictureBytes) {
    d->too_big = true;
    return 0;  // aborts the transfer
  }
  d->body.append(data, len);
  return len;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* d = static_cast<Download*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    const std::size_t space = line.find(' ');
    d->status =
        space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
    d->has_location = false;
    d->answered = false;
  } else if (line == "\r\n" || line == "\n") {
    const bool interim = d->status < 200;
    const bool followed = d->status >= 300 && d->status < 400 && d->has_location;
    d->answered = !interim && !followed && d->status < 400;
  } else if (starts_with_nocase(line, "location:")) {
    d->has_location = true;
  }
  return size * count;
}

// Called by libcurl while data moves: a set flag ends the transfer there
// too (while it waits, perform_cancellable looks at the flag).
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* d = static_cast<const Download*>(user);
  return d->cancel->load() ? 1 : 0;
}

void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string download_picture(const char* url, const char* extra_ca_file,
                             const std::atomic<bool>* cancel) {
  init_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw CommandError(kPictureDownloadFailed);
  Download d;
  d.cancel = cancel;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTimeoutMs);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Refuses a declared length up front; chunked bodies are capped in on_body.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxPictureBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &d);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &d);
  if (cancel != nullptr) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &d);
  }
  if (extra_ca_file[0] != '\0') {
    // CAINFO alone would replace the system store; the hashed folder keeps it.
    curl_easy_setopt(c, CURLOPT_CAINFO, extra_ca_file);
    curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  const CURLcode rc = perform_cancellable(c, cancel);
  if (d.too_big || rc == CURLE_FILESIZE_EXCEEDED) throw CommandError(kPictureTooBig);
  if (rc == CURLE_OK) return std::move(d.body);
  if (d.answered && rc != CURLE_HTTP_RETURNED_ERROR) throw CommandError(kPictureUnreadable);
  throw CommandError(kPictureDownloadFailed);
}

// --- decoding ---

struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

// The text vips left for this failure (its buffer is shared by all threads,
// so a concurrent failure may add to it; it is only ever shown, not parsed).
std::string take_vips_error() {
  char* text = vips_error_buffer_copy();
  std::string out = text ? text : "";
  g_free(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out.empty() ? "error de libvips" : out;
}

[[noreturn]] void unsupported() {
  vips_error_clear();
  throw CommandError(kUnsupported);
}

void init_vips() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    if (VIPS_INIT("kesto-pos") != 0) {
      failure = take_vips_error();
      return;
    }
    // Every picture is decoded once; caching operations would only keep
    // downloaded buffers alive.
    vips_cache_set_max(0);
  });
  if (!failure.empty()) throw CommandError(failure);
}

// Only the three formats pictures come in: libvips would also read SVG,
// PDF, TIFF and more through libraries that have no business seeing
// downloaded bytes.
bool is_allowed_loader(const char* name) {
  if (name == nullptr) return false;
  const std::string_view n(name);
  return n == "VipsForeignLoadJpegBuffer" || n == "VipsForeignLoadPngBuffer" ||
         n == "VipsForeignLoadWebpBuffer";
}

// Runs one vips operation writing its output image; a failure of any step
// before encoding is the picture's fault.
template <class Op>
Image run_step(Op&& op) {
  VipsImage* out = nullptr;
  if (op(&out) != 0) {
    if (out != nullptr) g_object_unref(out);
    unsupported();
  }
  return Image(out);
}

std::string normalize(std::string_view bytes) {
  init_vips();
  const void* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size == 0 || !is_allowed_loader(vips_foreign_find_load_buffer(data, size))) unsupported();
  {
    // The header alone says how big the decoded picture would be.
    Image head(
        vips_image_new_from_buffer(data, size, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!head) unsupported();
    const std::int64_t w = vips_image_get_width(head.get());
    const std::int64_t h = vips_image_get_height(head.get());
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels)
      unsupported();
  }
  Image img = run_step([&](VipsImage** out) {
    return vips_thumbnail_buffer(const_cast<void*>(data), size, out, kPictureBox, "height",
                                 kPictureBox, "size", VIPS_SIZE_BOTH, nullptr);
  });
  img = run_step([&](VipsImage** out) {
    return vips_colourspace(img.get(), out, VIPS_INTERPRETATION_sRGB, nullptr);
  });
  if (vips_image_get_format(img.get()) != VIPS_FORMAT_UCHAR)
    img = run_step([&](VipsImage** out) { return vips_cast_uchar(img.get(), out, nullptr); });
  if (vips_image_hasalpha(img.get())) {
    const std::unique_ptr<VipsArrayDouble, void (*)(VipsArrayDouble*)> white(
        vips_array_double_newv(3, 255.0, 255.0, 255.0),
        [](VipsArrayDouble* a) { vips_area_unref(VIPS_AREA(a)); });
    img = run_step([&](VipsImage** out) {
      return vips_flatten(img.get(), out, "background", white.get(), nullptr);
    });
  }
  if (vips_image_get_bands(img.get()) > 3)
    img = run_step(
        [&](VipsImage** out) { return vips_extract_band(img.get(), out, 0, "n", 3, nullptr); });
  // Decoding is lazy: running the pipeline here keeps a damaged picture's
  // failure apart from the encoder's.
  Image pixels(vips_image_copy_memory(img.get()));
  if (!pixels) unsupported();
  void* jpeg = nullptr;
  std::size_t jpeg_size = 0;
  if (vips_jpegsave_buffer(pixels.get(), &jpeg, &jpeg_size, "Q", 80, "strip", TRUE, nullptr) != 0)
    throw CommandError(take_vips_error());
  std::string result(static_cast<const char*>(jpeg), jpeg_size);
  g_free(jpeg);
  return result;
}

// Runs one body, turning whatever it throws into a status and a text: an
// exception must not unwind through the caller's dlsym'd pointer.
template <class Body>
PictureStatus guarded(std::string* out, Body&& body) noexcept {
  try {
    *out = body();
    return PictureStatus::ok;
  } catch (const CommandError& e) {
    return answer_text(out, PictureStatus::refused, e.what());
  } catch (const std::exception& e) {
    return answer_text(out, PictureStatus::failed, e.what());
  } catch (...) {
    return answer_text(out, PictureStatus::failed, "error desconocido");
  }
}

PictureStatus download(const char* url, const char* extra_ca_file, const std::atomic<bool>* cancel,
                       std::string* out) noexcept {
  return guarded(out, [&] { return download_picture(url, extra_ca_file, cancel); });
}

PictureStatus normalize_bytes(const char* data, std::size_t size, std::string* out) noexcept {
  return guarded(out, [&] { return normalize(std::string_view(data, size)); });
}

}  // namespace

}  // namespace kesto

extern "C" __attribute__((visibility("default"))) const kesto::PictureModule*
kesto_pictures_entry() noexcept {
  static constexpr kesto::PictureModule table{kesto::kPictureModuleVersion, &kesto::download,
                                              &kesto::normalize_bytes};
  return &table;
}
