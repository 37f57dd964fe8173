#include "printing/escpos.h"

#include "common/text.h"
#include "common/utf8.h"

namespace kesto {

namespace {

constexpr std::string_view kStart{"\x1b\x40\x1b\x74\x02", 5};  // ESC @, ESC t 2 (PC850)
// ESC E 0, GS ! 0, ESC a 0, then ESC d 4 (feed four lines) and GS V 66 0
// (feed to the cutter and cut).
constexpr std::string_view kEnd{"\x1b\x45\x00\x1d\x21\x00\x1b\x61\x00\x1b\x64\x04\x1d\x56\x42\x00",
                                16};

struct Mapping {
  char32_t c;
  std::uint8_t byte;
};

// Every character above ASCII that is not written "?", sorted by code point
// for a binary search: Spanish letters and signs in their code page 850
// places; accented letters that Spanish does not use written as their plain
// letter (also where code page 850 has a place for them); dashes, curly
// quotes, the ellipsis and the euro sign, which it lacks, as the nearest
// ASCII sign.
constexpr Mapping kTable[] = {
    {U'¡', 0xAD}, {U'¢', 0xBD}, {U'£', 0x9C}, {U'ª', 0xA6}, {U'«', 0xAE}, {U'¬', 0xAA},
    {U'°', 0xF8}, {U'±', 0xF1}, {U'·', 0xFA}, {U'º', 0xA7}, {U'»', 0xAF}, {U'¼', 0xAC},
    {U'½', 0xAB}, {U'¿', 0xA8}, {U'À', 0xB7}, {U'Á', 0xB5}, {U'Â', 0xB6}, {U'Ã', 'A'},
    {U'Ä', 0x8E}, {U'Å', 'A'},  {U'Ç', 0x80}, {U'È', 'E'},  {U'É', 0x90}, {U'Ê', 'E'},
    {U'Ë', 'E'},  {U'Ì', 'I'},  {U'Í', 0xD6}, {U'Î', 'I'},  {U'Ï', 'I'},  {U'Ñ', 0xA5},
    {U'Ò', 'O'},  {U'Ó', 0xE0}, {U'Ô', 'O'},  {U'Õ', 'O'},  {U'Ö', 0x99}, {U'Ù', 'U'},
    {U'Ú', 0xE9}, {U'Û', 'U'},  {U'Ü', 0x9A}, {U'à', 0x85}, {U'á', 0xA0}, {U'â', 0x83},
    {U'ã', 'a'},  {U'ä', 0x84}, {U'å', 'a'},  {U'ç', 0x87}, {U'è', 0x8A}, {U'é', 0x82},
    {U'ê', 0x88}, {U'ë', 0x89}, {U'ì', 0x8D}, {U'í', 0xA1}, {U'î', 0x8C}, {U'ï', 0x8B},
    {U'ñ', 0xA4}, {U'ò', 0x95}, {U'ó', 0xA2}, {U'ô', 0x93}, {U'õ', 'o'},  {U'ö', 0x94},
    {U'ù', 0x97}, {U'ú', 0xA3}, {U'û', 0x96}, {U'ü', 0x81}, {U'Ĩ', 'I'},  {U'ĩ', 'i'},
    {U'Ũ', 'U'},  {U'ũ', 'u'},  {U'Ẽ', 'E'},  {U'ẽ', 'e'},  {U'–', '-'},  {U'—', '-'},
    {U'‘', '\''}, {U'’', '\''}, {U'“', '"'},  {U'”', '"'},  {U'…', '.'},  {U'€', 'E'},
};

constexpr bool sorted_table() {
  for (std::size_t i = 1; i < std::size(kTable); ++i)
    if (kTable[i - 1].c >= kTable[i].c) return false;
  return true;
}
static_assert(sorted_table(), "kTable must stay sorted by code point");

void set_if_changed(std::string& out, std::uint8_t& current, std::uint8_t wanted,
                    std::string_view command) {
  if (wanted == current) return;
  out += command;
  out.push_back(static_cast<char>(wanted));
  current = wanted;
}

}  // namespace

std::uint8_t pc850_byte(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  std::size_t lo = 0, hi = std::size(kTable);
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (kTable[mid].c < c)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < std::size(kTable) && kTable[lo].c == c ? kTable[lo].byte : '?';
}

std::string escpos_encode(const std::vector<TicketLine>& lines) {
  std::size_t size = kStart.size() + kEnd.size();
  for (const TicketLine& line : lines) size += line.text.size() + 10;
  std::string out;
  out.reserve(size);
  out += kStart;
  std::uint8_t align = 0, bold = 0, char_size = 0;
  for (const TicketLine& line : lines) {
    set_if_changed(out, align, line.align, "\x1b\x61");
    set_if_changed(out, bold, line.bold, "\x1b\x45");
    set_if_changed(out, char_size, line.size, "\x1d\x21");
    for (const char32_t c : decode_utf8(line.text)) out.push_back(static_cast<char>(pc850_byte(c)));
    out.push_back('\n');
  }
  out += kEnd;
  return out;
}

std::string encode_ticket(const TicketData& data, std::uint32_t width) {
  return escpos_encode(layout_sale_ticket(data, width));
}

std::string sale_ticket_job(const std::string& ticket, int copies, bool open_drawer) {
  std::string job;
  job.reserve(ticket.size() * static_cast<std::size_t>(copies) + 8);
  for (int i = 0; i < copies; ++i) job += ticket;
  if (open_drawer) job += kDrawerKick;
  return job;
}

}  // namespace kesto
