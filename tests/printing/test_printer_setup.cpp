// The printer set-up's own rules, without a scheduler: the kind of a port,
// which queues print on it, the scan document and what it becomes, the
// checks of names and addresses, and the texts of the outcomes.
#include <gtest/gtest.h>

#include "bridge/wire_printing.h"
#include "common/error.h"
#include "printing/printer_setup.h"
#include "support/text.h"
#include "support/wire_tree.h"

namespace kesto {

using testing::repeat;

namespace {

// Runs a call that may refuse its input and turns the outcome into one string, so a single
// EXPECT_EQ can check either side: the message of the CommandError, or "(accepted)" when nothing
// was thrown. What the call returns is dropped, so a test that needs the value has to catch for
// itself. An exception of another type is not caught here and fails the test that raised it.
std::string refusal(auto&& call) {
  try {
    call();
  } catch (const CommandError& e) {
    return e.what();
  }
  return "(accepted)";
}

}  // namespace

// port_kind works by precedence, and the rows pin the order: a USB sign in name or description
// decides first, then the name's prefix, and what is left is "other". Letter case does not matter,
// as "Serial:/dev/ttyS1" shows.
TEST(PortKind, ByNameThenDescription) {
  struct Case {
    const char* name;
    const char* description;
    const char* kind;
  };
  // The rows come in near pairs that differ in one input. "ESDPRT001" is usb by its name alone,
  // while "ESDPR" falls short of that prefix and needs a description mentioning usb. "TMUSB001"
  // shows that USB need not stand at the start of the name, and "CO" is a name shorter than the
  // COM prefix.
  const Case cases[] = {
      {"usb001", "", "usb"},
      {"TMUSB001", "Epson", "usb"},
      {"ESDPRT001", "", "usb"},
      {"ESDPR", "", "other"},
      {"ESDPR", "Virtual printer port for usb", "usb"},
      {"COM3", "", "serial"},
      {"LPT1:", "", "parallel"},
      {"FILE:", "", "other"},
      {"PORTPROMPT:", "", "other"},
      {"nul:", "", "other"},
      // The description is tested before the COM and LPT prefixes.
      {"COM1", "Adaptador Usb-Serie", "usb"},
      {"CO", "", "other"},
      {"CO", "USB", "usb"},
      // CUPS device addresses.
      {"usb://Kesto/TM-T20?serial=A1", "Kesto TM-T20 (USB)", "usb"},
      {"usb://EPSON/TM-T88V", "", "usb"},
      {"serial:/dev/ttyS0?baud=9600", "", "serial"},
      {"Serial:/dev/ttyS1", "", "serial"},
      {"parallel:/dev/lp0", "", "parallel"},
      {"socket://192.168.1.50:9100", "", "other"},
      {"socket", "AppSocket/HP JetDirect", "other"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(port_kind(c.name, c.description), c.kind) << c.name << " / " << c.description;
}

// The port text of a queue is a comma-separated list. Its items are trimmed and compared whole
// with the port's name, so " usb001 , COM1 " names both USB001 and COM1, but "USB0011" does not
// name USB001. A prefix or substring match would attach queues to the wrong port.
TEST(PortKind, QueuesOnAPortByTheirPortText) {
  struct Case {
    const char* port_text;
    const char* port;
    bool named;
  };
  const Case cases[] = {
      {" usb001 , COM1 ", "USB001", true},
      {" usb001 , COM1 ", "COM1", true},
      {"USB001,USB002", "USB002", true},
      {"USB0011", "USB001", false},
      {"", "USB001", false},
      {",", "USB001", false},
      // The port's own name is compared as scanned, untrimmed.
      {"USB001", " USB001", false},
      {"usb://Kesto/TM-T20?serial=A1", "USB://kesto/tm-t20?SERIAL=a1", true},
      // Only ASCII letters ignore case.
      {"usb://Ñandú/X", "usb://ñandú/X", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(port_text_names(c.port_text, c.port), c.named) << c.port_text << " / " << c.port;
}

// Follows one document through the whole conversion: parsing, filling gaps with empty texts,
// sorting the ports, working out each port's kind, and joining the queues to the ports by their
// port text.
TEST(ScanResult, PortsSortedByBytesWithTheirQueues) {
  const PrinterScanResult r = build_scan_result(R"({
    "ports": [
      {"name": "usb002", "description": "Virtual printer port for USB"},
      {"name": "USB001", "description": null},
      {"name": "COM1"},
      {"name": "FILE:", "description": "Print to File"}
    ],
    "printers": [
      {"name": "Caja", "port": " usb001 , COM1 ", "driver": "Generic / Text Only"},
      {"name": "Sin puerto", "port": "", "driver": null},
      {"name": "Otra", "driver": "X"},
      {"name": "Tickets", "port": "USB001"}
    ],
    "genericDriver": true
  })");
  // An ASSERT rather than an EXPECT, because the indexing below would read past the end of a
  // shorter vector.
  ASSERT_EQ(r.ports.size(), 4u);
  EXPECT_EQ(r.ports[0].name, "COM1");
  EXPECT_EQ(r.ports[1].name, "FILE:");
  EXPECT_EQ(r.ports[2].name, "USB001");
  // Byte order puts capitals before small letters: 'U' is 0x55 and 'u' is 0x75, so usb002 comes
  // last although the document lists it first.
  EXPECT_EQ(r.ports[3].name, "usb002");
  EXPECT_EQ(r.ports[0].kind, "serial");
  EXPECT_EQ(r.ports[1].kind, "other");
  EXPECT_EQ(r.ports[2].kind, "usb");
  // A null description and a missing one, as on COM1, both end up as an empty text.
  EXPECT_EQ(r.ports[2].description, "");
  EXPECT_EQ(r.ports[0].used_by, std::vector<std::string>{"Caja"});
  // Caja lists two ports and so appears under both COM1 and USB001. Within one port the queues
  // keep the order of the document.
  EXPECT_EQ(r.ports[2].used_by, (std::vector<std::string>{"Caja", "Tickets"}));
  EXPECT_TRUE(r.ports[3].used_by.empty());
  ASSERT_EQ(r.printers.size(), 4u);
  // Unlike the ports, the printers are not sorted: "Sin puerto" stays second, ahead of "Otra".
  EXPECT_EQ(r.printers[1].name, "Sin puerto");
  EXPECT_EQ(r.printers[1].driver, "");
  EXPECT_EQ(r.printers[2].port, "");
  EXPECT_TRUE(r.generic_driver);
  EXPECT_EQ(r.default_name, "Kesto_Ticket");

  // On the wire: keys in this order, empty texts for what was missing.
  EXPECT_EQ(
      to_wire(r).dump(),
      R"({"ports":[{"name":"COM1","description":"","kind":"serial","used_by":["Caja"]},)"
      R"({"name":"FILE:","description":"Print to File","kind":"other","used_by":[]},)"
      R"({"name":"USB001","description":"","kind":"usb","used_by":["Caja","Tickets"]},)"
      R"({"name":"usb002","description":"Virtual printer port for USB","kind":"usb","used_by":[]}],)"
      R"("printers":[{"name":"Caja","port":" usb001 , COM1 ","driver":"Generic / Text Only"},)"
      R"({"name":"Sin puerto","port":"","driver":""},{"name":"Otra","port":"","driver":"X"},)"
      R"({"name":"Tickets","port":"USB001","driver":""}],)"
      R"("generic_driver":true,"default_name":"Kesto_Ticket"})");
}

TEST(ScanResult, EmptyListsAndEqualNamesKeepTheirOrder) {
  // Whitespace after the document is accepted, whereas other trailing text is refused in the
  // unreadable cases below. A missing genericDriver reads as false.
  const PrinterScanResult empty = build_scan_result("{\"ports\": [], \"printers\": []}\n  ");
  EXPECT_TRUE(empty.ports.empty());
  EXPECT_TRUE(empty.printers.empty());
  EXPECT_FALSE(empty.generic_driver);
  EXPECT_EQ(build_scan_result("{}").default_name, "Kesto_Ticket");

  // The sort has to be stable and must not merge duplicates. COM1 moves to the front, and the two
  // USB001 entries follow as "segundo", then "tercero", as they came. The unknown key "other" is
  // skipped without an error.
  const PrinterScanResult same = build_scan_result(
      R"({"ports": [{"name": "USB001", "description": "segundo"},
                    {"name": "COM1"},
                    {"name": "USB001", "description": "tercero"}],
          "other": {"ignored": [1, 2]}})");
  ASSERT_EQ(same.ports.size(), 3u);
  EXPECT_EQ(same.ports[1].description, "segundo");
  EXPECT_EQ(same.ports[2].description, "tercero");
}

// Whatever the defect, the caller gets the same text. A port needs a name that is a string, while
// a description may be missing or null but not a number. Repeated keys are refused even when the
// values differ in type, so no value silently wins over another.
TEST(ScanResult, AnythingElseIsUnreadable) {
  const std::string unreadable = "No se entendió la lista de impresoras del sistema";
  for (const char* doc : {
           "",
           "no es json",
           "[]",
           "null",
           R"({"ports": []} {})",
           R"({"ports": []} x)",
           R"({"ports": {}})",
           R"({"ports": [5]})",
           R"({"ports": [{"description": "sin nombre"}]})",
           R"({"ports": [{"name": 5}]})",
           R"({"ports": [{"name": "USB001", "description": 7}]})",
           R"({"printers": [{"name": "a", "port": ["USB001"]}]})",
           R"({"printers": [{"name": "a", "driver": false}]})",
           R"({"genericDriver": "yes"})",
           R"({"genericDriver": 1})",
           // A key given twice, at the top or deeper.
           R"({"ports": [], "ports": []})",
           R"({"printers": [{"name": "a", "name": "b"}]})",
           R"({"ports": [{"name": "USB001", "description": "x", "description": null}]})",
           // Not UTF-8.
           "{\"ports\": [{\"name\": \"USB\xff\"}]}",
       })
    EXPECT_EQ(refusal([&] { build_scan_result(doc); }), unreadable) << doc;
}

// Writes a document with scan_document and reads it back with build_scan_result, so the two must
// agree on keys and on what counts as readable.
TEST(ScanDocument, DevicesBecomePortsAndQueuesPrinters) {
  const std::string doc = scan_document(
      {
          {"socket", "AppSocket/HP JetDirect", "Unknown"},  // an offer, no address
          {"usb://Kesto/TM-T88?serial=B2", "Kesto TM-T88 (USB)", "Kesto TM-T88"},
          {"usb://Kesto/TM-T20?serial=A1", "", "Kesto TM-T20"},
          {"serial:/dev/ttyS0?baud=115200", "", "Unknown"},
          {"parallel:/dev/lp0", "Impresora \xff rara", ""},
      },
      {{"Kesto_Ticket", "usb://Kesto/TM-T20?serial=A1", "Local Raw Printer"}, {"Lejana", "", ""}},
      true);
  const PrinterScanResult r = build_scan_result(doc);
  // Five devices went in and four ports come out: "socket" has no address after its scheme and is
  // left out.
  ASSERT_EQ(r.ports.size(), 4u);
  EXPECT_EQ(r.ports[0].name, "parallel:/dev/lp0");
  // The stray byte 0xFF has become U+FFFD, whose UTF-8 form is EF BF BD. Left as it was, it would
  // make the reader refuse the whole document, and one odd device would hide the others.
  EXPECT_EQ(r.ports[0].description, "Impresora \xEF\xBF\xBD rara");
  EXPECT_EQ(r.ports[0].kind, "parallel");
  EXPECT_EQ(r.ports[1].name, "serial:/dev/ttyS0?baud=115200");
  // With no info text the description falls back on the make and model, but "Unknown" is not taken
  // as one, so it stays empty here. The TM-T20 below does get its model as description.
  EXPECT_EQ(r.ports[1].description, "");
  EXPECT_EQ(r.ports[2].name, "usb://Kesto/TM-T20?serial=A1");
  EXPECT_EQ(r.ports[2].description, "Kesto TM-T20");
  EXPECT_EQ(r.ports[2].used_by, std::vector<std::string>{"Kesto_Ticket"});
  EXPECT_EQ(r.ports[3].description, "Kesto TM-T88 (USB)");
  ASSERT_EQ(r.printers.size(), 2u);
  EXPECT_EQ(r.printers[0].driver, "Local Raw Printer");
  EXPECT_EQ(r.printers[1].port, "");
  EXPECT_TRUE(r.generic_driver);
}

// A "Device: uri = " line opens a new record and the indented lines after it fill that record.
// Text before the first record is ignored, and lines may end in LF or CRLF; a carriage return left
// in place would become part of the address.
TEST(ScanDocument, LpinfoDevices) {
  const std::string out =
      "lpinfo: algo que decir antes\n"
      "Device: uri = socket\n"
      "        class = network\n"
      "        info = AppSocket/HP JetDirect\n"
      "        make-and-model = Unknown\n"
      "        device-id = \n"
      "        location = \n"
      "Device: uri = usb://Kesto/TM-T20?serial=A1\r\n"
      "        class = direct\r\n"
      "        info = Kesto TM-T20 (USB)\r\n"
      "        make-and-model = Kesto TM-T20\r\n"
      "        device-id = MFG:Kesto;MDL:TM-T20;\r\n"
      "Device: uri = usb://Kesto/TM-T88?serial=B2\n"
      "        info = A = B\n";
  const auto devices = parse_lpinfo_devices(out);
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].uri, "socket");
  EXPECT_EQ(devices[0].make_and_model, "Unknown");
  EXPECT_EQ(devices[1].uri, "usb://Kesto/TM-T20?serial=A1");
  EXPECT_EQ(devices[1].info, "Kesto TM-T20 (USB)");
  EXPECT_EQ(devices[1].make_and_model, "Kesto TM-T20");
  // The line is split at its first " = ", so a value may contain the separator itself.
  EXPECT_EQ(devices[2].info, "A = B");
  EXPECT_TRUE(parse_lpinfo_devices("").empty());
}

// The order of the checks shows in names with two faults: characters first, then form, then
// length. "-Caja 1" is refused for its space, and a hyphen followed by 60 letters is refused for
// its form although it has 61 characters.
TEST(QueueName, LettersAndNumbersOfAnyScript) {
  const std::string refused =
      "El nombre de la cola solo puede llevar letras, números, guiones, puntos y guiones bajos, "
      "sin espacios.";
  const std::string too_long =
      "El nombre de la cola es demasiado largo: acórtalo (hasta 60 letras, menos si usa otros "
      "alfabetos).";
  const std::string form = "El nombre de la cola no puede empezar con guion ni ser solo puntos.";
  struct Case {
    std::string name;
    std::string answer;  // the trimmed name, or the refusal
  };
  // Length is limited twice, in characters and in bytes. 60 "é" are 120 bytes and pass; 42 "語" are
  // 126 bytes and pass, but 43 are 129 bytes and fail though far below 60 characters. Some
  // literals are split because a hex escape takes in the hex digits that follow: "\xA0" directly
  // before "b" would be read as one longer escape.
  const Case cases[] = {
      {"  Kesto_Ticket \t", "Kesto_Ticket"},
      {"Caja-1.58mm", "Caja-1.58mm"},
      {"Impresión_Ñandú", "Impresión_Ñandú"},
      {"Caja²½", "Caja²½"},
      {"東京", "東京"},
      {"e\xCC\x81", "e\xCC\x81"},  // an accent typed as a character of its own
      {"\xC2\xA0"
       "Caja"
       "\xE3\x80\x80",
       "Caja"},  // no-break and ideographic spaces trimmed
      {std::string(60, 'a'), std::string(60, 'a')},
      {std::string(61, 'a'), too_long},
      {repeat("é", 60), repeat("é", 60)},
      {repeat("語", 42), repeat("語", 42)},    // 126 bytes
      {repeat("語", 43), too_long},            // 129 bytes
      {repeat("語", 60), too_long},            // 180 bytes, 60 characters
      {"Kesto Ticket", refused},               // CUPS takes no space
      {std::string(61, 'a') + " b", refused},  // the characters first
      {"Caja #1", refused},
      {"a/b", refused},
      {"a,b", refused},
      {"a'b", refused},
      {"a\"b", refused},
      {"a\\b", refused},
      {"a\xC2\xA0"
       "b",
       refused},
      {"a\tb", refused},
      {"🖨", refused},
      {"Caja\xff", refused},
      {"", refused},
      {"   ", refused},
      // Names CUPS takes but no print command reaches.
      {".", form},
      {"..", form},
      {" ... ", form},
      {"-E", form},
      {"--help", form},
      {"-", form},
      {"-Caja 1", refused},  // the characters first
      {"-" + std::string(60, 'a'), form},
      {".Caja", ".Caja"},
      {"Caja-", "Caja-"},
      {"Caja..", "Caja.."},
      {"_", "_"},
  };
  for (const Case& c : cases) {
    std::string answer;
    // The accepted case must be compared too, since checked_queue_name returns the trimmed name;
    // refusal() would lose it.
    try {
      answer = checked_queue_name(c.name);
    } catch (const CommandError& e) {
      answer = e.what();
    }
    EXPECT_EQ(answer, c.answer) << c.name;
  }
}

TEST(DeviceUri, OnlyThePrinterKindsAndPlainCharacters) {
  const std::string usb_1024 = "usb://Kesto/" + std::string(1024 - 12, 'x');
  for (const std::string& uri :
       {std::string("usb://Kesto/TM-T20?serial=A1"), std::string("serial:/dev/ttyS0?baud=9600"),
        std::string("parallel:/dev/lp0"), std::string("socket://192.168.1.50:9100"),
        std::string("usb://EPSON/TM-T20II%20Receipt?serial=5A4B"), usb_1024})
    EXPECT_EQ(refusal([&] { check_device_uri(uri); }), "(accepted)") << uri;
  // The address is taken as it stands, without trimming, so a space at either end refuses it. The
  // scheme must be in small letters, although port_kind ignores case. A space written as %20
  // passes in the list above, while a raw space, a quote, a backslash, a line break or a letter
  // outside ASCII does not.
  for (const std::string& uri : {
           std::string(""),
           std::string("socket"),
           std::string("usb:"),
           std::string("usb://"),
           std::string("file:/dev/usb/lp0"),
           std::string("file:///etc/passwd"),
           std::string("ipp://localhost/printers/x"),
           std::string("kesto-capture:/tmp"),
           std::string("USB://Kesto/TM-T20"),
           std::string("usb://Kesto/TM T20"),
           std::string(" usb://Kesto/TM-T20"),
           std::string("usb://Kesto/TM-T20 "),
           std::string("usb://Kesto/\"TM-T20\""),
           std::string("usb://Kesto/'TM-T20'"),
           std::string("usb://Kesto\\TM-T20"),
           std::string("usb://Kesto/TM-T20\n"),
           std::string("usb://Ñandú/TM-T20"),
           usb_1024 + "x",
           "usb://" + std::string(2048 - 6, 'a'),
       })
    EXPECT_EQ(refusal([&] { check_device_uri(uri); }), "Ese puerto no es válido") << uri;
  EXPECT_EQ(uri_scheme("serial:/dev/ttyS0"), "serial");
}

// A finished run gives no text at all, nullopt rather than an empty string. For the other ends the
// text depends on how the run ended and, except when it never started, on the step it was meant to
// do.
TEST(SetupTexts, OutcomesOfTheElevatedRun) {
  const std::string accept =
      "Hace falta aceptar el aviso del sistema (escribir la contraseña de administrador) para ";
  EXPECT_EQ(elevated_failure_text(ElevatedEnd::done, SetupStep::create), std::nullopt);
  EXPECT_EQ(elevated_failure_text(ElevatedEnd::dismissed, SetupStep::create),
            accept + "crear la cola.");
  EXPECT_EQ(elevated_failure_text(ElevatedEnd::dismissed, SetupStep::scan),
            accept + "buscar la impresora.");
  // A failed run and one that ran out of time read the same to the user. The step alone picks the
  // text, and only creation points to the manual steps.
  for (const ElevatedEnd end : {ElevatedEnd::failed, ElevatedEnd::timed_out}) {
    EXPECT_EQ(elevated_failure_text(end, SetupStep::create),
              "El sistema no terminó de crear la cola. Inténtalo de nuevo o hazlo a mano con los "
              "pasos de abajo.");
    EXPECT_EQ(elevated_failure_text(end, SetupStep::scan),
              "El sistema no dejó leer la lista de impresoras");
  }
  // The third argument carries the system's reason, which is appended when the program could not
  // be started.
  EXPECT_EQ(
      elevated_failure_text(ElevatedEnd::not_started, SetupStep::scan, "No such file or directory"),
      "No se pudo pedir permiso de administrador: No such file or directory");
  // The scheduler's message is trimmed at both ends before it is appended. An empty message leaves
  // the opening words with their colon and space.
  EXPECT_EQ(create_refused_text("  The printer or class was not found.\n"),
            "CUPS no pudo crear la cola: The printer or class was not found.");
  EXPECT_EQ(create_refused_text(""), "CUPS no pudo crear la cola: ");
  EXPECT_EQ(backend_missing_text("serial"),
            "CUPS no tiene en este equipo cómo imprimir por puertos «serial»: conecta la "
            "impresora por USB o elige otro puerto.");
}

}  // namespace kesto
