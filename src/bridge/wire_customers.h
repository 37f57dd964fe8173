// Customer credit's records on the wire: customers with and without their
// balance, payments, the account statement and receivables.
#pragma once

#include "bridge/wire.h"
#include "db/customers.h"

namespace kesto {

// Ties the customer credit structs to their wire keys at compile time, with one Wire
// specialisation per struct. The customer takes three shapes: the input, the stored record and the
// record with a balance, whose tuples share the same first six keys. Larger records hold others as
// members, so a page or a statement names its parts once and leaves their keys to the descriptions
// of the member types.
template <>
struct Wire<CustomerInput> {
  static constexpr std::string_view name = "CustomerInput";
  static constexpr auto fields = std::tuple{field("id", &CustomerInput::id),
                                            field("name", &CustomerInput::name),
                                            field("phone", &CustomerInput::phone),
                                            field("notes", &CustomerInput::notes),
                                            field("credit_limit", &CustomerInput::credit_limit),
                                            field("is_active", &CustomerInput::is_active)};
};

// Its keys match CustomerInput in name and order, yet the two are separate types with separate
// tuples. A change to one does not carry over to the other.
template <>
struct Wire<Customer> {
  static constexpr std::string_view name = "Customer";
  static constexpr auto fields = std::tuple{field("id", &Customer::id),
                                            field("name", &Customer::name),
                                            field("phone", &Customer::phone),
                                            field("notes", &Customer::notes),
                                            field("credit_limit", &Customer::credit_limit),
                                            field("is_active", &Customer::is_active)};
};

template <>
struct Wire<CustomerWithBalance> {
  static constexpr std::string_view name = "CustomerWithBalance";
  // The six customer keys come first and balance last. With both credit_limit and balance present,
  // a reader can work out the room left: a limit of 500 and a balance of 120 owed leave 380.
  static constexpr auto fields =
      std::tuple{field("id", &CustomerWithBalance::id),
                 field("name", &CustomerWithBalance::name),
                 field("phone", &CustomerWithBalance::phone),
                 field("notes", &CustomerWithBalance::notes),
                 field("credit_limit", &CustomerWithBalance::credit_limit),
                 field("is_active", &CustomerWithBalance::is_active),
                 field("balance", &CustomerWithBalance::balance)};
};

// Adds total_debt to the four usual paging keys, so a reader written for the plain pages would
// miss that value.
template <>
struct Wire<CustomerPage> {
  static constexpr std::string_view name = "CustomerPage";
  static constexpr auto fields =
      std::tuple{field("items", &CustomerPage::items), field("total", &CustomerPage::total),
                 field("page", &CustomerPage::page), field("per_page", &CustomerPage::per_page),
                 field("total_debt", &CustomerPage::total_debt)};
};

// Names the customer by customer_id, not id, and has no key for a resulting balance.
template <>
struct Wire<CustomerPaymentInput> {
  static constexpr std::string_view name = "CustomerPaymentInput";
  static constexpr auto fields =
      std::tuple{field("customer_id", &CustomerPaymentInput::customer_id),
                 field("amount", &CustomerPaymentInput::amount),
                 field("payment_method", &CustomerPaymentInput::payment_method),
                 field("reference", &CustomerPaymentInput::reference),
                 field("notes", &CustomerPaymentInput::notes)};
};

template <>
struct Wire<AccountEntry> {
  static constexpr std::string_view name = "AccountEntry";
  // The pairs read across and then down: kind, id, date, folio and so on. The keys are method and
  // note here, while the payment input uses payment_method and notes, so the two records cannot
  // share key names.
  static constexpr auto fields = std::tuple{
      field("kind", &AccountEntry::kind),     field("id", &AccountEntry::id),
      field("date", &AccountEntry::date),     field("folio", &AccountEntry::folio),
      field("amount", &AccountEntry::amount), field("balance_after", &AccountEntry::balance_after),
      field("method", &AccountEntry::method), field("note", &AccountEntry::note)};
};

// Holds the customer once beside the entries, so the entries need no customer id of their own.
template <>
struct Wire<CustomerAccount> {
  static constexpr std::string_view name = "CustomerAccount";
  static constexpr auto fields = std::tuple{field("customer", &CustomerAccount::customer),
                                            field("entries", &CustomerAccount::entries)};
};

// debtor_count travels apart from top, so the count need not be taken from the length of that
// list.
template <>
struct Wire<ReceivablesSummary> {
  static constexpr std::string_view name = "ReceivablesSummary";
  static constexpr auto fields =
      std::tuple{field("total_debt", &ReceivablesSummary::total_debt),
                 field("debtor_count", &ReceivablesSummary::debtor_count),
                 field("top", &ReceivablesSummary::top)};
};

}  // namespace kesto
