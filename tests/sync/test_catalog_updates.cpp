// The catalogue name updates against the loopback server: the 12-hour gate,
// pages by cursor and `mas`, which changes apply, the never-edited rule (in
// the UPDATE itself), the pictures it fetches and their cap, and its place
// first in the background loop.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <fstream>
#include <thread>

#include "db/server_catalog.h"
#include "images/product_images.h"
#include "support/sql.h"
#include "sync/background_exchange.h"
#include "sync/catalog_updates.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kUpdatesPath = "/api/v1/ean/updates";
// A fixed clock in seconds. Tests pass it to the run and move it by hand, so the gate's edges can
// be hit to the second: twelve hours are 43,200.
constexpr std::uint64_t kNow = 1'750'000'000;

// A small PNG made by libvips, which the catalogue's pictures accept.
std::string png() {
  // The static makes libvips start once per process, on the first call. VIPS_INIT gives 0 on
  // success, and later calls only check that stored result.
  static const bool ready = VIPS_INIT("kesto-tests") == 0;
  EXPECT_TRUE(ready);
  std::vector<unsigned char> pixels(8 * 8 * 3, 200);
  // libvips copies the pixels here, so the vector keeps its own memory. The 192 bytes are 8 wide
  // by 8 high by 3 bands, one byte each. The image reference belongs to this function and is
  // released below.
  VipsImage* image =
      vips_image_new_from_memory_copy(pixels.data(), pixels.size(), 8, 8, 3, VIPS_FORMAT_UCHAR);
  void* buf = nullptr;
  std::size_t len = 0;
  // The closing nullptr ends the variadic option list. libvips allocates the buffer with GLib,
  // hence g_free, and the string is built with an explicit length because PNG data contains zero
  // bytes.
  EXPECT_EQ(vips_image_write_to_buffer(image, ".png", &buf, &len, nullptr), 0);
  g_object_unref(image);
  std::string out(static_cast<const char*>(buf), len);
  g_free(buf);
  return out;
}

// Each test sets the server's replies, calls run() with a chosen time, and then reads what the
// server recorded and what the database holds. Products and settings are written straight to the
// database, without the application's own commands.
class CatalogUpdates : public SyncTest {
 protected:
  // The standing reply has no changes, no cursor and no `mas`, so a run that passes the gate makes
  // exactly one request unless the test sets something else.
  CatalogUpdates() { server.reply(kUpdatesPath, status_reply(200, R"({"cambios": []})")); }

  // Runs on the calling thread, so every request and write is finished when it returns. The
  // picture cap defaults to the real one; a test lowers it to reach it with few products.
  void run(std::uint64_t now = kNow, int max_pictures = kCatalogUpdateMaxPictures) {
    CatalogUpdateOptions options;
    options.now = now;
    options.max_pictures = max_pictures;
    check_catalog_updates(app, options);
  }

  // Requests are selected by path, but the target keeps the query, which is how a test sees the
  // cursor that was sent.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const RecordedRequest& r : server.requests(kUpdatesPath)) out.push_back(r.target);
    return out;
  }

  // An absent product gives an empty string, so a comparison with a real name fails rather than
  // crashes.
  std::string name_of(std::int64_t id) {
    Db d = db();
    Statement st = d.prepare("SELECT name FROM product WHERE id = ?1");
    st.bind(1, id);
    return st.step() ? st.get_text(0) : "";
  }

  // A product counts as never edited while updated_at equals created_at; the rename has to keep
  // that equality.
  bool never_edited(std::int64_t id) {
    Db d = db();
    return scalar_i64(d, "SELECT updated_at = created_at FROM product WHERE id = " +
                             std::to_string(id)) == 1;
  }

  // Moves only updated_at, leaving the name alone, so the product looks edited although its name
  // is still the one it was added with.
  void edit(std::int64_t id) {
    Db d = db();
    d.prepare("UPDATE product SET updated_at = '2025-02-02 09:00:00' WHERE id = ?1")
        .bind(1, id)
        .run();
  }

  // The reply stays in place for every later request, so one page can answer several requests or
  // several runs.
  void page(const std::string& body) { server.reply(kUpdatesPath, status_reply(200, body)); }
};

TEST_F(CatalogUpdates, TheServerIsAskedAtMostOnceEveryTwelveHours) {
  // Besides the edges, the table holds odd stored values. A leading plus is read as part of the
  // number: 50,000 seconds ago runs, 100 seconds ago does not. The value with a leading space
  // would mean "just now" if it were read leniently, and the 23-digit one would lie far in the
  // future if it were clamped; both run, so they count as no stored time.
  const struct {
    std::optional<std::string> stored;
    bool runs;
  } cases[] = {
      {std::nullopt, true},
      {"", true},
      {std::to_string(kNow - 43'140), false},  // 11 h 59 min ago
      {std::to_string(kNow - 43'200), true},   // exactly 12 h
      {std::to_string(kNow - 43'199), false},
      {std::to_string(kNow + 100), false},  // the clock was set back
      {"+" + std::to_string(kNow - 50'000), true},
      {"+" + std::to_string(kNow - 100), false},
      {"ayer", true},
      {"-5", true},
      {" 1750000000", true},
      {"+", true},
      {"99999999999999999999999", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    {
      // The case before may have stored a time. Without this deletion the case with no stored
      // value would start with that one.
      Db d = db();
      d.exec("DELETE FROM app_setting WHERE key = 'ean.updates.last_check'");
    }
    if (c.stored) set("ean.updates.last_check", *c.stored);
    server.clear_requests();
    run();
    EXPECT_EQ(server.requests(kUpdatesPath).size(), c.runs ? 1u : 0u);
    // A run that asks stores its own time; one that is held back leaves the stored text exactly as
    // it was.
    EXPECT_EQ(setting("ean.updates.last_check"),
              c.runs ? std::optional(std::to_string(kNow)) : c.stored);
  }
  // Set back, it waits until that time plus twelve hours.
  set("ean.updates.last_check", std::to_string(kNow + 100));
  server.clear_requests();
  // One second short of twelve hours after the stored time, so still nothing is asked; the next
  // run is exactly twelve hours after it and asks.
  run(kNow + 100 + 43'199);
  EXPECT_TRUE(server.requests(kUpdatesPath).empty());
  run(kNow + 100 + 43'200);
  EXPECT_EQ(server.requests(kUpdatesPath).size(), 1u);
}

TEST_F(CatalogUpdates, PagesFollowTheCursorAndStopWhenNoMoreCome) {
  // The first page gives c1 and asks for more. The second has a numeric cursor, which is ignored,
  // so c1 is sent again. The third gives a text cursor, but its `mas` is the string "true" and not
  // a boolean, so the run ends there. The fourth reply is left for the next run.
  server.script(kUpdatesPath,
                {status_reply(200, R"({"cambios": [], "cursor": "c1", "mas": true})"),
                 status_reply(200, R"({"cambios": [], "mas": true, "cursor": 5})"),
                 status_reply(200, R"({"cambios": [], "cursor": "c 3/+", "mas": "true"})"),
                 status_reply(200, R"({"cambios": []})")});
  run();
  EXPECT_EQ(targets(),
            (std::vector<std::string>{kUpdatesPath, std::string(kUpdatesPath) + "?since=c1",
                                      std::string(kUpdatesPath) + "?since=c1"}));
  EXPECT_EQ(setting("ean.updates.cursor"), "c 3/+");
  run(kNow + 43'200);
  // The cursor is stored raw and encoded only in the query: the space becomes a plus, the slash
  // %2F and the plus %2B.
  EXPECT_EQ(targets().back(), std::string(kUpdatesPath) + "?since=c+3%2F%2B");
  for (const RecordedRequest& r : server.requests(kUpdatesPath)) {
    EXPECT_EQ(r.header("Authorization"), std::string("Bearer ") + kTestCredential);
    EXPECT_EQ(r.header("x-app-version"), "1.1.0");
  }
}

TEST_F(CatalogUpdates, ARunFetchesAtMostTenPages) {
  // Every reply promises more, so only the page limit can end the run.
  page(R"({"cambios": [], "cursor": "sigue", "mas": true})");
  run();
  EXPECT_EQ(server.requests(kUpdatesPath).size(), 10u);
  run(kNow + 43'200);
  // The record is not cleared between runs: ten requests from each make twenty.
  EXPECT_EQ(server.requests(kUpdatesPath).size(), 20u);
}

TEST_F(CatalogUpdates, AFailingOrStrangePageEndsTheRunAndItWaitsTwelveHours) {
  set("ean.updates.cursor", "antes");
  // Each reply must leave the cursor alone, even those that carry one: a valid body under 404 or
  // 302 is not used, nor is a 200 whose `cambios` is missing or is not an array.
  for (const ScriptedReply& reply :
       {status_reply(500), status_reply(404, R"({"cambios": [], "cursor": "x"})"),
        status_reply(200, "no es json"), status_reply(200, R"([{"cambios": []}])"),
        status_reply(200, R"({"cursor": "nuevo", "mas": true})"),
        status_reply(200, R"({"cambios": {}, "cursor": "nuevo", "mas": true})"),
        status_reply(302, R"({"cambios": [], "cursor": "nuevo"})")}) {
    SCOPED_TRACE(reply.body);
    server.clear_requests();
    set("ean.updates.last_check", "0");
    server.reply(kUpdatesPath, reply);
    run();
    EXPECT_EQ(server.requests(kUpdatesPath).size(), 1u);
    EXPECT_EQ(setting("ean.updates.cursor"), "antes");
    // The time is taken although the page failed, so a server in trouble is not asked again at
    // each chance; the run a minute later adds no request.
    EXPECT_EQ(setting("ean.updates.last_check"), std::to_string(kNow));
    run(kNow + 60);
    EXPECT_EQ(server.requests(kUpdatesPath).size(), 1u);
  }
  // Without a credential nothing is asked, and the time is still taken.
  std::filesystem::remove(app.data_dir / "server-credential");
  server.clear_requests();
  // The last stored time is kNow, so the gate is open here and the missing credential alone keeps
  // the request from being sent.
  run(kNow + 43'200);
  EXPECT_TRUE(server.requests(kUpdatesPath).empty());
  EXPECT_EQ(setting("ean.updates.last_check"), std::to_string(kNow + 43'200));
}

TEST_F(CatalogUpdates, OnlyNeverEditedProductsTakeTheCorrectedName) {
  const std::int64_t coca = add_product("Coca Cola", "2025-01-01 10:00:00", "7501055300075");
  const std::int64_t pepsi = add_product("Pepsi", "2025-01-01 10:00:00", "7501031311309");
  const std::int64_t other = add_product("Otro", "2025-01-01 10:00:00", " 7501 ");
  edit(pepsi);
  // Only the first entry applies to the first product, with its name trimmed. The product still
  // counts as never edited afterwards, so each later entry for it would show in the name if a
  // numeric barcode, a hidden entry, a blank name or a numeric name were accepted.
  page(R"({"cambios": [
    {"ean": "7501055300075", "nombre": "  Coca-Cola 600ml  "},
    {"ean": "7501031311309", "nombre": "Pepsi 600ml"},
    {"ean": "7501", "nombre": "Sin espacios"},
    {"ean": "0000000000000", "nombre": "Nadie"},
    {"ean": 7501055300075, "nombre": "Número"},
    {"ean": "7501055300075", "oculto": true, "nombre": "Oculto"},
    {"ean": "7501055300075", "nombre": "   "},
    {"ean": "7501055300075", "nombre": 5},
    "texto"
  ]})");
  run();
  EXPECT_EQ(name_of(coca), "Coca-Cola 600ml");
  EXPECT_TRUE(never_edited(coca));  // so a later correction may rename it again
  EXPECT_EQ(name_of(pepsi), "Pepsi");
  EXPECT_EQ(name_of(other), "Otro");  // the barcode is compared as it came, untrimmed

  page(R"({"cambios": [{"ean": "7501055300075", "nombre": "COCA-COLA 600ML", "oculto": false}]})");
  run(kNow + 43'200);
  EXPECT_EQ(name_of(coca), "COCA-COLA 600ML");  // a change of case counts
}

TEST_F(CatalogUpdates, ACorrectionEqualToTheNameWritesNothing) {
  add_product("Gansito", "2025-01-01 10:00:00", "7501000111111");
  {
    Db d = db();
    // The trigger counts every UPDATE on product, also one that writes the same value, which a
    // look at the name could not reveal.
    d.exec(
        "CREATE TABLE writes (n INTEGER); "
        "CREATE TRIGGER count_writes AFTER UPDATE ON product BEGIN INSERT INTO writes VALUES (1); "
        "END");
  }
  page(R"({"cambios": [{"ean": "7501000111111", "nombre": " Gansito "}]})");
  run();
  Db d = db();
  EXPECT_EQ(scalar_i64(d, "SELECT count(*) FROM writes"), 0);
}

TEST_F(CatalogUpdates, ARenameNeverOverwritesAnEditMadeAfterTheProductWasRead) {
  const std::int64_t id = add_product("Coca Cola", "2025-01-01 10:00:00", "7501055300075");
  Db d = db();
  // The product is read as never edited, and that answer goes stale when the second connection
  // changes the row below.
  const std::optional<BarcodeProduct> read = find_product_by_exact_barcode(d, "7501055300075");
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->never_edited);
  {
    Db shop = db();  // the shop edits it meanwhile
    shop.prepare(
            "UPDATE product SET name = 'Coca de la casa', updated_at = '2025-03-01 12:00:00' "
            "WHERE id = ?1")
        .bind(1, id)
        .run();
  }
  // The call gets only the id and the new name, so the refusal comes from the row's state at the
  // moment of writing and not from the earlier read.
  EXPECT_FALSE(rename_never_edited_product(d, read->id, "Coca-Cola 600ml"));
  EXPECT_EQ(name_of(id), "Coca de la casa");
  EXPECT_FALSE(find_product_by_exact_barcode(d, "7501055300075")->never_edited);
  EXPECT_FALSE(find_product_by_exact_barcode(d, "0000").has_value());
}

TEST_F(CatalogUpdates, MissingPicturesAreFetchedWithoutTheCredential) {
  const std::int64_t fresh = add_product("Fresco", "2025-01-01 10:00:00", "1001");
  const std::int64_t edited = add_product("Editado", "2025-01-01 10:00:00", "1002");
  const std::int64_t pictured = add_product("Con foto", "2025-01-01 10:00:00", "1003");
  const std::int64_t blank = add_product("Sin dirección", "2025-01-01 10:00:00", "1004");
  edit(edited);
  // Any file at the picture's path counts as a picture; its four bytes are not a real image.
  std::ofstream(product_image_path(app, pictured), std::ios::binary) << "JPEG";
  ScriptedReply picture = status_reply(200, png());
  picture.content_type = "image/png";
  // Every address has a working reply, so a path without requests shows that the run chose not to
  // ask.
  server.reply("/img/fresco.png", picture);
  server.reply("/img/editado.png", picture);
  server.reply("/img/foto.png", picture);
  server.reply("/img/nadie.png", picture);
  // Addresses come both as a path, completed with the server's base address, and in full. The
  // product with a picture, the empty address and the unknown barcode must cause no download.
  page(R"({"cambios": [
    {"ean": "1001", "nombre": "Fresco", "imagen": "/img/fresco.png"},
    {"ean": "1002", "nombre": "Editado 2", "imagen": ")" +
       server.base_url() +
       R"(/img/editado.png"},
    {"ean": "1003", "nombre": "Con foto", "imagen": "/img/foto.png"},
    {"ean": "1004", "nombre": "Sin dirección", "imagen": ""},
    {"ean": "9999", "nombre": "Nadie", "imagen": "/img/nadie.png"}
  ]})");
  run();
  EXPECT_TRUE(product_image_exists(app, fresh));
  EXPECT_TRUE(product_image_exists(app, edited));  // edited products still get a missing picture
  EXPECT_EQ(name_of(edited), "Editado");
  EXPECT_FALSE(product_image_exists(app, blank));
  EXPECT_TRUE(server.requests("/img/foto.png").empty());
  EXPECT_TRUE(server.requests("/img/nadie.png").empty());
  for (const char* path : {"/img/fresco.png", "/img/editado.png"}) {
    const std::vector<RecordedRequest> sent = server.requests(path);
    ASSERT_EQ(sent.size(), 1u) << path;
    // The pictures come from the same server as the pages here, and still carry neither of the
    // page requests' headers.
    EXPECT_FALSE(sent[0].header("Authorization").has_value());
    EXPECT_FALSE(sent[0].header("x-app-version").has_value());
  }
}

TEST_F(CatalogUpdates, PictureDownloadsPerRunAreCapped) {
  std::string changes;
  for (int i = 0; i < 6; ++i) {
    add_product("P" + std::to_string(i), "2025-01-01 10:00:00", "20" + std::to_string(i));
    // Builds six changes for barcodes 200 to 205, with a comma before each one but the first.
    changes += std::string(i ? "," : "") + R"({"ean": "20)" + std::to_string(i) +
               R"(", "nombre": "Nuevo )" + std::to_string(i) + R"(", "imagen": "/img/)" +
               std::to_string(i) + R"(.png"})";
  }
  page(R"({"cambios": [)" + changes + "]}");
  run(kNow, 3);
  std::size_t asked = 0;
  // rfind with position 0 tests for a prefix, and the boolean adds 0 or 1. The count covers all
  // paths, since each picture has its own.
  for (const RecordedRequest& r : server.requests()) asked += r.path().rfind("/img/", 0) == 0;
  EXPECT_EQ(asked, 3u);  // failed downloads (404) count too
  Db d = db();
  // The cap limits downloads only: all six names are applied.
  EXPECT_EQ(scalar_i64(d, "SELECT count(*) FROM product WHERE name LIKE 'Nuevo %'"), 6);
}

// Closing the window stops the job at once, also in the middle of a picture
// download from a server that does not answer (the picture's own limit is
// six seconds).
TEST_F(CatalogUpdates, StoppingEndsAPictureDownloadUnderWay) {
  add_product("Lento", "2025-01-01 10:00:00", "3001");
  ScriptedReply slow = status_reply(200, png());
  slow.content_type = "image/png";
  // Longer than the picture's own limit, so neither the reply nor that limit can end the download
  // within the second allowed below.
  slow.delay = 8s;
  server.reply("/img/lento.png", slow);
  page(R"({"cambios": [{"ean": "3001", "nombre": "Lento", "imagen": "/img/lento.png"}]})");
  // The job reads this flag through a pointer, so it must outlive the thread; the join below
  // ensures that.
  std::atomic<bool> stop{false};
  CatalogUpdateOptions options;
  options.now = kNow;
  options.stop = &stop;
  std::thread job([&] { check_catalog_updates(app, options); });
  const auto asked = std::chrono::steady_clock::now() + 10s;
  // Waits until the server has seen the picture request, but gives up after ten seconds so that a
  // missing request fails the test instead of hanging it.
  while (server.requests("/img/lento.png").empty() && std::chrono::steady_clock::now() < asked)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(200ms);  // the download under way
  const auto stopped = std::chrono::steady_clock::now();
  stop = true;
  job.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
  // The product added above is the first in the database, hence id 1.
  EXPECT_FALSE(product_image_exists(app, 1));
}

TEST_F(CatalogUpdates, TheBackgroundLoopRunsTheUpdatesFirst) {
  set("sync.enabled", "1");
  // Gives the sync something to upload, so that a request follows the updates and their order can
  // be compared.
  add_sale("2025-03-01 10:00:00");
  auto loop = make_background_loop(app);
  loop->start();
  const auto end = std::chrono::steady_clock::now() + 10s;
  // The upload is the later of the two requests, so once it is there both are recorded.
  while (uploads().empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(10ms);
  loop->stop();
  const std::vector<RecordedRequest> sent = server.requests();
  // An assertion that ends the test, because the lines below index the first two requests.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].path(), kUpdatesPath);
  EXPECT_EQ(sent[1].path(), "/api/v1/sync");
  EXPECT_TRUE(setting("ean.updates.last_check").has_value());
}

}  // namespace
}  // namespace kesto::testing
