// The period reports' figures, kept per calendar day and per month, so that
// a year's summary or best-seller list reads a dozen month rows and a few
// day rows instead of half a million sales and two million lines.
//
// The rules that are easy to break:
//  - The rows in `report_day` and `report_month` are a cache of the sales,
//    never a source. Triggers on `sale` and `sale_item` drop the rows of a
//    day and its month whenever anything of that day changes; a report works
//    the missing rows out (a month from its days, a day from its sales) and
//    stores them. Today and its month are never stored: they still change
//    with every sale, and storing them would make each report a write.
//  - Sums are exact: each amount is carried as a whole number of 2^-64ths
//    (every double from 2^-12 up to 2^40 is one exactly) in 128-bit
//    integers, whose additions do not depend on the order they are made in.
//    So a period added up from day rows is the exact sum of the stored
//    amounts, rounded once to the nearest double at the end; a plain SQL SUM
//    adds the same amounts but rounds after every addition, so the two can
//    differ in the last bits, the exact one being the true sum. A day holding
//    an amount outside that range (or not a number) is marked inexact, and a
//    period that touches it is answered by the plain statement.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/sales_reports.h"

namespace kesto {

// Each answers from the day rows (storing the days it had to work out), or
// nothing when the period holds an amount the rows cannot carry exactly; the
// caller then runs the plain statement.
std::optional<SalesSummary> summary_from_days(Db& db, const std::string& date_from,
                                              const std::string& date_to);
std::optional<std::vector<TopProduct>> top_products_from_days(Db& db, const std::string& date_from,
                                                              const std::string& date_to,
                                                              std::int64_t limit);

// Works out and stores every past day and month that has no row yet, a day
// per write transaction, for the background thread that warms the figures
// after start so that no report has to (a year of a large shop takes
// seconds). Ends early when `stop` reads true; a write that fails ends it
// too (the next pass tries again). Answers how many rows it stored.
std::size_t warm_report_figures(Db& db, const std::atomic<bool>& stop);

}  // namespace kesto
