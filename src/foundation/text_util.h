#pragma once

#include <QString>
#include <optional>

// Stateless helpers that turn counts into short texts, clean tab names and match search keys approximately.
class TextUtil {
 public:
  TextUtil() = delete;

  static QString bytes_to_text(std::optional<qint64> byte_num, bool estimated = false);
  static QString rows_to_text(std::optional<qint64> row_count, bool estimated, bool long_text);
  static QString clean_tab_name(const QString& tab_name);
  // clean_tab_name without shortening a long name to its first 10 and last 8 characters.
  static QString clean_full_tab_name(const QString& tab_name);
  // Gestalt pattern-matching (Ratcliff/Obershelp) similarity of text and search_key, 0 to 1.
  static double fuzzy_search(const QString& search_key, const QString& text);
  // The best fuzzy_search score of search_key against any single word of text.
  static double fuzzy_search_multi_word(const QString& search_key, const QString& text);

 private:
  static QString _one_decimal_text(double value);
};
