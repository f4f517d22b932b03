#include "foundation/text_util.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// Rounds half to even, the rounding the texts use for whole numbers.
qint64 round_half_even(double value) { return static_cast<qint64>(std::nearbyint(value)); }

// Ratcliff/Obershelp matching over code points, with the first sequence a and the second b.
class GestaltMatcher {
 public:
  GestaltMatcher(std::vector<char32_t> a, std::vector<char32_t> b) : a_(std::move(a)), b_(std::move(b)) {
    for (int j = 0; j < static_cast<int>(b_.size()); ++j) b2j_[b_[j]].push_back(j);
    // In a long second sequence, characters that are too common are not used to find blocks.
    const int n = static_cast<int>(b_.size());
    if (n >= 200) {
      const int ntest = n / 100 + 1;
      for (auto it = b2j_.begin(); it != b2j_.end();) {
        if (it.value().size() > ntest)
          it = b2j_.erase(it);
        else
          ++it;
      }
    }
  }

  double ratio() const {
    const qsizetype total = static_cast<qsizetype>(a_.size() + b_.size());
    if (total == 0) return 1.0;
    return 2.0 * static_cast<double>(matches()) / static_cast<double>(total);
  }

  qsizetype matches() const {
    qsizetype sum = 0;
    std::vector<std::tuple<int, int, int, int>> queue{{0, int(a_.size()), 0, int(b_.size())}};
    while (!queue.empty()) {
      const auto [alo, ahi, blo, bhi] = queue.back();
      queue.pop_back();
      const auto [i, j, k] = longest_match(alo, ahi, blo, bhi);
      if (k == 0) continue;
      sum += k;
      if (alo < i && blo < j) queue.emplace_back(alo, i, blo, j);
      if (i + k < ahi && j + k < bhi) queue.emplace_back(i + k, ahi, j + k, bhi);
    }
    return sum;
  }

 private:
  std::tuple<int, int, int> longest_match(int alo, int ahi, int blo, int bhi) const {
    int besti = alo, bestj = blo, bestsize = 0;
    QHash<int, int> j2len;
    static const QList<int> nothing;
    for (int i = alo; i < ahi; ++i) {
      QHash<int, int> new_j2len;
      const auto found = b2j_.constFind(a_[i]);
      const QList<int>& js = found == b2j_.cend() ? nothing : found.value();
      for (int j : js) {
        if (j < blo) continue;
        if (j >= bhi) break;
        const int k = j2len.value(j - 1, 0) + 1;
        new_j2len.insert(j, k);
        if (k > bestsize) {
          besti = i - k + 1;
          bestj = j - k + 1;
          bestsize = k;
        }
      }
      j2len = std::move(new_j2len);
    }
    // Extend over equal neighbours, including characters left out as too common.
    while (besti > alo && bestj > blo && a_[besti - 1] == b_[bestj - 1]) {
      --besti;
      --bestj;
      ++bestsize;
    }
    while (besti + bestsize < ahi && bestj + bestsize < bhi && a_[besti + bestsize] == b_[bestj + bestsize]) ++bestsize;
    return {besti, bestj, bestsize};
  }

  std::vector<char32_t> a_, b_;
  QHash<char32_t, QList<int>> b2j_;
};

std::vector<char32_t> code_points(const QString& text) {
  const QList<uint> ucs4 = text.toUcs4();
  return {ucs4.cbegin(), ucs4.cend()};
}

}  // namespace

QString TextUtil::_one_decimal_text(double value) {
  // Correctly rounded from the binary value, ties to even; a whole result drops its ".0".
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 1);
  QString text = QString::fromLatin1(buf, res.ptr - buf);
  if (text.endsWith(QLatin1String(".0"))) text.chop(2);
  return text;
}

QString TextUtil::bytes_to_text(std::optional<qint64> byte_num, bool estimated) {
  if (!byte_num || *byte_num == 0) return {};
  const qint64 n = *byte_num;
  const QString prefix = estimated ? QStringLiteral("~") : QString();
  if (n < 1024) return QStringLiteral("%1 bytes").arg(n);
  if (n < 1048576) return prefix + QString::number(round_half_even(double(n) / 1024.0)) + QStringLiteral(" KB");
  if (n < 1073741824) return prefix + QString::number(round_half_even(double(n) / 1048576.0)) + QStringLiteral(" MB");
  return prefix + _one_decimal_text(double(n) / 1073741824.0) + QStringLiteral(" GB");
}

QString TextUtil::rows_to_text(std::optional<qint64> row_count, bool estimated, bool long_text) {
  if (!row_count) return QStringLiteral("?");
  const qint64 n = *row_count;
  const QString prefix = estimated ? QStringLiteral("~") : QString();
  if (n < 1000) return QString::number(n);
  if (n < 1000000)
    return prefix + QString::number(round_half_even(double(n) / 1000.0)) +
           (long_text ? QStringLiteral(" thousand") : QStringLiteral("K"));
  if (n < 1000000000)
    return prefix + _one_decimal_text(double(n) / 1000000.0) +
           (long_text ? QStringLiteral(" million") : QStringLiteral("M"));
  return prefix + _one_decimal_text(double(n) / 1000000000.0) +
         (long_text ? QStringLiteral(" billion") : QStringLiteral("B"));
}

QString TextUtil::clean_tab_name(const QString& tab_name) {
  QList<uint> out = clean_full_tab_name(tab_name).toUcs4();
  if (out.size() > 20) out = out.first(10) + QList<uint>{'.', '.'} + out.last(8);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size());
}

QString TextUtil::clean_full_tab_name(const QString& tab_name) {
  QList<uint> cps = tab_name.toUcs4();
  for (uint& cp : cps) {
    const bool ascii_letter = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    const bool kept = ascii_letter || cp == ' ' || cp == '.' || cp == '-' ||
                      QChar::category(char32_t(cp)) == QChar::Number_DecimalDigit;
    if (!kept) cp = '_';
  }
  // Collapse runs of underscores and of blanks.
  QList<uint> out;
  out.reserve(cps.size());
  for (uint cp : cps) {
    if ((cp == '_' || cp == ' ') && !out.isEmpty() && out.last() == cp) continue;
    out.append(cp);
  }
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size());
}

double TextUtil::fuzzy_search(const QString& search_key, const QString& text) {
  return GestaltMatcher(code_points(text), code_points(search_key)).ratio();
}

double TextUtil::fuzzy_search_multi_word(const QString& search_key, const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  double best = 0.0;
  for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
    best = std::max(best, fuzzy_search(search_key, word));
  return best;
}
