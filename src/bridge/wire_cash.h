// The cash register's records on the wire: sessions, movements, the
// session summary and the page of past sessions.
#pragma once

#include "bridge/wire.h"
#include "db/cash.h"
#include "db/paging.h"

namespace kesto {

// Compile-time descriptions of the cash register's structs. A specialisation of Wire gives a
// record its wire name and a tuple of fields, where a field pairs a key string with a pointer to
// the member that holds the value. Generic code can walk the tuple and reach a value with
// object.*member, so no conversion is written out per record. Nothing here runs or keeps state. A
// member added to one of these structs has no key until it is added to the tuple as well.
template <>
struct Wire<CashRegisterSession> {
  static constexpr std::string_view name = "CashRegisterSession";
  // The compiler checks the member half of a pair but not the string. Rename closed_at in the
  // struct and this line stops building; mistype the key and it still builds, under a different
  // wire name.
  static constexpr auto fields =
      std::tuple{field("id", &CashRegisterSession::id),
                 field("opened_at", &CashRegisterSession::opened_at),
                 field("closed_at", &CashRegisterSession::closed_at),
                 field("opening_amount", &CashRegisterSession::opening_amount),
                 field("closing_amount", &CashRegisterSession::closing_amount),
                 field("expected_amount", &CashRegisterSession::expected_amount),
                 field("difference", &CashRegisterSession::difference),
                 field("cashier_name", &CashRegisterSession::cashier_name),
                 field("notes", &CashRegisterSession::notes),
                 field("status", &CashRegisterSession::status)};
};

// Carries just the two values given at opening. The session's id, times and status have no key
// here.
template <>
struct Wire<OpenSessionInput> {
  static constexpr std::string_view name = "OpenSessionInput";
  static constexpr auto fields =
      std::tuple{field("opening_amount", &OpenSessionInput::opening_amount),
                 field("cashier_name", &OpenSessionInput::cashier_name)};
};

// The counted amount and a note. There is no session id among the keys, so this record alone does
// not say which session is being closed.
template <>
struct Wire<CloseSessionInput> {
  static constexpr std::string_view name = "CloseSessionInput";
  static constexpr auto fields =
      std::tuple{field("closing_amount", &CloseSessionInput::closing_amount),
                 field("notes", &CloseSessionInput::notes)};
};

// session_id ties a movement to its session. The direction has its own key, movement_type, apart
// from amount.
template <>
struct Wire<CashMovement> {
  static constexpr std::string_view name = "CashMovement";
  static constexpr auto fields = std::tuple{field("id", &CashMovement::id),
                                            field("session_id", &CashMovement::session_id),
                                            field("movement_type", &CashMovement::movement_type),
                                            field("amount", &CashMovement::amount),
                                            field("reason", &CashMovement::reason),
                                            field("created_at", &CashMovement::created_at)};
};

template <>
struct Wire<SessionSummary> {
  static constexpr std::string_view name = "SessionSummary";
  // The session is nested under its own key instead of being flattened, so its id and amounts do
  // not mix with the totals beside it.
  static constexpr auto fields =
      std::tuple{field("session", &SessionSummary::session),
                 field("total_sales_cash", &SessionSummary::total_sales_cash),
                 field("total_entries", &SessionSummary::total_entries),
                 field("total_withdrawals", &SessionSummary::total_withdrawals),
                 field("credit_down_payments", &SessionSummary::credit_down_payments),
                 field("customer_payments_cash", &SessionSummary::customer_payments_cash),
                 field("movements", &SessionSummary::movements)};
};

// Shares nine keys with CashRegisterSession, leaves out notes and adds total_sales. The two tuples
// are separate, so a key renamed in one must be renamed in the other by hand if they are to stay
// alike.
template <>
struct Wire<CashSessionListItem> {
  static constexpr std::string_view name = "CashSessionListItem";
  static constexpr auto fields =
      std::tuple{field("id", &CashSessionListItem::id),
                 field("cashier_name", &CashSessionListItem::cashier_name),
                 field("opened_at", &CashSessionListItem::opened_at),
                 field("closed_at", &CashSessionListItem::closed_at),
                 field("opening_amount", &CashSessionListItem::opening_amount),
                 field("closing_amount", &CashSessionListItem::closing_amount),
                 field("expected_amount", &CashSessionListItem::expected_amount),
                 field("difference", &CashSessionListItem::difference),
                 field("total_sales", &CashSessionListItem::total_sales),
                 field("status", &CashSessionListItem::status)};
};

template <>
struct Wire<Page<CashSessionListItem>> {
  // The wire name is chosen by hand, since the C++ type is a template instance. It does not repeat
  // the item type's full name.
  static constexpr std::string_view name = "CashSessionPage";
  static constexpr auto fields =
      std::tuple{field("items", &Page<CashSessionListItem>::items),
                 field("total", &Page<CashSessionListItem>::total),
                 field("page", &Page<CashSessionListItem>::page),
                 field("per_page", &Page<CashSessionListItem>::per_page)};
};

}  // namespace kesto
