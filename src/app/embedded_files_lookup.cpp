#include <brotli/decode.h>

#include <cstdint>

#include "app/embedded_files.h"

namespace kesto {

std::string_view mime_type_for(std::string_view path) {
  struct Kind {
    std::string_view ext, mime;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".woff2", "font/woff2"},      {".png", "image/png"},      {".svg", "image/svg+xml"},
      {".json", "application/json"}, {".ico", "image/x-icon"},
  };
  for (const Kind& k : kKinds) {
    if (path.size() >= k.ext.size() && path.substr(path.size() - k.ext.size()) == k.ext)
      return k.mime;
  }
  return "application/octet-stream";
}

std::optional<Asset> find_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (const EmbeddedFile& file : embedded_files()) {
    if (path != file.path) continue;
    Asset asset;
    asset.mime_type = mime_type_for(path);
    asset.bytes.resize(file.size);
    std::size_t decoded = file.size;
    const auto result =
        BrotliDecoderDecompress(file.compressed_size, file.compressed, &decoded,
                                reinterpret_cast<std::uint8_t*>(asset.bytes.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) return std::nullopt;
    return asset;
  }
  return std::nullopt;
}

}  // namespace kesto
