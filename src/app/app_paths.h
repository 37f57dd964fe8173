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

// The Downloads folder named by the XDG user-dirs file, else ~/Downloads when
// it exists, else Documents, else home.
std::filesystem::path default_downloads_dir();

AppContext default_app_context();

}  // namespace kesto
