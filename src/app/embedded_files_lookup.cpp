/*
 * Matches a request path against the built-in table, inflates that entry's brotli stream into
 * memory and takes its type from the path's ending. The start page goes the same way, then has the
 * security policy written into its head.
 */
#include <brotli/decode.h>

#include <cstdint>

#include "app/embedded_files.h"
#include "app/web_policy.h"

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
    // The length test must come first: for a path shorter than the ending the subtraction would
    // wrap round and substr would throw.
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
    // Goes in as the room in the buffer and comes out as the bytes written; a stream shorter than
    // the table says still decodes with success, so the count is compared too.
    std::size_t decoded = file.size;
    const auto result =
        BrotliDecoderDecompress(file.compressed_size, file.compressed, &decoded,
                                reinterpret_cast<std::uint8_t*>(asset.bytes.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) return std::nullopt;
    return asset;
  }
  return std::nullopt;
}

std::optional<std::string> start_page_html() {
  std::optional<Asset> page = find_asset("/index.html");
  if (!page) return std::nullopt;
  const std::string_view head = "<head>";
  const std::size_t at = page->bytes.find(head);
  if (at == std::string::npos) return std::nullopt;
  // The policy's text holds no quote nor markup: it goes in the attribute as
  // it is.
  static_assert(kContentSecurityPolicy.find_first_of("\"<>&") == std::string_view::npos);
  std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  meta += kContentSecurityPolicy;
  meta += "\">";
  // With the tag found at 20, its 6 characters put the policy at 26.
  page->bytes.insert(at + head.size(), meta);
  return std::move(page->bytes);
}

}  // namespace kesto
