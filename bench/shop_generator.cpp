/*
 * Builds a synthetic grocery shop in a fresh kesto.db for benchmarks, at one of four preset sizes.
 * Catalogue, customers and suppliers go in first; a loop then walks from the oldest day to today,
 * writing the cash session, purchases, sales, stock movements and customer payments of each day.
 * Running stock and latest cost live in memory during that loop and reach the stock and product
 * tables only at the end. One seed feeds two random streams, one for supply and one for everything
 * else. Dates count back from the current day, so the same seed run on another day gives other
 * dates.
 */
#include "shop_generator.h"

#include <sqlite3.h>

#include <array>
#include <ctime>
#include <random>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "common/app_context.h"
#include "db/connection.h"
#include "db/migrations.h"
#include "db/purchases.h"

namespace kesto::bench {

namespace fs = std::filesystem;

ShopSize smoke_shop() {
  return {"smoke", 1'000, 20, 100, 5'000, 60, 10, 250};
}
ShopSize small_shop() {
  return {"small", 5'000, 20, 200, 50'000, 365, 20, 2'500};
}
ShopSize large_shop() {
  return {"large", 100'000, 20, 2'000, 1'000'000, 730, 200, 50'000};
}
// With a span of one day the day loop runs only for today, so all the sales fall in a single
// session, which stays open.
ShopSize busy_day_shop() {
  return {"day", 5'000, 20, 200, 5'000, 1, 10, 10};
}

namespace {

// The word lists are drawn from by position modulo length, so adding or removing an entry changes
// what an existing seed produces.
constexpr std::array kKinds = {
    "Leche",    "Yogur",        "Queso",       "Refresco",   "Agua",     "Jugo",
    "Galletas", "Papas",        "Cacahuates",  "Chocolate",  "Pan",      "Tortillas",
    "Arroz",    "Frijol",       "Azúcar",      "Aceite",     "Café",     "Atún",
    "Sopa",     "Salsa",        "Jabón",       "Detergente", "Cloro",    "Papel",
    "Shampoo",  "Pasta dental", "Desodorante", "Cerveza",    "Harina",   "Avena",
    "Cereal",   "Mayonesa",     "Chiles",      "Sardinas",   "Gelatina", "Paleta",
    "Chicle",   "Servilletas",  "Veladora",    "Pilas"};
constexpr std::array kVariants = {"entera",      "light",    "natural",      "de fresa",
                                  "de vainilla", "picante",  "clásico",      "integral",
                                  "sin azúcar",  "familiar", "deslactosada", "con sal",
                                  "de limón",    "de mango", "original"};
constexpr std::array kBrands = {"La Huerta",  "Don Chema",      "El Sol",      "Doña Rosa",
                                "Norteño",    "Del Valle Alto", "Santa Clara", "Los Altos",
                                "Campo Real", "Mi Tienda",      "La Abuela",   "Pacífico",
                                "Sierra",     "Maya",           "Azteca"};
constexpr std::array kSizes = {"100 g", "250 g", "500 g", "1 kg", "355 ml", "600 ml",
                               "1 L",   "2 L",   "3 L",   "8 pz", "12 pz",  "20 pz"};
constexpr std::array kExtraCategories = {"Dulceria",   "Farmacia",        "Mascotas", "Papeleria",
                                         "Congelados", "Vinos y licores", "Cigarros", "Hogar",
                                         "Bebe",       "Temporada"};
constexpr std::array kFirstNames = {"María", "José",   "Juana", "Luis",  "Guadalupe", "Carlos",
                                    "Rosa",  "Miguel", "Ana",   "Jorge", "Patricia",  "Pedro"};
constexpr std::array kLastNames = {"Hernández", "García",    "Martínez", "López",   "González",
                                   "Pérez",     "Rodríguez", "Sánchez",  "Ramírez", "Cruz"};
constexpr std::array kCashiers = {"Ana", "Beto", "Carmen"};
constexpr std::array kSupplierKinds = {
    "Distribuidora", "Comercializadora", "Abastecedora", "Grupo",     "Bodega",
    "Embotelladora", "Panificadora",     "Lácteos",      "Productos", "Dulces"};
constexpr std::array kFreeSuppliers = {"Central de Abastos", "Mercado Juárez",
                                       "Tianguis del martes", "Club de precios", "Don Chuy (ruta)"};
// Repeated entries act as weights: "Contado" fills two of five places, so it comes up 40% of the
// time. Dropping the repeat would change the mix.
constexpr std::array kPaymentTerms = {"Contado", "Contado", "Crédito 7 días", "Crédito 15 días",
                                      "Crédito 30 días"};
constexpr std::array kPurchaseMethods = {"cash", "cash", "transfer", "card"};
// Weighted by repetition as well: six of the twelve entries are cash, so about half the sales are,
// two are card, and each other method gets one in twelve.
constexpr std::array kMethods = {"cash", "cash", "cash",     "cash",     "cash",  "cash",
                                 "card", "card", "transfer", "terminal", "mixed", "credit"};

// Holds the starting values of a product. The cost and opening stock here do not change once the
// catalogue is built; later changes go to separate vectors.
struct Product {
  std::int64_t id;
  std::string name, barcode, unit;
  double price, cost, opening;
  bool bulk;
};

// Formats a time as a local date such as 2025-03-07. The tm fields count years from 1900 and
// months from 0, hence the two additions.
std::string day_text(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace

// Deletes the shop database found in data_dir, then fills a new one and returns the counts and the
// first and last day. Products, categories, customers and days must be above zero because they are
// used as divisors, and suppliers too if there are purchase orders.
GeneratedShop generate_shop(const fs::path& data_dir, const ShopSize& size, std::uint64_t seed) {
  std::error_code ec;
  // The -wal and -shm files belong to the old database and have to go with it. Passing ec keeps a
  // failed removal from throwing.
  for (const char* f : {"kesto.db", "kesto.db-wal", "kesto.db-shm"}) fs::remove(data_dir / f, ec);
  const AppContext app{data_dir, data_dir};
  init_db(app);

  // Each draw advances this stream, so adding, removing or reordering one shifts everything drawn
  // after it for the same seed.
  std::mt19937_64 rng(seed);
  auto pick = [&](const auto& list) { return list[rng() % list.size()]; };
  // A new distribution is built on each call, so no state is kept between calls and the result
  // depends on the stream alone.
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  // Rounds to two decimals: 17.4567 becomes 1745.67, then 1746, then 17.46.
  auto cents = [](double x) { return std::round(x * 100.0) / 100.0; };

  Db db = open_db(app);
  // A generator may trade durability for speed; the program never does.
  db.exec("PRAGMA synchronous = OFF; PRAGMA cache_size = -262144;");
  GeneratedShop out;

  db.exec(
      "INSERT INTO store (name, address, phone, owner_name) VALUES ('Abarrotes La Esperanza', "
      "'Av. Juárez 120, Centro', '555 123 4567', 'Esperanza Ruiz')");

  // --- categories and products ---
  {
    // Grouping the inserts in one transaction avoids a commit for each row, which would dominate
    // the run time.
    Transaction tx(db);
    Statement cat = db.prepare("INSERT OR IGNORE INTO category (name) VALUES (?1)");
    // Ten categories are expected to exist after init_db, and only those beyond ten are added: a
    // size of 20 adds all ten extras. Products later draw a category id from 1 to size.categories,
    // so those ids must exist without gaps.
    for (int i = 0; i < size.categories - 10 && i < static_cast<int>(kExtraCategories.size());
         ++i) {
      cat.bind(1, kExtraCategories[i]).run();
      // SQLite refuses new bindings on a statement that has run and not been reset, so each reused
      // statement is reset right after its run.
      cat.reset();
    }
    tx.commit();
  }
  // Sale and purchase lines keep pointers into this vector, so it must not grow or be reordered
  // once the catalogue is filled.
  std::vector<Product> products;
  products.reserve(size.products);
  {
    Transaction tx(db);
    Statement ins = db.prepare(
        "INSERT INTO product (barcode, name, sale_price, cost_price, brand, category_id, unit, "
        "min_stock, is_active, is_bulk, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
        "?7, "
        "?8, ?9, ?10, '2024-12-01 09:00:00', '2024-12-01 09:00:00')");
    Statement stock = db.prepare(
        "INSERT INTO stock (product_id, quantity, last_updated) VALUES (?1, ?2, '2024-12-01 "
        "09:00:00')");
    std::unordered_set<std::string> barcodes;
    for (int i = 0; i < size.products; ++i) {
      Product p;
      // One product in twenty is sold by weight. It gets the unit kg, no package size in its name,
      // and fractional quantities later.
      const bool bulk = rng() % 20 == 0;
      const int digits = 8 + static_cast<int>(rng() % 6);  // 8 to 13 digits
      // Draws again until the code is new, since insert reports false for a duplicate. The first
      // digit is 1 to 9, so a code never starts with zero. Product names have no such check and
      // can repeat.
      do {
        p.barcode = std::to_string(1 + rng() % 9);
        while (static_cast<int>(p.barcode.size()) < digits)
          p.barcode += static_cast<char>('0' + rng() % 10);
      } while (!barcodes.insert(p.barcode).second);
      p.name = fmt::format("{} {} {}{}", pick(kKinds), pick(kVariants), pick(kBrands),
                           bulk ? "" : std::string(" ") + pick(kSizes));
      p.bulk = bulk;
      p.unit = bulk ? "kg" : "pz";
      p.price = cents(uniform(5, 250));
      // Cost is 55% to 85% of the price, so a product sold at 100 costs between 55 and 85.
      p.cost = cents(p.price * uniform(0.55, 0.85));
      ins.bind_all(p.barcode, p.name, p.price, p.cost, std::string(pick(kBrands)),
                   static_cast<std::int64_t>(1 + rng() % size.categories), p.unit,
                   static_cast<double>(rng() % 10), rng() % 50 == 0 ? 0 : 1, bulk ? 1 : 0)
          .run();
      ins.reset();
      // The id must be read before the stock row is inserted, because that insert replaces the
      // last rowid.
      p.id = db.last_insert_rowid();
      p.opening = static_cast<double>(rng() % 200);
      stock.bind_all(p.id, p.opening).run();
      stock.reset();
      products.push_back(std::move(p));
    }
    tx.commit();
  }
  out.products = size.products;

  // --- customers ---
  {
    Transaction tx(db);
    Statement ins = db.prepare(
        "INSERT INTO customer (name, phone, credit_limit, is_active) VALUES (?1, ?2, ?3, ?4)");
    for (int i = 0; i < size.customers; ++i) {
      // Seven customers in ten get a limit from 500 to 5,000 in steps of 500, two get a limit of
      // zero, and one is left with null.
      const int kind = static_cast<int>(rng() % 10);
      std::optional<double> limit;
      if (kind < 7)
        limit = static_cast<double>(500 + 500 * (rng() % 10));
      else if (kind < 9)
        limit = 0.0;
      ins.bind_all(fmt::format("{} {} {}", pick(kFirstNames), pick(kLastNames), pick(kLastNames)),
                   fmt::format("55{:08}", rng() % 100000000), limit, rng() % 25 == 0 ? 0 : 1)
          .run();
      ins.reset();
    }
    tx.commit();
  }

  // --- suppliers and the products each delivers ---
  // Suppliers and purchases draw from a stream of their own, so the products,
  // customers and sales are the same as in a shop generated without them.
  std::mt19937_64 prng(seed ^ 0x9e3779b97f4a7c15ULL);
  auto ppick = [&](const auto& list) { return list[prng() % list.size()]; };
  auto puniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(prng);
  };
  std::vector<std::string> supplier_names;
  // Entry i lists positions in products, not ids, for the supplier inserted i-th. Purchases derive
  // the supplier id as position plus one, so supplier ids must run from 1 without gaps.
  std::vector<std::vector<std::size_t>> delivers(static_cast<std::size_t>(size.suppliers));
  {
    Transaction tx(db);
    Statement ins = db.prepare(
        "INSERT INTO supplier (name, contact_name, contact_phone, visit_day, payment_terms, "
        "is_active, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
        "'2024-12-01 09:00:00', '2024-12-01 09:00:00')");
    Statement link = db.prepare(
        "INSERT OR IGNORE INTO supplier_product (supplier_id, product_id, supplier_cost, "
        "supplier_sku) VALUES (?1, ?2, ?3, ?4)");
    for (int i = 0; i < size.suppliers; ++i) {
      std::string name = fmt::format("{} {}", ppick(kSupplierKinds),
                                     i % 2 == 0 ? ppick(kBrands) : ppick(kLastNames));
      std::optional<std::string> visit;
      // Values 0 and 3 leave the visit day null, so about half the suppliers have no schedule.
      // Weekly ones get two days three apart: a = 2 gives [2,5]. The doubled braces are fmt's
      // escape for literal ones.
      const int schedule = static_cast<int>(prng() % 4);
      if (schedule == 1) {
        const auto a = prng() % 3 + 1;
        visit = fmt::format(R"({{"type":"weekly","days":[{},{}]}})", a, a + 3);
      } else if (schedule == 2) {
        visit = fmt::format(R"({{"type":"biweekly","day":{},"start_date":"2025-01-06"}})",
                            prng() % 6 + 1);
      }
      ins.bind_all(
             name, fmt::format("{} {}", ppick(kFirstNames), ppick(kLastNames)),
             fmt::format("55{:08}", prng() % 100000000), visit,
             prng() % 5 == 0 ? std::optional<std::string>() : std::string(ppick(kPaymentTerms)),
             prng() % 12 == 0 ? 0 : 1)
          .run();
      ins.reset();
      // Read before the link rows go in, since those inserts would replace the last rowid.
      const std::int64_t id = db.last_insert_rowid();
      supplier_names.push_back(std::move(name));
      auto& mine = delivers[static_cast<std::size_t>(i)];
      // The forty draws may hit the same product twice. The repeat stays in the list, which makes
      // that product likelier in orders, while OR IGNORE lets a link row that breaks a unique key
      // be skipped.
      for (int k = 0; k < 40; ++k) {
        const std::size_t at = static_cast<std::size_t>(prng() % products.size());
        mine.push_back(at);
        link.bind_all(id, products[at].id, cents(products[at].cost * 0.97),
                      fmt::format("{}-{:05}", id, k))
            .run();
        link.reset();
      }
    }
    tx.commit();
  }
  out.suppliers = size.suppliers;

  // --- sessions, sales, lines, ledger, payments, cash movements ---
  // Popular products sell far more often than the tail: a skewed pick.
  std::discrete_distribution<int> line_count({0, 25, 20, 14, 10, 8, 6, 5, 4, 3, 2, 2, 1});
  // Cubing u pulls picks toward the front of the catalogue: u = 0.5 among 1,000 products gives
  // position 125, and the first tenth receives about 46% of the picks. The modulo keeps the index
  // in range should rounding make u equal 1.
  auto popular_product = [&]() -> const Product& {
    const double u = uniform(0, 1);
    return products[static_cast<std::size_t>(u * u * u * static_cast<double>(products.size())) %
                    products.size()];
  };
  // Holds noon of the current day, not midnight. Stepping back by 86,400 seconds from midday still
  // lands on the intended date when a clock change makes a day an hour longer or shorter.
  const std::time_t last_midnight = [] {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_hour = 12, tm.tm_min = 0, tm.tm_sec = 0;
    return std::mktime(&tm);
  }();
  // Indexed by product id, hence the extra slot for the unused 0, and valid only while ids run
  // from 1 to the number of products. The cost vector below is indexed by position in products
  // instead.
  std::vector<double> stock(products.size() + 1, 0.0);
  for (const Product& p : products) stock[static_cast<std::size_t>(p.id)] = p.opening;
  std::vector<double> cost(products.size(), 0.0);
  for (std::size_t k = 0; k < products.size(); ++k) cost[k] = products[k].cost;

  // The opening amount of 500 is written into this SQL and appears again in the expected cash at
  // the end of each day, so the two must change together.
  Statement session = db.prepare(
      "INSERT INTO cash_register_session (opened_at, closed_at, opening_amount, closing_amount, "
      "expected_amount, difference, cashier_name, status) VALUES (?1, ?2, 500, ?3, ?4, ?5, ?6, "
      "?7)");
  Statement sale = db.prepare(
      "INSERT INTO sale (session_id, folio, subtotal, discount_total, total, payment_method, "
      "amount_received, change_given, payment_reference, customer_id, status, cancelled_at, "
      "cancel_reason, cashier_name, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
      "?11, ?12, ?13, ?14, ?15)");
  Statement item = db.prepare(
      "INSERT INTO sale_item (sale_id, product_id, item_name, item_barcode, item_unit, quantity, "
      "unit_price, unit_cost, discount, line_total, is_generic, created_at) VALUES (?1, ?2, ?3, "
      "?4, "
      "?5, ?6, ?7, ?8, ?9, ?10, 0, ?11)");
  Statement movement = db.prepare(
      "INSERT INTO inventory_movement (product_id, type, quantity, reference_id, reason, "
      "previous_stock, new_stock, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  Statement payment = db.prepare(
      "INSERT INTO customer_payment (customer_id, session_id, amount, payment_method, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)");
  Statement cash_move = db.prepare(
      "INSERT INTO cash_movement (session_id, type, amount, reason, created_at) VALUES (?1, ?2, "
      "?3, "
      "?4, ?5)");
  // The order time ?3 is reused for created_at and updated_at, so the three columns agree.
  Statement order = db.prepare(
      "INSERT INTO purchase_order (supplier_id, supplier_name, order_date, total_amount, "
      "payment_method, payment_status, amount_paid, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?3, ?3)");
  Statement order_item = db.prepare(
      "INSERT INTO purchase_order_item (purchase_order_id, product_id, product_name, quantity, "
      "cost_price, line_total) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  const int orders_per_day = size.purchase_orders / size.days;

  const int per_day = size.sales / size.days;
  std::int64_t sale_id = 0;
  // Oldest day first, so that stock carries forward and ids grow with the dates.
  for (int d = size.days - 1; d >= 0; --d) {
    const std::string day = day_text(last_midnight - static_cast<std::time_t>(d) * 86400);
    if (out.first_day.empty()) out.first_day = day;
    out.last_day = day;
    const bool today = d == 0;
    // Spread the remainder over the first days so the total is exact.
    const int sales_today = per_day + (size.days - 1 - d < size.sales % size.days ? 1 : 0);
    Transaction tx(db);
    // Past days are inserted as closed with zero amounts, which the update at the end of the day
    // replaces once the cash is known. Today's session stays open with nulls.
    session
        .bind_all(day + " 08:00:00", today ? std::optional<std::string>() : day + " 21:00:00",
                  today ? std::optional<double>() : std::optional<double>(0.0),
                  today ? std::optional<double>() : std::optional<double>(0.0),
                  today ? std::optional<double>() : std::optional<double>(0.0),
                  std::string(pick(kCashiers)), today ? "open" : "closed")
        .run();
    session.reset();
    const std::int64_t session_id = db.last_insert_rowid();
    ++out.sessions;

    // The day's purchases arrive in the morning, before its sales. Nine in
    // ten come from a registered supplier (a few suppliers far more often),
    // the rest from a name typed freely or from nobody. Older orders are
    // nearly all paid; those of the last weeks often still owe.
    const int orders_today =
        orders_per_day + (size.days - 1 - d < size.purchase_orders % size.days ? 1 : 0);
    for (int o = 0; o < orders_today; ++o) {
      // Orders are spaced evenly over three hours from 07:00: four of them fall at 07:00, 07:45,
      // 08:30 and 09:15.
      const int seconds = 7 * 3600 + static_cast<int>((3.0 * 3600 * o) / std::max(1, orders_today));
      const std::string at =
          fmt::format("{} {:02}:{:02}:{:02}", day, seconds / 3600, seconds / 60 % 60, seconds % 60);
      std::optional<std::int64_t> supplier_id;
      std::optional<std::string> supplier_name;
      // Stays null for orders without a registered supplier; their lines are then drawn from the
      // whole catalogue.
      const std::vector<std::size_t>* pool = nullptr;
      const int kind = static_cast<int>(prng() % 100);
      if (kind < 90) {
        const double u = puniform(0, 1);
        // Squaring u favours the first suppliers: half the draws land in the first quarter of the
        // list. The modulo guards against u reaching 1.
        const auto k = static_cast<std::size_t>(u * u * size.suppliers) % supplier_names.size();
        supplier_id = static_cast<std::int64_t>(k + 1);
        supplier_name = supplier_names[k];
        pool = &delivers[k];
      } else if (kind < 97) {
        supplier_name = std::string(ppick(kFreeSuppliers));
      }
      struct Bought {
        const Product* p;  // none: a line outside the catalogue
        std::size_t at;
        std::string name;
        double qty, cost;
      };
      std::vector<Bought> bought;
      const int lines = 3 + static_cast<int>(prng() % 19);
      for (int l = 0; l < lines; ++l) {
        const std::size_t index = pool ? (*pool)[prng() % pool->size()]
                                       : static_cast<std::size_t>(prng() % products.size());
        const Product& p = products[index];
        // Bulk goods arrive in 5 to 25 kg, the rest in multiples of six from 6 to 48.
        const double qty =
            p.bulk ? cents(puniform(5, 25)) : 6.0 * static_cast<double>(1 + prng() % 8);
        bought.push_back({&p, index, p.name, qty, cents(p.cost * puniform(0.95, 1.05))});
      }
      // One order in twenty carries an extra line with no product. It counts toward the total but
      // is skipped below, so it moves no stock and its position 0 is not used.
      if (prng() % 20 == 0) bought.push_back({nullptr, 0, "Flete", 1, cents(puniform(50, 300))});
      double sum = 0;
      for (const Bought& b : bought) sum += b.qty * b.cost;
      const double total = cents(sum);
      const int state = static_cast<int>(prng() % 100);
      const bool recent = d < 45;
      double asked = total;
      // In the last 45 days 25% of orders are unpaid and 20% partly paid; before that the shares
      // are 1% and 2%. A partial payment covers 20% to 80% of the total.
      if (recent ? state < 25 : state < 1)
        asked = 0;
      else if (recent ? state < 45 : state < 3)
        asked = cents(total * puniform(0.2, 0.8));
      // The stored status and amount come from this result, not from asked directly.
      const kesto::PaymentOutcome paid = kesto::apply_payment_rule(total, asked);
      if (paid.status != "paid") ++out.unpaid_orders;
      order
          .bind_all(supplier_id, supplier_name, at, total, std::string(ppick(kPurchaseMethods)),
                    paid.status, paid.amount_paid)
          .run();
      order.reset();
      const std::int64_t order_id = db.last_insert_rowid();
      const std::string reason = fmt::format("Compra #{}", order_id);
      for (const Bought& b : bought) {
        const std::optional<std::int64_t> pid =
            b.p ? std::optional<std::int64_t>(b.p->id) : std::nullopt;
        order_item.bind_all(order_id, pid, b.name, b.qty, b.cost, cents(b.qty * b.cost)).run();
        order_item.reset();
        ++out.purchase_items;
        if (!b.p) continue;
        double& st = stock[static_cast<std::size_t>(b.p->id)];
        const double before = st;
        // Rounding to six decimals stops binary error from piling up over many movements, as in
        // 0.1 + 0.2 giving 0.30000000000000004. Recording before and st makes each movement start
        // where the product's previous one ended.
        st = std::round((st + b.qty) * 1e6) / 1e6;
        movement.bind_all(b.p->id, "restock", b.qty, order_id, reason, before, st, at).run();
        movement.reset();
        // The last line processed wins, so this ends up as the latest purchase cost. Sale lines go
        // on using the starting cost held in Product.
        cost[b.at] = b.cost;
      }
      ++out.purchase_orders;
    }
    double cash_in = 0;
    for (int s = 0; s < sales_today; ++s) {
      // Sales spread over the thirteen hours from 08:00, so the last one falls before the 21:00
      // closing. With 84 sales the second is at 08:09:17.
      const int seconds = 8 * 3600 + static_cast<int>((13.0 * 3600 * s) / std::max(1, sales_today));
      const std::string at =
          fmt::format("{} {:02}:{:02}:{:02}", day, seconds / 3600, seconds / 60 % 60, seconds % 60);
      const int lines = line_count(rng);
      struct Line {
        const Product* p;
        double qty, total;
      };
      std::vector<Line> cart;
      double subtotal = 0;
      for (int l = 0; l < lines; ++l) {
        const Product& p = popular_product();
        const double qty =
            p.bulk ? cents(uniform(0.1, 2.5) * 1000) / 1000 : static_cast<double>(1 + rng() % 3);
        const double total = cents(qty * p.price);
        subtotal += total;
        cart.push_back({&p, qty, total});
      }
      subtotal = cents(subtotal);
      const std::string method = pick(kMethods);
      const bool cancelled = rng() % 100 == 0;
      std::optional<std::int64_t> customer;
      std::optional<double> received, change;
      if (method == "credit") {
        customer = static_cast<std::int64_t>(1 + rng() % size.customers);
        received = 0.0;
      } else if (method == "cash") {
        // Cash is handed over in multiples of 50: a sale of 132.40 receives 150 and returns 17.60.
        // The drawer gains only the subtotal because the change goes back out, and a cancelled
        // sale adds nothing.
        received = std::ceil(subtotal / 50) * 50;
        change = cents(*received - subtotal);
        if (!cancelled) cash_in += subtotal;
      } else if (method == "mixed") {
        received = cents(subtotal / 2);
        if (!cancelled) cash_in += *received;
      }
      // Counts in step with the ids the sale table assigns, since the lines and movements refer to
      // it. The table must start empty and each insert must advance it by one. The folio uses the
      // same number, so it does not restart each day.
      ++sale_id;
      sale.bind_all(session_id,
                    fmt::format("V-{}{}{}-{:04}", day.substr(0, 4), day.substr(5, 2),
                                day.substr(8, 2), sale_id),
                    subtotal, 0.0, subtotal, method, received, change,
                    method == "card" || method == "terminal"
                        ? std::optional<std::string>(fmt::format("{:06}", rng() % 1000000))
                        : std::nullopt,
                    customer, cancelled ? "cancelled" : "completed",
                    cancelled ? std::optional<std::string>(at) : std::nullopt,
                    cancelled ? std::optional<std::string>("Error de captura") : std::nullopt,
                    std::string(pick(kCashiers)), at)
          .run();
      sale.reset();
      for (const Line& line : cart) {
        item.bind_all(sale_id, line.p->id, line.p->name, line.p->barcode, line.p->unit, line.qty,
                      line.p->price, line.p->cost, 0.0, line.total, at)
            .run();
        item.reset();
        double& st = stock[static_cast<std::size_t>(line.p->id)];
        const double before = st;
        st = std::round((st - line.qty) * 1e6) / 1e6;
        // Quantities leaving stock are negative. Nothing limits a sale to what is on hand, so the
        // running stock can drop below zero.
        movement.bind_all(line.p->id, "sale", -line.qty, sale_id, nullptr, before, st, at).run();
        movement.reset();
        // A cancelled sale keeps its lines and its sale movement, and a second movement reverses
        // it: with 10 in stock and 3 sold, the rows read 10 to 7, then 7 to 10.
        if (cancelled) {
          const double again = std::round((st + line.qty) * 1e6) / 1e6;
          movement
              .bind_all(line.p->id, "cancel", line.qty, sale_id, "Error de captura", st, again, at)
              .run();
          movement.reset();
          st = again;
        }
        ++out.sale_items;
      }
    }
    // A few customer payments and cash movements a day.
    for (int k = 0; k < 3; ++k) {
      payment
          .bind_all(static_cast<std::int64_t>(1 + rng() % size.customers), session_id,
                    cents(uniform(50, 400)), k == 0 ? "card" : "cash", day + " 13:00:00")
          .run();
      payment.reset();
    }
    cash_move.bind_all(session_id, "withdrawal", 200.0, "Pago a proveedor", day + " 15:00:00")
        .run();
    cash_move.reset();
    if (!today) {
      // Opening amount plus cash from sales minus the fixed withdrawal above: 3,250.40 in cash
      // gives 3,550.40. The same value is stored as counted and expected, which is why the
      // difference is zero.
      const double expected = cents(500 + cash_in - 200);
      db.prepare(
            "UPDATE cash_register_session SET closing_amount = ?1, expected_amount = ?1, "
            "difference = 0 WHERE id = ?2")
          .bind_all(expected, session_id)
          .run();
    }
    tx.commit();
  }
  {
    Transaction tx(db);
    // Until now the stock table has held the opening quantities. Writing once per product replaces
    // an update for every line sold or bought, and leaves each quantity equal to the new_stock of
    // the product's last movement.
    Statement upd = db.prepare("UPDATE stock SET quantity = ?2 WHERE product_id = ?1");
    Statement upd_cost = db.prepare("UPDATE product SET cost_price = ?2 WHERE id = ?1");
    for (std::size_t k = 0; k < products.size(); ++k) {
      const Product& p = products[k];
      upd.bind_all(p.id, stock[static_cast<std::size_t>(p.id)]).run();
      upd.reset();
      // Exact comparison works here because an entry no purchase touched is still a plain copy of
      // p.cost.
      if (cost[k] != p.cost) {  // the cost of its latest purchase
        upd_cost.bind_all(p.id, cost[k]).run();
        upd_cost.reset();
      }
    }
    tx.commit();
  }
  out.sales = sale_id;
  // No ANALYZE: a shop's own file never has statistics, so neither does this one.
  db.exec("PRAGMA synchronous = FULL; PRAGMA wal_checkpoint(TRUNCATE);");
  return out;
}

}  // namespace kesto::bench
