// A fresh data folder per test, removed afterwards, with a dispatcher over it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "bridge/dispatcher.h"
#include "common/app_context.h"
#include "common/json.h"

namespace kesto::testing {

std::filesystem::path make_temp_dir(std::string_view tag);

class TempApp {
 public:
  // `setup` runs the start-up database step, as the program does; `adjust`
  // changes the context before the dispatcher takes its copy.
  explicit TempApp(bool setup = true, const std::function<void(AppContext&)>& adjust = {});
  ~TempApp();
  TempApp(const TempApp&) = delete;
  TempApp& operator=(const TempApp&) = delete;

  const AppContext& app() const { return app_; }
  std::filesystem::path db_file() const { return app_.data_dir / "kesto.db"; }
  Dispatcher& dispatcher() { return *dispatcher_; }

  // The command's JSON result; fails the test when the command fails.
  Json ok(std::string_view command, const Json& args = Json::object());
  // The command's error text; fails the test when the command succeeds.
  std::string err(std::string_view command, const Json& args = Json::object());
  std::string err_raw(std::string_view command, std::string_view args_json);

 private:
  std::filesystem::path root_;
  AppContext app_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace kesto::testing
