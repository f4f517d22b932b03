#include "tavrixcore/engine/text_code_pages.h"

#include <cctype>

namespace tavrixcore::engine {

namespace {

// Windows-1252's characters for the bytes 0x80-0x9F (0: none, the byte keeps its Latin-1 code point); from
// 0xA0 on both encodings are Latin-1.
constexpr char16_t CP1252_HIGH[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

void append_cp1252(QByteArray& out, unsigned char b) {
  const char16_t u = b >= 0x80 && b < 0xA0 && CP1252_HIGH[b - 0x80] ? CP1252_HIGH[b - 0x80] : char16_t(b);
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

namespace {

// What the bytes 0x80-0xFF are in Windows-1250 and in Windows-1252: 'U' a capital, 'l' a small letter, '.' no letter,
// 'x' no character.
constexpr char CP1250_KINDS[] =
    ".x.x....x.U.UUUUx.......x.l.llll.l.U.U....U....U...l.l...ll.U.llUUUUUUUUUUUUUUUUUUUUUUU.UUUUUUUlllllllllllllllllll"
    "lllll.lllllll.";
constexpr char CP1252_KINDS[] =
    ".x.l....l.U.UxUxx.........l.lxlU..........l..........l....l.....UUUUUUUUUUUUUUUUUUUUUUU.UUUUUUUlllllllllllllllllll"
    "lllll.llllllll";
static_assert(sizeof(CP1250_KINDS) == 129 && sizeof(CP1252_KINDS) == 129);

bool letter_of(char kind) { return kind == 'U' || kind == 'l'; }

// A letter in either code page.
bool letter_byte(unsigned char b) {
  return std::isalpha(b) || (b >= 0x80 && (letter_of(CP1250_KINDS[b - 0x80]) || letter_of(CP1252_KINDS[b - 0x80])));
}

}  // namespace

int central_evidence(unsigned char before, unsigned char b, unsigned char after) {
  const bool left = letter_byte(before), right = letter_byte(after);
  if (!left && !right) return 0;
  const char central = CP1250_KINDS[b - 0x80], western = CP1252_KINDS[b - 0x80];
  const bool central_letter = letter_of(central), western_letter = letter_of(western);
  if (central_letter && !western_letter) {
    // Windows-1252's superscripts (m\xb3) follow a letter: a letter of Windows-1250 stands inside a word.
    if ((b == 0xB2 || b == 0xB3 || b == 0xB9) && !(left && right)) return 0;
    // Windows-1252's inverted question mark opens a question (`¿Qué`): a letter of Windows-1250 that begins a word
    // goes on in small letters.
    if (b == 0xBF && !left && !std::islower(after)) return 0;
    return 1;
  }
  if (western_letter && !central_letter) return -1;
  // A capital after a small letter is unlikely: the code page that reads a small one there fits.
  if (central_letter && western_letter && central != western && std::islower(before)) return central == 'l' ? 1 : -1;
  return 0;
}

}  // namespace tavrixcore::engine
