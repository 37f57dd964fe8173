// The picture module: the code that needs libcurl and libvips, built as a
// shared module of its own and opened by kesto_core the first time a picture
// is downloaded or normalised. Linking those two libraries into the program
// made the dynamic loader map 38 more libraries (OpenEXR, HDF5, librsvg,
// gnutls, ...) at every start, for a feature most sessions never touch.
//
// The module exports one C function answering a table of plain function
// pointers. Nothing is thrown across the boundary: each call catches
// everything inside the module and hands back a status and a text, and the
// caller raises its own CommandError from it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kesto {

// Raised whenever the table's layout or meaning changes, so a stale module
// left beside a newer program is refused instead of called wrongly.
inline constexpr std::uint32_t kPictureModuleVersion = 2;
inline constexpr const char* kPictureModuleEntry = "kesto_pictures_entry";

enum class PictureStatus : int {
  ok = 0,       // `out` holds the answer
  refused = 1,  // `out` holds the text the interface shows (a CommandError)
  failed = 2,   // something unexpected; `out` holds its description
};

struct PictureModule {
  std::uint32_t version;
  // Fetches an https address under the size cap; `extra_ca_file` may be
  // empty. When `cancel` (may be null) reads true the transfer ends within
  // a fraction of a second, refused: the program is closing.
  PictureStatus (*download)(const char* url, const char* extra_ca_file,
                            const std::atomic<bool>* cancel, std::string* out) noexcept;
  // The stored JPEG for JPEG, PNG or WebP bytes (see normalize_product_image).
  PictureStatus (*normalize)(const char* data, std::size_t size, std::string* out) noexcept;
};

}  // namespace kesto

extern "C" {
using KestoPicturesEntryFn = const kesto::PictureModule* (*)() noexcept;
}
