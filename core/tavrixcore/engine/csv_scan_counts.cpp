/*
 * Sorts single field texts into kinds and joins the tallies of a file scanned in parts. Each part
 * numbers its lines from its own start, so a join shifts them by the lines before it; parts must
 * be added in file order, since whatever counts as first is kept from the earliest part that has
 * it. Counts are summed in full while the lists of lines and texts stop at FIRST_LINES, and
 * lines_outside compares the two to tell whether a list is complete.
 */
#include <algorithm>
#include <utility>

#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/csv_value_forms.h"

namespace tavrixcore::engine {

using namespace value_forms;

ColumnValues::Kind ColumnValues::kind_of(const char* p, qsizetype n, bool* fraction) {
  Detail detail;
  const Kind k = value_kind(p, n, detail);
  if (fraction) *fraction = detail.fraction;
  return k;
}

ColumnValues::Kind ColumnValues::kind_of(const char* p, qsizetype n, Detail& detail) {
  return value_kind(p, n, detail);
}

// The blanks around the value are cut before it is sorted, and a value of blanks alone is no
// missing word here.
bool ColumnValues::missing_word(const QByteArray& value) {
  const QByteArray t = value.trimmed();
  Detail detail;
  return !t.isEmpty() && value_kind(t.constData(), t.size(), detail) == MISSING_WORD;
}

// Bit k of kinds stands for kind k. The answer is the lines of all values of the kinds not set, or
// none where that list would have gaps.
std::optional<QList<qint64>> QuoteScan::lines_outside(qsizetype column, unsigned kinds) const {
  if (!columns_whole || column < 0 || static_cast<size_t>(column) >= columns.size()) return std::nullopt;
  const ColumnValues& values = columns[static_cast<size_t>(column)];
  QList<qint64> out;
  for (int k = 0; k < ColumnValues::KINDS; ++k) {
    if (kinds & (1U << k)) continue;
    // Past FIRST_LINES values the later lines were not kept, so no full list can be given. For
    // empty fields the limit is 0: a single one, unless its bit is set, gives none.
    if (values.count[k] > (k == ColumnValues::EMPTY ? 0 : ColumnValues::FIRST_LINES)) return std::nullopt;
    out += values.first_lines[k];
  }
  // The lines were gathered kind by kind; sorting puts them back in file order.
  std::sort(out.begin(), out.end());
  return out;
}

void ColumnValues::add_part(const ColumnValues& from, qint64 lines_before) {
  fractions += from.fractions;
  inexact_wholes += from.inexact_wholes;
  // Must stand before the sum below: leading_zeros still tells whether an earlier part had one,
  // and once added to it would hide that.
  if (leading_zeros == 0) first_leading_zero = from.first_leading_zero;
  leading_zeros += from.leading_zeros;
  comma_decimals += from.comma_decimals;
  dotted_commas += from.dotted_commas;
  grouped_commas += from.grouped_commas;
  if (first_grouped_any.isEmpty()) first_grouped_any = from.first_grouped_any;
  if (first_grouped.isEmpty()) first_grouped = from.first_grouped;
  if (first_comma_grouped.isEmpty()) first_comma_grouped = from.first_comma_grouped;
  comma_grouped += from.comma_grouped;
  comma_grouped_points += from.comma_grouped_points;
  comma_grouped_long += from.comma_grouped_long;
  comma_grouped_wide += from.comma_grouped_wide;
  // An empty text means none met yet. Text and line are taken together, so the line always belongs
  // to the text beside it.
  if (first_comma_long.isEmpty() && !from.first_comma_long.isEmpty()) {
    first_comma_long = from.first_comma_long;
    first_comma_long_line = lines_before + from.first_comma_long_line;
  }
  if (first_comma_wide.isEmpty() && !from.first_comma_wide.isEmpty()) {
    first_comma_wide = from.first_comma_wide;
    first_comma_wide_line = lines_before + from.first_comma_wide_line;
  }
  if (first_ungrouped.isEmpty() && !from.first_ungrouped.isEmpty()) {
    first_ungrouped = from.first_ungrouped;
    first_ungrouped_line = lines_before + from.first_ungrouped_line;
  }
  dotted_wholes += from.dotted_wholes;
  multi_dotted += from.multi_dotted;
  long_marked += from.long_marked;
  long_numbers.add(from.long_numbers);
  comma_grouped_numbers.add(from.comma_grouped_numbers);
  exponent_wholes += from.exponent_wholes;
  padded_marked += from.padded_marked;
  padded_dotted += from.padded_dotted;
  padded_wholes += from.padded_wholes;
  padded_whole_digits = std::max(padded_whole_digits, from.padded_whole_digits);
  padded_long_wholes.add(from.padded_long_wholes);
  infinities += from.infinities;
  comma_whole_digits = std::max(comma_whole_digits, from.comma_whole_digits);
  comma_scale = std::max(comma_scale, from.comma_scale);
  for (const QByteArray& t : from.long_marked_texts)
    if (long_marked_texts.size() < ColumnValues::FIRST_LINES) long_marked_texts << t;
  if (first_dotted_any.isEmpty()) first_dotted_any = from.first_dotted_any;
  if (first_dotted.isEmpty()) first_dotted = from.first_dotted;
  for (auto [to, lines] :
       {std::pair{&leading_zero_lines, &from.leading_zero_lines}, std::pair{&grouped_lines, &from.grouped_lines},
        std::pair{&dotted_lines, &from.dotted_lines}, std::pair{&comma_grouped_lines, &from.comma_grouped_lines}})
    for (qsizetype j = 0; j < lines->size() && to->size() < ColumnValues::FIRST_LINES; ++j)
      *to << lines_before + (*lines)[j];
  forms |= from.forms;
  far_times += from.far_times;
  far_years += from.far_years;
  for (int j = 0; j < 2; ++j) {
    if (mark_lines[j] != 0 || from.mark_lines[j] == 0) continue;
    mark_lines[j] = lines_before + from.mark_lines[j];
    mark_texts[j] = from.mark_texts[j];
  }
  minute_stamps += from.minute_stamps;
  for (int j = 0; j < 2; ++j) {
    for (qsizetype k = 0; k < from.stamp_lines[j].size() && stamp_lines[j].size() < ColumnValues::FIRST_LINES; ++k) {
      stamp_lines[j] << lines_before + from.stamp_lines[j][k];
      stamp_texts[j] << from.stamp_texts[j][k];
    }
  }
  // The two maxima are taken apart and may come from different values: 3 and 1 joined with 1 and 3
  // give 3 and 3.
  whole_digits = std::max(whole_digits, from.whole_digits);
  scale = std::max(scale, from.scale);
  odd_others += from.odd_others;
  for (int k = 0; k < ColumnValues::KINDS; ++k) {
    count[k] += from.count[k];
    for (qsizetype j = 0; j < from.first_lines[k].size(); ++j) {
      if (first_lines[k].size() >= ColumnValues::FIRST_LINES) break;
      // Bit j of first_odd belongs to entry j of the OTHER lines, so it moves with its line: with
      // 3 lines already kept, the part's bit 0 becomes bit 3. This has to run before the append,
      // while the size is still the new entry's index.
      if (k == ColumnValues::OTHER && (from.first_odd >> j & 1U)) first_odd |= 1U << first_lines[k].size();
      first_lines[k] << lines_before + from.first_lines[k][j];
      // A kind may hold fewer texts than lines, so the index is checked first.
      if (j < from.first_texts[k].size()) first_texts[k] << from.first_texts[k][j];
    }
  }
  quoted += from.quoted;
  quoted_empty += from.quoted_empty;
  bare_words += from.bare_words;
  for (qsizetype j = 0; j < from.bare_word_lines.size() && bare_word_lines.size() < ColumnValues::FIRST_LINES; ++j)
    bare_word_lines << lines_before + from.bare_word_lines[j];
  for (qsizetype j = 0; j < from.quoted_lines.size() && quoted_lines.size() < ColumnValues::FIRST_LINES; ++j) {
    quoted_lines << lines_before + from.quoted_lines[j];
    quoted_texts << from.quoted_texts[j];
  }
  for (qsizetype j = 0; j < from.unmarked_lines.size() && unmarked_lines.size() < ColumnValues::FIRST_LINES; ++j) {
    unmarked_lines << lines_before + from.unmarked_lines[j];
    unmarked_texts << from.unmarked_texts[j];
  }
  // The limit is on distinct spellings, kept in the order met.
  for (const QByteArray& w : from.missing_words)
    if (missing_words.size() < ColumnValues::FIRST_LINES && !missing_words.contains(w)) missing_words << w;
  nan_words += from.nan_words;
  for (int j = 0; j < 2; ++j)
    for (qsizetype k = 0; k < from.word_lines[j].size() && word_lines[j].size() < ColumnValues::FIRST_LINES; ++k)
      word_lines[j] << lines_before + from.word_lines[j][k];
}

// Must run before the part's own records are added to records_by_fields, whose sum is taken as the
// number of records before the part.
void QuoteScan::add_comments(const QuoteScan& part, qint64 lines_before, bool in_quotes) {
  for (auto [to, from] : {std::pair{&comment_lines, &part.comment_lines}, std::pair{&commented, &part.commented}}) {
    for (const qint64 l : from->first)
      if (to->first.size() < ColumnValues::FIRST_LINES) to->first << lines_before + l;
    to->count += from->count;
  }
  marks_after_close += part.marks_after_close;
  // One part whose closes are not placed settles it for the whole scan; no later part sets it
  // back.
  if (!part.blank_closes_placed) blank_closes_placed = false;
  if (part.blank_closes.isEmpty()) return;
  // With counts of 4 and 6 so far and in_quotes set, the shift is 11, so the part's record 2
  // becomes 13.
  qint64 records = in_quotes ? 1 : 0;
  for (const qint64 n : records_by_fields) records += n;
  for (BlankClose b : part.blank_closes) {
    b.record += records;
    b.line += lines_before;
    blank_closes << b;
  }
}

}  // namespace tavrixcore::engine
