#include <gtest/gtest.h>
#include <iconv.h>

#include "common/text.h"
#include "common/utf8.h"
#include "printing/escpos.h"
#include "printing/sample_ticket_bytes.h"
#include "printing/ticket_layout.h"

namespace kesto {

namespace {

const std::string kStart("\x1b\x40\x1b\x74\x02", 5);
const std::string kEnd("\x1b\x45\x00\x1d\x21\x00\x1b\x61\x00\x1b\x64\x04\x1d\x56\x42\x00", 16);

std::string bytes_of(std::initializer_list<unsigned char> b) {
  return std::string(b.begin(), b.end());
}

std::string encode_text(const std::string& text) {
  const std::string all = escpos_encode({{text, 0, 0, 0}});
  return all.substr(kStart.size(), all.size() - kStart.size() - kEnd.size() - 1);
}

// The character in code page 850 as the C library's converter has it.
int iconv_cp850(char32_t c) {
  iconv_t cd = iconv_open("CP850", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
  std::string in;
  append_utf8(in, c);
  char out[8];
  char* ip = in.data();
  char* op = out;
  std::size_t il = in.size(), ol = sizeof out;
  const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || op - out != 1) return -1;
  return static_cast<unsigned char>(out[0]);
}

}  // namespace

TEST(EscposEncode, EmptyListIsOpeningAndEnding) {
  EXPECT_EQ(escpos_encode({}), kStart + kEnd);
  EXPECT_EQ(escpos_encode({}).size(), 21u);
}

TEST(EscposEncode, StyleCommandsOnlyOnChange) {
  struct Case {
    std::vector<TicketLine> lines;
    std::string body;
  };
  const Case cases[] = {
      // Two centred bold lines: ESC a 1 and ESC E 1 once, before the first.
      {{{"A", 1, 1, 0}, {"B", 1, 1, 0}},
       std::string("\x1b\x61\x01\x1b\x45\x01"
                   "A\nB\n")},
      // Bold double height after a normal line, and back.
      {{{"a", 0, 0, 0}, {"T", 0, 1, 1}, {"b", 0, 0, 0}},
       bytes_of({'a', '\n', 0x1b, 0x45, 1, 0x1d, 0x21, 1, 'T', '\n', 0x1b, 0x45, 0, 0x1d, 0x21, 0,
                 'b', '\n'})},
      // An empty line with the current style is a bare line feed.
      {{{"", 0, 0, 0}, {"", 0, 0, 0}}, "\n\n"},
      // Order: alignment, then bold, then size; values written as held.
      {{{"x", 1, 1, 1}}, std::string("\x1b\x61\x01\x1b\x45\x01\x1d\x21\x01x\n")},
      {{{"x", 0, 0, 2}}, std::string("\x1d\x21\x02x\n")},
  };
  for (const Case& c : cases) EXPECT_EQ(escpos_encode(c.lines), kStart + c.body + kEnd);
}

TEST(EscposEncode, OneBytePerCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"Jamón", bytes_of({0x4A, 0x61, 0x6D, 0xA2, 0x6E})},
      {"Ñandú", bytes_of({0xA5, 0x61, 0x6E, 0x64, 0xA3})},
      {"€5", "E5"},
      {"ß", "?"},
      {"Ã", "A"},
      {"a\tb", "a\tb"},  // the encoder keeps ASCII as it comes
      {"¢", bytes_of({0xBD})},
      {"¿Qué?", bytes_of({0xA8, 'Q', 'u', 0x82, '?'})},
      {"“Año” – 3…", bytes_of({'"', 'A', 0xA4, 'o', '"', ' ', '-', ' ', '3', '.'})},
      {"\xff", "?"},  // a broken byte is one character
      {"😀", "?"},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(encode_text(text), bytes) << text;
}

// The table's places agree with the C library's own code page 850.
TEST(Pc850, TableAgreesWithTheCodePage) {
  const std::u32string written = U"¡¢£ª«¬°±·º»¼½¿ÀÁÂÄÇÉÍÑÓÖÚÜàáâäçèéêëìíîïñòóôöùúûü";
  ASSERT_EQ(written.size(), 48u);
  for (const char32_t c : written) {
    EXPECT_EQ(pc850_byte(c), iconv_cp850(c)) << static_cast<std::uint32_t>(c);
    EXPECT_GE(pc850_byte(c), 0x80);
  }
  const std::pair<std::u32string, char> folded[] = {
      {U"ÃÅ", 'A'}, {U"ÈÊËẼ€", 'E'}, {U"ÌÎÏĨ", 'I'}, {U"ÒÔÕ", 'O'}, {U"ÙÛŨ", 'U'},
      {U"ãå", 'a'}, {U"ẽ", 'e'},     {U"ĩ", 'i'},    {U"õ", 'o'},   {U"ũ", 'u'},
      {U"–—", '-'}, {U"‘’", '\''},   {U"“”", '"'},   {U"…", '.'},
  };
  std::size_t folded_count = 0;
  for (const auto& [chars, ascii] : folded)
    for (const char32_t c : chars) {
      EXPECT_EQ(pc850_byte(c), static_cast<std::uint8_t>(ascii)) << static_cast<std::uint32_t>(c);
      ++folded_count;
    }
  EXPECT_EQ(folded_count, 30u);
  // Everything else above ASCII is "?": exactly the 78 characters above
  // give anything else.
  std::size_t mapped = 0;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c)
    if (pc850_byte(c) != '?') ++mapped;
  EXPECT_EQ(mapped, 78u);
  for (const char32_t c : std::u32string_view(U"\u00a0©®§ßÆØ×÷²¾Ýÿ•\uFFFD"))
    EXPECT_EQ(pc850_byte(c), '?') << static_cast<std::uint32_t>(c);
  for (char32_t c = 0; c < 0x80; ++c) EXPECT_EQ(pc850_byte(c), c);
}

TEST(EscposEncode, SampleTicketAt32ByteForByte) {
  const TicketData sample = testing::sample_ticket_document("2026-03-01 18:05");
  EXPECT_EQ(encode_ticket(sample, 32), testing::sample_ticket_bytes_32("2026-03-01 18:05"));
}

TEST(SaleTicketJob, CopiesBackToBackThenTheKick) {
  const std::string t = encode_ticket(testing::sample_ticket_document("2026-03-01 18:05"), 32);
  const std::string kick("\x1b\x70\x00\x19\xfa", 5);
  EXPECT_EQ(kDrawerKick, kick);
  EXPECT_EQ(sale_ticket_job(t, 3, true), t + t + t + kick);
  EXPECT_EQ(sale_ticket_job(t, 1, false), t);
  EXPECT_EQ(sale_ticket_job(t, 2, false), t + t);
}

}  // namespace kesto
