// The export folder as a Linux desktop names it: the XDG user-dirs record's
// Downloads folder, else its Documents folder, else ~/Downloads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/app_paths.h"
#include "support/temp_app.h"

namespace kesto {

namespace fs = std::filesystem;

namespace {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (saved_)
      ::setenv(name_, saved_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

}  // namespace

TEST(DownloadsFolder, FromTheUserDirsRecord) {
  const fs::path home = testing::make_temp_dir("home");
  ScopedEnv h("HOME", home.string());
  ScopedEnv c("XDG_CONFIG_HOME", std::nullopt);
  fs::create_directories(home / ".config");
  struct Case {
    const char* record;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      // Localised, and used even before the folder exists (the export makes it).
      {"XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n", home / "Descargas"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\nXDG_DOWNLOAD_DIR=\"$HOME/Mis "
       "descargas/\"\n",
       home / "Mis descargas"},
      {"XDG_DOWNLOAD_DIR=\"/srv/compartido\"\n", "/srv/compartido"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n",
       home / "b"},  // the last wins
      {"XDG_DOWNLOAD_DIR=\"$HOME/Comillas \\\"raras\\\"\"\n", home / "Comillas \"raras\""},
      // Downloads turned off (set to home itself): Documents.
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n",
       home / "Documentos"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n", home / "Documentos"},
      // Nothing usable: the unlocalised default.
      {"XDG_DOWNLOAD_DIR=relative\n", home / "Downloads"},
      {"", home / "Downloads"},
  };
  for (const Case& k : cases) {
    std::ofstream(home / ".config" / "user-dirs.dirs") << k.record;
    EXPECT_EQ(default_downloads_dir(), k.expected) << k.record;
  }
  {
    const fs::path config = testing::make_temp_dir("config");
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Otra\"\n";
    ScopedEnv x("XDG_CONFIG_HOME", config.string());
    EXPECT_EQ(default_downloads_dir(), home / "Otra");
    fs::remove_all(config);
  }
  fs::remove_all(home);
}

TEST(DownloadsFolder, NoneWithoutAHome) {
  ScopedEnv h("HOME", std::nullopt);
  ScopedEnv c("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(default_downloads_dir(), fs::path());
}

}  // namespace kesto
