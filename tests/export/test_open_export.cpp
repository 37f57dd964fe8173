// open_export with a stub opener in the context's place: a script that
// writes down the arguments it was started with. Only exports lying
// directly in the export folder are opened, and the name reaches the opener
// as one argument whatever it holds.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

#include "common/error.h"
#include "export/open_export.h"
#include "support/mute_socket.h"
#include "support/process.h"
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

// A session bus that takes the connection and never answers (a socket
// nobody reads) costs "reveal" its two seconds, not the command's life: it
// then opens the folder as it does without a file manager.
TEST_F(OpenExport, ASessionBusThatNeverAnswersCostsTwoSeconds) {
  const fs::path book = downloads / "Kesto - Reporte 2025-03-07.xlsx";
  std::ofstream(book) << "x";
  const testing::MuteSocket bus((stub_dir / "bus.sock").string());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus.path()).c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  open_export(app, book.string(), true);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(3500));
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

namespace {

// A private session bus (its own dbus-daemon) on which the test itself
// plays the file manager: it owns org.freedesktop.FileManager1 and writes
// down every ShowItems call.
class FakeFileManager {
 public:
  explicit FakeFileManager(const fs::path& dir) {
    const std::string address = "unix:path=" + (dir / "bus").string();
    const std::string listen = "--address=" + address;
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", listen.c_str(), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(
            nullptr, const_cast<gchar**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                     G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &daemon_, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    for (int i = 0; i < 200 && !fs::exists(dir / "bus"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    address_ = address;
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] { serve(ready); });
    started.wait();
  }

  ~FakeFileManager() {
    if (loop_) g_main_loop_quit(loop_);
    if (thread_.joinable()) thread_.join();
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
  }

  const std::string& address() const { return address_; }

  std::vector<std::string> shown() {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (!shown_.empty()) return shown_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

 private:
  void serve(std::promise<void>& ready) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus != nullptr) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
          "<node><interface name='org.freedesktop.FileManager1'>"
          "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' "
          "direction='in'/></method></interface></node>",
          nullptr);
      static const GDBusInterfaceVTable vtable = {
          [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
            auto* me = static_cast<FakeFileManager*>(self);
            GVariantIter* uris = nullptr;
            const gchar* startup = nullptr;
            g_variant_get(parameters, "(as&s)", &uris, &startup);
            const gchar* uri = nullptr;
            {
              std::lock_guard lock(me->mutex_);
              while (g_variant_iter_next(uris, "&s", &uri)) me->shown_.push_back(uri);
            }
            g_variant_iter_free(uris);
            g_dbus_method_invocation_return_value(invocation, nullptr);
          },
          nullptr,
          nullptr,
          {}};
      g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                        &vtable, this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 0u), nullptr,
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply) g_variant_unref(reply);
      g_dbus_node_info_unref(node);
    } else {
      g_error_free(error);
    }
    loop_ = g_main_loop_new(context, FALSE);
    ready.set_value();
    g_main_loop_run(loop_);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  GPid daemon_ = 0;
  std::string address_;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> shown_;
};

}  // namespace

TEST_F(OpenExport, RevealAsksTheSessionsFileManager) {
  const fs::path book = downloads / "Kesto - Reporte 2025-03-07 (2).xlsx";
  std::ofstream(book) << "x";
  FakeFileManager manager(stub_dir);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", manager.address().c_str(), 1);
  open_export(app, book.string(), true);
  gchar* uri = g_filename_to_uri(book.c_str(), nullptr, nullptr);
  EXPECT_EQ(manager.shown(), (std::vector<std::string>{uri}));
  g_free(uri);
  EXPECT_FALSE(fs::exists(record));  // the opener was not needed
}

// With no opener set, the desktop's default application for the file's
// type is started (GIO, as a desktop's own programs do). Run through
// kesto-call in a desktop of the test's own: a home whose mimeapps.list
// names a stub application for workbooks and folders.
TEST(OpenExportOnTheDesktop, TheDefaultApplicationOpensIt) {
  const fs::path root = testing::make_temp_dir("desktop");
  const fs::path home = root / "home", data = root / "share", config = root / "config";
  fs::create_directories(home / "Descargas");
  fs::create_directories(data / "applications");
  fs::create_directories(config);
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n";
  const fs::path record = root / "opened";
  const fs::path stub = root / "stub";
  std::ofstream(stub)
      << "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > \"$0.part\" && mv \"$0.part\" \""
      << record.string() << "\"\n";
  fs::permissions(stub, fs::perms::owner_all);
  // The types a workbook may be taken for, with or without a MIME database.
  const std::string types =
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;application/zip;"
      "application/octet-stream;inode/directory;";
  std::ofstream(data / "applications" / "kesto-stub.desktop")
      << "[Desktop Entry]\nType=Application\nName=Stub\nExec=" << stub.string()
      << " %f\nMimeType=" << types << "\n";
  std::ofstream defaults(config / "mimeapps.list");
  defaults << "[Default Applications]\n";
  std::string type;
  for (char c : types) {
    if (c != ';') {
      type += c;
      continue;
    }
    defaults << type << "=kesto-stub.desktop\n";
    type.clear();
  }
  defaults.close();
  const fs::path book = home / "Descargas" / "Kesto - Reporte 2025-03-07.xlsx";
  {
    TempApp t;  // a real workbook, so its type is told right
    Json r = t.ok("export_reports", {{"input",
                                      {{"date_from", "2025-03-07"},
                                       {"date_to", "2025-03-07"},
                                       {"groups", {"caja"}},
                                       {"format", "xlsx"}}}});
    fs::copy_file(r["path"].get<std::string>(), book);
  }

  auto run = [&](bool reveal) {
    const std::string env = "HOME=" + testing::shell_quote(home.string()) +
                            " XDG_CONFIG_HOME=" + testing::shell_quote(config.string()) +
                            " XDG_DATA_HOME=" + testing::shell_quote(data.string()) +
                            " XDG_DATA_DIRS=" + testing::shell_quote(data.string()) +
                            " DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent";
    const Json args = {{"path", book.string()}, {"reveal", reveal}};
    const auto out =
        testing::run_command("env " + env + " " + KESTO_CALL_BIN + " --data " +
                             testing::shell_quote((root / "data").string()) + " open_export " +
                             testing::shell_quote(args.dump()) + " 2>&1");
    EXPECT_EQ(out.status, 0) << out.output;
    for (int i = 0; i < 200 && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream in(record, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(record);
    return bytes;
  };
  EXPECT_EQ(run(false), std::string("1\0", 2) + book.string() + std::string(1, '\0'));
  EXPECT_EQ(run(true),
            std::string("1\0", 2) + (home / "Descargas").string() + std::string(1, '\0'));
  fs::remove_all(root);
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
