#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/page_calls.h"
#include "support/process.h"
#include "support/temp_app.h"

namespace kesto {
namespace {

// Stands in for the window: keeps the work handed to the "main thread"
// (from this thread, or from a worker for a command that runs on the pool)
// and runs it when the test says so, as the event loop would.
class FakeWindow final : public Window {
 public:
  // Waits until at least `count` tasks are queued (a worker's may take a
  // moment); false after ten seconds.
  bool wait_queued(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return queued_.size() >= count; });
  }
  std::size_t queued() {
    std::lock_guard lock(mutex_);
    return queued_.size();
  }
  void run_queued() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(queued_);
    }
    for (auto& task : tasks) task();
  }

 protected:
  void load_impl(const std::string&, MessageHandler) override {}
  void run_impl() override {}
  void dispatch_to_main_impl(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      queued_.push_back(std::move(task));
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> queued_;
};

struct Reply {
  int count = 0;
  bool ok = false;
  std::string payload;
};

class PageCalls : public ::testing::Test {
 protected:
  testing::TempApp app_;
  FakeWindow window_;

  Reply call(const std::string& message) {
    Reply reply;
    carry_page_call(window_, app_.dispatcher(), message,
                    [&reply](bool ok, const std::string& payload) {
                      ++reply.count;
                      reply.ok = ok;
                      reply.payload = payload;
                    });
    // A refusal answers at once; a command's answer comes through the
    // main thread, from a worker for those on the pool.
    if (reply.count == 0 && window_.wait_queued(1)) window_.run_queued();
    return reply;
  }
};

TEST_F(PageCalls, CommandsAnswerThroughTheMainThread) {
  Reply reply;
  carry_page_call(window_, app_.dispatcher(), R"({"cmd":"get_store","args":{}})",
                  [&reply](bool ok, const std::string& payload) {
                    ++reply.count;
                    reply.ok = ok;
                    reply.payload = payload;
                  });
  EXPECT_EQ(reply.count, 0) << "answered before reaching the main thread";
  ASSERT_TRUE(window_.wait_queued(1));
  EXPECT_EQ(window_.queued(), 1u);
  EXPECT_EQ(reply.count, 0) << "answered off the main thread";
  window_.run_queued();
  EXPECT_EQ(reply.count, 1);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.payload, "null");
}

TEST_F(PageCalls, ArgumentsReachTheCommand) {
  const Reply saved = call(
      R"({"cmd":"save_store","args":{"store":{"name":"La Esquina","address":"","phone":"","owner_name":""}}})");
  ASSERT_TRUE(saved.ok) << saved.payload;
  EXPECT_EQ(Json::parse(saved.payload)["name"], "La Esquina");
  const Reply read = call(R"({"cmd":"get_store"})");
  EXPECT_EQ(Json::parse(read.payload)["name"], "La Esquina");
}

TEST_F(PageCalls, AnswersEachCallOnceWithItsText) {
  struct Case {
    const char* message;
    bool ok;
    const char* payload;
  };
  const Case cases[] = {
      {R"({"cmd":"plugin:app|version","args":{}})", true, R"("1.1.0")"},
      {R"({"cmd":"plugin:app|version"})", true, R"("1.1.0")"},
      {R"({"cmd":"plugin:app|name","args":{}})", false, "Command plugin:app|name not found"},
      {R"({"cmd":"get_Store","args":{}})", false, "Command get_Store not found"},
      {R"({"cmd":"no_such_command","args":{}})", false, "Command no_such_command not found"},
      {R"({"cmd":"get_store","args":null})", true, "null"},
      {R"({"cmd":42,"args":{}})", false, "mensaje no válido: falta el nombre del comando"},
      {R"({"args":{}})", false, "mensaje no válido: falta el nombre del comando"},
      {R"(["get_store"])", false, "mensaje no válido: falta el nombre del comando"},
      {R"({"cmd":"get_store",)", false, "mensaje no válido"},
  };
  for (const Case& c : cases) {
    const Reply reply = call(c.message);
    EXPECT_EQ(reply.count, 1) << c.message;
    EXPECT_EQ(reply.ok, c.ok) << c.message;
    EXPECT_EQ(reply.payload, c.payload) << c.message;
  }
}

TEST_F(PageCalls, ArgumentErrorsComeBackUnchanged) {
  const Reply reply = call(R"({"cmd":"update_store","args":{"store":{"name":"x"}}})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.payload.rfind("invalid args `store` for command `update_store`: ", 0), 0u)
      << reply.payload;
}

// The program itself: start-up failures end it with their text on the error
// stream, before any window exists.
struct ProgramRun {
  int status;
  std::string output;
};

ProgramRun run_program(const std::string& args) {
  const std::string cmd =
      "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(KESTO_POS_BIN) + " " + args + " 2>&1";
  const testing::CommandRun run = testing::run_command(cmd);
  return {run.status, run.output};
}

TEST(Program, RefusesAnUnknownOption) {
  const ProgramRun run = run_program("--bogus");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output.rfind("opción desconocida: --bogus\n", 0), 0u) << run.output;
}

TEST(Program, WithoutADisplayEndsWithItsTextAfterPreparingTheData) {
  const auto dir = testing::make_temp_dir("nodisplay");
  const ProgramRun run = run_program("--data " + (dir / "data").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output.rfind("failed to run application: ", 0), 0u) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "kesto.db"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kesto

namespace kesto {
namespace {

// The page's message is read before the command's own arguments are: a
// message nested a hundred thousand deep or of many megabytes gets a clear
// refusal there, never a stack overflow while its arguments are rewritten.
TEST_F(PageCalls, HostileMessagesAreRefusedWhole) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string big(10 * 1024 * 1024, 'a');
  for (const std::string& message : {R"({"cmd":"get_store","args":{"x":)" + deep + "}}",
                                     R"({"cmd":"get_store","args":{"x":")" + big + "\"}}", deep}) {
    const Reply reply = call(message);
    EXPECT_EQ(reply.count, 1);
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.payload.empty());
  }
}

}  // namespace
}  // namespace kesto
