// open_export with a stub opener in the context's place: a script that
// writes down the arguments it was started with. Only exports lying
// directly in the export folder are opened, and the name reaches the opener
// as one argument whatever it holds.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/error.h"
#include "export/open_export.h"
#include "support/temp_app.h"

namespace kesto {

namespace fs = std::filesystem;
using testing::TempApp;

namespace {

// Points the session bus at nothing for the test's length, so "reveal"
// finds no file manager and opens the folder (and GLib tries no autolaunch).
class NoSessionBus {
 public:
  NoSessionBus() {
    if (const char* v = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = v;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kesto-test-bus", 1);
  }
  ~NoSessionBus() {
    if (saved_)
      ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
    else
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

 private:
  std::optional<std::string> saved_;
};

class OpenExport : public ::testing::Test {
 protected:
  OpenExport() {
    stub_dir = testing::make_temp_dir("opener");
    record = stub_dir / "opened";
    const fs::path stub = stub_dir / "opener";
    std::ofstream(stub) << "#!/bin/sh\n"
                           "printf '%s\\0' \"$#\" \"$@\" > \"$0.part\" && mv \"$0.part\" \""
                        << record.string() << "\"\n";
    fs::permissions(stub, fs::perms::owner_all);
    app = t.app();
    app.export_opener = stub;
    downloads = fs::canonical(app.downloads_dir);
  }
  ~OpenExport() override { fs::remove_all(stub_dir); }

  // The arguments the stub was started with (waits for it: it is not
  // waited for by open_export).
  std::vector<std::string> opened() {
    for (int i = 0; i < 200 && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream in(record, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(record);
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == '\0') {
        args.push_back(bytes.substr(start, i - start));
        start = i + 1;
      }
    return args;
  }

  std::string refusal(const std::string& path, bool reveal = false) {
    try {
      open_export(app, path, reveal);
    } catch (const CommandError& e) {
      return e.what();
    }
    return "opened";
  }

  TempApp t;
  NoSessionBus no_bus;
  AppContext app;
  fs::path stub_dir, record, downloads;
};

}  // namespace

TEST_F(OpenExport, OpensAWorkbookAndAFolderAsOneArgument) {
  const fs::path book = downloads / "Kesto - Reporte 2025-03-07.xlsx";
  std::ofstream(book) << "x";
  open_export(app, book.string(), false);
  EXPECT_EQ(opened(), (std::vector<std::string>{"1", book.string()}));

  // A name with quotes, "$", ";" and a line break is still one argument,
  // and nothing of it runs.
  const fs::path odd = downloads / "Kesto - Reporte \"x\" $(touch pwned); rm -rf ~\n'y'.xlsx";
  std::ofstream(odd) << "x";
  open_export(app, odd.string(), false);
  EXPECT_EQ(opened(), (std::vector<std::string>{"1", odd.string()}));
  EXPECT_FALSE(fs::exists(stub_dir / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));

  const fs::path folder = downloads / "Kesto - Reporte 2025-03-01 a 2025-03-31";
  fs::create_directory(folder);
  for (bool reveal : {false, true}) {
    open_export(app, folder.string(), reveal);
    EXPECT_EQ(opened(), (std::vector<std::string>{"1", folder.string()})) << reveal;
  }
  // The opener was not left a zombie: this process has no child to reap.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(OpenExport, RevealWithoutAFileManagerOpensTheFolder) {
  const fs::path book = downloads / "Kesto - Reporte 2025-03-07.xlsx";
  std::ofstream(book) << "x";
  open_export(app, book.string(), true);
  EXPECT_EQ(opened(), (std::vector<std::string>{"1", downloads.string()}));
}

TEST_F(OpenExport, PathsAreTakenCanonical) {
  const fs::path book = downloads / "Kesto - Reporte 2025-03-07.xlsx";
  std::ofstream(book) << "x";
  fs::create_directory(downloads / "sub");
  open_export(app, (downloads / "sub" / ".." / "Kesto - Reporte 2025-03-07.xlsx").string(), false);
  EXPECT_EQ(opened(), (std::vector<std::string>{"1", book.string()}));
  // A link elsewhere that leads to an export opens the export itself.
  fs::create_symlink(book, stub_dir / "acceso.xlsx");
  open_export(app, (stub_dir / "acceso.xlsx").string(), false);
  EXPECT_EQ(opened(), (std::vector<std::string>{"1", book.string()}));
}

TEST_F(OpenExport, RefusesAnythingButAnExportInTheFolder) {
  const std::string base = "Kesto - Reporte 2025-03-07";
  // Another file of the user's in Downloads.
  std::ofstream(downloads / "nómina.xlsx") << "x";
  EXPECT_EQ(refusal((downloads / "nómina.xlsx").string()), kNotAnExport);
  // An export's name outside Downloads.
  std::ofstream(stub_dir / (base + ".xlsx")) << "x";
  EXPECT_EQ(refusal((stub_dir / (base + ".xlsx")).string()), kNotAnExport);
  // A link in Downloads, named like an export, leading out of it.
  std::ofstream(stub_dir / "secreto.xlsx") << "x";
  fs::create_symlink(stub_dir / "secreto.xlsx", downloads / (base + " (2).xlsx"));
  EXPECT_EQ(refusal((downloads / (base + " (2).xlsx")).string()), kNotAnExport);
  EXPECT_EQ(refusal((downloads / (base + " (2).xlsx")).string(), true), kNotAnExport);
  fs::create_symlink(stub_dir, downloads / (base + " (3)"));
  EXPECT_EQ(refusal((downloads / (base + " (3)")).string()), kNotAnExport);
  // A CSV file inside an export folder, and a workbook in a sub-folder.
  fs::create_directory(downloads / base);
  std::ofstream(downloads / base / "ventas.csv") << "x";
  EXPECT_EQ(refusal((downloads / base / "ventas.csv").string()), kNotAnExport);
  fs::create_directory(downloads / "viejos");
  std::ofstream(downloads / "viejos" / (base + ".xlsx")) << "x";
  EXPECT_EQ(refusal((downloads / "viejos" / (base + ".xlsx")).string()), kNotAnExport);
  // The right name with another extension, or another case, or too short.
  std::ofstream(downloads / (base + ".csv")) << "x";
  EXPECT_EQ(refusal((downloads / (base + ".csv")).string()), kNotAnExport);
  std::ofstream(downloads / (base + ".XLSX")) << "x";
  EXPECT_EQ(refusal((downloads / (base + ".XLSX")).string()), kNotAnExport);
  std::ofstream(downloads / "kesto - reporte 1.xlsx") << "x";
  EXPECT_EQ(refusal((downloads / "kesto - reporte 1.xlsx").string()), kNotAnExport);
  // Not a plain file: a pipe bearing the name.
  ASSERT_EQ(::mkfifo((downloads / (base + " (9).xlsx")).c_str(), 0600), 0);
  EXPECT_EQ(refusal((downloads / (base + " (9).xlsx")).string()), kNotAnExport);
  // Gone, or nothing at all.
  EXPECT_EQ(refusal((downloads / (base + " (7).xlsx")).string()), kExportGone);
  EXPECT_EQ(refusal(""), kExportGone);
  EXPECT_FALSE(fs::exists(record));  // the opener never ran
}

TEST_F(OpenExport, NoExportFolder) {
  app.downloads_dir.clear();
  EXPECT_EQ(refusal("/tmp/Kesto - Reporte 2025-03-07.xlsx"),
            "No se encontró la carpeta de Descargas");
}

TEST_F(OpenExport, AnOpenerThatCannotStartGivesItsText) {
  const fs::path book = downloads / "Kesto - Reporte 2025-03-07.xlsx";
  std::ofstream(book) << "x";
  app.export_opener = stub_dir / "no-such-program";
  const std::string text = refusal(book.string());
  EXPECT_NE(text, "opened");
  EXPECT_NE(text.find("no-such-program"), std::string::npos) << text;
}

}  // namespace kesto
