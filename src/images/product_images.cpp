#include "images/product_images.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/base64.h"
#include "common/error.h"
#include "common/loadable_module.h"
#include "images/picture_module.h"
#include "images/picture_texts.h"

namespace kesto {

namespace fs = std::filesystem;

namespace {

constexpr const char* kModuleFile = KESTO_PICTURES_MODULE;

std::string os_error_text(int err) {
  return std::error_code(err, std::generic_category()).message();
}

// --- the picture module ---

// libcurl and libvips live in a module opened here on first use rather than
// being linked into the program: together they made the dynamic loader map
// some 35 more libraries before main, tens of milliseconds of every start
// (which must stay under a second) for what only saving a picture needs.
const PictureModule& picture_module() {
  static const LoadedModule<PictureModule> loaded =  // once, thread-safe
      load_module<PictureModule>(kModuleFile, kPictureModuleEntry, kPictureModuleVersion);
  if (loaded.table == nullptr)
    throw CommandError("No se pudo cargar el módulo de imágenes: " + loaded.error);
  return *loaded.table;
}

// The module's answer, or its failure raised on this side of the boundary.
std::string module_answer(PictureStatus status, std::string&& out) {
  switch (status) {
    case PictureStatus::ok:
      return std::move(out);
    case PictureStatus::refused:
      throw CommandError(out);
    case PictureStatus::failed:
      break;
  }
  throw std::runtime_error(out.empty() ? "error del módulo de imágenes" : out);
}

std::string download_picture(const AppContext& app, const std::string& url,
                             const std::atomic<bool>* cancel) {
  const PictureModule& module = picture_module();
  std::string out;
  const PictureStatus status =
      module.download(url.c_str(), app.extra_ca_file.c_str(), cancel, &out);
  return module_answer(status, std::move(out));
}

}  // namespace

std::string normalize_product_image(std::string_view bytes) {
  const PictureModule& module = picture_module();
  std::string out;
  const PictureStatus status = module.normalize(bytes.data(), bytes.size(), &out);
  return module_answer(status, std::move(out));
}

fs::path product_image_path(const AppContext& app, std::int64_t product_id) {
  if (app.data_dir.empty())
    throw CommandError("no se pudo ubicar la carpeta de datos: failed to get app data dir");
  const fs::path folder = app.data_dir / "product_images";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw CommandError(ec.message());
  return folder / (std::to_string(product_id) + ".jpg");
}

namespace {

// Temporary file in the same folder, flushed, then renamed over the target:
// readers see the old picture or the new one, never a mix.
void write_file_atomically(const fs::path& target, std::string_view bytes) {
  std::string temp =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw CommandError(os_error_text(errno));
  int err = 0;
  std::size_t done = 0;
  while (err == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno != EINTR) err = errno;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    throw CommandError(os_error_text(err));
  }
}

}  // namespace

void save_product_image(const AppContext& app, std::int64_t product_id, std::string_view url,
                        const std::atomic<bool>* cancel) {
  const bool https = url.rfind("https://", 0) == 0;
  const bool server = !app.server_base_url.empty() && url.rfind(app.server_base_url, 0) == 0;
  if (!https && !server) throw CommandError(kPictureOnlyHttps);
  const std::string body = download_picture(app, std::string(url), cancel);
  const fs::path path = product_image_path(app, product_id);
  const std::string jpeg = normalize_product_image(body);
  write_file_atomically(path, jpeg);
}

std::optional<std::string> get_product_image(const AppContext& app, std::int64_t product_id) {
  fs::path path;
  try {
    path = product_image_path(app, product_id);
  } catch (const CommandError&) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return "data:image/jpeg;base64," + base64_encode(bytes);
}

bool product_image_exists(const AppContext& app, std::int64_t product_id) {
  try {
    std::error_code ec;
    const fs::file_status status = fs::status(product_image_path(app, product_id), ec);
    return !ec && fs::exists(status);
  } catch (const CommandError&) {
    return false;
  }
}

}  // namespace kesto
