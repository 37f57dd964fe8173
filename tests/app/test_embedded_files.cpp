/*
 * Checks the files built into the program against what the window needs from them. The first tests
 * walk the embedded table and look each path up with find_asset, so the table and the lookup are
 * held to the same contents. Later ones start from the page and follow the names it and the
 * scripts contain back into the lookup. The last two hold the policy text and the test for the
 * app's own addresses to exact values.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "app/embedded_files.h"
#include "app/web_policy.h"

namespace kesto {
namespace {

TEST(EmbeddedFiles, EveryFileDecompressesToItsSize) {
  // An empty table would pass the loop below with nothing checked.
  ASSERT_FALSE(embedded_files().empty());
  for (const EmbeddedFile& file : embedded_files()) {
    const auto asset = find_asset(file.path);
    ASSERT_TRUE(asset.has_value()) << file.path;
    EXPECT_EQ(asset->bytes.size(), file.size) << file.path;
  }
}

TEST(EmbeddedFiles, AreThePageItsBundleStyleFontsAndLogo) {
  // A set, so several scripts or fonts count as one kind; a file of a new kind fails the
  // comparison below.
  std::set<std::string> kinds;
  std::size_t fonts = 0;
  std::size_t compressed = 0;
  for (const EmbeddedFile& file : embedded_files()) {
    const std::string path = file.path;
    compressed += file.compressed_size;
    if (path.ends_with(".woff2")) ++fonts;
    kinds.insert(std::string(mime_type_for(path)));
  }
  EXPECT_EQ(fonts, 3u);
  EXPECT_EQ(kinds, (std::set<std::string>{"text/html", "text/javascript", "text/css", "font/woff2",
                                          "image/png"}));
  // The limit is on the sum of the compressed sizes, 409,600 bytes, not on what the files unpack
  // to.
  EXPECT_LT(compressed, 400u * 1024u);
}

TEST(EmbeddedFiles, ThePageNamesItsHashedBundleAndStyleSheet) {
  const auto page = find_asset("/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->mime_type, "text/html");
  EXPECT_NE(page->bytes.find("<html lang=\"es\">"), std::string::npos);
  EXPECT_NE(page->bytes.find("<title>Kesto POS</title>"), std::string::npos);
  EXPECT_NE(page->bytes.find("id=\"root\""), std::string::npos);
  EXPECT_EQ(page->bytes.find("<script>"), std::string::npos) << "no inline script";
  // Group 1 is the path to look up, which must end in a dash, eight characters and the extension,
  // as in /assets/index-Ab3_x-9Z.js. The attributes must come in this very order.
  const std::regex script(
      R"re(<script type="module" crossorigin src="(/assets/[^"]+-[A-Za-z0-9_-]{8}\.js)")re");
  const std::regex style(
      R"re(<link rel="stylesheet" crossorigin href="(/assets/[^"]+-[A-Za-z0-9_-]{8}\.css)")re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page->bytes, m, script)) << page->bytes;
  EXPECT_TRUE(find_asset(m[1].str()).has_value());
  ASSERT_TRUE(std::regex_search(page->bytes, m, style)) << page->bytes;
  EXPECT_TRUE(find_asset(m[1].str()).has_value());
}

// The views other than the point of sale are scripts of their own, imported
// when first opened: every script any script names (a static import, a
// dynamic one, or the list of a view's dependencies) must be served, as
// JavaScript, or that view would never open.
TEST(EmbeddedFiles, EveryScriptTheScriptsNameIsServedAsJavaScript) {
  // "./a.js", "assets/a.js" and "/assets/a.js" all capture a.js, which is stored below as
  // /assets/a.js, the form the table's paths take.
  const std::regex named(R"re(["'](?:\./|/?assets/)([A-Za-z0-9_.-]+\.js)["'])re");
  std::set<std::string> scripts, referenced;
  for (const EmbeddedFile& file : embedded_files()) {
    const std::string path = file.path;
    if (!path.ends_with(".js")) continue;
    scripts.insert(path);
    const auto asset = find_asset(path);
    ASSERT_TRUE(asset.has_value()) << path;
    EXPECT_EQ(asset->mime_type, "text/javascript") << path;
    for (auto it = std::sregex_iterator(asset->bytes.begin(), asset->bytes.end(), named);
         it != std::sregex_iterator(); ++it)
      referenced.insert("/assets/" + (*it)[1].str());
  }
  // These minimums keep the last loop from passing because the pattern matched nothing.
  EXPECT_GE(scripts.size(), 7u) << "the start-up script and one per view at least";
  EXPECT_GE(referenced.size(), 6u) << "the six views loaded on demand";
  // Compared only once every script is read, since one may name another that comes later in the
  // table.
  for (const std::string& path : referenced) EXPECT_TRUE(scripts.contains(path)) << path;
}

TEST(EmbeddedFiles, TheLogoIsAPng) {
  const auto logo = find_asset("/logo-kesto.png");
  ASSERT_TRUE(logo.has_value());
  EXPECT_EQ(logo->mime_type, "image/png");
  EXPECT_EQ(logo->bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// The window is given the start page with its load, without the scheme's
// headers: the policy is in the page, before anything it names.
TEST(EmbeddedFiles, TheStartPageCarriesThePolicyFirst) {
  const auto page = find_asset("/");
  const auto start = start_page_html();
  ASSERT_TRUE(page.has_value());
  ASSERT_TRUE(start.has_value());
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(kContentSecurityPolicy) + "\">";
  // 6 is the length of "<head>", so the policy goes in right after the tag.
  const std::size_t head = page->bytes.find("<head>") + 6;
  EXPECT_EQ(*start, page->bytes.substr(0, head) + meta + page->bytes.substr(head));
}

TEST(EmbeddedFiles, UnknownPathsFindNothing) {
  // Lookup is by exact path: case, the leading slash and a trailing one count, and ".." is not
  // resolved.
  for (const char* path :
       {"/nope.js", "/assets/", "index.html", "/INDEX.HTML", "/index.html/", "/../index.html"}) {
    EXPECT_FALSE(find_asset(path).has_value()) << path;
  }
}

TEST(WebPolicy, DirectivesInOrderWithoutInlineScript) {
  EXPECT_EQ(
      std::string(kContentSecurityPolicy),
      "default-src 'self'; connect-src kesto://app; img-src 'self' kesto: kesto://app data:; "
      "style-src 'self' 'unsafe-inline'; script-src 'self'; object-src 'none'; base-uri 'self'; "
      "form-action 'self'");
}

TEST(WebPolicy, OnlyOurOriginIsTheApp) {
  const std::pair<const char*, bool> cases[] = {
      {"kesto://app/index.html", true},
      {"kesto://app/", true},
      {"kesto://app", false},
      {"kesto://apps/index.html", false},
      {"kesto://app.evil/", false},
      {"http://kesto://app/", false},
      {"about:blank", false},
      {"file:///index.html", false},
      {"KESTO://app/index.html", false},
      {"", false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(is_app_uri(uri), expected) << uri;
}

}  // namespace
}  // namespace kesto
