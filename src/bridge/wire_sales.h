// The sales records on the wire: the sale being charged, stored sales and
// their pages, and the period reports.
#pragma once

#include "bridge/wire.h"
#include "db/paging.h"
#include "db/sales.h"
#include "db/sales_reports.h"

namespace kesto {

// Compile-time wire tables for selling and reporting. A sale goes in as CreateSaleInput with its
// lines, the answer comes back as CreateSaleResult, and a stored sale is read as Sale with lines
// of another type. The report records are separate and carry totals, not sales. Input and stored
// shapes overlap in many keys but not all, so a key added to one side has to be weighed for the
// other.
template <>
struct Wire<SaleItemInput> {
  static constexpr std::string_view name = "SaleItemInput";
  // product_id, item_unit and unit_cost are found here but not in SaleItem, while id and
  // line_total are found there and not here. A line read back therefore does not hold enough to
  // fill this record again.
  static constexpr auto fields = std::tuple{field("product_id", &SaleItemInput::product_id),
                                            field("item_name", &SaleItemInput::item_name),
                                            field("item_barcode", &SaleItemInput::item_barcode),
                                            field("item_unit", &SaleItemInput::item_unit),
                                            field("quantity", &SaleItemInput::quantity),
                                            field("unit_price", &SaleItemInput::unit_price),
                                            field("unit_cost", &SaleItemInput::unit_cost),
                                            field("discount", &SaleItemInput::discount),
                                            field("is_generic", &SaleItemInput::is_generic)};
};

// Has no key for a subtotal, total or change; those come back in CreateSaleResult. The caller
// gives the lines and amount_received.
template <>
struct Wire<CreateSaleInput> {
  static constexpr std::string_view name = "CreateSaleInput";
  static constexpr auto fields =
      std::tuple{field("payment_method", &CreateSaleInput::payment_method),
                 field("amount_received", &CreateSaleInput::amount_received),
                 field("payment_reference", &CreateSaleInput::payment_reference),
                 field("customer_info", &CreateSaleInput::customer_info),
                 field("customer_id", &CreateSaleInput::customer_id),
                 field("user_id", &CreateSaleInput::user_id),
                 field("items", &CreateSaleInput::items),
                 field("notes", &CreateSaleInput::notes)};
};

template <>
struct Wire<CreateSaleResult> {
  static constexpr std::string_view name = "CreateSaleResult";
  // All seven keys exist in Sale under the same names, so code that shows a total or the change
  // can read either record.
  static constexpr auto fields =
      std::tuple{field("id", &CreateSaleResult::id),
                 field("folio", &CreateSaleResult::folio),
                 field("subtotal", &CreateSaleResult::subtotal),
                 field("discount_total", &CreateSaleResult::discount_total),
                 field("total", &CreateSaleResult::total),
                 field("change_given", &CreateSaleResult::change_given),
                 field("created_at", &CreateSaleResult::created_at)};
};

// Carries line_total ready made beside quantity, unit_price and discount, so a reader need not
// repeat the sum and risk rounding it differently.
template <>
struct Wire<SaleItem> {
  static constexpr std::string_view name = "SaleItem";
  static constexpr auto fields = std::tuple{field("id", &SaleItem::id),
                                            field("item_name", &SaleItem::item_name),
                                            field("item_barcode", &SaleItem::item_barcode),
                                            field("quantity", &SaleItem::quantity),
                                            field("unit_price", &SaleItem::unit_price),
                                            field("discount", &SaleItem::discount),
                                            field("line_total", &SaleItem::line_total),
                                            field("is_generic", &SaleItem::is_generic)};
};

// The full stored sale. The input's user_id and notes have no key here; the person at the till
// appears as cashier_name instead.
template <>
struct Wire<Sale> {
  static constexpr std::string_view name = "Sale";
  // customer_info, customer_id and customer_name are three separate keys, and none replaces
  // another on the wire. The first two can also be sent in CreateSaleInput, but customer_name
  // cannot.
  static constexpr auto fields = std::tuple{field("id", &Sale::id),
                                            field("folio", &Sale::folio),
                                            field("subtotal", &Sale::subtotal),
                                            field("discount_total", &Sale::discount_total),
                                            field("total", &Sale::total),
                                            field("payment_method", &Sale::payment_method),
                                            field("amount_received", &Sale::amount_received),
                                            field("change_given", &Sale::change_given),
                                            field("payment_reference", &Sale::payment_reference),
                                            field("customer_info", &Sale::customer_info),
                                            field("customer_id", &Sale::customer_id),
                                            field("customer_name", &Sale::customer_name),
                                            field("status", &Sale::status),
                                            field("cancelled_by", &Sale::cancelled_by),
                                            field("cashier_name", &Sale::cashier_name),
                                            field("created_at", &Sale::created_at),
                                            field("items", &Sale::items)};
};

// The rows are whole Sale records, not a shorter list shape as for products or cash sessions, so a
// page carries the lines of its sales too.
template <>
struct Wire<Page<Sale>> {
  // A name given by hand for the instance Page<Sale>. Each page type described in this way needs
  // its own specialisation, because one for Page<Sale> does not cover Page of another type.
  static constexpr std::string_view name = "SalePage";
  static constexpr auto fields =
      std::tuple{field("items", &Page<Sale>::items), field("total", &Page<Sale>::total),
                 field("page", &Page<Sale>::page), field("per_page", &Page<Sale>::per_page)};
};

template <>
struct Wire<PaymentBreakdown> {
  static constexpr std::string_view name = "PaymentBreakdown";
  // The payment methods are fixed keys, not entries of an open list. A seventh method would need a
  // new member in the struct and a new field here before its amount had a place on the wire.
  static constexpr auto fields = std::tuple{field("cash", &PaymentBreakdown::cash),
                                            field("card", &PaymentBreakdown::card),
                                            field("transfer", &PaymentBreakdown::transfer),
                                            field("terminal", &PaymentBreakdown::terminal),
                                            field("mixed", &PaymentBreakdown::mixed),
                                            field("credit", &PaymentBreakdown::credit)};
};

template <>
struct Wire<SalesSummary> {
  static constexpr std::string_view name = "SalesSummary";
  // total_sales and total_revenue are distinct keys, as are total_cancelled and total_discount.
  // The split by payment method stays nested under payment_breakdown, so its cash and card do not
  // sit beside the totals.
  static constexpr auto fields =
      std::tuple{field("total_sales", &SalesSummary::total_sales),
                 field("total_revenue", &SalesSummary::total_revenue),
                 field("total_cancelled", &SalesSummary::total_cancelled),
                 field("total_discount", &SalesSummary::total_discount),
                 field("average_ticket", &SalesSummary::average_ticket),
                 field("payment_breakdown", &SalesSummary::payment_breakdown)};
};

// Identifies the product by product_name alone, with no id key, so a row cannot be linked back to
// a product record by id. total_quantity_sold and times_sold are separate: one sale of 6 pieces
// may add 6 to one and 1 to the other.
template <>
struct Wire<TopProduct> {
  static constexpr std::string_view name = "TopProduct";
  static constexpr auto fields =
      std::tuple{field("product_name", &TopProduct::product_name),
                 field("total_quantity_sold", &TopProduct::total_quantity_sold),
                 field("total_revenue", &TopProduct::total_revenue),
                 field("times_sold", &TopProduct::times_sold)};
};

// One row stands for one hour. The count goes under sale_count and the amount under total, whereas
// in the page records total sits among the paging numbers.
template <>
struct Wire<HourlySales> {
  static constexpr std::string_view name = "HourlySales";
  static constexpr auto fields =
      std::tuple{field("hour", &HourlySales::hour), field("sale_count", &HourlySales::sale_count),
                 field("total", &HourlySales::total)};
};

}  // namespace kesto
