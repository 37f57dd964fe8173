// The interface's files, built into the program brotli-compressed and
// served from memory by path: nothing of the interface is read from disk.
// The table is generated at build time from the built interface.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kesto {

struct EmbeddedFile {
  const char* path;                 // "/index.html", "/assets/index-<hash>.js", ...
  const unsigned char* compressed;  // brotli stream
  std::size_t compressed_size;
  std::size_t size;  // once decompressed
};

std::span<const EmbeddedFile> embedded_files();

struct Asset {
  std::string bytes;
  std::string mime_type;
};

// The file served for a request path ("/" is the page), decompressed, or
// none when no file has that path. A damaged stream is a programmer's
// mistake caught by the tests, answered as none.
std::optional<Asset> find_asset(std::string_view path);

std::string_view mime_type_for(std::string_view path);

// The page as the window is given it at start, in one piece with the load
// rather than asked for through our scheme: the content security policy the
// scheme sends as a header goes in the page itself, first in its head, so it
// holds before anything the page names is read. None when the page is not
// built in or has no head.
std::optional<std::string> start_page_html();

}  // namespace kesto
