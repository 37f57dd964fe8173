/*
 * Gives a test its own folder, context and dispatcher, and runs commands through that dispatcher
 * with JSON arguments. ok() and err() state which outcome the test expects and record a test
 * failure on the other one.
 */
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>

#include "app/setup.h"

namespace kesto::testing {

namespace fs = std::filesystem;

fs::path make_temp_dir(std::string_view tag) {
  std::string pattern =
      (fs::temp_directory_path() / ("kesto-" + std::string(tag) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

TempApp::TempApp(bool setup, const std::function<void(AppContext&)>& adjust)
    : root_(make_temp_dir("test")) {
  app_.data_dir = root_ / "data";
  app_.downloads_dir = root_ / "downloads";
  // Runs before the folders and database are set up, so changed paths take effect there too.
  if (adjust) adjust(app_);
  fs::create_directories(app_.downloads_dir);
  if (setup) {
    const auto failure = setup_app(app_);
    if (failure) throw std::runtime_error(*failure);
  }
  dispatcher_ = std::make_unique<Dispatcher>(app_);
}

TempApp::~TempApp() {
  // The dispatcher goes first, so the folder is not deleted beneath it.
  dispatcher_.reset();
  std::error_code ec;
  fs::remove_all(root_, ec);
}

Json TempApp::ok(std::string_view command, const Json& args) {
  const Answer a = dispatcher_->call(command, args.dump());
  EXPECT_TRUE(a.ok) << command << " " << args.dump() << " failed: " << a.payload;
  // EXPECT_TRUE does not end the test, so a failed command still returns a value, a default Json.
  return a.ok ? Json::parse(a.payload) : Json();
}

std::string TempApp::err(std::string_view command, const Json& args) {
  return err_raw(command, args.dump());
}

std::string TempApp::err_raw(std::string_view command, std::string_view args_json) {
  const Answer a = dispatcher_->call(command, args_json);
  EXPECT_FALSE(a.ok) << command << " " << args_json << " succeeded: " << a.payload;
  return a.ok ? std::string() : a.payload;
}

}  // namespace kesto::testing
