// What the interface prints with: a sale's ticket (with copies and the
// drawer kick), the last sale's ticket, the test ticket, a cash session's
// cut and a bare drawer kick, each as one raw job on the chosen queue.
//
// Every print first reads the settings and refuses while printing is off or
// no queue is chosen, before it looks at what it was asked to print. The
// commands keep nothing between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/app_context.h"
#include "db/settings.h"

namespace kesto {

inline constexpr const char* kPrintingOff =
    "La impresión está apagada. Enciéndela en Ajustes → Impresora.";
inline constexpr const char* kNoPrinterChosen =
    "No hay una impresora elegida en Ajustes → Impresora.";
inline constexpr const char* kNoSalesYet = "Todavía no hay ventas que imprimir";

// The settings, read on a connection of their own.
AppSettings read_settings(const AppContext& app);
// The chosen queue, or the refusal for printing off or no queue chosen.
std::string ticket_printer_name(const AppSettings& settings);
// 1 to 5: below 2 gives 1, above 5 gives 5.
int clamp_ticket_copies(std::int64_t copies);

// `copies` absent: the setting's.
void print_sale_ticket(const AppContext& app, std::int64_t sale_id,
                       std::optional<std::int64_t> copies);
void print_last_ticket(const AppContext& app);
void print_test_ticket(const AppContext& app);
void print_cash_session_ticket(const AppContext& app, std::int64_t session_id);
void open_cash_drawer(const AppContext& app);

}  // namespace kesto
