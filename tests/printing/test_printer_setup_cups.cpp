// The printer set-up against a private CUPS scheduler started by the test,
// whose device daemon runs Debian's socket backend and a fake usb backend
// offering two receipt printers. Where the scheduler keeps the set-up to its
// administrators, the elevation program is a stand-in script: it records the
// command it was given and then plays the person at the password prompt
// (runs the command as the scheduler's administrator, or closes the prompt,
// or fails, or never answers).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "printing/printer_setup.h"
#include "printing/printer_setup_cups.h"
#include "printing/sample_ticket_bytes.h"
#include "support/cups_scheduler.h"
#include "support/temp_app.h"

namespace kesto {

using testing::CupsScheduler;
using testing::fake_usb_printers;
using testing::SchedulerOptions;
using testing::TempApp;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kT20 = "usb://Kesto/TM-T20?serial=A1";
const std::string kT88 = "usb://Kesto/TM-T88?serial=B2";

Json create_args(const std::string& name, const std::string& port) {
  return {{"name", name}, {"port", port}};
}

Json ports_of(const Json& scan) {
  Json names = Json::array();
  for (const Json& p : scan["ports"]) names.push_back(p["name"]);
  return names;
}

// A queue as the set-up makes it: raw, on `port`, not shared, taking jobs,
// dropping the ones its printer cannot take.
void expect_raw_queue(const std::map<std::string, std::string>& a, const std::string& port) {
  EXPECT_EQ(a.at("device-uri"), port);
  EXPECT_EQ(a.at("printer-make-and-model"), "Local Raw Printer");
  EXPECT_EQ(a.at("printer-is-shared"), "false");
  EXPECT_EQ(a.at("printer-error-policy"), "abort-job");
  EXPECT_EQ(a.at("printer-is-accepting-jobs"), "true");
}

void use_printer(TempApp& t, const std::string& queue) {
  Json settings = t.ok("get_settings");
  settings["printer_enabled"] = true;
  settings["printer_name"] = queue;
  settings["printer_width"] = 58;
  t.ok("update_settings", {{"settings", settings}});
}

// This scheduler lets anybody do anything, so nothing should ever be asked
// of the elevation program: its stand-in only notes that it was.
class PrinterSetup : public ::testing::Test {
 protected:
  PrinterSetup()
      : cups_(SchedulerOptions{.printer_devices = true}),
        elevator_(cups_.folder() / "elevator"),
        t_(true, [this](AppContext& app) { app.elevation.program = elevator_; }) {
    cups_.point_clients_here();
    std::ofstream(elevator_) << "#!/bin/sh\necho \"$@\" >> '" << elevator_.string()
                             << ".calls'\nexit 1\n";
    fs::permissions(elevator_, fs::perms::owner_all);
  }
  ~PrinterSetup() override {
    EXPECT_FALSE(fs::exists(elevator_.string() + ".calls")) << "the elevation program was asked";
  }

  CupsScheduler cups_;
  fs::path elevator_;
  TempApp t_;
};

}  // namespace

TEST_F(PrinterSetup, ScanFindsTheUsbPrintersAndTheQueuesOnThem) {
  cups_.add_capture_queue("tickets");
  const Json first = t_.ok("printer_setup_scan");
  // The socket backend's bare offer has no address and is no port.
  EXPECT_EQ(ports_of(first), Json({kT20, kT88}));
  EXPECT_EQ(first["ports"][0], Json({{"name", kT20},
                                     {"description", "Kesto TM-T20 (USB)"},
                                     {"kind", "usb"},
                                     {"used_by", Json::array()}}));
  ASSERT_EQ(first["printers"].size(), 1u);
  EXPECT_EQ(first["printers"][0]["name"], "tickets");
  EXPECT_EQ(first["printers"][0]["driver"], "Local Raw Printer");
  EXPECT_TRUE(first["generic_driver"].get<bool>());
  EXPECT_EQ(first["default_name"], "Kesto_Ticket");

  t_.ok("printer_setup_create", create_args(" Kesto_Ticket ", kT20));
  const Json second = t_.ok("printer_setup_scan");
  EXPECT_EQ(second["ports"][0]["used_by"], Json({"Kesto_Ticket"}));
  EXPECT_EQ(second["ports"][1]["used_by"], Json::array());
  EXPECT_EQ(second["printers"][0],
            Json({{"name", "Kesto_Ticket"}, {"port", kT20}, {"driver", "Local Raw Printer"}}));
}

TEST_F(PrinterSetup, CreationMakesARawQueueThatIsNotSharedAndDropsUnreachableJobs) {
  EXPECT_EQ(t_.ok("printer_setup_create", create_args("Kesto_Ticket", kT20)), Json(nullptr));
  const auto a = cups_.queue_attributes("Kesto_Ticket");
  expect_raw_queue(a, kT20);
  EXPECT_EQ(a.at("printer-state"), "idle");

  // And it prints: the test ticket reaches the printer byte for byte.
  use_printer(t_, "Kesto_Ticket");
  t_.ok("print_test_ticket");
  const auto jobs = cups_.wait_for_device_captures("A1", 1);
  ASSERT_EQ(jobs.size(), 1u);
  const std::size_t at = jobs[0].find("Fecha: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(jobs[0], testing::sample_ticket_bytes_32(jobs[0].substr(at + 7, 16)));
}

TEST_F(PrinterSetup, ANameInOtherLettersModifiesTheSameQueue) {
  t_.ok("printer_setup_create", create_args("Kesto_Ticket", kT20));
  t_.ok("printer_setup_create", create_args("kesto_TICKET", kT88));
  EXPECT_EQ(t_.ok("list_printers"), Json({"Kesto_Ticket"}));
  const auto a = cups_.queue_attributes("Kesto_Ticket");
  EXPECT_EQ(a.at("device-uri"), kT88);
  EXPECT_EQ(a.at("printer-is-shared"), "false");
  const Json scan = t_.ok("printer_setup_scan");
  EXPECT_EQ(scan["ports"][0]["used_by"], Json::array());
  EXPECT_EQ(scan["ports"][1]["used_by"], Json({"Kesto_Ticket"}));

  // A queue someone else made (shared, another policy) is brought in line.
  cups_.admin({"lpadmin", "-p", "Caja", "-E", "-v", kT20, "-o", "printer-is-shared=true", "-o",
               "printer-error-policy=retry-job"});
  t_.ok("printer_setup_create", create_args("CAJA", kT20));
  const auto c = cups_.queue_attributes("Caja");
  EXPECT_EQ(c.at("printer-is-shared"), "false");
  EXPECT_EQ(c.at("printer-error-policy"), "abort-job");
  EXPECT_EQ(c.at("printer-make-and-model"), "Local Raw Printer");
}

TEST_F(PrinterSetup, BadNamesAndPortsAreRefusedAndChangeNothing) {
  const std::string name_refused =
      "El nombre de la cola solo puede llevar letras, números, guiones, puntos y guiones bajos, "
      "sin espacios.";
  const std::string name_too_long =
      "El nombre de la cola es demasiado largo: acórtalo (hasta 60 letras, menos si usa otros "
      "alfabetos).";
  std::string cjk;
  for (int i = 0; i < 60; ++i) cjk += "語";
  ASSERT_EQ(cjk.size(), 180u);
  EXPECT_EQ(t_.err("printer_setup_create", create_args("Kesto Ticket", kT20)), name_refused);
  EXPECT_EQ(t_.err("printer_setup_create", create_args(cjk, kT20)), name_too_long);
  // Names the scheduler would take but no job could reach.
  for (const char* name : {".", "..", "-E", "--help", " -Caja "})
    EXPECT_EQ(t_.err("printer_setup_create", create_args(name, kT20)),
              "El nombre de la cola no puede empezar con guion ni ser solo puntos.")
        << name;
  for (const std::string& port :
       {std::string("file:/dev/usb/lp0"), std::string("usb://Kesto/\"TM-T20\"?serial=A1"),
        "usb://Kesto/" + std::string(2048 - 12, 'x')})
    EXPECT_EQ(t_.err("printer_setup_create", create_args("Kesto_Ticket", port)),
              "Ese puerto no es válido");
  // The name is checked first.
  EXPECT_EQ(t_.err("printer_setup_create", create_args("Caja #1", "file:/etc/passwd")),
            name_refused);
  EXPECT_EQ(t_.ok("list_printers"), Json::array());

  EXPECT_NE(t_.err("printer_setup_create", {{"name", "Kesto_Ticket"}}).find("invalid args"),
            std::string::npos);
  EXPECT_NE(t_.err("printer_setup_create", {{"name", 5}, {"port", kT20}}).find("invalid args"),
            std::string::npos);
}

// Debian's CUPS has no backend for serial or parallel ports (none here
// either): the scheduler refuses and the text says why.
TEST_F(PrinterSetup, AKindOfPortWithoutItsBackendIsToldApart) {
  EXPECT_EQ(t_.err("printer_setup_create", create_args("Serie", "serial:/dev/ttyS0?baud=9600")),
            "CUPS no tiene en este equipo cómo imprimir por puertos «serial»: conecta la "
            "impresora por USB o elige otro puerto.");
  EXPECT_EQ(t_.ok("list_printers"), Json::array());
}

// A scheduler that stopped answering, or is not there at all, costs seconds
// and answers a text, never a thread waiting for ever.
TEST_F(PrinterSetup, AStoppedOrMissingSchedulerAnswersWithinItsTimeLimit) {
  const std::string silent =
      "CUPS, el servicio de impresión del sistema, no contestó. Revisa que esté instalado y "
      "encendido, y vuelve a intentarlo.";
  cups_.pause();
  auto started = Clock::now();
  EXPECT_EQ(t_.err("printer_setup_scan"), silent);
  EXPECT_EQ(t_.err("printer_setup_create", create_args("Kesto_Ticket", kT20)), silent);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(40));
  cups_.resume();

  const std::string old = std::getenv("CUPS_SERVER");
  ::setenv("CUPS_SERVER", (cups_.folder() / "missing.sock").c_str(), 1);
  {
    TempApp elsewhere;  // its worker threads read the new address
    started = Clock::now();
    EXPECT_EQ(elsewhere.err("printer_setup_scan"), silent);
    EXPECT_EQ(elsewhere.err("printer_setup_create", create_args("Kesto_Ticket", kT20)), silent);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));
  }
  ::setenv("CUPS_SERVER", old.c_str(), 1);
  EXPECT_EQ(t_.ok("list_printers"), Json::array());
}

namespace {

// A scheduler that keeps device listing and queue changes to the user lp,
// as Debian's keeps them to root and lpadmin; the program (root here) is
// refused. The elevation program is a script that writes the command it got
// to `args` (each item ended by a NUL) and then does what `behaviour` says.
class PrinterSetupRights : public ::testing::Test {
 protected:
  PrinterSetupRights()
      : cups_(SchedulerOptions{.printer_devices = true, .setup_needs_lp = true}),
        stubs_(cups_.folder() / "stubs") {
    cups_.point_clients_here();
    fs::create_directories(stubs_);
  }

  fs::path stub(const std::string& name, const std::string& behaviour) {
    const fs::path file = stubs_ / name;
    std::ofstream(file) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << (stubs_ / "args").string()
                        << "'\necho $$ > '" << (stubs_ / "pid").string() << "'\n"
                        << behaviour << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }

  std::unique_ptr<TempApp> app_with(const fs::path& elevator,
                                    std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return std::make_unique<TempApp>(true, [&](AppContext& app) {
      app.elevation.program = elevator;
      app.elevation.time_limit = limit;
    });
  }

  std::vector<std::string> recorded_command() const {
    std::ifstream in(stubs_ / "args", std::ios::binary);
    std::vector<std::string> out;
    for (std::string item; std::getline(in, item, '\0');) out.push_back(item);
    return out;
  }

  CupsScheduler cups_;
  fs::path stubs_;
};

}  // namespace

TEST_F(PrinterSetupRights, RefusedRightsAreAskedForOnceThroughTheElevationProgram) {
  // Runs the command as the scheduler's administrator, as pkexec would once
  // the password is typed.
  auto t = app_with(stub("accepts", "exec setpriv --reuid=lp --regid=lp --init-groups \"$@\""));

  const Json scan = t->ok("printer_setup_scan");
  EXPECT_EQ(ports_of(scan), Json({kT20, kT88}));
  EXPECT_EQ(scan["ports"][1]["description"], "Kesto TM-T88 (USB)");
  EXPECT_EQ(recorded_command(),
            (std::vector<std::string>{"/usr/sbin/lpinfo", "-h", cups_.server(), "--include-schemes",
                                      "usb,serial,parallel,socket", "--timeout", "8", "-l", "-v"}));

  t->ok("printer_setup_create", create_args("Kesto_Ticket", kT20));
  EXPECT_EQ(recorded_command(), (std::vector<std::string>{
                                    "/usr/sbin/lpadmin", "-h", cups_.server(), "-p", "Kesto_Ticket",
                                    "-E", "-v", kT20, "-m", "raw", "-o", "printer-is-shared=false",
                                    "-o", "printer-error-policy=abort-job"}));
  expect_raw_queue(cups_.queue_attributes("Kesto_Ticket"), kT20);

  // A name that starts like an option never reaches the command line: it
  // is refused before anything runs.
  const std::vector<std::string> before = recorded_command();
  EXPECT_EQ(t->err("printer_setup_create", create_args("-Caja.2", kT88)),
            "El nombre de la cola no puede empezar con guion ni ser solo puntos.");
  EXPECT_EQ(recorded_command(), before);
  EXPECT_TRUE(cups_.queue_attributes("-Caja.2").empty());
  // Each value is one item of the vector, whatever it looks like.
  t->ok("printer_setup_create", create_args("Caja.2-E", kT88));
  EXPECT_EQ(cups_.queue_attributes("Caja.2-E").at("device-uri"), kT88);
  EXPECT_EQ(t->ok("printer_setup_scan")["ports"][0]["used_by"], Json({"Kesto_Ticket"}));
}

TEST_F(PrinterSetupRights, ADismissedPromptAsksToAcceptIt) {
  auto t = app_with(stub("dismissed", "exit 126"));
  const std::string accept =
      "Hace falta aceptar el aviso del sistema (escribir la contraseña de administrador) para ";
  EXPECT_EQ(t->err("printer_setup_scan"), accept + "buscar la impresora.");
  EXPECT_EQ(t->err("printer_setup_create", create_args("Kesto_Ticket", kT20)),
            accept + "crear la cola.");
  EXPECT_TRUE(cups_.queue_attributes("Kesto_Ticket").empty());
}

TEST_F(PrinterSetupRights, AFailedOrEndlessRunDidNotFinish) {
  const std::string unfinished =
      "El sistema no terminó de crear la cola. Inténtalo de nuevo o hazlo a mano con los pasos "
      "de abajo.";
  {
    // pkexec's own failure (not authorised, no prompt to show).
    auto t =
        app_with(stub("fails", "echo 'Error executing command as another user' >&2\nexit 127"));
    EXPECT_EQ(t->err("printer_setup_scan"), "El sistema no dejó leer la lista de impresoras");
    EXPECT_EQ(t->err("printer_setup_create", create_args("Kesto_Ticket", kT20)), unfinished);
  }
  {
    // Nobody answers the prompt: the run is given up at the time limit and
    // its process does not outlive it.
    auto t = app_with(stub("waits", "exec sleep 60"), std::chrono::milliseconds(500));
    EXPECT_EQ(t->err("printer_setup_create", create_args("Kesto_Ticket", kT20)), unfinished);
    pid_t pid = 0;
    std::ifstream(stubs_ / "pid") >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0);
  }
  {
    auto t = app_with(stubs_ / "no-such-program");
    EXPECT_EQ(t->err("printer_setup_create", create_args("Kesto_Ticket", kT20)),
              "No se pudo pedir permiso de administrador: No such file or directory");
  }
  EXPECT_TRUE(cups_.queue_attributes("Kesto_Ticket").empty());
}

}  // namespace kesto
