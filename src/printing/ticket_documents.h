// Filling the ticket documents from the shop's data: a stored sale, a cash
// session, and the fixed sample ticket of the test print and the settings'
// preview. Each opens its own connections through the queries it uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/app_context.h"
#include "db/settings.h"
#include "printing/ticket_layout.h"

namespace kesto {

inline constexpr const char* kNoSuchSale = "La venta no existe";

// The sale's ticket with the shop's data and the settings' header and
// footer. "La venta no existe" for an unknown id; a customer balance that
// cannot be read leaves the balance out, silently.
TicketData build_sale_ticket(const AppContext& app, std::int64_t sale_id,
                             const AppSettings& settings);

// The sample ticket: the shop's data ("Mi tienda" without a profile), the
// database's current local time, two fixed items paid in cash.
TicketData sample_ticket_data(const AppContext& app, const std::optional<std::string>& header,
                              const std::optional<std::string>& footer);

// The session's cut; "Query returned no rows" for an unknown id. An open
// session's expected cash is worked out now.
CashSessionTicket build_cash_session_ticket(const AppContext& app, std::int64_t session_id,
                                            const AppSettings& settings);

}  // namespace kesto
