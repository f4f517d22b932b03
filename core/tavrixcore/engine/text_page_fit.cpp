#include "tavrixcore/engine/text_page_fit.h"

#include <QString>
#include <algorithm>
#include <array>
#include <optional>

namespace tavrixcore::engine {

namespace {

// The small letters beyond ASCII of the languages each family of code pages writes.
constexpr const char16_t* WESTERN_ALPHABETS[] = {
    u"äöüß",              // German
    u"àâæçéèêëîïôœùûüÿ",  // French
    u"áéíóúñü",           // Spanish
    u"áâãàçéêíóôõú",      // Portuguese
    u"àèéìíîòóù",         // Italian
    u"àçèéíïòóúü",        // Catalan
    u"áéíóúàèëïöü",       // Dutch
    u"æøåéó",             // Danish, Norwegian
    u"åäöé",              // Swedish
    u"åäöšž",             // Finnish
    u"áðéíóúýþæö",        // Icelandic
    u"äöõüšž",            // Estonian
};
constexpr const char16_t* CENTRAL_ALPHABETS[] = {
    u"ąćęłńóśźż",          // Polish
    u"áčďéěíňóřšťúůýž",    // Czech
    u"áäčďéíĺľňóôŕšťúýž",  // Slovak
    u"áéíóöőúüű",          // Hungarian
    u"čšž",                // Slovenian
    u"čćđšž",              // Croatian
    u"ăâîşţ",              // Romanian
    u"äöüß",               // German
};

// Signs that open a word (`¿Qué`, `£5`, `«Oui`) or close one (`m³`, `20°`, `Oui»`), and those that join two
// letters (`don’t`, `l·l`).
constexpr char16_t OPENING[] = u"«¿¡£€$¥§¬±„‚‹“‘";
constexpr char16_t CLOSING[] = u"»²³¹°ªº™®©›”’…";
constexpr char16_t JOINING[] = u"’'·–—";

bool among(const char16_t* set, QChar c) {
  for (const char16_t* p = set; *p; ++p)
    if (*p == c.unicode()) return true;
  return false;
}

// Each byte's character in a page (a null QChar for none, or for a C1 control, which text does not hold).
using Chars = std::array<QChar, 256>;
Chars chars_of(const CodePage& page) {
  Chars chars{};
  for (int b = 0; b < 256; ++b) {
    const QString s = QString::fromUtf8(page.utf8[size_t(b)].data(), page.length[size_t(b)]);
    if (s.size() == 1 && (s.at(0).unicode() < 0x80 || s.at(0).unicode() >= 0xA0)) chars[size_t(b)] = s.at(0);
  }
  return chars;
}

struct Fit {
  bool possible = true;
  int misfits = 0;
};

// How a page reads the text: impossible where a byte of it is no character there (Windows-1252 always reads); else
// the letters outside the best-fitting alphabet of the family, and the bytes that read in most of their places in
// the head as a sign inside a word or a capital after a small letter.
Fit fit_of(const Chars& page, bool western, const ByteScan& bytes, const QByteArray& head) {
  Fit fit;
  QString letters;
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (bytes.stray_high[b - 0x80] == 0) continue;
    const QChar c = page[size_t(b)];
    if (c.isNull()) {
      if (!western) fit.possible = false;
      continue;
    }
    if (c.isLetter() && !letters.contains(c.toLower())) letters += c.toLower();
  }
  if (!fit.possible) return fit;
  int best = int(letters.size());
  const auto fits = [&](const auto& alphabets) {
    for (const char16_t* alphabet : alphabets) {
      const QString a = QString::fromUtf16(alphabet);
      int outside = 0;
      for (const QChar c : letters) outside += a.contains(c) ? 0 : 1;
      best = std::min(best, outside);
    }
  };
  if (western)
    fits(WESTERN_ALPHABETS);
  else
    fits(CENTRAL_ALPHABETS);
  fit.misfits = best;
  // Each byte's places in the head: [0] all, [1] those that do not fit the letters beside them.
  std::array<std::array<int, 2>, 128> places{};
  const auto at = [&](qsizetype i) {
    if (i < 0 || i >= head.size()) return QChar(u' ');
    const auto b = static_cast<unsigned char>(head[i]);
    return page[b];
  };
  for (qsizetype i = 0; i < head.size(); ++i) {
    const auto b = static_cast<unsigned char>(head[i]);
    if (b < 0x80) continue;
    const QChar c = at(i), left = at(i - 1), right = at(i + 1);
    const bool l = left.isLetter(), r = right.isLetter();
    bool odd = false;
    if (c.isLetter())
      odd = c.isUpper() && left.isLower();
    else if (!c.isNull())
      odd = l && r ? !among(JOINING, c) : r ? !among(OPENING, c) : l && !among(CLOSING, c);
    ++places[b - 0x80][0];
    if (odd) ++places[b - 0x80][1];
  }
  for (const auto& p : places)
    if (p[1] * 2 > p[0]) ++fit.misfits;
  return fit;
}

// The words of the head (runs of letters as `page` reads them) holding a byte beyond ASCII whose letters beyond ASCII
// no one alphabet of the family holds: a list of towns of several languages reads word by word in its own family
// ("Zürich", "Århus", "Besançon"), and in the other as words of no one language ("Ćrř" of "Ærø").
int mixed_words(const Chars& page, bool western, const QByteArray& head) {
  QList<QString> alphabets;
  if (western)
    for (const char16_t* a : WESTERN_ALPHABETS) alphabets << QString::fromUtf16(a);
  else
    for (const char16_t* a : CENTRAL_ALPHABETS) alphabets << QString::fromUtf16(a);
  int mixed = 0;
  QString letters;
  const auto word_ends = [&] {
    if (!letters.isEmpty() && std::none_of(alphabets.begin(), alphabets.end(), [&](const QString& a) {
          return std::all_of(letters.begin(), letters.end(), [&](QChar c) { return a.contains(c); });
        }))
      ++mixed;
    letters.clear();
  };
  for (const char b : head) {
    const QChar c = page[static_cast<unsigned char>(b)];
    if (!c.isLetter()) {
      word_ends();
    } else if (static_cast<unsigned char>(b) >= 0x80 && !letters.contains(c.toLower())) {
      letters += c.toLower();
    }
  }
  word_ends();
  return mixed;
}

}  // namespace

LatinPage latin_page_by_fit(const ByteScan& bytes, const QByteArray& head, const QByteArray& detected) {
  static const std::optional<CodePage> cp1250_page = single_byte_page("WINDOWS-1250");
  static const std::optional<CodePage> latin2_page = single_byte_page("ISO-8859-2");
  if (!cp1250_page || !latin2_page) return LatinPage::WESTERN;
  static const Chars cp1252 = chars_of(cp1252_page()), cp1250 = chars_of(*cp1250_page), latin2 = chars_of(*latin2_page);
  const Fit west = fit_of(cp1252, true, bytes, head);
  const Fit win = fit_of(cp1250, false, bytes, head), iso = fit_of(latin2, false, bytes, head);
  if (!win.possible && !iso.possible) return LatinPage::WESTERN;
  // The better of the two Central European pages; on a tie the one uchardet names where they read the text
  // otherwise, else Windows-1250.
  bool alike = true;
  for (int b = 0x80; b <= 0xFF; ++b)
    if (bytes.stray_high[b - 0x80] > 0 && cp1250[size_t(b)] != latin2[size_t(b)]) alike = false;
  const bool take_iso = iso.possible && (!win.possible || iso.misfits < win.misfits ||
                                         (iso.misfits == win.misfits && !alike && detected == "ISO-8859-2"));
  const Fit& central = take_iso ? iso : win;
  const Chars& page = take_iso ? latin2 : cp1250;
  // The bytes that read as another character than in Windows-1252.
  qint64 differing = 0;
  for (int b = 0x80; b <= 0xFF; ++b)
    if (bytes.stray_high[b - 0x80] > 0 && page[size_t(b)] != cp1252[size_t(b)]) differing += bytes.stray_high[b - 0x80];
  const bool named = detected == "ISO-8859-2" || detected == "WINDOWS-1250";
  // uchardet names another code page (Baltic, Turkish, ...): only a reading that fits in every byte tells otherwise.
  static const char* const latin_names[] = {
      "", "ASCII", "UTF-8", "ISO-8859-1", "ISO-8859-15", "WINDOWS-1252", "WINDOWS-1250", "ISO-8859-2"};
  const bool other_named =
      std::none_of(std::begin(latin_names), std::end(latin_names), [&](const char* n) { return detected == n; });
  if (other_named && central.misfits > 0) return LatinPage::WESTERN;
  const int margin = west.misfits - central.misfits;
  // Alike by their letters: uchardet's name tells, unless the words read as words of one language each in
  // Windows-1252 alone (a list of towns of several languages).
  const bool tie_central =
      margin == 0 && named && differing >= 3 && mixed_words(cp1252, true, head) >= mixed_words(page, false, head);
  const bool better = margin >= 2 || (margin == 1 && differing >= 3) || tie_central;
  if (!better || differing == 0) return LatinPage::WESTERN;
  return take_iso ? LatinPage::LATIN2 : LatinPage::CP1250;
}

}  // namespace tavrixcore::engine
