/*
 * Brings server corrections into the local products, one page at a time. check_catalog_updates
 * opens the database, lets a run through only when the interval has passed, and hands the open Db
 * to UpdateRun. Its loop fetches a page, applies the changes in order and stores the page's cursor
 * before asking for the next one. That cursor is kept in the settings, so a later run goes on from
 * the last finished page.
 */
#include "sync/catalog_updates.h"

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "common/utf8.h"
#include "db/server_catalog.h"
#include "db/settings.h"
#include "images/product_images.h"
#include "sync/ean_lookup.h"
#include "sync/server_client.h"
#include "sync/sync_state.h"

namespace kesto {

namespace {

using nlohmann::json;

// A clock set before 1970 gives 0 here, since a negative count would turn into a huge unsigned
// time.
std::uint64_t system_now() {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return since_epoch.count() < 0 ? 0 : static_cast<std::uint64_t>(since_epoch.count());
}

class UpdateRun {
 public:
  UpdateRun(const AppContext& app, const CatalogUpdateOptions& options, Db& db)
      : app_(app), options_(options), db_(db) {}

  void go() {
    std::optional<std::string> cursor = get_setting(db_, kUpdatesCursor);
    int pages = 0;
    while (!stopping()) {
      std::optional<json> page = fetch(cursor);
      if (!page) return;
      const auto cambios = page->find("cambios");
      if (cambios == page->end() || !cambios->is_array()) return;
      ++pages;
      for (const json& change : *cambios) {
        if (stopping()) return;
        apply(change);
      }
      // Stored only after the whole page has been gone through. A stop halfway leaves the old
      // cursor, so the next run asks for that page again, with the changes not yet reached.
      if (const auto next = page->find("cursor"); next != page->end() && next->is_string()) {
        cursor = next->get<std::string>();
        try_set_setting(db_, kUpdatesCursor, *cursor);
      }
      const auto mas = page->find("mas");
      if (mas == page->end() || !mas->is_boolean() || !mas->get<bool>()) return;
      // Tested after the cursor is stored: with a cap of 10 the tenth page is applied, its cursor
      // kept, and the next run starts from there.
      if (pages >= kCatalogUpdateMaxPages) return;
    }
  }

 private:
  bool stopping() const { return options_.stop != nullptr && options_.stop->load(); }

  // One page as a JSON object; none ends the run.
  std::optional<json> fetch(const std::optional<std::string>& cursor) {
    HttpRequest request;
    request.url = server_url(app_, kUpdatesPath);
    if (cursor) request.url += "?since=" + form_encode(*cursor);
    request.timeout = options_.timeout;
    request.body_limit = kTextReplyLimit;
    request.body_wanted = BodyWanted::below_400;
    request.cancel = options_.stop;
    const ServerReply reply = send_authenticated(app_, std::move(request));
    if (reply.no_credential) return std::nullopt;
    const NetReply& net = reply.net;
    // Only a 2xx is a page: a 3xx (never followed) would move the cursor
    // past changes the server did not give.
    if (sort_outcome(net) != ExchangeOutcome::success || net.status < 200 || net.status > 299)
      return std::nullopt;
    if (!net.body_read || net.body_too_big) return std::nullopt;
    // With exceptions off, bad JSON comes back as a discarded value, which is not an object, so
    // the next test refuses both.
    json page = json::parse(valid_utf8(net.body), nullptr, false);
    if (!page.is_object()) return std::nullopt;
    return page;
  }

  void apply(const json& change) {
    if (!change.is_object()) return;
    const auto ean = change.find("ean");
    if (ean == change.end() || !ean->is_string()) return;
    if (const auto hidden = change.find("oculto");
        hidden != change.end() && hidden->is_boolean() && hidden->get<bool>())
      return;
    const auto nombre = change.find("nombre");
    if (nombre == change.end() || !nombre->is_string()) return;
    const std::string name = trim(nombre->get_ref<const std::string&>());
    if (name.empty()) return;

    std::optional<BarcodeProduct> product;
    try {
      product = find_product_by_exact_barcode(db_, ean->get_ref<const std::string&>());
    } catch (const DbError&) {
      return;
    }
    if (!product) return;
    // An edited product or an equal name skips only the rename; the picture below is still
    // considered.
    if (product->never_edited && product->name != name) {
      try {
        rename_never_edited_product(db_, product->id, name);
      } catch (const DbError&) {
        // Ignored: a later correction may rename it.
      }
    }
    const auto imagen = change.find("imagen");
    if (imagen == change.end() || !imagen->is_string()) return;
    if (pictures_ >= options_.max_pictures || product_image_exists(app_, product->id)) return;
    // Counted before the download, so a failed one uses up a place too and a run of dead addresses
    // cannot go past the cap.
    ++pictures_;
    const std::string& address = imagen->get_ref<const std::string&>();
    try {
      save_product_image(
          app_, product->id,
          !address.empty() && address.front() == '/' ? server_url(app_, address) : address,
          options_.stop);
    } catch (const std::exception&) {
      // Ignored: the product simply stays without a picture.
    }
  }

  const AppContext& app_;
  const CatalogUpdateOptions& options_;
  Db& db_;
  int pictures_ = 0;
};

}  // namespace

void check_catalog_updates(const AppContext& app, const CatalogUpdateOptions& options) {
  try {
    Db db = open_db(app);
    const std::uint64_t now = options.now.value_or(system_now());
    const std::uint64_t last = parse_unix_seconds(get_setting(db, kUpdatesLastCheck).value_or(""));
    // When last is ahead of now, the unsigned difference would wrap, so it counts as 0 and the run
    // waits. With last at 100000, a now of 143199 stops here and 143200 goes on.
    const std::uint64_t elapsed = now > last ? now - last : 0;
    if (elapsed < kCatalogUpdateIntervalSecs) return;
    try_set_setting(db, kUpdatesLastCheck, std::to_string(now));
    UpdateRun(app, options, db).go();
  } catch (const std::exception&) {
    // The job reports nothing; its next turn tries again.
  }
}

}  // namespace kesto
