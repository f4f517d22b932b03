// What a column's counts keep of a value besides its kind: the marked forms of numbers, the first lines and texts of
// the values a note names. Used by the whole file's scan alone.
#pragma once

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "tavrixcore/engine/csv_number_marks.h"
#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/csv_value_forms.h"

namespace tavrixcore::engine::value_counts {

// A value of no marked form: its line, and its text where at hand.
inline void keep_unmarked(ColumnValues& column, const char* value, qsizetype size, qint64 line) {
  column.unmarked_lines << line;
  column.unmarked_texts << (value && size <= ColumnValues::KEPT_TEXT ? QByteArray(value, size) : QByteArray());
}

// A whole number written with a leading zero: counted, the first text and the first lines kept.
inline void keep_leading_zero(ColumnValues& column, const char* value, qsizetype size, qint64 line) {
  if (++column.leading_zeros == 1) column.first_leading_zero = QByteArray(value, size);
  if (column.leading_zero_lines.size() < ColumnValues::FIRST_LINES) column.leading_zero_lines << line;
}

// Numbers with blanks around them, and infinities: apart from the per-field path, as few values are so written.
inline void count_padded(ColumnValues& column, const MarkForm& m, const char* value, qsizetype size) {
  column.padded_marked += m.padded;
  column.padded_dotted += m.padded && m.form == 2;
  column.padded_wholes += m.form == 6;
  if (m.form == 6) column.padded_whole_digits = std::max(column.padded_whole_digits, m.significant);
  if (m.form == 6 && m.significant > 15)
    column.padded_long_wholes.add(NumberText::of(std::string_view(value, static_cast<size_t>(size))));
  column.infinities += m.form == 5;
}

// A decimal comma whose comma could separate thousands, counted and the first kept.
inline void count_grouped_comma(ColumnValues& column, const char* value, qsizetype size, qint64 line) {
  ++column.grouped_commas;
  if (column.grouped_lines.size() < ColumnValues::FIRST_LINES) column.grouped_lines << line;
  if (column.first_grouped_any.isEmpty()) column.first_grouped_any = QByteArray(value, size);
  if (column.first_grouped.isEmpty() && std::memcmp(value + size - 3, "000", 3) != 0)
    column.first_grouped = QByteArray(value, size);
}

// The first decimal comma that could not separate thousands, and its line.
inline void keep_ungrouped(ColumnValues& column, const char* value, qsizetype size, qint64 line) {
  column.first_ungrouped = QByteArray(value, std::min<qsizetype>(size, ColumnValues::KEPT_TEXT));
  column.first_ungrouped_line = line;
}

// A decimal comma's digits before and after it (`[sign] digits , digits`, as the fast path tells it), and whether
// the comma could separate thousands.
inline void count_comma_places(ColumnValues& column, int whole_digits, int scale, const char* value, qsizetype size,
                               qint64 line) {
  column.comma_whole_digits = std::max(column.comma_whole_digits, whole_digits);
  column.comma_scale = std::max(column.comma_scale, scale);
  if (comma_could_group(whole_digits, scale))
    count_grouped_comma(column, value, size, line);
  else if (column.first_ungrouped.isEmpty())
    keep_ungrouped(column, value, size, line);
}

// A decimal comma's digits, and the text of one of more than a float may keep.
inline void count_comma_digits(ColumnValues& column, const MarkForm& m, const char* value, qsizetype size,
                               qint64 line) {
  if (comma_could_group(m))
    count_grouped_comma(column, value, size, line);
  else if (column.first_ungrouped.isEmpty())
    keep_ungrouped(column, value, size, line);
  column.comma_whole_digits = std::max(column.comma_whole_digits, m.whole_digits);
  column.comma_scale = std::max(column.comma_scale, m.scale);
  if (m.significant > 15 && column.long_marked_texts.size() < ColumnValues::FIRST_LINES)
    column.long_marked_texts << QByteArray(value, size);
}

// Whether keep_stamp keeps nothing more of a timestamp of the Form bits `form`: the first of its seconds' form are
// kept, and the first of its mark between date and time.
inline bool stamp_form_kept(const ColumnValues& column, unsigned form) {
  const int minutes = (form & ColumnValues::NO_SECONDS) ? 1 : 0;
  return column.stamp_lines[minutes].size() >= ColumnValues::FIRST_LINES &&
         !(form & ~column.forms & (ColumnValues::T_BETWEEN | ColumnValues::BLANK_BETWEEN));
}

// A timestamp with seconds or without: counted, and the first of each form kept (and the first after 'T' and after a
// blank).
inline void keep_stamp(ColumnValues& column, unsigned form, const char* value, qsizetype size, qint64 line) {
  const int minutes = (form & ColumnValues::NO_SECONDS) ? 1 : 0;
  if (const int blank = (form & ColumnValues::BLANK_BETWEEN) ? 1 : 0; column.mark_lines[blank] == 0) {
    column.mark_lines[blank] = line;
    column.mark_texts[blank] = QByteArray(value, std::min<qsizetype>(size, ColumnValues::KEPT_TEXT));
  }
  column.minute_stamps += minutes;
  QList<qint64>& lines = column.stamp_lines[minutes];
  if (lines.size() >= ColumnValues::FIRST_LINES) return;
  lines << line;
  column.stamp_texts[minutes] << QByteArray(value, size);
}

// A long value's first bytes where one is no number's (it is text whatever follows); else, or not at hand, empty.
inline QByteArray long_text(const char* value, qsizetype size) {
  if (!value || size <= ColumnValues::KEPT_TEXT) return {};
  const bool number_bytes = std::string_view(value, ColumnValues::KEPT_TEXT).find_first_not_of("0123456789+-.,eE \t") ==
                            std::string_view::npos;
  return number_bytes ? QByteArray() : QByteArray(value, ColumnValues::KEPT_TEXT);
}

// The text of an odd value among the first kept, and a missing value's spelling.
inline void keep_text(ColumnValues& column, ColumnValues::Kind kind, const char* value, qsizetype size) {
  const bool known = value && size <= ColumnValues::KEPT_TEXT;
  if (column.count[kind] <= ColumnValues::FIRST_LINES)
    column.first_texts[kind] << (known ? QByteArray(value, size) : long_text(value, size));
  if (kind == ColumnValues::MISSING_WORD && column.missing_words.size() < ColumnValues::FIRST_LINES) {
    // Blanks alone by one spelling, which stands for every such field.
    const QByteArray word =
        value && size > 0 && value_forms::blank_byte(value[0]) ? QByteArray(" ") : QByteArray(value, size);
    if (!column.missing_words.contains(word)) column.missing_words << word;
  }
}

// A missing value's word, counted apart where it is spelled as a number ("nan"), with its line; and apart where it is
// written without quotes (`quoted`: within them), blanks alone not counted.
inline void count_missing_word(ColumnValues& column, const char* value, qsizetype size, qint64 line, bool quoted) {
  const bool nan = NumberText::of(std::string_view(value, static_cast<size_t>(size))).is_number();
  column.nan_words += nan;
  if (QList<qint64>& lines = column.word_lines[nan]; lines.size() < ColumnValues::FIRST_LINES) lines << line;
  if (quoted || size <= 0 || value_forms::blank_byte(value[0])) return;
  if (++column.bare_words <= ColumnValues::FIRST_LINES) column.bare_word_lines << line;
}

// A quoted value: an empty one counted, and the texts inside the quotes of the first ones kept (`text`: none where
// not at hand), with their lines.
inline void keep_quoted(ColumnValues& column, const char* text, qsizetype size, qint64 line) {
  column.quoted_empty += text && size == 0;
  if (column.quoted_lines.size() >= ColumnValues::FIRST_LINES) return;
  column.quoted_texts << (text ? QByteArray(text, size) : QByteArray());
  column.quoted_lines << line;
}

// A number with commas between thousands, and whether an integer or a float holds it as written.
inline void count_comma_groups(ColumnValues& column, const MarkForm& m, const char* value, qsizetype size,
                               qint64 line) {
  if (column.comma_grouped++ == 0)
    column.first_comma_grouped = QByteArray(value, std::min<qsizetype>(size, ColumnValues::KEPT_TEXT));
  if (column.comma_grouped_lines.size() < ColumnValues::FIRST_LINES) column.comma_grouped_lines << line;
  const bool point = std::memchr(value, '.', static_cast<size_t>(size)) != nullptr;
  column.comma_grouped_points += point;
  using N = NumberText::Kind;
  if (m.significant <= 15) {
    column.comma_grouped_numbers.add(point ? N::FLOAT : N::WHOLE, m.whole_digits, m.scale);
    return;
  }
  std::string digits;
  digits.reserve(static_cast<size_t>(size));
  for (qsizetype k = 0; k < size; ++k)
    if (value[k] != ',') digits += value[k];
  const NumberText n = NumberText::of(std::string_view(digits));
  column.comma_grouped_numbers.add(n);
  const QByteArray text(value, std::min<qsizetype>(size, ColumnValues::KEPT_TEXT));
  if (column.comma_grouped_long++ == 0) {
    column.first_comma_long = text;
    column.first_comma_long_line = line;
  }
  if (n.kind != N::LONG) return;
  if (column.comma_grouped_wide++ == 0) {
    column.first_comma_wide = text;
    column.first_comma_wide_line = line;
  }
}

// The marked form of an OTHER value, or of a DECIMAL one of three digits after its point, counted.
[[gnu::noinline]] inline void count_marked(ColumnValues& column, ColumnValues::Kind kind, const char* value,
                                           qsizetype size, qint64 line) {
  const MarkForm m = mark_form(value, size);
  column.comma_decimals += m.form == 1;
  column.dotted_commas += m.form == 1 && m.groups > 0;
  column.exponent_wholes += m.form == 4;
  if (m.form == 2 || m.form == 3) {
    ++column.dotted_wholes;
    if (column.dotted_lines.size() < ColumnValues::FIRST_LINES) column.dotted_lines << line;
    if (column.first_dotted_any.isEmpty()) column.first_dotted_any = QByteArray(value, size);
    if (column.first_dotted.isEmpty() && std::memcmp(value + size - 4, ".000", 4) != 0)
      column.first_dotted = QByteArray(value, size);
  }
  column.multi_dotted += m.form == 3;
  if (m.form == 7) count_comma_groups(column, m, value, size, line);
  column.long_marked += m.form > 0 && m.significant > 15;
  if (m.form > 0 && (m.padded || m.form == 5 || m.form == 6)) count_padded(column, m, value, size);
  if (m.form == 1) count_comma_digits(column, m, value, size, line);
  if ((m.form == 0 || m.form == 4) && kind == ColumnValues::OTHER && ColumnValues::long_number(value, size)) {
    column.long_numbers.add(NumberText::of(std::string_view(value, static_cast<size_t>(size))));
    // A whole number of more digits written with a leading zero is a code as a short one is.
    const qsizetype s = value[0] == '-' || value[0] == '+' ? 1 : 0;
    if (m.whole && value[s] == '0') keep_leading_zero(column, value, size, line);
  }
  if (m.form == 0 && column.unmarked_lines.size() < ColumnValues::FIRST_LINES) keep_unmarked(column, value, size, line);
}

}  // namespace tavrixcore::engine::value_counts
