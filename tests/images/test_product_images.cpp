/*
 * Drives the save_product_image and get_product_image commands against a loopback HTTPS server
 * that hands out generated pictures and deliberately bad replies. A save goes through the
 * dispatcher, which downloads the picture, fits it into a box and stores it as a JPEG under
 * product_images; the tests then look at the answer, the file on disk and what the read command
 * returns. The fixture registers its routes before it starts the server, then builds the
 * dispatcher from a context that knows the server's CA. That context and the TempApp share one
 * data folder, so a picture saved through one can be read through the other. The tests outside the
 * fixture need no server: they call the code directly, or run a copied kesto-call.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <vips/vips.h>

#include <fstream>
#include <future>
#include <iterator>

#include "bridge/dispatcher.h"
#include "common/error.h"
#include "images/product_images.h"
#include "support/https_test_server.h"
#include "support/process.h"
#include "support/temp_app.h"

namespace kesto {

using testing::HttpsTestServer;
using testing::TempApp;
namespace fs = std::filesystem;

namespace {

// Channels run from 0 to 255; alpha 0 is fully transparent. The order matters, as the pixel buffer
// and the brace initialisers both rely on it.
struct Rgba {
  unsigned char r, g, b, a;
};

// A picture of one colour encoded by libvips; `suffix` picks the format.
std::string make_picture(const char* suffix, int width, int height, Rgba colour) {
  // A static local is initialised once per process, even when threads race for it. That matters
  // because the plain server's handler may call this function from its own thread.
  static const bool vips_ready = VIPS_INIT("kesto-tests") == 0;
  EXPECT_TRUE(vips_ready);
  std::vector<unsigned char> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int i = 0; i < width * height; ++i)
    pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
  // libvips takes a copy of the pixels, so the image does not depend on the vector. The 4 is the
  // number of bands, matching the four bytes pushed per pixel.
  VipsImage* image = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, height, 4,
                                                     VIPS_FORMAT_UCHAR);
  // Raw memory says nothing about colour; this marks the bands as sRGB so the encoder treats them
  // as such.
  image->Type = VIPS_INTERPRETATION_sRGB;
  VipsImage* encoded = image;
  if (std::string(suffix) == ".jpg") {  // JPEG has no alpha
    // The extracted image holds its own reference to the source, so the source can be let go at
    // once. In the other formats encoded is still the same pointer as image, and the single unref
    // after the encoding releases it.
    vips_extract_band(image, &encoded, 0, "n", 3, nullptr);
    g_object_unref(image);
  }
  void* buf = nullptr;
  std::size_t len = 0;
  // The buffer is allocated by GLib and belongs to the caller: it is copied into a std::string and
  // then released with g_free.
  EXPECT_EQ(vips_image_write_to_buffer(encoded, suffix, &buf, &len, nullptr), 0) << suffix;
  g_object_unref(encoded);
  std::string out(static_cast<const char*>(buf), len);
  g_free(buf);
  return out;
}

// A valid JPEG of exactly `size` bytes: comment segments right after the
// start marker fill it up.
std::string jpeg_of_size(std::size_t size) {
  const std::string jpeg = make_picture(".jpg", 40, 30, {0, 128, 0, 255});
  // The size asked for must be no smaller than the plain JPEG, or this unsigned subtraction wraps
  // around. A difference of 1 to 3 bytes cannot be filled either, since a comment segment takes at
  // least 4: two for the marker and two for the length.
  std::size_t fill = size - jpeg.size();
  std::string out = jpeg.substr(0, 2);
  while (fill > 0) {
    // 65537 is the largest segment: a 2-byte marker plus the 65535 that the 16-bit length field
    // can express.
    std::size_t seg = std::min<std::size_t>(fill, 65537);
    // With 65539 bytes to fill, a full segment would leave 2, too few for another one. Taking
    // 65533 instead leaves 6.
    if (fill - seg > 0 && fill - seg < 4) seg -= 4;  // leave room for a last segment
    // For a full segment of 65537 the length is 65535 and the filler 65533 bytes: 2 for the
    // marker, 2 for the length and the filler add up to the segment again.
    const std::size_t len = seg - 2;                 // the length field counts itself
    out += "\xFF\xFE";
    // JPEG stores lengths with the high byte first.
    out += static_cast<char>(len >> 8);
    out += static_cast<char>(len & 0xFF);
    out.append(len - 2, 'k');
    fill -= seg;
  }
  out += jpeg.substr(2);
  return out;
}

// The checksum PNG puts after each chunk, worked out bit by bit without a table. The unsigned loop
// variable keeps bytes above 0x7F from being sign-extended into the upper bits.
std::uint32_t crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    // 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the polynomial is
    // applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// Big-endian, as PNG wants its numbers: 40000 is 0x9C40 and gives the bytes 00 00 9C 40. The
// braces build a string of exactly four characters, zero bytes included.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A small PNG whose header declares 40000 x 40000 pixels (gigabytes once
// decoded) followed by a token of data.
std::string png_declaring(std::uint32_t width, std::uint32_t height) {
  auto chunk = [](const std::string& type, const std::string& data) {
    // In a PNG chunk the length counts the data alone, while the checksum covers the type and the
    // data.
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
  };
  // The explicit length keeps the zero bytes; a string made from the bare literal would end at the
  // first one.
  const std::string ihdr = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
         chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + chunk("IEND", "");
}

// A missing file reads as an empty string, so a picture that was not stored shows up as a failed
// comparison.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string base64_decode(const std::string& text) {
  // Every 4 characters of base64 stand for 3 bytes, so this is the largest size the result can
  // have.
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  EXPECT_GE(n, 0);
  // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off here. For "eA==" it
  // reports 3 bytes; the two "=" leave 1, the "x".
  std::size_t pad = 0;
  while (pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

// What the tests check of a stored picture. The sizes stay 0 and centre stays empty when the file
// cannot be opened as an image.
struct Stored {
  int width = 0, height = 0, bands = 0;
  std::vector<double> centre;
};

Stored read_stored(const fs::path& file) {
  Stored s;
  VipsImage* img = vips_image_new_from_file(file.c_str(), nullptr);
  if (img == nullptr) return s;
  s.width = vips_image_get_width(img);
  s.height = vips_image_get_height(img);
  s.bands = vips_image_get_bands(img);
  double* v = nullptr;
  int n = 0;
  // Reads one value per band at the middle pixel, into an array that the caller must free. Integer
  // division keeps the point inside even a 192 x 1 picture, where it is (96, 0).
  if (vips_getpoint(img, &v, &n, s.width / 2, s.height / 2, nullptr) == 0) {
    s.centre.assign(v, v + n);
    g_free(v);
  }
  g_object_unref(img);
  return s;
}

void expect_colour(const Stored& s, double r, double g, double b) {
  // Guards the indexing below and also shows that no alpha band was stored. An ASSERT here leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(s.centre.size(), 3u);
  // JPEG is lossy, so each channel may be off by up to 3.
  EXPECT_NEAR(s.centre[0], r, 3);
  EXPECT_NEAR(s.centre[1], g, 3);
  EXPECT_NEAR(s.centre[2], b, 3);
}

// The loopback server with the pictures and misbehaviours of these tests,
// and a dispatcher whose context trusts its CA.
class Pictures : public ::testing::Test {
 protected:
  Pictures() {
    serve("/red.png", make_picture(".png", 400, 200, {220, 0, 0, 255}), "image/png");
    serve("/small.jpg", make_picture(".jpg", 100, 50, {0, 0, 200, 255}), "image/jpeg");
    serve("/line.webp", make_picture(".webp", 1000, 1, {0, 160, 0, 255}), "image/webp");
    serve("/tall.png", make_picture(".png", 50, 200, {10, 10, 10, 255}), "image/png");
    serve("/clear.png", make_picture(".png", 64, 64, {255, 0, 0, 0}), "image/png");
    serve("/half.png", make_picture(".png", 64, 64, {0, 0, 0, 128}), "image/png");
    serve("/blue.webp", make_picture(".webp", 30, 30, {0, 0, 255, 255}), "image/webp");
    serve("/page", "<!doctype html><html><body>No es una imagen</body></html>", "text/html");
    serve("/exact.jpg", jpeg_of_size(kMaxPictureBytes), "image/jpeg");
    serve("/big", std::string(kMaxPictureBytes + 1, 'x'), "image/jpeg");
    serve("/huge.png", png_declaring(40000, 40000), "image/png");
    server.get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no existe", "text/plain");
    });
    // No length announced: the size is only known while the body arrives.
    server.get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      // The provider is called again with a growing offset until it calls done(). The body is one
      // byte over the limit, so the download has to count what arrives to refuse it.
      res.set_chunked_content_provider(
          "image/jpeg", [](std::size_t offset, httplib::DataSink& sink) {
            const std::size_t total = kMaxPictureBytes + 1;
            if (offset >= total) {
              sink.done();
              return true;
            }
            const std::string block(std::min<std::size_t>(65536, total - offset), 'x');
            return sink.write(block.data(), block.size());
          });
    });
    serve_chunked("/exact-chunked.jpg", jpeg_of_size(kMaxPictureBytes));
    // Announces 100000 bytes, sends a few and hangs up.
    server.get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100000, "image/png",
                               [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 sink.write("\x89PNG\r\n\x1a\n", 8);
                                 // Returning false makes the server drop the connection with most
                                 // of the announced bytes unsent.
                                 return false;
                               });
    });
    // A plain-HTTP server that would serve the picture, so that only the
    // https rule can refuse a redirect to it.
    plain.Get("/red.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(make_picture(".png", 40, 20, {220, 0, 0, 255}), "image/png");
    });
    // Binding comes before the thread starts, so the port is already known when /to-http builds
    // its address. listen_after_bind blocks until stop() and therefore needs a thread of its own.
    plain_port = plain.bind_to_any_port("127.0.0.1");
    plain_thread = std::thread([this] { plain.listen_after_bind(); });
    server.get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://127.0.0.1:" + std::to_string(plain_port) + "/red.png");
    });
    server.get("/to-https", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.url("/blue.webp"));
    });
    server.start();
    // A copy of the TempApp's context, so the data folder is shared while the server address and
    // CA are set only here. The dispatcher is built last, when the context is complete.
    app = t.app();
    app.server_base_url = server.base_url();
    app.extra_ca_file = server.ca_file();
    dispatcher = std::make_unique<Dispatcher>(app);
  }

  // The server has to stop before the join, or listen_after_bind would not return. Destroying a
  // std::thread that is still joinable ends the program.
  ~Pictures() override {
    plain.stop();
    if (plain_thread.joinable()) plain_thread.join();
  }

  // The handler owns the body, so it lasts as long as the route. The type is kept as a bare
  // pointer and must outlive the server; the callers pass string literals.
  void serve(const std::string& path, std::string body, const char* type) {
    server.get(path,
               [body = std::move(body), type](const httplib::Request&, httplib::Response& res) {
                 res.set_content(body, type);
               });
  }

  void serve_chunked(const std::string& path, std::string body) {
    server.get(path, [body = std::move(body)](const httplib::Request&, httplib::Response& res) {
      // The provider runs after the handler has returned, so it carries its own copy of the body.
      // Each call sends the next slice of at most 50000 bytes, starting at offset.
      res.set_chunked_content_provider("image/jpeg", [body](std::size_t offset,
                                                            httplib::DataSink& sink) {
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        return sink.write(body.data() + offset, std::min<std::size_t>(50000, body.size() - offset));
      });
    });
  }

  // Waits for the answer. The payload is "null" after a successful save and the plain error
  // message after a refusal.
  Answer save(std::int64_t id, const std::string& url) {
    return dispatcher->call("save_product_image", Json{{"productId", id}, {"url", url}}.dump());
  }

  fs::path file(std::int64_t id) const {
    return app.data_dir / "product_images" / (std::to_string(id) + ".jpg");
  }

  TempApp t;
  HttpsTestServer server;
  httplib::Server plain;
  int plain_port = 0;
  std::thread plain_thread;
  AppContext app;
  std::unique_ptr<Dispatcher> dispatcher;
};

}  // namespace

TEST_F(Pictures, JpegPngAndWebpAreFittedIntoTheBoxAsJpeg) {
  // The longer side becomes 192 and the other follows: 400 x 200 shrinks by 0.48 to 192 x 96, and
  // 50 x 200 by 0.96 to 48 x 192. For 1000 x 1 the height would come to 0.192 and must be kept at
  // 1.
  struct Case {
    const char* path;
    int width, height;
    double r, g, b;
  } cases[] = {
      {"/red.png", 192, 96, 220, 0, 0},    // reduced
      {"/small.jpg", 192, 96, 0, 0, 200},  // enlarged
      {"/line.webp", 192, 1, 0, 160, 0},
      {"/tall.png", 48, 192, 10, 10, 10},
  };
  std::int64_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Answer a = save(id, server.url(c.path));
    ASSERT_TRUE(a.ok) << a.payload;
    EXPECT_EQ(a.payload, "null");
    const std::string bytes = read_file(file(id));
    // The stored file must start as a JPEG whatever format was downloaded.
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    const Stored s = read_stored(file(id));
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.bands, 3);
    expect_colour(s, c.r, c.g, c.b);

    // Read through the TempApp rather than the fixture's dispatcher: the picture is found by its
    // place in the shared data folder, and the data URL must decode to the very bytes of the file.
    const Json url = t.ok("get_product_image", {{"productId", id}});
    const std::string prefix = "data:image/jpeg;base64,";
    ASSERT_EQ(url.get<std::string>().rfind(prefix, 0), 0u);
    EXPECT_EQ(base64_decode(url.get<std::string>().substr(prefix.size())), bytes);
    ++id;
  }
}

TEST_F(Pictures, TransparencyIsFlattenedOntoWhite) {
  // The source is pure red with alpha 0, so any red in the result would mean the alpha was dropped
  // instead of applied.
  ASSERT_TRUE(save(1, server.url("/clear.png")).ok);
  expect_colour(read_stored(file(1)), 255, 255, 255);
  ASSERT_TRUE(save(2, server.url("/half.png")).ok);
  expect_colour(read_stored(file(2)), 127, 127, 127);  // (0 * 128 + 255 * 127) / 255
}

TEST_F(Pictures, RefusalsWriteNothing) {
  const std::string base = server.base_url();
  struct Case {
    std::string url;
    const char* text;
    // Whether the HTTPS server should see a request. False for addresses refused beforehand and
    // for the one on another port; true for /to-http, whose first hop does reach the server.
    bool requested;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(server.port()) + "/red.png",
       "Solo se bajan imágenes por https", false},
      {"HTTPS://127.0.0.1:" + std::to_string(server.port()) + "/red.png",
       "Solo se bajan imágenes por https", false},
      {"", "Solo se bajan imágenes por https", false},
      {"https:/", "Solo se bajan imágenes por https", false},
      {"file:///etc/passwd", "Solo se bajan imágenes por https", false},
      {base + "/missing", "No se pudo bajar la imagen", true},
      {base + "/to-http", "No se pudo bajar la imagen", true},  // redirects stay on https
      {"https://127.0.0.1:1/red.png", "No se pudo bajar la imagen", false},
      {base + "/cut", "No se pudo leer la imagen", true},
      {base + "/big", "La imagen pesa demasiado", true},
      {base + "/big-chunked", "La imagen pesa demasiado", true},
      {base + "/page", "Formato de imagen no soportado", true},
      {base + "/huge.png", "Formato de imagen no soportado", true},
  };
  for (const Case& c : cases) {
    const int before = server.requests();
    // All the cases use product 7, so the checks after the loop cover every refusal at once.
    const Answer a = save(7, c.url);
    EXPECT_FALSE(a.ok) << c.url;
    EXPECT_EQ(a.payload, c.text) << c.url;
    EXPECT_EQ(server.requests() > before, c.requested) << c.url;
  }
  EXPECT_FALSE(fs::exists(file(7)));
  EXPECT_TRUE(t.ok("get_product_image", {{"productId", 7}}).is_null());
  EXPECT_FALSE(product_image_exists(app, 7));
}

TEST_F(Pictures, TheServerIsTrustedOnlyThroughItsCa) {
  // Only the CA differs from the fixture's context. The save at the end, with the same address,
  // shows that the server and the picture were not what failed.
  AppContext without_test_ca = app;
  without_test_ca.extra_ca_file.clear();
  Dispatcher untrusting(without_test_ca);
  const Answer a = untrusting.call("save_product_image",
                                   Json{{"productId", 1}, {"url", server.url("/red.png")}}.dump());
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.payload, "No se pudo bajar la imagen");
  EXPECT_TRUE(save(1, server.url("/red.png")).ok);
}

TEST_F(Pictures, ExactlyTwoMebibytesIsAccepted) {
  // The limit itself is allowed, whether the length is announced or only found out while the body
  // arrives. The filling sits in comment segments, so the 40 x 30 picture still decodes and is
  // scaled by 4.8 to a width of 192.
  for (const char* path : {"/exact.jpg", "/exact-chunked.jpg"}) {
    const Answer a = save(3, server.url(path));
    EXPECT_TRUE(a.ok) << path << ": " << a.payload;
  }
  EXPECT_EQ(read_stored(file(3)).width, 192);
}

TEST_F(Pictures, ASaveReplacesTheOldPictureAndAFailedOneKeepsIt) {
  ASSERT_TRUE(save(5, server.url("/red.png")).ok);
  // Saved over the red picture of the same product, so the blue centre below proves both the
  // redirect and the replacement.
  ASSERT_TRUE(save(5, server.url("/to-https")).ok);  // followed to /blue.webp
  expect_colour(read_stored(file(5)), 0, 0, 255);
  EXPECT_FALSE(save(5, server.url("/page")).ok);
  EXPECT_FALSE(save(5, server.url("/missing")).ok);
  expect_colour(read_stored(file(5)), 0, 0, 255);
  // Only the picture itself is left in the folder: no temporary files.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(file(5).parent_path()))
    names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"5.jpg"});
}

TEST_F(Pictures, SavesRunInParallelOffTheCallersThread) {
  std::vector<std::future<Answer>> answers;
  const char* paths[] = {"/red.png",   "/small.jpg", "/line.webp",
                         "/blue.webp", "/tall.png",  "/half.png"};
  std::int64_t id = 10;
  for (const char* path : paths) {
    // Held by shared pointer because a promise cannot be copied, while the callback that captures
    // it may be; it also keeps the promise alive until the answer comes.
    auto promise = std::make_shared<std::promise<Answer>>();
    answers.push_back(promise->get_future());
    // Six saves are handed over before the first answer is waited for. They use ids 10 to 15, and
    // id ends at 16, the bound of the last loop.
    dispatcher->dispatch("save_product_image",
                         Json{{"productId", id++}, {"url", server.url(path)}}.dump(),
                         [promise](Answer a) { promise->set_value(std::move(a)); });
  }
  for (auto& f : answers) {
    const Answer a = f.get();
    EXPECT_TRUE(a.ok) << a.payload;
  }
  for (std::int64_t i = 10; i < id; ++i) EXPECT_TRUE(product_image_exists(app, i)) << i;
}

TEST(ProductImages, ReadsOfMissingPicturesAnswerNullAndMakeTheFolder) {
  TempApp t;
  EXPECT_TRUE(t.ok("get_product_image", {{"productId", 42}}).is_null());
  EXPECT_TRUE(fs::is_directory(t.app().data_dir / "product_images"));
  EXPECT_FALSE(product_image_exists(t.app(), 42));
  // One byte that is no picture is enough: neither the existence check nor the read looks at the
  // contents, and "eA==" is simply "x" in base64.
  std::ofstream(t.app().data_dir / "product_images" / "42.jpg") << "x";
  EXPECT_TRUE(product_image_exists(t.app(), 42));
  EXPECT_EQ(t.ok("get_product_image", {{"productId", 42}}), "data:image/jpeg;base64,eA==");
  // The id must be a JSON number; a string of digits is not converted.
  EXPECT_EQ(t.err("get_product_image", {{"productId", "42"}}),
            "invalid args `productId` for command `get_product_image`: invalid type: string "
            "\"42\", expected i64");
  EXPECT_EQ(t.err("save_product_image", {{"productId", 1}}),
            "invalid args `url` for command `save_product_image`: command save_product_image "
            "missing required key url");
}

TEST(ProductImages, NormalisingRefusesWhatIsNotAPicture) {
  // No bytes at all, a bare GIF signature, a JPEG start followed by junk, and an SVG: all must end
  // in the same message, whatever the decoder made of them.
  for (const std::string& bytes :
       {std::string(), std::string("GIF89a"), std::string("\xFF\xD8\xFF\xE0 broken", 12),
        std::string("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>")}) {
    try {
      normalize_product_image(bytes);
      // Unlike FAIL, ADD_FAILURE does not leave the test, so the remaining inputs are still tried.
      ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), "Formato de imagen no soportado");
    }
  }
}

// libcurl and libvips come with a module opened on first use; a program run
// from its build folder, from an installed tree or without the module must
// answer the picture commands in words, never crash. kesto-call is copied
// into each layout so the module is looked for relative to the copy.
TEST(ProductImages, FindsThePictureModuleBesideOrInstalledAndExplainsWhenMissing) {
  struct Case {
    const char* name;
    const char* module_dir;  // relative to the tree's root; null: no module
    const char* url;
    const char* error;
  };
  // The first two expect the download error, which can only come once the module has been found
  // and loaded. The last uses an http address: it is refused in words even without the module, so
  // that rule is checked before the module is needed.
  const Case cases[] = {
      {"beside", "bin", "https://127.0.0.1:1/a.png", "No se pudo bajar la imagen\n"},
      {"installed", "lib/kesto-pos", "https://127.0.0.1:1/a.png", "No se pudo bajar la imagen\n"},
      {"missing", nullptr, "http://127.0.0.1:1/a.png", "Solo se bajan imágenes por https\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = testing::make_temp_dir("pictures-module");
    fs::create_directories(root / "bin");
    fs::copy_file(KESTO_CALL_BIN, root / "bin" / "kesto-call");
    if (c.module_dir != nullptr) {
      fs::create_directories(root / c.module_dir);
      fs::copy_file(KESTO_PICTURES_MODULE_FILE,
                    root / c.module_dir / fs::path(KESTO_PICTURES_MODULE_FILE).filename());
    }
    // The JSON stands in single quotes for the shell, so the address must not contain one.
    // Standard error is merged into the output because the messages are compared there. The checks
    // are EXPECTs, as ASSERT cannot be used in a function that returns a value.
    auto run = [&](const std::string& url) {
      const std::string cmd =
          (root / "bin" / "kesto-call").string() + " --data " + (root / "data").string() +
          " save_product_image '{\"productId\":3,\"url\":\"" + url + "\"}' 2>&1";
      const testing::CommandRun result = testing::run_command(cmd);
      EXPECT_TRUE(result.exited);
      EXPECT_EQ(result.status, 1);
      return result.output;
    };
    EXPECT_EQ(run(c.url), c.error);
    if (c.module_dir == nullptr) {
      const std::string out = run("https://127.0.0.1:1/a.png");
      // Only the start of the message and the module's name are checked; the rest may vary with
      // the system.
      EXPECT_EQ(out.rfind("No se pudo cargar el módulo de imágenes: ", 0), 0u) << out;
      EXPECT_NE(out.find("kesto_pictures"), std::string::npos) << out;
    }
    EXPECT_FALSE(fs::exists(root / "data" / "product_images" / "3.jpg"));
    fs::remove_all(root);
  }
}

}  // namespace kesto
