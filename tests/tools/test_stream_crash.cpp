// Crash consistency: kesto-call reading a stream of sales, cancellations,
// cash movements and customer payments from a pipe, killed with SIGKILL at
// random moments (seeded, so every run kills at the same points of the
// stream), again and again on the same data folder. After every kill:
//   - every write whose answer line had reached the pipe is there, as
//     answered (a sale with its folio, its lines and their stock movements;
//     a cancellation with its movements back; a movement; a payment);
//   - besides those, at most the one command that was running when the
//     process died, and then whole;
//   - the shop's invariants hold (integrity, foreign keys, stock equals its
//     ledger, every sale with its lines and folio: support/shop_invariants.h);
// and the program starts again on the folder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "db/connection.h"
#include "support/sales_fixture.h"
#include "support/shop_invariants.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned kSeed = 20250611;
constexpr int kKills = 36;
constexpr int kBatch = 24;  // commands written to the pipe per start

// kesto-call --data DIR -, its stdin and stdout on pipes.
class StreamProcess {
 public:
  StreamProcess(const std::filesystem::path& data, const std::filesystem::path& log) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (err >= 0) dup2(err, 2);
      execl(KESTO_CALL_BIN, KESTO_CALL_BIN, "--data", data.c_str(), "-", nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~StreamProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }

  void write_all(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(in_, text.data() + done, text.size() - done);
      if (n <= 0) throw std::runtime_error("write to kesto-call");
      done += static_cast<std::size_t>(n);
    }
  }
  void close_input() {
    close(in_);
    in_ = -1;
  }

  // The next whole answer line, or none at the end of the stream or when
  // none came by the deadline.
  std::optional<std::string> line(Clock::time_point deadline) {
    for (;;) {
      const std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      if (eof_) return std::nullopt;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) {
        eof_ = true;
      } else {
        buffer_.append(buf, static_cast<std::size_t>(n));
      }
    }
  }

  void kill_now() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Waits for a process whose input is closed; its exit status.
  int wait_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
  bool eof_ = false;
};

struct ProductInfo {
  std::int64_t id;
  const char* name;
  double price;
  bool bulk;
};
constexpr ProductInfo kProducts[] = {{1, "Refresco", 18.5, false},
                                     {2, "Frijol", 32, true},
                                     {3, "Bolillo", 2.5, false},
                                     {4, "Queso", 120, true}};

enum class Kind { sale, cancel, movement, payment };

struct Sent {
  Kind kind;
  std::string line;
  int lines = 0;               // a sale's lines
  int product_lines = 0;       // of them, with a product (each moves stock)
  std::int64_t cancel_id = 0;  // a cancellation's sale
};

struct SaleState {
  std::string folio;
  int lines = 0;
  int product_lines = 0;
  bool cancelled = false;
};

struct Expected {
  std::map<std::int64_t, SaleState> sales;
  std::set<std::int64_t> movements;
  std::int64_t payments = 0;
};

struct Figures {
  int kills = 0;
  int before_any_answer = 0;
  int acknowledged = 0;
  int unanswered_found_whole = 0;  // the running command, found committed
};

class Workload {
 public:
  explicit Workload(std::mt19937& rng) : rng_(rng) {}

  Sent next(const Expected& e, std::set<std::int64_t>& cancel_sent) {
    const int pick = std::uniform_int_distribution<int>(0, 9)(rng_);
    if (pick <= 5) return sale();
    if (pick == 6) {
      for (const auto& [id, s] : e.sales) {
        if (!s.cancelled && !cancel_sent.contains(id) && chance(0.3)) {
          cancel_sent.insert(id);
          Sent c{Kind::cancel,
                 fmt::format(R"(cancel_sale {{"saleId":{},"reason":"Prueba de corte"}})", id)};
          c.cancel_id = id;
          return c;
        }
      }
      return sale();
    }
    if (pick <= 8) {
      const char* type = chance(0.5) ? "entry" : "withdrawal";
      return {
          Kind::movement,
          fmt::format(R"(add_cash_movement {{"movement":{{"id":null,"session_id":1,)"
                      R"("movement_type":"{}","amount":{},"reason":"Corte","created_at":null}}}})",
                      type, cents(1, 20000))};
    }
    return {Kind::payment,
            fmt::format(R"(record_customer_payment {{"input":{{"customer_id":1,"amount":{},)"
                        R"("payment_method":"{}","reference":null,"notes":null}}}})",
                        cents(1, 5000), chance(0.5) ? "cash" : "card")};
  }

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  double cents(int from, int to) {
    return std::uniform_int_distribution<int>(from, to)(rng_) / 100.0;
  }

  Sent sale() {
    Json items = Json::array();
    const int n = std::uniform_int_distribution<int>(1, 4)(rng_);
    int product_lines = 0;
    for (int i = 0; i < n; ++i) {
      if (chance(0.15)) {
        items.push_back(line(nullptr, "Varios", 1, cents(100, 5000), 0, true));
        continue;
      }
      const ProductInfo& p = kProducts[std::uniform_int_distribution<int>(0, 3)(rng_)];
      const double q = p.bulk ? std::uniform_int_distribution<int>(1, 3000)(rng_) / 1000.0
                              : std::uniform_int_distribution<int>(1, 5)(rng_);
      items.push_back(line(p.id, p.name, q, p.price));
      ++product_lines;
    }
    const int method = std::uniform_int_distribution<int>(0, 2)(rng_);
    Json extra = Json::object();
    if (method == 0) extra["amount_received"] = 100000;
    if (method == 2) extra["customer_id"] = 1;
    const char* methods[] = {"cash", "card", "credit"};
    Sent s{Kind::sale, "create_sale " + sale_args(methods[method], items, extra).dump()};
    s.lines = n;
    s.product_lines = product_lines;
    return s;
  }

  static Json sale_args(const char* method, Json items, Json extra) {
    return testing::sale(method, std::move(items), std::move(extra));
  }

  std::mt19937& rng_;
};

std::int64_t count(Db& db, const std::string& sql) {
  return scalar_i64(db, sql);
}

// Checks the folder after a kill against what was answered; `running` is
// the command the process may have been in when it died. Brings `e` to the
// state found (the running command's outcome, once known).
void verify(const std::filesystem::path& db_file, Expected& e, const std::optional<Sent>& running,
            Figures& figures, int round) {
  SCOPED_TRACE(fmt::format("after kill {}", round));
  Db db = Db::open(db_file);
  for (const std::string& f : shop_invariant_failures(db)) ADD_FAILURE() << f;

  // Sales: every answered one as answered, and at most the running one more.
  std::set<std::int64_t> found;
  {
    Statement st = db.prepare("SELECT id FROM sale ORDER BY id");
    while (st.step()) found.insert(st.get_i64(0));
  }
  for (auto& [id, s] : e.sales) {
    ASSERT_TRUE(found.contains(id)) << "answered sale " << id << " is gone";
    Statement st = db.prepare(
        "SELECT folio, status, (SELECT COUNT(*) FROM sale_item WHERE sale_id = s.id), "
        "(SELECT COUNT(*) FROM inventory_movement WHERE type = 'sale' AND reference_id = s.id), "
        "(SELECT COUNT(*) FROM inventory_movement WHERE type = 'cancel' AND reference_id = s.id) "
        "FROM sale s WHERE id = ?1");
    st.bind(1, id);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.get_text(0), s.folio) << "sale " << id;
    const bool cancelled = st.get_text(1) == "cancelled";
    const bool maybe = running && running->kind == Kind::cancel && running->cancel_id == id;
    if (!maybe) {
      EXPECT_EQ(cancelled, s.cancelled) << "sale " << id;
    }
    if (maybe && cancelled) ++figures.unanswered_found_whole;
    s.cancelled = cancelled;
    EXPECT_EQ(st.get_i64(2), s.lines) << "sale " << id;
    EXPECT_EQ(st.get_i64(3), s.product_lines) << "sale " << id;
    EXPECT_EQ(st.get_i64(4), cancelled ? s.product_lines : 0) << "sale " << id;
  }
  std::vector<std::int64_t> extra;
  for (std::int64_t id : found)
    if (!e.sales.contains(id)) extra.push_back(id);
  if (!extra.empty()) {
    ASSERT_EQ(extra.size(), 1u) << "more than one sale nobody was told about";
    ASSERT_TRUE(running && running->kind == Kind::sale)
        << "sale " << extra[0] << " appeared, but no sale was running";
    Statement st = db.prepare(
        "SELECT folio, (SELECT COUNT(*) FROM sale_item WHERE sale_id = s.id), "
        "(SELECT COUNT(*) FROM inventory_movement WHERE type = 'sale' AND reference_id = s.id) "
        "FROM sale s WHERE id = ?1");
    st.bind(1, extra[0]);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.get_i64(1), running->lines) << "the running sale is half written";
    EXPECT_EQ(st.get_i64(2), running->product_lines) << "the running sale's stock is half moved";
    e.sales[extra[0]] = {st.get_text(0), running->lines, running->product_lines, false};
    ++figures.unanswered_found_whole;
  }

  // Cash movements and payments.
  for (std::int64_t id : e.movements)
    EXPECT_EQ(count(db, fmt::format("SELECT COUNT(*) FROM cash_movement WHERE id = {}", id)), 1)
        << "answered movement " << id << " is gone";
  const std::int64_t movements = count(db, "SELECT COUNT(*) FROM cash_movement");
  const std::int64_t movement_extra = movements - static_cast<std::int64_t>(e.movements.size());
  EXPECT_GE(movement_extra, 0);
  EXPECT_LE(movement_extra, running && running->kind == Kind::movement ? 1 : 0);
  if (movement_extra == 1) {
    e.movements.insert(count(db, "SELECT MAX(id) FROM cash_movement"));
    ++figures.unanswered_found_whole;
  }
  const std::int64_t payments = count(db, "SELECT COUNT(*) FROM customer_payment");
  EXPECT_GE(payments, e.payments) << "an answered payment is gone";
  EXPECT_LE(payments - e.payments, running && running->kind == Kind::payment ? 1 : 0);
  if (payments > e.payments) ++figures.unanswered_found_whole;
  e.payments = payments;
}

TEST(StreamCrash, EveryAnsweredWriteSurvivesAKillAndNothingIsHalfWritten) {
  // A process killed while its input is written to must not end the test.
  signal(SIGPIPE, SIG_IGN);
  TempApp t;
  for (const ProductInfo& p : kProducts) {
    t.ok("create_product", {{"product",
                             {{"id", nullptr},
                              {"barcode", nullptr},
                              {"name", p.name},
                              {"sale_price", p.price},
                              {"cost_price", nullptr},
                              {"brand", nullptr},
                              {"supplier_id", nullptr},
                              {"category_id", nullptr},
                              {"description", nullptr},
                              {"unit", p.bulk ? "kg" : "pz"},
                              {"min_stock", nullptr},
                              {"is_active", true},
                              {"is_bulk", p.bulk},
                              {"initial_stock", 500}}}});
  }
  t.ok("create_customer", {{"customer",
                            {{"id", nullptr},
                             {"name", "Doña Mari"},
                             {"phone", nullptr},
                             {"notes", nullptr},
                             {"credit_limit", nullptr},
                             {"is_active", true}}}});
  t.ok("open_cash_session", open_args(500));
  const std::filesystem::path log = t.app().data_dir.parent_path() / "kesto-call.log";

  std::mt19937 rng(kSeed);
  Workload workload(rng);
  Expected e;
  Figures figures;
  std::set<std::int64_t> cancel_sent;
  for (int round = 1; round <= kKills; ++round) {
    std::vector<Sent> batch;
    std::string text;
    for (int i = 0; i < kBatch; ++i) {
      batch.push_back(workload.next(e, cancel_sent));
      text += batch.back().line + '\n';
    }
    StreamProcess p(t.app().data_dir, log);
    p.write_all(text);

    // A fifth of the kills land while the program starts or on its first
    // command; the rest after a chosen number of answers, up to 15 ms into
    // what follows (a write with its syncs takes a few milliseconds: some
    // kills land inside it, some between its commit and its answer, some on
    // later commands).
    const bool early = std::bernoulli_distribution(0.2)(rng);
    const int wait_answers = early ? 0 : std::uniform_int_distribution<int>(1, kBatch - 1)(rng);
    const auto delay =
        std::chrono::microseconds(early ? std::uniform_int_distribution<int>(0, 300000)(rng)
                                        : std::uniform_int_distribution<int>(0, 15000)(rng));

    std::vector<std::string> answers;
    const auto deadline = Clock::now() + 60s;
    while (static_cast<int>(answers.size()) < wait_answers) {
      std::optional<std::string> l = p.line(deadline);
      ASSERT_TRUE(l) << "kesto-call stopped answering (see " << log << ")";
      answers.push_back(std::move(*l));
    }
    const auto until = Clock::now() + delay;
    while (Clock::now() < until) {
    }
    p.kill_now();
    // Answers already in the pipe were written after their commit.
    while (std::optional<std::string> l = p.line(Clock::now() + 5s)) answers.push_back(*l);
    ++figures.kills;
    if (answers.empty()) ++figures.before_any_answer;

    for (std::size_t i = 0; i < answers.size(); ++i) {
      const Json a = Json::parse(answers[i]);
      ASSERT_TRUE(a["ok"].get<bool>()) << batch[i].line << " -> " << answers[i];
      ++figures.acknowledged;
      const Sent& s = batch[i];
      switch (s.kind) {
        case Kind::sale:
          e.sales[a["value"]["id"].get<std::int64_t>()] = {a["value"]["folio"].get<std::string>(),
                                                           s.lines, s.product_lines, false};
          break;
        case Kind::cancel:
          e.sales.at(s.cancel_id).cancelled = true;
          break;
        case Kind::movement:
          e.movements.insert(a["value"]["id"].get<std::int64_t>());
          break;
        case Kind::payment:
          ++e.payments;
          break;
      }
    }
    // Cancellations written but never run may be sent again.
    std::optional<Sent> running;
    if (answers.size() < batch.size()) running = batch[answers.size()];
    for (std::size_t i = answers.size() + 1; i < batch.size(); ++i)
      if (batch[i].kind == Kind::cancel) cancel_sent.erase(batch[i].cancel_id);
    verify(t.db_file(), e, running, figures, round);
    if (running && running->kind == Kind::cancel && !e.sales.at(running->cancel_id).cancelled)
      cancel_sent.erase(running->cancel_id);
    if (HasFatalFailure() || HasFailure()) break;
  }

  // The program starts on the folder, reads the last sale as it was
  // answered, and ends cleanly.
  ASSERT_FALSE(e.sales.empty());
  const auto& [last_id, last_sale] = *e.sales.rbegin();
  StreamProcess last(t.app().data_dir, log);
  last.write_all(fmt::format("get_open_session\nget_sale_detail {{\"id\":{}}}\n", last_id));
  last.close_input();
  std::vector<Json> answers;
  while (const std::optional<std::string> l = last.line(Clock::now() + 60s))
    answers.push_back(Json::parse(*l));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0]["ok"].get<bool>()) << answers[0];
  ASSERT_TRUE(answers[1]["ok"].get<bool>()) << answers[1];
  EXPECT_EQ(answers[1]["value"]["folio"], last_sale.folio);
  EXPECT_EQ(answers[1]["value"]["items"].size(), static_cast<std::size_t>(last_sale.lines));
  EXPECT_EQ(last.wait_exit(), 0);

  std::printf(
      "[ figures  ] %d kills (%d before any answer), %d answered writes, %d running "
      "commands found whole, %zu sales, %zu movements, %lld payments\n",
      figures.kills, figures.before_any_answer, figures.acknowledged,
      figures.unanswered_found_whole, e.sales.size(), e.movements.size(),
      static_cast<long long>(e.payments));
}

}  // namespace
}  // namespace kesto::testing
