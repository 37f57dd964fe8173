// Suggestion pictures and retailer logos from the loopback server: which
// addresses are fetched, the media types that may become a data address,
// the size limit at its edge (with and without a length), what is never
// sent with them, and the logo cache's bounds.
#include <gtest/gtest.h>

#include "bridge/dispatcher.h"
#include "common/base64.h"
#include "sync/suggestion_pictures.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

// The helpers fetch and serve turn a thrown CommandError into its text, so a case compares one
// string whether the picture came or was refused. Most cases script a reply, fetch it through the
// real client and check both the string and the requests the server recorded. The logo cases pass
// in a LogoCache of their own, so no entry carries over between them, and one fills the cache
// directly through store. The last case takes the same two operations through the Dispatcher with
// JSON arguments.
class SuggestionPictures : public SyncTest {
 protected:
  std::string url(const std::string& path) const { return server.base_url() + path; }

  // The picture's data address, or the error text.
  std::string fetch(const std::string& address, PictureOptions options = {}) {
    // Only CommandError becomes text; another exception type leaves the helper and fails the case.
    try {
      return fetch_suggestion_image(app, address, options);
    } catch (const CommandError& e) {
      return e.what();
    }
  }

  // Replaces the reply for the same path on each call, which lets the loops reuse one address.
  std::string serve(ScriptedReply reply) {
    server.reply("/p.img", std::move(reply));
    return fetch(url("/p.img"));
  }
};

// The default body is not a real PNG, yet cases expect it back as a picture: the declared type
// decides and the bytes are not examined.
ScriptedReply picture(std::string content_type, std::string body = "PNGDATA") {
  ScriptedReply r = status_reply(200, std::move(body));
  r.content_type = std::move(content_type);
  return r;
}

TEST_F(SuggestionPictures, OnlySecureAddressesAreFetched) {
  // A good picture waits at the path, so an address let through by mistake would return it and
  // leave a request behind.
  server.reply("/p.img", picture("image/png"));
  // substr(5) cuts off "https" and keeps "://" and the rest, so only the scheme changes. The
  // scheme test is exact: "HTTPS" and "Https" are refused, and so are a leading blank and a single
  // slash.
  const std::string plain = "http" + url("/p.img").substr(5);
  for (const std::string& address :
       {plain, "HTTPS" + url("/p.img").substr(5), "Https" + url("/p.img").substr(5),
        std::string("ftp://127.0.0.1/p.img"), std::string("/p.img"), std::string("data:x"),
        std::string(" ") + url("/p.img"), std::string("https:/x"), std::string("")}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(fetch(address), kPictureOnlyHttps);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SuggestionPictures, TheMediaTypeDecidesWhatMayBeShown) {
  // A missing type is taken as image/jpeg. Anything from ";" on is dropped and blanks are trimmed,
  // so "  image/webp ;q=1" becomes image/webp. The "image/" part must be lower case, while the
  // subtype may be in capitals and is passed on as sent, as in image/JPEG. A comma does not end
  // the type, so "image/png,text/html" matches nothing permitted.
  const struct {
    const char* content_type;
    std::string answer;
  } cases[] = {
      {"", "data:image/jpeg;base64," + base64_encode("PNGDATA")},
      {"image/png", "data:image/png;base64," + base64_encode("PNGDATA")},
      {"image/png; name=logo", "data:image/png;base64," + base64_encode("PNGDATA")},
      {"  image/webp ;q=1", "data:image/webp;base64," + base64_encode("PNGDATA")},
      {"image/gif", "data:image/gif;base64," + base64_encode("PNGDATA")},
      {"image/jpeg", "data:image/jpeg;base64," + base64_encode("PNGDATA")},
      {"image/JPEG", "data:image/JPEG;base64," + base64_encode("PNGDATA")},
      {"text/html", kPictureNotAnImage},
      {"Image/PNG", kPictureNotAnImage},
      {"IMAGE/png", kPictureNotAnImage},
      {"image/svg+xml", kPictureNotAnImage},
      {"image/x-icon", kPictureNotAnImage},
      {"image/", kPictureNotAnImage},
      {"image/png,text/html", kPictureNotAnImage},
      {"application/octet-stream", kPictureNotAnImage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content_type);
    EXPECT_EQ(serve(picture(c.content_type)), c.answer);
  }
  // An empty body is not an error: the address simply ends after the comma.
  EXPECT_EQ(serve(picture("image/png", "")), "data:image/png;base64,");
}

TEST_F(SuggestionPictures, TwoMebibytesAreTheLimitWithOrWithoutALength) {
  const std::string exact(kSuggestionPictureLimit, '\x89');
  const std::string over(kSuggestionPictureLimit + 1, '\x89');
  // With a length the size can be known before the body arrives; a chunked reply gives none, so
  // the bytes have to be counted as they come. Both ways must agree at the same edge.
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with a length");
    ScriptedReply fits = picture("image/png", exact);
    fits.chunked = chunked;
    // The limit applies to the raw bytes, not to the longer text made of them: 2097152 bytes
    // become 2796204 base64 characters and still pass.
    EXPECT_EQ(serve(fits), "data:image/png;base64," + base64_encode(exact));
    ScriptedReply heavy = picture("image/png", over);
    heavy.chunked = chunked;
    EXPECT_EQ(serve(heavy), kPictureTooBig);
  }
  // A type that may not be shown is refused before its size counts.
  EXPECT_EQ(serve(picture("text/html", over)), kPictureNotAnImage);
}

TEST_F(SuggestionPictures, FailedDownloadsAndUnreadableBodies) {
  ScriptedReply dropped;
  dropped.drop = true;
  ScriptedReply moved = status_reply(302);
  moved.content_type = "image/png";
  // The target is itself a good picture, so following the redirect would turn this row into a
  // success.
  moved.headers = {{"Location", url("/elsewhere.png")}};
  server.reply("/elsewhere.png", picture("image/png"));
  ScriptedReply cut;
  // The headers promise 100 bytes and only 3 follow. The status and type were fine, so this counts
  // as an unreadable body and not as a failed download.
  cut.raw = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100\r\n\r\nabc";
  ScriptedReply slow = picture("image/png");
  slow.delay = std::chrono::seconds(5);
  const struct {
    ScriptedReply reply;
    const char* text;
  } cases[] = {
      {status_reply(404), kPictureDownloadFailed},
      {status_reply(500), kPictureDownloadFailed},
      {dropped, kPictureDownloadFailed},
      {moved, kPictureDownloadFailed},
      {cut, kPictureUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.status);
    EXPECT_EQ(serve(c.reply), c.text);
  }
  EXPECT_TRUE(server.requests("/elsewhere.png").empty());  // the redirect was not followed
  server.reply("/slow.png", slow);
  // The reply is held for 5 s against a limit of 300 ms, and running out of time gives the same
  // text as a refused or failed download.
  EXPECT_EQ(fetch(url("/slow.png"), PictureOptions{std::chrono::milliseconds(300)}),
            kPictureDownloadFailed);
  app.server_base_url = "https://127.0.0.1:" + std::to_string(refused_port());
  EXPECT_EQ(fetch(app.server_base_url + "/p.png"), kPictureDownloadFailed);
}

TEST_F(SuggestionPictures, PicturesAreAskedForWithoutCredentialOrVersion) {
  // Even from the server's own address, with a credential in place.
  server.reply("/img/a.png", picture("image/png"));
  fetch(url("/img/a.png"));
  // A fresh cache makes the logo call go to the server, which is why two requests are expected
  // below.
  LogoCache cache;
  fetch_retailer_logo(app, url("/img/a.png"), cache);
  const std::vector<RecordedRequest> sent = server.requests("/img/a.png");
  ASSERT_EQ(sent.size(), 2u);
  for (const RecordedRequest& r : sent) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_FALSE(r.header("Authorization").has_value());
    EXPECT_FALSE(r.header("x-app-version").has_value());
    EXPECT_FALSE(r.header("Cookie").has_value());
  }
}

TEST_F(SuggestionPictures, ACachedLogoIsServedWithoutARequestAndFailuresAreNotKept) {
  LogoCache cache;
  // Replies are given in this order, one per request. The first call gets the 500 and stores
  // nothing, the second fetches and stores LOGO, and the third is answered from the cache, so
  // three calls make two requests.
  server.script("/logo.png", {status_reply(500), picture("image/png", "LOGO")});
  auto logo = [&] {
    try {
      return fetch_retailer_logo(app, url("/logo.png"), cache);
    } catch (const CommandError& e) {
      return std::string(e.what());
    }
  };
  EXPECT_EQ(logo(), kPictureDownloadFailed);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(logo(), "data:image/png;base64," + base64_encode("LOGO"));
  EXPECT_EQ(logo(), "data:image/png;base64," + base64_encode("LOGO"));
  EXPECT_EQ(server.requests("/logo.png").size(), 2u);
  try {
    fetch_retailer_logo(app, "http://example.com/l.png", cache);
    // Reached only if the plain http address did not throw.
    ADD_FAILURE();
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), kPictureOnlyHttps);
  }
}

TEST_F(SuggestionPictures, TheLogoCacheEmptiesWholeAtItsEntryBound) {
  LogoCache cache;
  // Default bounds are used, and the bodies are tiny, so the number of entries is what fills the
  // cache.
  for (int i = 1; i <= 65; ++i) {
    const std::string path = "/logo/" + std::to_string(i) + ".png";
    server.reply(path, picture("image/png", "L" + std::to_string(i)));
    fetch_retailer_logo(app, url(path), cache);
    if (i == 64) {
      EXPECT_EQ(cache.size(), 64u);  // the 64th sits beside the 63 before it
    }
  }
  EXPECT_EQ(cache.size(), 1u);  // the 65th emptied it and is its only entry
  EXPECT_TRUE(cache.find(url("/logo/65.png")).has_value());
  EXPECT_FALSE(cache.find(url("/logo/1.png")).has_value());
  // A logo stored again replaces its entry without counting twice.
  fetch_retailer_logo(app, url("/logo/1.png"), cache);
  cache.store(url("/logo/1.png"), "data:image/png;base64,AA==");
  // The two entries are logo 65 and logo 1.
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find(url("/logo/1.png")), "data:image/png;base64,AA==");
}

TEST_F(SuggestionPictures, TheLogoCacheIsBoundedInBytesToo) {
  // Room for 64 entries but only 100 bytes, so the byte bound is the one that acts.
  LogoCache cache(64, 100);
  cache.store("https://a/1", std::string(40, 'a'));
  cache.store("https://a/2", std::string(40, 'b'));
  EXPECT_EQ(cache.size(), 2u);
  // Only the stored text counts, 40 + 40; the addresses used as keys are left out.
  EXPECT_EQ(cache.bytes(), 80u);
  cache.store("https://a/3", std::string(40, 'c'));  // would pass 100: emptied first
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.bytes(), 40u);
  cache.store("https://a/4", std::string(101, 'd'));  // could never fit: not kept
  // The check for a text over the whole bound comes before any emptying: 101 is turned away and
  // the entry for a/3 stays.
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_FALSE(cache.find("https://a/4").has_value());
  // The program's own cache holds a few dozen large pictures at most.
  EXPECT_LE(kLogoCacheMaxBytes, std::size_t{16} * 1024 * 1024);
}

TEST_F(SuggestionPictures, TheCommandsAnswerADataAddressOrTheirText) {
  server.reply("/p.png", picture("image/png"));
  Dispatcher dispatcher(app);
  const Answer a = dispatcher.call("fetch_suggestion_image", Json{{"url", url("/p.png")}}.dump());
  ASSERT_TRUE(a.ok) << a.payload;
  // A success payload is JSON, so the address comes back as a quoted string. The failure below
  // carries its text bare, without quotes.
  EXPECT_EQ(a.payload, Json("data:image/png;base64," + base64_encode("PNGDATA")).dump());
  const Answer b = dispatcher.call("fetch_retailer_logo", R"({"url": "http://x/y.png"})");
  EXPECT_FALSE(b.ok);
  EXPECT_EQ(b.payload, kPictureOnlyHttps);
  const Answer c = dispatcher.call("fetch_retailer_logo", Json{{"url", url("/p.png")}}.dump());
  EXPECT_TRUE(c.ok) << c.payload;
}

}  // namespace
}  // namespace kesto::testing
