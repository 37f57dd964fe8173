// The per-user folders of a Linux desktop: data under $XDG_DATA_HOME (or
// ~/.local/share) in a folder named by the application identifier, exports
// in the desktop's Downloads folder.
#pragma once

#include <filesystem>

#include "common/app_context.h"

namespace kesto {

// Throws CommandError("failed to get app data dir") when neither
// XDG_DATA_HOME nor HOME names a folder.
std::filesystem::path default_data_dir();

// Where exports go: the Downloads folder named by the XDG user-dirs file,
// else its Documents folder, else ~/Downloads when the desktop keeps no such
// record; empty when there is no home either. The folder may not exist yet
// (the export makes it).
std::filesystem::path default_downloads_dir();

AppContext default_app_context();

}  // namespace kesto
