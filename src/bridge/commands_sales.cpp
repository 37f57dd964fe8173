// Commands of sales: charging and cancelling a sale, the sale lists and the
// period reports. A sale and its cancellation run on the worker pool: each
// may wait for another connection's write lock (a restore, a report storing
// its figures) rather than be refused, and the window must not wait with it.
#include "bridge/command_table.h"
#include "bridge/wire_sales.h"

namespace kesto {

namespace {

using namespace command_names;

constexpr Command kSalesCommands[] = {
    command(
        "create_sale", CommandMode::async,
        [](const AppContext& app, const CreateSaleInput& input) { return create_sale(app, input); },
        param<CreateSaleInput>("input")),
    command(
        "cancel_sale", CommandMode::async,
        [](const AppContext& app, int64_t sale_id, const string& reason,
           const optional<string>& cancelled_by) {
          cancel_sale(app, sale_id, reason, cancelled_by);
        },
        param<int64_t>("saleId"), param<string>("reason"), param<optional<string>>("cancelledBy")),
    command(
        "list_sales", CommandMode::ordinary,
        [](const AppContext& app, int64_t page, int64_t per_page, optional<string> date_from,
           optional<string> date_to, optional<string> status_filter, optional<string> search) {
          SaleListQuery q;
          q.page = page;
          q.per_page = per_page;
          q.date_from = std::move(date_from);
          q.date_to = std::move(date_to);
          q.status_filter = std::move(status_filter);
          q.search = std::move(search);
          return list_sales(app, q);
        },
        param<int64_t>("page"), param<int64_t>("perPage"), param<optional<string>>("dateFrom"),
        param<optional<string>>("dateTo"), param<optional<string>>("statusFilter"),
        param<optional<string>>("search")),
    command(
        "get_sale_detail", CommandMode::ordinary,
        [](const AppContext& app, int64_t id) { return get_sale_detail(app, id); },
        param<int64_t>("id")),
    // A busy day's list (thousands of sales with their lines) takes a good
    // part of a second to read: off the window's thread, which keeps drawing.
    command("get_today_sales", CommandMode::async,
            [](const AppContext& app) { return get_today_sales(app); }),
    // Reports. A period's first report may have to work out days the
    // background warmer has not stored yet (seconds on a large shop): they
    // run on the worker pool so the window never waits for them.
    command(
        "get_sales_summary", CommandMode::async,
        [](const AppContext& app, const string& from, const string& to) {
          return get_sales_summary(app, from, to);
        },
        param<string>("dateFrom"), param<string>("dateTo")),
    command(
        "get_top_products", CommandMode::async,
        [](const AppContext& app, const string& from, const string& to, int64_t limit) {
          return get_top_products(app, from, to, limit);
        },
        param<string>("dateFrom"), param<string>("dateTo"), param<int64_t>("limit")),
    command(
        "get_hourly_sales", CommandMode::ordinary,
        [](const AppContext& app, const string& date) { return get_hourly_sales(app, date); },
        param<string>("date")),
};

}  // namespace

std::span<const Command> sales_commands() {
  return kSalesCommands;
}

}  // namespace kesto
