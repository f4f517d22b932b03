#include "tavrixcore/engine/csv_column_kinds.h"

#include <algorithm>

#include "tavrixcore/engine/csv_number_marks.h"
#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine::delimited {

namespace {

using K = ColumnValues;

// What the whole file's counts tell of a column's decimal commas and dots between thousands.
struct Marks {
  // GROUPS: numbers with commas between thousands, a decimal point or none ("1,234,567", "12,345.67", "999").
  enum Form { NONE, COMMAS, THOUSANDS, DOTS, CODES, TEXT, RULE, GROUPS } form = NONE;
  // RULE: numbers of no counted form beside decimal commas that make the column text by the number rule (beyond a
  // float's range, more digits than a decimal holds): the rule's tally and the first value beyond a float's range.
  NumberTally tally;
  QString first_beyond;
  QList<qint64> beyond_lines;  // the lines of every value beyond a float's range
  // COMMAS: every value a plain decimal comma or a whole number (the engine's float read with a decimal comma keeps
  // them); else some carry dots between thousands.
  bool plain = false;
  bool padded = false;      // a value has blanks around it
  bool infinities = false;  // COMMAS: a value is an infinity
  bool grouped = false;     // COMMAS: every decimal comma could as well separate thousands ("12,500")
  QString type;             // GROUPS: the type every value is read as ("BIGINT", "DOUBLE", "DECIMAL(p,s)")
  bool wide = false;        // TEXT: the values named are numbers with commas that no integer or float holds
  bool doubt = false;       // GROUPS: every comma stands alone before three digits, so could be a decimal comma
  QString exact;            // COMMAS: the exact decimal ("DECIMAL(p,s)") a value no float holds makes the column
  // Words for a missing value as written ("nan" of a float column left out), how many and the first lines; TEXT: the
  // values that are no number, as written.
  struct Values {
    QStringList words;
    qint64 count = 0;
    QList<qint64> lines;
  } missing, text;
};

// Whether values on the rows beside numbers of decimal marks are text that no decimal mark of the column reads ("abc",
// a date; "1.5" where `commas`, other values write decimal commas): the first three of them, their count and the first
// lines into `out`. `odd`: the values on the rows of no marked form, where the scan kept more of them than it names.
bool text_among_marks(const CsvDialect& d, const ColumnValues& v, bool commas, qint64 odd, Marks::Values& out) {
  qint64 seen = 0;
  for (qsizetype j = 0; j < v.unmarked_lines.size(); ++j) {
    const qint64 line = v.unmarked_lines[j];
    const QByteArray& t = v.unmarked_texts.value(j);
    if (!d.row_line(line)) continue;
    ++seen;
    const bool dump_null = t == "\\N" && d.sniff.null_word == QLatin1String("\\N");
    if (t.trimmed().isEmpty() || missing_marker(t) || dump_null ||
        NumberText::of(std::string_view(t), ',').is_number() ||
        (!commas && NumberText::of(std::string_view(t)).is_number()))
      continue;
    ++out.count;
    out.lines << line;
    const QString text = QString::fromUtf8(t);
    if (out.words.size() < 3 && !out.words.contains(text)) out.words << text;
  }
  // Beyond the values kept, the others are counted as such.
  if (out.count > 0 && v.unmarked_lines.size() >= ColumnValues::FIRST_LINES)
    out.count += std::max<qint64>(0, odd - seen);
  return out.count > 0;
}

// The spellings of the words for a missing value on the rows, in the order met: those of the texts kept where every
// one is, else the column's (a word on a line the read leaves out among them).
QList<QByteArray> missing_spellings(const KindOnRows& missing, const ColumnValues& v) {
  if (missing.texts.size() < missing.count) return v.missing_words;
  QList<QByteArray> out;
  for (const QByteArray& t : missing.texts)
    if (const QByteArray w = missing_word_kept(QString::fromUtf8(t)).toUtf8(); !out.contains(w)) out << w;
  return out;
}

// The values on the rows of no form the counts take apart ("1,5e400", ",5"): each a number by the rule with the mark
// `mark`, their tally; none where one is not (text, a decimal point beside decimal commas) or where the scan keeps
// fewer than `rest` of them. `beyond_lines`: the lines of those beyond a float's range.
std::optional<NumberTally> rest_by_rule(const CsvDialect& d, const ColumnValues& v, qint64 rest, char mark,
                                        QString& first_beyond, QList<qint64>& beyond_lines) {
  NumberTally t;
  qint64 n = 0;
  for (qsizetype j = 0; j < v.unmarked_lines.size(); ++j) {
    const QByteArray& text = v.unmarked_texts.value(j);
    if (!d.row_line(v.unmarked_lines[j]) || ColumnValues::kind_of(text.constData(), text.size()) != K::OTHER) continue;
    const NumberText x = NumberText::of(std::string_view(text), mark);
    if (text.isEmpty() || !x.is_number()) return std::nullopt;
    if (x.kind == NumberText::Kind::BEYOND && first_beyond.isEmpty()) first_beyond = QString::fromUtf8(text);
    if (x.kind == NumberText::Kind::BEYOND) beyond_lines << v.unmarked_lines[j];
    t.add(x);
    ++n;
  }
  if (n != rest) return std::nullopt;
  return t;
}

// Calls `leave_out` with the text of each of column `c`'s OTHER values on lines the read leaves out: above the rows
// (kept among the first values), and below them since the scan (a footer's total). False where those are not at hand.
template <typename F>
bool each_value_left_out(const CsvDialect& d, int c, const ColumnValues& v, F&& leave_out) {
  const qint64 above = d.sniff.skip + (d.sniff.header ? 1 : 0);
  for (qsizetype j = 0; j < v.first_lines[K::OTHER].size(); ++j)
    if (v.first_lines[K::OTHER][j] <= above) leave_out(v.first_texts[K::OTHER].value(j));
  if (!d.lines_left_out()) return true;
  const auto below = d.left_out_values(c);
  if (!below) return false;
  for (const auto& [line, t] : *below)
    if (line > above) leave_out(t);
  return true;
}

// Column `c`'s decimal marks by the whole file's counts: numbers written with a decimal comma ("2,5", "1.234,5") and
// whole numbers, or whole numbers of which some have dots between thousands (one with two dots or more, "1.234.567",
// beside "1.234" and "999", or one dot alone: DOTS, decided by the file), each beside words for a missing value and
// fields of blanks alone; every value of a form a float (or a 64-bit integer) holds. Whole numbers with a leading zero
// among them are codes. None where the counts cannot tell (a value of another form the rule may read as a number).
std::optional<Marks> marks_of(const CsvDialect& d, int c) {
  const ColumnValues* v = d.scanned_values(c);
  if (!v) return std::nullopt;
  Marks m;
  const bool unmarked = v->comma_decimals == 0 && v->dotted_wholes == 0;
  if (unmarked) {
    // No such number: text, unless another form the rule reads with a decimal comma ("1,5e3", " 2,5") may stand.
    const std::optional<KindOnRows> others = kind_on_rows(d, c, K::OTHER);
    if (!others) return std::nullopt;
    if (others->count == 0) return m;
    bool comma_number = false;
    for (const QByteArray& t : others->texts) {
      if (t.isEmpty()) return std::nullopt;
      const NumberText n = NumberText::of(std::string_view(t), ',');
      if (!n.is_number() && !t.trimmed().isEmpty()) return m;
      comma_number = comma_number || (n.is_number() && t.contains(','));
    }
    // Beyond the texts kept, or a number written with a comma of no counted form: the counts below decide.
    if (others->count <= others->texts.size() && !comma_number) return m;
  }
  const std::optional<KindOnRows> others = kind_on_rows(d, c, K::OTHER), decimals = kind_on_rows(d, c, K::DECIMAL),
                                  missing = kind_on_rows(d, c, K::MISSING_WORD);
  if (!others || !decimals || !missing) return std::nullopt;
  // Values of those forms on lines the read leaves out: above the rows (kept among the first), and below them (a
  // footer's total) by the lines' texts.
  qint64 left_commas = 0, left_grouped = 0, left_multi = 0, left_dotted = 0, left_exponents = 0, left_padded = 0,
         left_other = 0, left_groups = 0;
  auto leave_out = [&](const QByteArray& t) {
    const MarkForm f = mark_form(t.constData(), t.size());
    left_commas += f.form == 1;
    left_groups += f.form == 7;
    left_grouped += comma_could_group(f);
    left_multi += f.form == 3;
    left_dotted += f.form == 2 && !f.padded;
    left_exponents += f.form == 4;
    left_padded += f.padded && f.form > 0;
    // Of the forms counted apart: a line left out holding one leaves the column to the first rows.
    left_other += (f.padded && f.form == 2) || f.form == 5 || f.form == 6;
  };
  if (!each_value_left_out(d, c, *v, leave_out)) return std::nullopt;
  // Every other value of those forms, every decimal a whole number with a dot between thousands ("1.234"), none of more
  // digits than a float holds as written; blanks around a number, and infinities beside decimal commas, are read too.
  const qint64 commas = v->comma_decimals - left_commas, multi = v->multi_dotted - left_multi,
               exponents = v->exponent_wholes - left_exponents;
  const qint64 apart = v->padded_dotted + v->padded_wholes + v->infinities;
  const qint64 dotted = v->dotted_wholes - v->multi_dotted - v->padded_dotted - left_dotted;
  // Numbers with commas between thousands ("1,234,567") beside decimal commas no thousands mark reads ("0,5"): the
  // comma is read two ways in one column, which is kept as text, the grouped numbers named.
  if (const qint64 groups = v->comma_grouped - left_groups; groups > 0 && commas > v->grouped_commas - left_grouped) {
    for (const qint64 line : v->comma_grouped_lines)
      if (d.row_line(line)) m.text.lines << line;
    if (m.text.lines.isEmpty()) return std::nullopt;
    m.form = Marks::TEXT;
    m.text.words << QString::fromUtf8(v->first_comma_grouped);
    m.text.count = groups - (v->comma_grouped_lines.size() - m.text.lines.size());
    return m;
  }
  // Text among them that the column's decimal mark does not read: the column is its text, the values named.
  if (text_among_marks(d, *v, commas > 0, others->count - commas - multi - exponents - apart + decimals->count - dotted,
                       m.text)) {
    // Text in a column of no decimal comma nor dots between thousands: the point's rule names it.
    if (unmarked) return Marks{};
    m.form = Marks::TEXT;
    return m;
  }
  // Other values of no counted form, each a number by the rule (text_among_marks found no text): read with the
  // column's decimal mark, a comma where the column writes one. With none, a column of no decimal comma nor dots
  // between thousands is read by the point's rule.
  const qint64 rest = others->count - commas - multi - exponents - apart;
  if (unmarked && rest == 0) return Marks{};
  // Whole numbers of 16 to 18 digits beside decimal commas: floats where a double holds each, else exact decimals.
  const std::optional<qint64> long_wholes = count_on_rows(d, c, K::LONG_INTEGER);
  if (!long_wholes || (*long_wholes > 0 && commas == 0)) return std::nullopt;
  for (const int k : {K::TRUE_FALSE, K::DATE, K::TIMESTAMP, K::TIME, K::DUMP_NULL}) {
    if (k == K::DUMP_NULL && d.sniff.null_word == QLatin1String("\\N")) continue;
    const std::optional<qint64> n = count_on_rows(d, c, k);
    if (!n || *n > 0) return std::nullopt;
  }
  if (left_other > 0 || rest < 0 || (!unmarked && decimals->count != dotted) ||
      (!unmarked && exponents > 0 && commas == 0) || (v->infinities > 0 && commas == 0))
    return std::nullopt;
  // Whole numbers alone among the other values (of more digits than the counts keep apart) hold no mark: they leave
  // the commas' doubt as it is.
  bool rest_whole = rest == 0;
  if (rest > 0) {
    const std::optional<NumberTally> by_point = rest_by_rule(d, *v, rest, '.', m.first_beyond, m.beyond_lines);
    // Numbers of a decimal point alone in a column of no decimal comma nor dots between thousands: the point's rule.
    if (unmarked && by_point) return Marks{};
    if (unmarked && decimals->count > 0) return std::nullopt;
    m.first_beyond.clear();
    m.beyond_lines.clear();
    const std::optional<NumberTally> t = rest_by_rule(d, *v, rest, ',', m.first_beyond, m.beyond_lines);
    if (!t) return std::nullopt;
    m.tally = *t;
    using N = NumberText::Kind;
    rest_whole = t->count(N::WHOLE) + t->count(N::WHOLE_INEXACT) + t->count(N::WIDE_WHOLE) == t->values();
    m.tally.add(NumberText::Kind::FLOAT, v->comma_whole_digits, v->comma_scale, commas);
    const NumberTally::Column column = m.tally.column();
    if (column == NumberTally::Column::BEYOND || column == NumberTally::Column::LONG) {
      m.form = Marks::RULE;
      return m;
    }
    // A long whole number written with a leading zero is a code beside them, as a short one is.
    if (v->leading_zeros > 0 && column == NumberTally::Column::DECIMAL) {
      m.form = Marks::CODES;
      return m;
    }
    // Whole numbers no float holds beside decimal commas: the exact decimal every value fits.
    if (column == NumberTally::Column::DECIMAL && v->long_marked == 0)
      m.exact = m.tally.decimal_sql();
    else if (column != NumberTally::Column::FLOAT && column != NumberTally::Column::INTEGER)
      return std::nullopt;
  }
  if (v->long_marked > 0) {
    // Decimal commas of more digits than a float keeps, each by the number rule: a float where the double gives its
    // digits back, else the column is an exact decimal (none of infinities, exponents, whole numbers of dots beyond 15
    // digits, or more than 38 digits: the first rows decide).
    if (v->long_marked > v->long_marked_texts.size() || exponents > 0 || v->infinities > 0 || commas == 0)
      return std::nullopt;
    bool exact = false;
    for (const QByteArray& t : v->long_marked_texts) {
      const NumberText n = NumberText::of(std::string_view(t), ',');
      if (n.kind == NumberText::Kind::DECIMAL)
        exact = true;
      else if (n.kind != NumberText::Kind::FLOAT)
        return std::nullopt;
    }
    const int whole = std::max({v->comma_whole_digits, v->whole_digits, v->dotted_wholes > 0 ? 15 : 0, 1});
    if (exact && whole + v->comma_scale > 38) return std::nullopt;
    if (exact) m.exact = QStringLiteral("DECIMAL(%1,%2)").arg(whole + v->comma_scale).arg(v->comma_scale);
  }
  if (*long_wholes > 0 && m.exact.isEmpty()) {
    const int whole = std::max({v->comma_whole_digits, v->whole_digits, v->dotted_wholes > 0 ? 15 : 0, 1});
    if (v->inexact_wholes > 0 && whole + v->comma_scale > 38) return std::nullopt;
    if (v->inexact_wholes > 0)
      m.exact = QStringLiteral("DECIMAL(%1,%2)").arg(whole + v->comma_scale).arg(v->comma_scale);
  }
  if (v->leading_zeros > 0) {
    m.form = Marks::CODES;
    return m;
  }
  if (commas + multi + decimals->count + rest == 0) return m;
  m.form = commas > 0 || rest > 0 ? Marks::COMMAS : multi > 0 ? Marks::THOUSANDS : Marks::DOTS;
  if (missing->count > 0) {
    // "nan" beside fractions is a float's NaN, which the cast reads.
    const QList<QByteArray> spellings = missing_spellings(*missing, *v);
    for (const QByteArray& w : spellings) {
      const bool nan = NumberText::of(std::string_view(w)).is_number();
      if (nan && (m.form != Marks::COMMAS || !m.exact.isEmpty())) return std::nullopt;
      if (!nan) m.missing.words << QString::fromUtf8(w);
    }
    if (!m.missing.words.isEmpty()) {
      m.missing.count = missing->count;
      m.missing.lines = missing->lines;
      // The lines of "nan" are not told apart from the others'.
      if (m.missing.words.size() != spellings.size()) return std::nullopt;
    }
  }
  m.padded = v->padded_marked - left_padded > 0;
  m.infinities = v->infinities > 0;
  m.grouped = m.form == Marks::COMMAS && rest_whole && v->grouped_commas - left_grouped == commas;
  m.plain = m.form == Marks::COMMAS && v->dotted_commas == 0 && v->dotted_wholes == 0 && missing->count == 0 &&
            !m.padded && !m.infinities && m.exact.isEmpty() && rest == 0 && *long_wholes == 0;
  return m;
}

// Column `c` by its numbers with commas between thousands (MarkForm 7: two commas or more, or a decimal point after
// them): GROUPS where every value on the rows is such a number, a whole number, a decimal of a point, a comma before
// three digits alone ("1,234") or a word for a missing value; TEXT, the values named, where other values break the
// groups ("1,23,4", "12,3456") and are a few; CODES where a whole number is written with a leading zero; none where
// no value is of that form or the counts cannot tell.
std::optional<Marks> comma_groups_of(const CsvDialect& d, int c) {
  const ColumnValues* v = d.scanned_values(c);
  // A file of one column of comma numbers is read under a separator none of its lines holds: as it writes no decimal
  // comma beside a comma separator, a comma alone before three digits there separates thousands. So too in a comma
  // file, whose numbers holding a comma are quoted: commas alone before three digits there are a doubt, said.
  const bool lone =
      (d.sniff.delim == QLatin1String(";") && d.sniff.names.size() == 1) || d.sniff.delim == QLatin1String(",");
  if (!v || (v->comma_grouped == 0 && !(lone && v->grouped_commas > 0))) return std::nullopt;
  // Values of that form on lines the read leaves out (a footer's total) are not the rows'.
  qint64 left = 0, left_grouped = 0, left_commas = 0;
  auto leave_out = [&](const QByteArray& t) {
    const MarkForm f = mark_form(t.constData(), t.size());
    left += f.form == 7;
    left_commas += f.form == 1;
    left_grouped += comma_could_group(f);
  };
  if (!each_value_left_out(d, c, *v, leave_out)) return std::nullopt;
  const std::optional<KindOnRows> others = kind_on_rows(d, c, K::OTHER), missing = kind_on_rows(d, c, K::MISSING_WORD);
  const std::optional<qint64> longs = count_on_rows(d, c, K::LONG_INTEGER);
  if (!others || !missing || !longs) return std::nullopt;
  const qint64 grouped = v->comma_grouped - left, commas = v->grouped_commas - left_grouped;
  // Values that break the groups: decimal commas of another form, and other text of no marked form.
  const qint64 broken = v->comma_decimals - left_commas - commas;
  // With no comma of two groups or a point, a decimal comma of another form makes them all decimal commas.
  if (grouped <= 0 && !(lone && commas > 0 && broken == 0)) return std::nullopt;
  Marks m;
  m.doubt = grouped <= 0;
  // Whole numbers with blanks around them are read as the numbers are, trimmed; numbers the rule reads (more digits
  // than a float keeps, an exponent) by its tally; fields of blanks alone are missing.
  const qint64 rest = others->count - grouped - commas - broken - v->padded_wholes - v->long_numbers.values();
  if (broken > 0 && !v->first_ungrouped.isEmpty() && d.row_line(v->first_ungrouped_line)) {
    m.text.words << QString::fromUtf8(v->first_ungrouped);
    m.text.lines << v->first_ungrouped_line;
  }
  if (rest > 0) {
    for (qsizetype j = 0; j < v->unmarked_lines.size(); ++j) {
      const QByteArray& t = v->unmarked_texts.value(j);
      if (!d.row_line(v->unmarked_lines[j]) || t.trimmed().isEmpty() || missing_marker(t) ||
          NumberText::of(std::string_view(t)).is_number())
        continue;
      m.text.lines << v->unmarked_lines[j];
      const QString text = QString::fromUtf8(t);
      if (m.text.words.size() < 3 && !m.text.words.contains(text)) m.text.words << text;
    }
  }
  if (broken > 0 || rest > 0) {
    // Named where they are a few among the numbers; else the column is text, as any column of words.
    m.text.count = broken + rest;
    std::sort(m.text.lines.begin(), m.text.lines.end());
    if (m.text.lines.size() > K::FIRST_LINES) m.text.lines.resize(K::FIRST_LINES);
    if (m.text.words.isEmpty() || !few_texts_among(grouped + commas + v->count[K::INTEGER], m.text.count))
      return std::nullopt;
    m.form = Marks::TEXT;
    return m;
  }
  // None of another kind; whole numbers written with a leading zero are codes, the column kept as written.
  const qint64 padded_longs = v->padded_long_wholes.values();
  if (v->long_marked > v->comma_grouped_long + padded_longs || v->infinities > 0 || v->dotted_commas > 0)
    return std::nullopt;
  if (v->leading_zeros > 0) {
    m.form = Marks::CODES;
    return m;
  }
  // The type by the number rule over every value: an integer, a float, or an exact decimal where some value has more
  // digits than a float keeps.
  using N = NumberText::Kind;
  NumberTally t = v->comma_grouped_numbers;
  const auto add = [&t](N kind, int whole, int scale, qint64 n) {
    if (n > 0) t.add(kind, whole, scale, n);
  };
  add(N::WHOLE, v->whole_digits, 0, v->count[K::INTEGER]);
  add(N::WHOLE, v->comma_whole_digits + 3, 0, commas);
  add(N::WHOLE, std::min(v->padded_whole_digits, 15), 0, v->padded_wholes - padded_longs);
  t.add(v->padded_long_wholes);
  add(N::FLOAT, v->whole_digits, v->scale, v->count[K::DECIMAL]);
  add(N::WHOLE, v->whole_digits, 0, *longs - std::min(*longs, v->inexact_wholes));
  add(N::WHOLE_INEXACT, v->whole_digits, 0, std::min(*longs, v->inexact_wholes));
  t.add(v->long_numbers);
  const NumberTally::Column column = t.column();
  if (column == NumberTally::Column::LONG || column == NumberTally::Column::BEYOND) {
    // Kept as text so that every digit stays, the first such number named.
    const bool wide = v->comma_grouped_wide > 0;
    if (!wide && column == NumberTally::Column::BEYOND) {
      // A number beyond a float's range beside them: text, said as the number rule says it, the first kept named.
      for (qsizetype j = 0; j < v->unmarked_lines.size(); ++j) {
        const QByteArray& x = v->unmarked_texts.value(j);
        if (!d.row_line(v->unmarked_lines[j]) || NumberText::of(std::string_view(x)).kind != N::BEYOND) continue;
        if (m.first_beyond.isEmpty()) m.first_beyond = QString::fromUtf8(x);
        m.beyond_lines << v->unmarked_lines[j];
      }
      if (m.first_beyond.isEmpty()) return std::nullopt;
      m.form = Marks::RULE;
      m.tally = t;
      return m;
    }
    if (!wide && v->comma_grouped_long == 0) return std::nullopt;
    const qint64 line = wide ? v->first_comma_wide_line : v->first_comma_long_line;
    if (!d.row_line(line)) return std::nullopt;
    m.form = Marks::TEXT;
    m.wide = true;
    m.text.words << QString::fromUtf8(wide ? v->first_comma_wide : v->first_comma_long);
    m.text.lines << line;
    m.text.count = wide ? v->comma_grouped_wide : v->comma_grouped_long;
    return m;
  }
  m.type = column == NumberTally::Column::INTEGER ? QStringLiteral("BIGINT")
           : column == NumberTally::Column::FLOAT ? QStringLiteral("DOUBLE")
                                                  : t.decimal_sql();
  for (const int k : {K::TRUE_FALSE, K::DATE, K::TIMESTAMP, K::TIME, K::DUMP_NULL}) {
    if (k == K::DUMP_NULL && d.sniff.null_word == QLatin1String("\\N")) continue;
    const std::optional<qint64> n = count_on_rows(d, c, k);
    if (!n || *n > 0) return std::nullopt;
  }
  if (missing->count > 0) {
    for (const QByteArray& w : missing_spellings(*missing, *v)) {
      // "nan" is no word for a missing value among numbers a point may write.
      if (NumberText::of(std::string_view(w)).is_number()) return std::nullopt;
      m.missing.words << QString::fromUtf8(w);
    }
    m.missing.count = missing->count;
    m.missing.lines = missing->lines;
  }
  m.form = Marks::GROUPS;
  m.padded = v->padded_marked > 0;
  return m;
}

// The word on a column of marked numbers whose words for a missing value are read as missing.
QString missing_marks_note(const QString& name, const Marks::Values& missing) {
  return QStringLiteral("the number column \"%1\" holds %2 for a missing value, read as missing: %3")
      .arg(name, missing_words_named(missing.words), lines_text(missing.lines, missing.count));
}

// The column read from its text by the marks: dots between thousands dropped, the decimal comma a point, words for a
// missing value missing.
QString marks_expr(const QString& q, const Marks& m, bool dots) {
  const QString bare = m.padded ? QStringLiteral("trim(%1, ' \t')").arg(q) : q;
  QString text = dots ? QStringLiteral("replace(%1, '.', '')").arg(bare) : bare;
  QString value = m.form == Marks::COMMAS   ? QStringLiteral("CAST(replace(%1, ',', '.') AS DOUBLE)").arg(text)
                  : m.form == Marks::GROUPS ? QStringLiteral("CAST(replace(%1, ',', '') AS %2)").arg(bare, m.type)
                                            : QStringLiteral("CAST(%1 AS BIGINT)").arg(text);
  // Exact decimals by the number rule, which reads an exponent too.
  if (m.form == Marks::GROUPS && m.type.startsWith(QLatin1String("DECIMAL")))
    value = exact_decimal_expr(QStringLiteral("replace(%1, ',', '')").arg(q), m.type, '.');
  // Exact decimals by the number rule, which reads blanks and dots between thousands too.
  if (!m.exact.isEmpty()) value = exact_decimal_expr(q, m.exact, ',');
  // Infinities by their words: the counts found no other value of letters.
  if (m.infinities)
    value = QStringLiteral(
                "CASE WHEN lower(%1) IN ('inf', '+inf', 'infinity', '+infinity') THEN CAST('inf' AS DOUBLE) "
                "WHEN lower(%1) IN ('-inf', '-infinity') THEN CAST('-inf' AS DOUBLE) ELSE %2 END")
                .arg(bare, value);
  return m.missing.words.isEmpty() ? value : missing_words_expr(q, m.missing.words, value);
}

}  // namespace

QList<int> settle_marks_by_scan(const CsvDialect& d, const QStringList& names, int counted, NumberPlan& plan) {
  QList<int> open;
  const qsizetype columns = std::min(names.size(), plan.types.size());
  // Commas between thousands, in a file of any separator: such a column writes no decimal comma.
  QList<int> grouped;
  for (int c = 0; c < columns && c < counted; ++c) {
    const std::optional<Marks> m = comma_groups_of(d, c);
    if (!m) continue;
    grouped << c;
    const QString& name = names[c];
    QStringList unnamed;
    plan.to_text(c, name, unnamed);
    if (m->form == Marks::RULE) {
      type_by_tally(
          plan, c, name, m->tally, [&] { return m->first_beyond; }, '.',
          lines_text(m->beyond_lines, m->tally.count(NumberText::Kind::BEYOND)));
      continue;
    }
    if (m->form == Marks::TEXT && m->wide) {
      plan.marks_notes << QStringLiteral(
                              "the column \"%1\" holds numbers with commas between thousands of more digits "
                              "than a float keeps and than an exact decimal of 38 digits holds (\"%2\") and was "
                              "kept as text so that every digit stays: %3")
                              .arg(name, m->text.words.value(0), lines_text(m->text.lines, m->text.count));
      continue;
    }
    if (m->form == Marks::CODES) {
      const ColumnValues* v = d.scanned_values(c);
      plan.marks_notes << leading_zero_note(name, QString::fromUtf8(v->first_leading_zero),
                                            lines_on_rows_text(d, v->leading_zero_lines, v->leading_zeros));
      continue;
    }
    if (m->form == Marks::TEXT) {
      plan.marks_notes << kept_as_text_note(name, QStringLiteral("number"), m->text.words,
                                            lines_text(m->text.lines, m->text.count));
      continue;
    }
    plan.float_text[c] = false;
    plan.thousands[c] = true;
    plan.comma_groups.insert(c, m->type);
    if (m->doubt) {
      const ColumnValues* v = d.scanned_values(c);
      plan.marks_notes << comma_doubt_note(
          name, QString::fromUtf8(v->first_grouped.isEmpty() ? v->first_grouped_any : v->first_grouped),
          lines_on_rows_text(d, v->grouped_lines, v->grouped_commas));
    } else {
      plan.comma_group_names << name;
    }
    plan.marks_by_scan.insert(c, marks_expr(quote_identifier(name), *m, false));
    if (!m->missing.words.isEmpty()) {
      plan.marks_missing.insert(c, m->missing.words);
      plan.marks_notes << missing_marks_note(name, m->missing);
    }
  }
  // In a comma file, a value holding a comma is quoted: only columns of such values are read by their marks.
  const bool comma_file = d.sniff.delim == QLatin1String(",");
  const auto unmarked = [&](int c) {
    const ColumnValues* v = d.scanned_values(c);
    return comma_file && (!v || v->comma_decimals == 0);
  };
  QList<std::optional<Marks>> marks;
  QList<int> checked;
  // A column writes decimal commas; of them, one not before three digits alone ("2,5", "1.234,5").
  bool commas = false, clear_commas = false;
  for (int c = 0; c < columns; ++c) {
    marks << (c < counted && !grouped.contains(c) && !unmarked(c) ? marks_of(d, c) : std::nullopt);
    // There, a column of words holding a few such numbers ("a,b", "7,5") is text, nothing said.
    if (comma_file && marks.last() && marks.last()->form == Marks::TEXT) {
      const ColumnValues* v = d.scanned_values(c);
      if (!few_texts_among(v->comma_decimals + v->count[K::INTEGER] + v->count[K::DECIMAL], marks.last()->text.count)) {
        marks.last() = std::nullopt;
        continue;
      }
    }
    if (grouped.contains(c) || unmarked(c)) continue;
    if (!marks.last() && d.scanned_values(c)) {
      checked << c;
      const ColumnValues* v = d.scanned_values(c);
      commas = commas || v->comma_decimals > 0;
      clear_commas = clear_commas || v->comma_decimals > v->grouped_commas;
    } else if (!marks.last()) {
      open << c;
    }
    commas = commas || (marks.last() && marks.last()->form == Marks::COMMAS);
    clear_commas = clear_commas || (marks.last() && marks.last()->form == Marks::COMMAS && !marks.last()->grouped);
  }
  // Columns the counts describe but do not settle (a value of no counted form the scan does not keep): decimal commas
  // where the column writes some, dots between thousands where it writes a million or another column writes decimal
  // commas, each value read by the checked rule (a value it does not take stops the read, which names it); else the
  // point's rule.
  for (const int c : checked) {
    const ColumnValues* v = d.scanned_values(c);
    const bool comma_column = v->comma_decimals > 0;
    if (!comma_column && !(v->dotted_wholes > 0 && (commas || v->multi_dotted > 0))) continue;
    QStringList unnamed;
    plan.to_text(c, names[c], unnamed);
    plan.float_text[c] = false;
    (comma_column ? plan.decimal_comma : plan.thousands)[c] = true;
    (comma_column ? plan.decimal_comma_names : plan.thousands_names) << names[c];
  }
  for (int c = 0; c < columns; ++c) {
    if (!marks[c] || marks[c]->form == Marks::NONE) continue;
    const Marks& m = *marks[c];
    const QString& name = names[c];
    const QString q = quote_identifier(name);
    if (m.form == Marks::RULE) {
      // Beyond a float's range, or more digits than a decimal holds: text, said as the number rule says it.
      type_by_tally(
          plan, c, name, m.tally, [&] { return m.first_beyond; }, ',',
          m.beyond_lines.isEmpty() ? QString() : lines_text(m.beyond_lines));
      continue;
    }
    if (m.form == Marks::TEXT) {
      QStringList unnamed;
      plan.to_text(c, name, unnamed);
      plan.marks_notes << kept_as_text_note(name, QStringLiteral("number"), m.text.words,
                                            lines_text(m.text.lines, m.text.count));
      continue;
    }
    if (m.form == Marks::CODES) {
      QStringList unnamed;
      plan.to_text(c, name, unnamed);
      const ColumnValues* v = d.scanned_values(c);
      plan.marks_notes << leading_zero_note(name, QString::fromUtf8(v->first_leading_zero),
                                            lines_on_rows_text(d, v->leading_zero_lines, v->leading_zeros));
      continue;
    }
    if (m.form == Marks::DOTS && !commas) {
      // Where no column writes a decimal comma, a dot between three digits reads as a decimal point, with a word; the
      // whole numbers beside it (which the first rows alone may have typed as integers) read as floats. Words for a
      // missing value among the first rows leave it text there: the counts hold every other value a number.
      const ColumnValues* v = d.scanned_values(c);
      const bool number = plan.types[c] == QLatin1String("DOUBLE") || plan.types[c] == QLatin1String("BIGINT") ||
                          (plan.types[c] == QLatin1String("VARCHAR") && !m.missing.words.isEmpty());
      if (number && open.isEmpty()) {
        plan.types[c] = QStringLiteral("DOUBLE");
        plan.thousands_doubt << mark_doubt_note(
            name, QString::fromUtf8(v->first_dotted.isEmpty() ? v->first_dotted_any : v->first_dotted), '.',
            lines_on_rows_text(d, v->dotted_lines, v->dotted_wholes));
      }
      if (!open.isEmpty()) open << c;
      continue;
    }
    if (m.form == Marks::DOTS && !open.isEmpty()) {
      // A column the counts leave open may write decimal commas: the first rows decide.
      open << c;
      continue;
    }
    plan.types[c] = m.exact.isEmpty() ? QStringLiteral("VARCHAR") : m.exact;
    plan.float_text[c] = false;
    if (m.form == Marks::COMMAS) {
      plan.decimal_comma[c] = true;
      // Commas before three digits alone, where no column writes another decimal comma: decimal commas, with a word.
      const ColumnValues* v = d.scanned_values(c);
      if (m.grouped && !clear_commas)
        plan.thousands_doubt << mark_doubt_note(
            name, QString::fromUtf8(v->first_grouped.isEmpty() ? v->first_grouped_any : v->first_grouped), ',',
            lines_on_rows_text(d, v->grouped_lines, v->grouped_commas));
      else
        plan.decimal_comma_names << name;
      if (m.plain && !comma_file) plan.engine_commas << c;
    } else {
      plan.thousands[c] = true;
      plan.thousands_names << name;
    }
    plan.marks_by_scan.insert(c, marks_expr(q, m, !m.plain));
    if (!m.missing.words.isEmpty()) {
      plan.marks_missing.insert(c, m.missing.words);
      plan.marks_notes << missing_marks_note(name, m.missing);
    }
  }
  std::sort(open.begin(), open.end());
  plan.marks_open = open;
  return open;
}

NumberSettling settle_number_by_scan(const CsvDialect& d, int c, const QString& name, bool typed_read_keeps,
                                     bool decimal_comma_file, NumberPlan& plan) {
  NumberSettling out;
  const QString type = plan.types[c];
  const bool number = type == QLatin1String("BIGINT") || type == QLatin1String("DOUBLE");
  // A number column every value of which is of a form the engine's typed read keeps: nothing to settle.
  if (typed_read_keeps) {
    const ColumnValues* v = d.scanned_values(c);
    if (!v || v->leading_zeros == 0) return out;
  }
  NumberOdds odds;
  const auto t = number_tally_by_scan(d, c, d.sniff.null_word == QLatin1String("\\N"), odds);
  if (!t) return out;
  using Column = NumberTally::Column;
  const Column column = t->column();
  const QString q = quote_identifier(name);
  QStringList unnamed;
  if (column != Column::TEXT && column != Column::EMPTY && !odds.leading_zero.isEmpty()) {
    // Whole numbers written with a leading zero are codes (zip codes, "007"), kept as written.
    plan.to_text(c, name, unnamed);
    out.note = leading_zero_note(name, odds.leading_zero, odds.leading_zero_lines);
    out.settled = true;
    return out;
  }
  // Decimal commas and dots between thousands the counts left open are decided by the first rows.
  if (decimal_comma_file && plan.marks_open.contains(c)) return out;
  // Exact decimals beside words for a missing value: the words are missing, the decimals exact.
  const bool decimals = column == Column::DECIMAL && odds.missing_count > 0;
  if (column == Column::INTEGER || column == Column::FLOAT || decimals) {
    const QString sql_type = column == Column::INTEGER ? QStringLiteral("BIGINT")
                             : decimals                ? t->decimal_sql()
                                                       : QStringLiteral("DOUBLE");
    plan.types[c] = sql_type;
    plan.float_text[c] = false;
    out.settled = true;
    if (odds.missing_count == 0 && !odds.texts) return out;
    // Read as text: each value is a number by the rule (blanks around, "inf", "1e5"), or a word for a missing value.
    const QString value =
        decimals ? exact_decimal_expr(q, sql_type, '.') : QStringLiteral("CAST(trim(%1) AS %2)").arg(q, sql_type);
    if (odds.missing_count == 0) {
      out.expr = value;
      out.settled = true;
      return out;
    }
    out.expr = missing_words_expr(q, odds.missing_words, value);
    out.missing = odds.missing_words;
    out.note =
        QStringLiteral("the number column \"%1\" holds %2 for a missing value, read as missing: %3")
            .arg(name, missing_words_named(odds.missing_words), lines_text(odds.missing_lines, odds.missing_count));
    out.settled = true;
    return out;
  }
  // Text among numbers, by the whole file's counts whatever the first rows held: the column is its text, with the
  // values and lines that made it so where they are a few (codes the engine takes for numbers, "0x1F", among them).
  const bool texts = column == Column::TEXT && odds.texts_counted && !odds.text_values.isEmpty();
  // Text among decimal marks is named by them (settle_marks_by_scan).
  if (texts && d.sniff.delim != QLatin1String(","))
    if (const std::optional<Marks> m = marks_of(d, c); m && (m->form == Marks::TEXT || m->form == Marks::RULE))
      return out;
  // So are texts that stand alone on the first rows of a one-column file, however small: the header is a guess there.
  const qint64 own = t->values() - t->count(NumberText::Kind::TEXT);
  const bool named = texts && (few_texts_among(own, odds.text_count) ||
                               (own > 0 && d.texts_only_first_rows(odds.text_lines, odds.text_count)));
  if (named || (texts && number)) {
    plan.to_text(c, name, unnamed);
    if (named)
      out.note = kept_as_text_note(name, QStringLiteral("number"), odds.text_values,
                                   lines_text(odds.text_lines, odds.text_count));
    out.settled = true;
    return out;
  }
  // Exact decimals the sniffer left as text ("+000123456789012345.5"), and numbers no type holds as written among
  // such text (beyond a float's range, more digits than a decimal holds, whole numbers beyond 64 bits): text, said.
  if (!number && column != Column::DECIMAL && !held_by_no_type(column)) return out;
  if (column == Column::TEXT && odds.codes_only && type == QLatin1String("BIGINT")) {
    // Hexadecimal, binary and octal codes the engine takes for numbers are text, as written.
    plan.to_text(c, name, unnamed);
  } else if (odds.missing_count > 0) {
    return out;
  } else {
    // The lines of the numbers that keep the column as text (beyond a float's range, or whole numbers beyond 64
    // bits): the texts kept are the column's first, so those among them are the first of such numbers.
    const bool wide = column == Column::WIDE_INTEGER;
    const qint64 kept = t->count(wide ? NumberText::Kind::WIDE_WHOLE : NumberText::Kind::BEYOND);
    const QList<qint64>& lines = wide ? odds.wide_lines : odds.beyond_lines;
    type_by_tally(
        plan, c, name, *t, [&] { return odds.first_beyond; }, '.',
        lines.isEmpty() ? QString() : lines_text(lines, kept));
  }
  out.settled = true;
  return out;
}

QList<LoadRecord::Column> column_records(const CsvSniff& s, const NumberPlan& plan, const QStringList& names,
                                         const QHash<int, QStringList>& missing, const QList<int>& own_form) {
  QList<LoadRecord::Column> out;
  for (int c = 0; c < names.size(); ++c) {
    LoadRecord::Column col;
    col.name = names[c];
    col.kind = column_kind(plan, c);
    // A column of dates and times read beside dates is read in the engine's own form.
    if (col.kind == QLatin1String("date")) col.format = s.date_format;
    if (col.kind == QLatin1String("timestamp") && !own_form.contains(c)) col.format = s.timestamp_format;
    if (plan.decimal_comma.value(c)) col.decimal_mark = QStringLiteral(",");
    col.thousands = plan.thousands.value(c);
    if (plan.comma_groups.contains(c)) col.thousands_mark = QStringLiteral(",");
    if (col.kind != QLatin1String("text")) {
      col.missing = missing.contains(c) ? missing.value(c) : plan.marks_missing.value(c);
      if (!s.null_word.isEmpty()) col.missing << s.null_word;
    }
    out << col;
  }
  return out;
}

}  // namespace tavrixcore::engine::delimited
