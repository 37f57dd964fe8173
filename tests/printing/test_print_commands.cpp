// The printing commands against a real CUPS scheduler of the test's own: the
// bytes that reach its capture queue are compared byte for byte, and every
// refusal is checked to leave no job behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "db/connection.h"
#include "printing/escpos.h"
#include "printing/print_commands.h"
#include "printing/sample_ticket_bytes.h"
#include "printing/spooler.h"
#include "printing/ticket_documents.h"
#include "support/cups_scheduler.h"
#include "support/mute_socket.h"
#include "support/sales_fixture.h"
#include "support/temp_app.h"
#include "support/text.h"

namespace kesto {

using testing::CupsScheduler;
using testing::repeat;
using testing::sp;
using testing::TempApp;

namespace {

const std::string kKick("\x1b\x70\x00\x19\xfa", 5);
constexpr const char* kQueue = "tickets";

Json printer_settings(TempApp& t, const Json& changes) {
  Json settings = t.ok("get_settings");
  settings.update(Json{{"printer_enabled", true},
                       {"printer_name", kQueue},
                       {"printer_width", 58},
                       {"printer_header", nullptr},
                       {"printer_footer", nullptr},
                       {"printer_copies", 1},
                       {"printer_open_drawer", false}});
  if (!changes.is_null()) settings.update(changes);
  t.ok("update_settings", {{"settings", settings}});
  return settings;
}

struct SeededSale {
  std::int64_t id = 0;
  std::string folio;
  std::string date;  // to the minute
};

// A shop with its profile, an open register and a credit sale with a down
// payment, a line discount and a customer who owes the rest.
SeededSale seed_shop(TempApp& t) {
  t.ok("save_store", {{"store",
                       {{"name", "Abarrotes Doña Lupe"},
                        {"address", "Av. Juárez 12, Centro"},
                        {"phone", " 55 1234 5678 "},
                        {"owner_name", "Lupe"}}}});
  t.ok("open_cash_session", testing::open_args(500, "Rosa"));
  const auto carmen =
      t.ok("create_customer",
           {{"customer", {{"name", "Carmen"}, {"credit_limit", 1000}, {"is_active", true}}}})["id"];
  const Json sale =
      t.ok("create_sale", testing::sale("credit",
                                        {testing::line(nullptr, "Jamón serrano", 0.25, 120, 5),
                                         testing::line(nullptr, "Refresco 600ml", 2, 18.5)},
                                        {{"customer_id", carmen}, {"amount_received", 20}}));
  return {sale["id"].get<std::int64_t>(), sale["folio"].get<std::string>(),
          sale["created_at"].get<std::string>().substr(0, 16)};
}

// The seeded sale's ticket at 32 characters with the header "¡Bienvenidos!"
// and the footer "Vuelva pronto", written out byte by byte.
std::string seeded_ticket(const SeededSale& s) {
  const std::string sep = std::string(32, '-') + "\n";
  const std::string nul(1, '\0');
  std::string b("\x1b\x40\x1b\x74\x02", 5);
  b += "\x1b\x61\x01\x1b\x45\x01"
       "Abarrotes Do\xa4"
       "a Lupe\n";
  b += "\x1b\x45" + nul + "Av. Ju\xa0rez 12, Centro\n";
  b += "Tel. 55 1234 5678\n";
  b += "\xad"
       "Bienvenidos!\n";
  b += "\x1b\x61" + nul + sep;
  b += "Folio: " + s.folio + "\n";
  b += "Fecha: " + s.date + "\n";
  b += "Cajero: Rosa\n";
  b += sep;
  b += "Jam\xa2n serrano\n";
  b += "  0.25 x 120.00" + sp(12) + "30.00\n";
  b += "  Descuento" + sp(16) + "-5.00\n";
  b += "Refresco 600ml\n";
  b += "  2 x 18.50" + sp(16) + "37.00\n";
  b += sep;
  b += "Subtotal" + sp(19) + "67.00\n";
  b += "Descuento" + sp(18) + "-5.00\n";
  b += "\x1b\x45\x01\x1d\x21\x01"
       "TOTAL" +
       sp(21) + "$62.00\n";
  b += "\x1b\x45" + nul + "\x1d\x21" + nul + sep;
  b += "Pago: Fiado\n";
  b += "Abono" + sp(22) + "20.00\n";
  b += sep;
  b += "Cliente: Carmen\n";
  b += "\x1b\x45\x01"
       "Saldo a la fecha" +
       sp(10) + "$42.00\n";
  b += "\x1b\x45" + nul + sep;
  b += "\x1b\x61\x01"
       "Vuelva pronto\n";
  b += "Gracias por su compra\n";
  b += std::string("\x1b\x45\x00\x1d\x21\x00\x1b\x61\x00\x1b\x64\x04\x1d\x56\x42\x00", 16);
  return b;
}

class PrintCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    cups_.point_clients_here();
    cups_.add_capture_queue(kQueue);
  }

  // The last job captured once `count` have arrived.
  std::string job(std::size_t count) {
    const auto jobs = cups_.wait_for_captures(kQueue, count);
    EXPECT_EQ(jobs.size(), count);
    return jobs.empty() ? std::string() : jobs.back();
  }

  TempApp t_;
  CupsScheduler cups_;
};

}  // namespace

TEST_F(PrintCommands, SaleTicketWithCopiesAndDrawer) {
  const SeededSale s = seed_shop(t_);
  printer_settings(t_, {{"printer_header", "¡Bienvenidos!"},
                        {"printer_footer", "Vuelva pronto"},
                        {"printer_copies", 2}});
  const std::string ticket = seeded_ticket(s);
  struct Case {
    Json copies;  // null: absent
    bool drawer;
    int printed;
  };
  const Case cases[] = {
      {0, false, 1}, {3, true, 3}, {9, false, 5}, {-3, true, 1}, {nullptr, true, 2}, {5, false, 5},
  };
  std::size_t jobs = 0;
  for (const Case& c : cases) {
    printer_settings(t_, {{"printer_header", "¡Bienvenidos!"},
                          {"printer_footer", "Vuelva pronto"},
                          {"printer_copies", 2},
                          {"printer_open_drawer", c.drawer}});
    Json args = {{"saleId", s.id}};
    if (!c.copies.is_null()) args["copies"] = c.copies;
    EXPECT_TRUE(t_.ok("print_sale_ticket", args).is_null());
    EXPECT_EQ(job(++jobs), repeat(ticket, c.printed) + (c.drawer ? kKick : ""))
        << "copies " << c.copies << " drawer " << c.drawer;
  }
  // One job per print, each one raw document named "Ticket Kesto".
  cups_job_t* list = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, kQueue, 0, CUPS_WHICHJOBS_ALL);
  ASSERT_EQ(n, static_cast<int>(jobs));
  for (int i = 0; i < n; ++i) {
    EXPECT_STREQ(list[i].title, "Ticket Kesto");
    EXPECT_STREQ(list[i].format, "application/vnd.cups-raw");
  }
  cupsFreeJobs(n, list);
}

TEST_F(PrintCommands, LastTicketWithTheSettingsCopies) {
  printer_settings(t_, {});
  EXPECT_EQ(t_.err("print_last_ticket"), kNoSalesYet);
  const SeededSale s = seed_shop(t_);
  printer_settings(t_, {{"printer_header", "¡Bienvenidos!"},
                        {"printer_footer", "Vuelva pronto"},
                        {"printer_copies", 3},
                        {"printer_open_drawer", true}});
  t_.ok("print_last_ticket");
  EXPECT_EQ(job(1), repeat(seeded_ticket(s), 3) + kKick);
}

TEST_F(PrintCommands, TestTicketIsTheSampleWithoutKick) {
  printer_settings(t_, {{"printer_open_drawer", true}});
  t_.ok("print_test_ticket");
  const std::string bytes = job(1);
  const std::size_t at = bytes.find("Fecha: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes, testing::sample_ticket_bytes_32(bytes.substr(at + 7, 16)));
}

TEST_F(PrintCommands, CashSessionTicketsOpenAndClosed) {
  const SeededSale s = seed_shop(t_);
  (void)s;
  printer_settings(t_, {{"printer_width", 80}, {"printer_open_drawer", true}});
  const auto session = t_.ok("get_open_session")["id"].get<std::int64_t>();
  t_.ok("create_sale",
        testing::sale("cash", {testing::line(nullptr, "Pan", 1, 37)}, {{"amount_received", 50}}));
  t_.ok("add_cash_movement", {{"movement",
                               {{"session_id", session},
                                {"movement_type", "entry"},
                                {"amount", 100},
                                {"reason", "cambio"}}}});
  t_.ok("add_cash_movement", {{"movement",
                               {{"session_id", session},
                                {"movement_type", "withdrawal"},
                                {"amount", 50},
                                {"reason", "gas"}}}});

  // Open: worked out now (500 + 20 down payment + 37 + 100 - 50), no closing lines.
  t_.ok("print_cash_session_ticket", {{"sessionId", session}});
  const std::string open = job(1);
  const AppSettings settings = read_settings(t_.app());
  EXPECT_EQ(open,
            layout_cash_session_ticket(build_cash_session_ticket(t_.app(), session, settings), 48));
  EXPECT_THAT(open, ::testing::HasSubstr("\x1b\x45\x01"
                                         "Esperado en caja" +
                                         sp(25) + "$607.00\n"));
  EXPECT_THAT(open, ::testing::HasSubstr("  Efectivo" + sp(33) + "37.00\n"));
  EXPECT_THAT(open, ::testing::HasSubstr("  Fiado" + sp(36) + "62.00\n"));
  for (const char* absent : {"Cierre: ", "Contado", "Sobrante", "Faltante", "Diferencia"})
    EXPECT_THAT(open, ::testing::Not(::testing::HasSubstr(absent)));
  EXPECT_EQ(open.find(kKick), std::string::npos);

  // Closed with 4.50 missing: the stored figures.
  t_.ok("close_cash_session",
        {{"sessionId", session}, {"input", {{"closing_amount", 602.5}, {"notes", nullptr}}}});
  t_.ok("print_cash_session_ticket", {{"sessionId", session}});
  const std::string closed = job(2);
  EXPECT_EQ(closed,
            layout_cash_session_ticket(build_cash_session_ticket(t_.app(), session, settings), 48));
  EXPECT_THAT(closed, ::testing::HasSubstr("\nCierre: "));
  EXPECT_THAT(closed, ::testing::HasSubstr("Contado" + sp(34) + "$602.50\n"));
  EXPECT_THAT(closed, ::testing::HasSubstr("Faltante" + sp(34) + "$-4.50\n"));
}

TEST_F(PrintCommands, DrawerKickAloneWhateverTheDrawerSetting) {
  printer_settings(t_, {{"printer_open_drawer", false}});
  t_.ok("open_cash_drawer");
  EXPECT_EQ(job(1), kKick);
}

// Refused prints reach nothing: no job is made, nothing is captured.
TEST_F(PrintCommands, RefusalsLeaveNoJob) {
  const SeededSale s = seed_shop(t_);
  const auto session = t_.ok("get_open_session")["id"];
  struct Case {
    Json settings;
    std::string error;
  };
  const Case cases[] = {
      {{{"printer_enabled", false}}, kPrintingOff},
      {{{"printer_enabled", false}, {"printer_name", nullptr}}, kPrintingOff},
      {{{"printer_name", nullptr}}, kNoPrinterChosen},
      {{{"printer_name", "   "}}, kNoPrinterChosen},
      {{{"printer_name", "no-existe"}}, "No se pudo abrir la impresora «no-existe»"},
      {{{"printer_name", "tickets2"}}, "No se pudo abrir la impresora «tickets2»"},
      // Names CUPS cannot have are never sent as part of an address.
      {{{"printer_name", "tickets/../x"}}, "No se pudo abrir la impresora «tickets/../x»"},
      {{{"printer_name", "tickets?x=1"}}, "No se pudo abrir la impresora «tickets?x=1»"},
      {{{"printer_name", "mi impresora"}}, "No se pudo abrir la impresora «mi impresora»"},
      {{{"printer_name", std::string(300, 'q')}},
       "No se pudo abrir la impresora «" + std::string(300, 'q') + "»"},
  };
  for (const Case& c : cases) {
    printer_settings(t_, c.settings);
    SCOPED_TRACE(c.error);
    EXPECT_EQ(t_.err("print_sale_ticket", {{"saleId", s.id}, {"copies", 2}}), c.error);
    EXPECT_EQ(t_.err("print_last_ticket"), c.error);
    EXPECT_EQ(t_.err("print_test_ticket"), c.error);
    EXPECT_EQ(t_.err("print_cash_session_ticket", {{"sessionId", session}}), c.error);
    EXPECT_EQ(t_.err("open_cash_drawer"), c.error);
    // Printing off or no printer is answered before the sale is looked for.
    if (c.error == kPrintingOff || c.error == kNoPrinterChosen) {
      EXPECT_EQ(t_.err("print_sale_ticket", {{"saleId", 999}}), c.error);
    }
  }

  // A queue that refuses jobs.
  printer_settings(t_, {});
  cups_.admin({"cupsreject", kQueue});
  const std::string refused = "La impresora «tickets» no aceptó el trabajo";
  EXPECT_EQ(t_.err("print_sale_ticket", {{"saleId", s.id}}), refused);
  EXPECT_EQ(t_.err("print_test_ticket"), refused);
  EXPECT_EQ(t_.err("open_cash_drawer"), refused);

  EXPECT_EQ(cups_.job_count(kQueue), 0u);
  EXPECT_TRUE(cups_.captured(kQueue).empty());

  // Accepting again, the next print is the first job to arrive.
  cups_.admin({"cupsaccept", kQueue});
  t_.ok("open_cash_drawer");
  EXPECT_EQ(cups_.wait_for_captures(kQueue, 1), std::vector<std::string>{kKick});
}

TEST_F(PrintCommands, UnknownIdsAndBadArguments) {
  printer_settings(t_, {});
  EXPECT_EQ(t_.err("print_sale_ticket", {{"saleId", 999}}), "La venta no existe");
  EXPECT_EQ(t_.err("print_cash_session_ticket", {{"sessionId", 999}}), kNoRows);
  EXPECT_EQ(t_.err("print_last_ticket"), kNoSalesYet);
  for (const auto& [command, args, key] : {
           std::tuple{"print_sale_ticket", Json::object(), "saleId"},
           std::tuple{"print_sale_ticket", Json{{"saleId", 1.5}}, "saleId"},
           std::tuple{"print_sale_ticket", Json{{"saleId", "1"}}, "saleId"},
           std::tuple{"print_sale_ticket", Json{{"saleId", 1}, {"copies", 2.5}}, "copies"},
           std::tuple{"print_sale_ticket", Json{{"saleId", 1}, {"copies", "2"}}, "copies"},
           std::tuple{"print_sale_ticket", Json{{"saleId", 1}, {"copies", 1e30}}, "copies"},
           std::tuple{"print_cash_session_ticket", Json::object(), "sessionId"},
       })
    EXPECT_THAT(t_.err(command, args), ::testing::StartsWith(std::string("invalid args `") + key))
        << command << " " << args;
  EXPECT_EQ(cups_.job_count(kQueue), 0u);
}

// Product names, the cashier and the customer can hold anything the cashier
// typed or an import brought; none of it may reach the printer as a command.
TEST_F(PrintCommands, ControlCharactersInStoredNamesPrintAsQuestionMarks) {
  t_.ok("save_store", {{"store",
                        {{"name",
                          "Tienda\x1b"
                          "t\x10"},
                         {"address", ""},
                         {"phone", "\x10\x14\x01\x02"},
                         {"owner_name", ""}}}});
  t_.ok("open_cash_session", testing::open_args(0,
                                                "Ana\x1b"
                                                "p0"));
  const auto sale =
      t_.ok("create_sale",
            testing::sale("cash",
                          {testing::line(nullptr, std::string("Pan\x1bp\0\x19\xc3\xba", 9), 1, 5),
                           testing::line(nullptr, std::string("Leche\x1dV\x41\0", 9), 1, 5)},
                          {{"amount_received", 10}}))["id"];
  {
    // Broken UTF-8 as an old import may have left it.
    Db db = open_db(t_.app());
    db.exec(
        "INSERT INTO sale_item (sale_id, item_name, item_unit, quantity, unit_price, discount, "
        "line_total) VALUES (" +
        std::to_string(sale.get<std::int64_t>()) +
        ", CAST(X'51756573FF6F' AS TEXT), 'pz', 1, 0, 0, 0)");
  }
  printer_settings(t_, {{"printer_header", "Hola\x1b@"}, {"printer_footer", "Adi\x7fos"}});
  t_.ok("print_sale_ticket", {{"saleId", sale}});
  const std::string bytes = job(1);
  auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("\x1bt"), 1u);  // ESC t 2 of the opening
  EXPECT_EQ(count("\x1dV"), 1u);  // the cut at the end
  EXPECT_EQ(count("\x1bp"), 0u);
  EXPECT_EQ(count("\x1b@"), 1u);  // the opening
  EXPECT_EQ(count(std::string_view("\x10", 1)), 0u);
  EXPECT_EQ(count(std::string_view("\x7f", 1)), 0u);
  for (const std::string& line :
       {std::string("Tienda?t?\n"), std::string("Tel. ????\n"), std::string("Cajero: Ana?p0\n"),
        std::string("Pan?p??\xa3\n"), std::string("Leche?VA?\n"), std::string("Ques?o\n"),
        std::string("Hola?@\n"), std::string("Adi?os\n")})
    EXPECT_THAT(bytes, ::testing::HasSubstr(line));
}

// A scheduler that stops answering costs the cashier seconds, not the
// window: every call gives up within the spooler's time limit.
TEST_F(PrintCommands, HungOrMissingSchedulerGivesUp) {
  printer_settings(t_, {});
  cups_.pause();
  EXPECT_EQ(t_.err("open_cash_drawer"), "No se pudo abrir la impresora «tickets»");
  EXPECT_EQ(t_.err("list_printers"), "No se pudieron leer las impresoras del sistema");
  cups_.resume();
  EXPECT_EQ(cups_.job_count(kQueue), 0u);

  // No scheduler at all behind the address.
  ::setenv("CUPS_SERVER", (cups_.folder() / "missing.sock").c_str(), 1);
  cupsSetServer(nullptr);
  EXPECT_EQ(t_.err("open_cash_drawer"), "No se pudo abrir la impresora «tickets»");
  EXPECT_EQ(t_.err("list_printers"), "No se pudieron leer las impresoras del sistema");
  cups_.point_clients_here();
  EXPECT_TRUE(cups_.captured(kQueue).empty());
}

// The prints leave the caller's thread at once and run one at a time in the
// order asked: the tickets come out whole and in that order, and their
// answers arrive in it too.
TEST_F(PrintCommands, PrintsRunInTheOrderAskedOffTheCallersThread) {
  const SeededSale s = seed_shop(t_);
  printer_settings(t_, {});
  std::mutex mutex;
  std::vector<std::string> answered;
  std::vector<std::future<void>> done;
  auto send = [&](const std::string& name, const Json& args) {
    auto promise = std::make_shared<std::promise<void>>();
    done.push_back(promise->get_future());
    t_.dispatcher().dispatch(name, args.dump(), [&, name, promise](const Answer& a) {
      EXPECT_TRUE(a.ok) << name << ": " << a.payload;
      std::lock_guard lock(mutex);
      answered.push_back(name);
      promise->set_value();
    });
  };
  // With the scheduler stopped, nothing can be printed yet, and the calls
  // still return at once.
  cups_.pause();
  send("print_sale_ticket", {{"saleId", s.id}});
  send("open_cash_drawer", Json::object());
  send("print_test_ticket", Json::object());
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(answered.empty());
  }
  cups_.resume();
  for (auto& d : done) d.wait();
  EXPECT_EQ(answered, (std::vector<std::string>{"print_sale_ticket", "open_cash_drawer",
                                                "print_test_ticket"}));
  const auto jobs = cups_.wait_for_captures(kQueue, 3);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_NE(jobs[0].find("Folio: " + s.folio), std::string::npos);
  EXPECT_EQ(jobs[1], kKick);
  EXPECT_NE(jobs[2].find("Folio: PRUEBA"), std::string::npos);  // the test ticket
}

// A scheduler that takes connections and never answers (a socket nobody
// reads) costs each call the spooler's time limit and no more: the calls
// queued behind answer one limit after another, each with its failure text.
TEST(PrintQueue, ASchedulerThatNeverAnswersCostsEachCallItsTimeLimit) {
  const auto folder = testing::make_temp_dir("mute-scheduler");
  const testing::MuteSocket scheduler((folder / "cups.sock").string());
  const std::string& path = scheduler.path();
  const char* old = std::getenv("CUPS_SERVER");
  const std::string previous = old != nullptr ? old : "";
  ::setenv("CUPS_SERVER", path.c_str(), 1);

  TempApp t;
  printer_settings(t, {});
  using Clock = std::chrono::steady_clock;
  struct Call {
    const char* name;
    const char* text;
    std::promise<std::pair<Answer, Clock::time_point>> answer;
  };
  Call calls[] = {{"open_cash_drawer", "No se pudo abrir la impresora «tickets»", {}},
                  {"list_printers", "No se pudieron leer las impresoras del sistema", {}},
                  {"print_test_ticket", "No se pudo abrir la impresora «tickets»", {}}};
  const Clock::time_point start = Clock::now();
  for (Call& c : calls)
    t.dispatcher().dispatch(c.name, "{}", [&c](Answer a) {
      c.answer.set_value({std::move(a), Clock::now()});
    });
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));  // none waited here
  Clock::time_point previous_end = start;
  for (Call& c : calls) {
    const auto [answer, at] = c.answer.get_future().get();
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_EQ(answer.payload, c.text);
    // Each within the limit of its own turn, with a little room for a
    // loaded machine.
    EXPECT_LE(at - previous_end, kSpoolerTimeLimit + std::chrono::milliseconds(700)) << c.name;
    previous_end = at;
  }
  if (old != nullptr)
    ::setenv("CUPS_SERVER", previous.c_str(), 1);
  else
    ::unsetenv("CUPS_SERVER");
  std::filesystem::remove_all(folder);
}

// CUPS queue names ignore case ("a" and "A" are one queue), so the bytes
// order shows with names that differ otherwise.
TEST_F(PrintCommands, ListPrintersSortedByBytes) {
  for (const char* q : {"b", "A", "a-2", "Zeta-58mm"}) cups_.add_capture_queue(q);
  EXPECT_EQ(t_.ok("list_printers"), Json({"A", "Zeta-58mm", "a-2", "b", "tickets"}));
  cups_.admin({"lpadmin", "-x", "tickets"});
  cups_.admin({"cupsreject", "b"});  // listed whatever its state
  cups_.admin({"cupsdisable", "A"});
  EXPECT_EQ(t_.ok("list_printers"), Json({"A", "Zeta-58mm", "a-2", "b"}));

  // Instances (a user's saved option sets, "b/copia") are not printers. libcups
  // reads the user's options file from HOME once per thread: a new thread
  // with a HOME of the test's own sees one.
  const std::filesystem::path home = cups_.folder() / "home";
  std::filesystem::create_directories(home / ".cups");
  std::ofstream(home / ".cups" / "lpoptions") << "Dest b/copia copies=2\nDest A/grande cpi=12\n";
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);
  Json listed;
  std::thread([&] {
    cups_.point_clients_here();
    listed = t_.ok("list_printers");
  }).join();
  ::setenv("HOME", old_home.c_str(), 1);
  EXPECT_EQ(listed, Json({"A", "Zeta-58mm", "a-2", "b"}));
}

TEST(PrintCommandsScheduler, NoQueuesIsAnEmptyList) {
  CupsScheduler cups;
  cups.point_clients_here();
  TempApp t;
  EXPECT_EQ(t.ok("list_printers"), Json::array());
}

// A document the scheduler does not take whole is a failure, and the job it
// made is cancelled so that nothing prints later.
TEST(PrintCommandsScheduler, DocumentNotTakenWholeIsAFailure) {
  CupsScheduler cups("MaxRequestSize 2048");
  cups.point_clients_here();
  cups.add_capture_queue(kQueue);
  TempApp t;
  const SeededSale s = seed_shop(t);
  printer_settings(t, {});
  EXPECT_EQ(t.err("print_sale_ticket", {{"saleId", s.id}, {"copies", 5}}),
            "No se pudo enviar el ticket completo a la impresora");
  // The small jobs still pass.
  t.ok("open_cash_drawer");
  EXPECT_EQ(cups.wait_for_captures(kQueue, 1), std::vector<std::string>{kKick});
}

}  // namespace kesto
