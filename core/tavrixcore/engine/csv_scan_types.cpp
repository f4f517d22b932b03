#include "tavrixcore/engine/csv_scan_types.h"

#include <QRegularExpression>
#include <algorithm>

#include "tavrixcore/engine/csv_number_marks.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine::delimited {

namespace {

using K = ColumnValues;

// The values of one kind on the lines the read keeps as rows.
struct OnRows {
  qint64 count = 0;
  QList<qint64> lines;      // the first of them
  QList<QByteArray> texts;  // theirs, of the kinds whose texts the scan keeps
};

// None where lines left out of the read may stand among the values whose lines the scan did not keep (the lines
// above the header come first, and are kept).
std::optional<OnRows> on_rows(const CsvDialect& d, int c, const ColumnValues& v, int k) {
  // Values beyond the first lines kept on lines the read leaves out, by their texts.
  std::optional<qint64> left = 0;
  if (v.count[k] > K::FIRST_LINES && d.lines_left_out() && !(left = d.left_out_of_kind(c, k))) return std::nullopt;
  OnRows out;
  qint64 not_rows = *left;
  for (qsizetype j = 0; j < v.first_lines[k].size(); ++j) {
    const qint64 line = v.first_lines[k][j];
    if (!d.row_line(line)) {
      ++not_rows;
      continue;
    }
    out.lines << line;
    out.texts << v.first_texts[k].value(j);
  }
  out.count = v.count[k] - not_rows;
  return out;
}

// Whether the rows hold a value of kind k; none where the scan cannot tell.
std::optional<bool> any_on_rows(const CsvDialect& d, int c, const ColumnValues& v, int k) {
  const std::optional<OnRows> r = on_rows(d, c, v, k);
  if (!r) return std::nullopt;
  return r->count > 0;
}

// The first `n` of two ascending lists of first lines, merged.
QList<qint64> merged(const QList<qint64>& a, const QList<qint64>& b) {
  QList<qint64> out = a + b;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (out.size() > K::FIRST_LINES) out.resize(K::FIRST_LINES);
  return out;
}

void add_value(QStringList& values, const QByteArray& text) {
  const QString v = QString::fromUtf8(text);
  if (values.size() < 3 && !values.contains(v)) values << v;
}

// The Form bits of the values a read of `type` with `format` takes as they are; none for a format not known here.
std::optional<unsigned> forms_read(const QString& type, const QString& format) {
  if (type == QLatin1String("TIME")) return K::SECOND_FRACTION | K::NO_SECONDS;
  struct DateForm {
    const char* format;
    unsigned forms;
  };
  static constexpr DateForm dates[] = {
      {"%Y-%m-%d", K::DASH | K::YEAR_FIRST},
      {"%Y/%m/%d", K::SLASH | K::YEAR_FIRST},
      {"%Y.%m.%d", K::DOT | K::YEAR_FIRST},
      {"%d-%m-%Y", K::DASH | K::YEAR_LAST | K::ORDER_TELLS | K::NOT_MONTH_FIRST},
      {"%d/%m/%Y", K::SLASH | K::YEAR_LAST | K::ORDER_TELLS | K::NOT_MONTH_FIRST},
      {"%d.%m.%Y", K::DOT | K::YEAR_LAST | K::ORDER_TELLS | K::NOT_MONTH_FIRST},
      {"%m-%d-%Y", K::DASH | K::YEAR_LAST | K::ORDER_TELLS | K::NOT_DAY_FIRST},
      {"%m/%d/%Y", K::SLASH | K::YEAR_LAST | K::ORDER_TELLS | K::NOT_DAY_FIRST},
      {"%m.%d.%Y", K::DOT | K::YEAR_LAST | K::ORDER_TELLS | K::NOT_DAY_FIRST},
  };
  const bool date = type == QLatin1String("DATE");
  if (!date && type != QLatin1String("TIMESTAMP")) return std::nullopt;
  // The engine's own form: ISO dates, and times after 'T' or a blank.
  if (format.isEmpty())
    return date ? K::DASH | K::YEAR_FIRST
                : K::DASH | K::YEAR_FIRST | K::T_BETWEEN | K::BLANK_BETWEEN | K::SECOND_FRACTION | K::NO_SECONDS;
  for (const DateForm& f : dates) {
    const QString day = QLatin1String(f.format);
    if (date && format == day) return f.forms;
    if (!date && format == day + QLatin1String(" %H:%M:%S")) return f.forms | K::BLANK_BETWEEN;
    if (!date && format == day + QLatin1String("T%H:%M:%S")) return f.forms | K::T_BETWEEN;
    if (!date && format == day + QLatin1String(" %H:%M")) return f.forms | K::BLANK_BETWEEN | K::NO_SECONDS;
    if (!date && format == day + QLatin1String("T%H:%M")) return f.forms | K::T_BETWEEN | K::NO_SECONDS;
  }
  return std::nullopt;
}

// The timestamps of a column a read with `format` does not take for their seconds: those with seconds where it reads
// hours and minutes alone ("%d/%m/%Y %H:%M"), those without where it reads seconds; the engine's own form takes both.
struct OtherStamps {
  qint64 count = 0;
  QList<qint64> lines;      // the first of them
  QList<QByteArray> texts;  // theirs
};
OtherStamps stamps_of_other_form(const ColumnValues& v, const QString& format) {
  if (format.isEmpty()) return {};
  const int form = format.endsWith(QLatin1String("%H:%M")) ? 0 : 1;
  return {form == 0 ? v.count[K::TIMESTAMP] - v.minute_stamps : v.minute_stamps, v.stamp_lines[form],
          v.stamp_texts[form]};
}

}  // namespace

std::optional<OddValues> time_values_by_scan(DbConnection&, const CsvDialect& d, int c, const QString& type,
                                             const QString& format) {
  const ColumnValues* v = d.scanned_values(c);
  const QString base = type.startsWith(QLatin1String("TIMESTAMP")) ? QStringLiteral("TIMESTAMP") : type;
  if (!v) return std::nullopt;
  // Instants (a UTC offset: other text to the scan) beside local dates and times are no one kind: those are the
  // column's own kind and the instants its other text. Instants alone are the engine's to read.
  const bool zoned = type == QLatin1String("TIMESTAMP WITH TIME ZONE");
  qint64 local_dates = 0;
  if (zoned) {
    const std::optional<bool> stamps = any_on_rows(d, c, *v, K::TIMESTAMP);
    const std::optional<OnRows> dates = on_rows(d, c, *v, K::DATE);
    if (!stamps || !dates || (!*stamps && dates->count == 0)) return std::nullopt;
    local_dates = dates->count;
  }
  const QString read_format = zoned ? QString() : format;
  const int own = base == QLatin1String("DATE") ? K::DATE : base == QLatin1String("TIME") ? K::TIME : K::TIMESTAMP;
  const std::optional<unsigned> forms = forms_read(base, read_format);
  if (!forms) return std::nullopt;
  // ISO dates beside ISO dates with a time of day: a column of dates and times.
  const bool iso = base == QLatin1String("DATE") && (*forms & (K::DASH | K::YEAR_FIRST)) == (K::DASH | K::YEAR_FIRST) &&
                   !(v->forms & (K::SLASH | K::DOT | K::YEAR_LAST));
  const unsigned time_forms = K::T_BETWEEN | K::BLANK_BETWEEN | K::SECOND_FRACTION | K::NO_SECONDS;
  // Timestamps of the other form of seconds are other text; where lines are left out of the read, the scan cannot tell
  // which of them stand on rows.
  const OtherStamps stamps = own == K::TIMESTAMP ? stamps_of_other_form(*v, read_format) : OtherStamps{};
  if (stamps.count > 0 && d.lines_left_out()) return std::nullopt;
  if (v->forms & ~(*forms | (iso ? time_forms : 0U) | (stamps.count > 0 ? unsigned(K::NO_SECONDS) : 0U)))
    return std::nullopt;
  const std::optional<OnRows> own_values = on_rows(d, c, *v, own);
  if (!own_values) return std::nullopt;
  if (v->counted_out()) {
    // More other values than the scan keeps: the column is its text, the first of them named.
    const std::optional<OnRows> other = on_rows(d, c, *v, K::OTHER);
    if (!other) return std::nullopt;
    OddValues out;
    out.own_kind = own_values->count - stamps.count + local_dates;
    out.others = other->count + stamps.count;
    out.other_lines = merged(other->lines, stamps.lines);
    for (const QByteArray& t : other->texts)
      if (!t.isEmpty()) add_value(out.other_values, t);
    return out;
  }
  // Values of kinds whose texts the scan does not keep: it cannot tell what they are.
  for (const int k :
       {K::INTEGER, K::LONG_INTEGER, K::DECIMAL, K::TRUE_FALSE, K::DUMP_NULL, K::DATE, K::TIMESTAMP, K::TIME}) {
    if (k == own || (k == K::DUMP_NULL && d.sniff.null_word == QLatin1String("\\N")) || (iso && k == K::TIMESTAMP) ||
        (zoned && k == K::DATE))
      continue;
    const std::optional<bool> any = any_on_rows(d, c, *v, k);
    if (!any || *any) return std::nullopt;
  }
  const std::optional<OnRows> missing = on_rows(d, c, *v, K::MISSING_WORD);
  const std::optional<OnRows> other = on_rows(d, c, *v, K::OTHER);
  if (!missing || !other) return std::nullopt;
  OddValues out;
  out.own_kind = own_values->count;
  out.own_lines = own_values->lines;
  out.own_kind += local_dates;
  if (iso) {
    const std::optional<OnRows> stamps = on_rows(d, c, *v, K::TIMESTAMP);
    if (!stamps) return std::nullopt;
    out.stamps = stamps->count;
    out.stamp_lines = stamps->lines;
  }
  out.missing = missing->count;
  out.missing_lines = missing->lines;
  if (out.missing > 0)
    for (const QByteArray& w : v->missing_words) out.missing_words << QString::fromUtf8(w);
  QList<QByteArray> others;
  QList<qint64> blank_missing;
  for (qsizetype j = 0; j < other->texts.size(); ++j) {
    const QByteArray& t = other->texts[j];
    // A value the scan does not hold whole: it cannot tell what it is.
    if (t.isEmpty()) return std::nullopt;
    // Blanks alone are missing, as an empty field.
    if (t.trimmed().isEmpty() || missing_marker(t)) {
      ++out.missing;
      blank_missing << other->lines[j];
      if (!out.missing_words.contains(QString::fromUtf8(t))) out.missing_words << QString::fromUtf8(t);
      continue;
    }
    others << t;
    out.other_lines << other->lines[j];
    add_value(out.other_values, t);
  }
  if (stamps.count > 0) {
    // Named in the order of their lines among the other texts.
    QList<std::pair<qint64, QByteArray>> texts;
    for (qsizetype j = 0; j < out.other_lines.size() && j < others.size(); ++j)
      texts << std::pair{out.other_lines[j], others[j]};
    for (qsizetype j = 0; j < stamps.lines.size(); ++j) texts << std::pair{stamps.lines[j], stamps.texts.value(j)};
    std::sort(texts.begin(), texts.end());
    out.other_values.clear();
    for (const auto& [line, t] : texts) add_value(out.other_values, t);
    out.other_lines = merged(out.other_lines, stamps.lines);
    out.own_kind -= stamps.count;
  }
  out.others = others.size() + stamps.count;
  out.missing_lines = merged(out.missing_lines, blank_missing);
  return out;
}

std::optional<QString> date_format_by_scan(const CsvDialect& d, int c, bool beside_others) {
  const ColumnValues* v = d.scanned_values(c);
  if (!v) return std::nullopt;
  for (int k = K::INTEGER; k < K::KINDS; ++k) {
    // Words for a missing value (blanks alone among them) tell no format.
    if ((beside_others && k == K::OTHER) || k == K::MISSING_WORD) continue;
    const std::optional<OnRows> r = on_rows(d, c, *v, k);
    if (!r || (k != K::DATE && r->count > 0) || (k == K::DATE && r->count == 0)) return std::nullopt;
  }
  return year_last_date_format(v->forms);
}

std::optional<QString> year_last_date_format(unsigned f) {
  const int seps = !!(f & K::DASH) + !!(f & K::SLASH) + !!(f & K::DOT);
  if (seps != 1 || !(f & K::YEAR_LAST) || (f & K::YEAR_FIRST)) return std::nullopt;
  // Where either order reads every date (no day past 12), the day first, as the engine's sniffer reads such dates
  // where no other value stands beside them.
  const bool day_first = !(f & K::NOT_DAY_FIRST), month_first = !(f & K::NOT_MONTH_FIRST);
  if (!day_first && !month_first) return std::nullopt;
  const QChar sep = f & K::DASH ? QLatin1Char('-') : f & K::SLASH ? QLatin1Char('/') : QLatin1Char('.');
  return (day_first ? QStringLiteral("%d%1%m%1%Y") : QStringLiteral("%m%1%d%1%Y")).arg(sep);
}

std::optional<QString> year_last_stamp_format(unsigned f, qint64 stamps, qint64 minute_stamps) {
  const std::optional<QString> day = year_last_date_format(f);
  if (!day || stamps == 0 || (f & K::SECOND_FRACTION) || ((f & K::T_BETWEEN) && (f & K::BLANK_BETWEEN)))
    return std::nullopt;
  if (minute_stamps > 0 && minute_stamps < stamps) return std::nullopt;
  return *day + (f & K::T_BETWEEN ? QStringLiteral("T%H:%M") : QStringLiteral(" %H:%M")) +
         (minute_stamps == stamps ? QString() : QStringLiteral(":%S"));
}

std::optional<StampsBesideDates> stamps_beside_dates_formats(unsigned f, qint64 stamps, qint64 minute_stamps) {
  const std::optional<QString> date = year_last_date_format(f);
  if (!date || stamps == 0) return std::nullopt;
  const bool minutes = minute_stamps == stamps, seconds = minute_stamps == 0;
  StampsBesideDates out;
  out.one_form = (minutes || seconds) && !(f & K::SECOND_FRACTION) && !((f & K::T_BETWEEN) && (f & K::BLANK_BETWEEN));
  out.date = *date;
  out.stamp = *date + (f & K::T_BETWEEN ? QLatin1Char('T') : QLatin1Char(' ')) +
              (minutes ? QStringLiteral("%H:%M") : QStringLiteral("%H:%M:%S"));
  return out;
}

bool either_order_reads(unsigned f) { return (f & K::ORDER_TELLS) && !(f & (K::NOT_DAY_FIRST | K::NOT_MONTH_FIRST)); }

StampFormat stamp_format_by_scan(const CsvDialect& d, int c) {
  const ColumnValues* v = d.scanned_values(c);
  if (!v || d.lines_left_out()) return {};
  for (int k = K::INTEGER; k < K::KINDS; ++k) {
    const std::optional<OnRows> r = on_rows(d, c, *v, k);
    if (!r || (k != K::TIMESTAMP && r->count > 0) || (k == K::TIMESTAMP && r->count == 0)) return {};
  }
  const unsigned f = v->forms;
  const int seps = !!(f & K::DASH) + !!(f & K::SLASH) + !!(f & K::DOT);
  if (seps != 1 || !(f & K::YEAR_LAST) || (f & K::YEAR_FIRST)) return {};
  StampFormat out;
  if ((f & K::T_BETWEEN) && (f & K::BLANK_BETWEEN)) {
    // A 'T' beside a blank before the time: no one format reads them all; the first of the mark the first value has
    // not.
    const int later = v->mark_lines[0] > v->mark_lines[1] ? 0 : 1;
    if (v->mark_lines[later] == 0) return {};
    out.other_values << QString::fromUtf8(v->mark_texts[later]);
    out.other_lines << v->mark_lines[later];
    out.others = 1;
    return out;
  }
  if (!(f & K::NO_SECONDS)) return {};
  const bool day_first = !(f & K::NOT_DAY_FIRST), month_first = !(f & K::NOT_MONTH_FIRST);
  if (day_first == month_first) return {};
  if (v->minute_stamps < v->count[K::TIMESTAMP]) {
    // Hours and minutes beside seconds: no one format reads them all; the first of the form the first value is not.
    const int later = v->stamp_lines[0].value(0) > v->stamp_lines[1].value(0) ? 0 : 1;
    for (const QByteArray& t : v->stamp_texts[later]) add_value(out.other_values, t);
    out.other_lines = v->stamp_lines[later];
    out.others = later == 0 ? v->count[K::TIMESTAMP] - v->minute_stamps : v->minute_stamps;
    return out;
  }
  if (f & K::SECOND_FRACTION) return {};
  const QChar sep = f & K::DASH ? QLatin1Char('-') : f & K::SLASH ? QLatin1Char('/') : QLatin1Char('.');
  out.format = (day_first ? QStringLiteral("%d%1%m%1%Y") : QStringLiteral("%m%1%d%1%Y")).arg(sep) +
               (f & K::T_BETWEEN ? QStringLiteral("T%H:%M") : QStringLiteral(" %H:%M"));
  return out;
}

QString date_order_by_scan(const CsvDialect& d, const QList<int>& dates, const QString& format, bool stamps) {
  QString other = format;
  if (format.startsWith(QLatin1String("%d")))
    other.replace(0, 2, QStringLiteral("%m")).replace(3, 2, QStringLiteral("%d"));
  else if (format.startsWith(QLatin1String("%m")))
    other.replace(0, 2, QStringLiteral("%d")).replace(3, 2, QStringLiteral("%m"));
  const QString type = stamps ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATE");
  const std::optional<unsigned> now = forms_read(type, format);
  const std::optional<unsigned> then = forms_read(type, other);
  if (other == format || !now || !then || dates.isEmpty()) return format;
  bool needed = false;
  for (const int c : dates) {
    const ColumnValues* v = d.scanned_values(c);
    if (!v || (v->forms & ~*then)) return format;
    if (v->forms & ~*now) needed = true;
  }
  return needed ? other : format;
}

std::optional<OddValues> true_false_values_by_scan(const CsvDialect& d, int c) {
  const ColumnValues* v = d.scanned_values(c);
  // Beyond the other values kept, plain text alone: other text, each.
  if (!v || (v->counted_out() && !v->others_beyond_kept_plain())) return std::nullopt;
  for (const int k : {K::INTEGER, K::LONG_INTEGER, K::DECIMAL, K::DUMP_NULL, K::DATE, K::TIMESTAMP, K::TIME}) {
    if (k == K::DUMP_NULL && d.sniff.null_word == QLatin1String("\\N")) continue;
    const std::optional<bool> any = any_on_rows(d, c, *v, k);
    if (!any || *any) return std::nullopt;
  }
  const std::optional<OnRows> missing = on_rows(d, c, *v, K::MISSING_WORD);
  const std::optional<OnRows> other = on_rows(d, c, *v, K::OTHER);
  if (!missing || !other) return std::nullopt;
  const std::optional<OnRows> own = on_rows(d, c, *v, K::TRUE_FALSE);
  if (!missing || !other || !own) return std::nullopt;
  OddValues out;
  out.own_kind = own->count;
  // Words for a missing value, and blanks alone, are counted apart; beside other text they are other text too.
  out.missing = missing->count;
  out.missing_lines = missing->lines;
  if (out.missing > 0)
    for (const QByteArray& w : v->missing_words) out.missing_words << QString::fromUtf8(w);
  out.others = missing->count;
  out.other_lines = missing->lines;
  QList<qint64> lines, blank_lines;
  QList<std::pair<qint64, QByteArray>> texts;
  for (qsizetype j = 0; j < missing->lines.size(); ++j) texts << std::pair{missing->lines[j], missing->texts[j]};
  for (qsizetype j = 0; j < other->texts.size(); ++j) {
    const QByteArray& t = other->texts[j];
    if (t.isEmpty()) return std::nullopt;
    // Any case, blanks around: true or false all the same.
    const QByteArray word = t.trimmed().toLower();
    if (word == "true" || word == "false") {
      ++out.own_kind;
      continue;
    }
    if (word.isEmpty()) {
      ++out.missing;
      blank_lines << other->lines[j];
      if (!out.missing_words.contains(QString::fromUtf8(t))) out.missing_words << QString::fromUtf8(t);
    }
    ++out.others;
    lines << other->lines[j];
    texts << std::pair{other->lines[j], t};
  }
  const qint64 beyond = other->count - other->texts.size();
  out.others += beyond;
  out.other_lines = merged(out.other_lines, lines);
  // The lines of others beyond those kept follow the last kept: words for a missing value past it may not be the first.
  if (beyond > 0 && !other->lines.isEmpty())
    out.other_lines.erase(std::upper_bound(out.other_lines.begin(), out.other_lines.end(), other->lines.last()),
                          out.other_lines.end());
  out.missing_lines = merged(out.missing_lines, blank_lines);
  std::sort(texts.begin(), texts.end());
  for (const auto& [line, t] : texts) add_value(out.other_values, t);
  return out;
}

// Whether the OTHER values of a column holding long numbers are told apart: those that are no long number all among
// the texts kept, and every long number on a line the read keeps as a row.
static bool long_numbers_on_rows(const CsvDialect& d, const ColumnValues& v) {
  qint64 kept_others = 0;
  for (qsizetype j = 0; j < v.first_texts[K::OTHER].size(); ++j) {
    const QByteArray& text = v.first_texts[K::OTHER][j];
    const bool long_number = ColumnValues::long_number(text.constData(), text.size());
    if (long_number && !d.row_line(v.first_lines[K::OTHER].value(j))) return false;
    kept_others += !long_number;
  }
  // Long numbers beyond the lines kept may stand on lines left out.
  if (d.lines_left_out() && v.count[K::OTHER] > K::FIRST_LINES) return false;
  return v.count[K::OTHER] - v.long_numbers.values() == kept_others;
}

// Adds the lines and the first three distinct texts of values that are no number.
static void add_texts(NumberOdds& odds, const QList<qint64>& lines, const QList<QByteArray>& texts) {
  odds.text_lines += lines;
  for (const QByteArray& text : texts) {
    const QString v = QString::fromUtf8(text);
    if (odds.text_values.size() < 3 && !odds.text_values.contains(v)) odds.text_values << v;
  }
}

bool numbers_past_the_scan(const CsvDialect& d, int c) {
  const ColumnValues* v = d.scanned_values(c);
  if (!v || v->count[K::INTEGER] + v->count[K::LONG_INTEGER] + v->count[K::DECIMAL] <= v->count[K::OTHER]) return false;
  NumberOdds odds;
  return !number_tally_by_scan(d, c, d.sniff.null_word == QLatin1String("\\N"), odds);
}

std::optional<NumberTally> number_tally_by_scan(const CsvDialect& d, int c, bool dump_nulls, NumberOdds& odds) {
  const ColumnValues* v = d.scanned_values(c);
  if (!v) return std::nullopt;
  using N = NumberText::Kind;
  // Long numbers are tallied by the scan itself: every other value that is no long number must be among the texts
  // kept, and none of them on a line the read leaves out.
  const qint64 longs = v->long_numbers.values();
  // Beyond the other values kept, plain text alone (no number): a text each; and infinities, which the scan counts
  // (on the rows read: none left out).
  qint64 kept_infinities = 0;
  for (const QByteArray& t : v->first_texts[K::OTHER]) kept_infinities += mark_form(t.constData(), t.size()).form == 5;
  const qint64 infinities_beyond = v->counted_out() && !d.lines_left_out() ? v->infinities - kept_infinities : 0;
  const bool beyond_plain_or_infinite =
      v->others_beyond_kept_plain() ||
      (!d.lines_left_out() && v->odd_others - std::popcount(v->first_odd) == infinities_beyond);
  if (longs == 0 ? v->counted_out() && !beyond_plain_or_infinite : !long_numbers_on_rows(d, *v)) return std::nullopt;
  static const QRegularExpression code(QStringLiteral("^[+-]?0[xXbBoO]"));
  NumberTally t;
  odds = {};
  qint64 codes = 0, long_integers = 0;
  // Words for a missing value, as a date column reads them; "nan" decided once the fractions are known.
  QList<std::pair<qint64, QByteArray>> missing, nans;
  // Or, where the scan counts them beyond the texts kept, their spellings in the order met and the count of "nan".
  QStringList counted_words;
  KindOnRows counted_nans;
  for (int k = K::INTEGER; k < K::KINDS; ++k) {
    if (k == K::DUMP_NULL && dump_nulls) continue;
    const std::optional<OnRows> r = on_rows(d, c, *v, k);
    if (!r) return std::nullopt;
    if (r->count == 0) continue;
    switch (k) {
      case K::INTEGER:
        t.add(N::WHOLE, v->whole_digits, 0, r->count);
        break;
      case K::DECIMAL:
        t.add(N::FLOAT, v->whole_digits, v->scale, r->count);
        break;
      case K::LONG_INTEGER:
        // Within 64 bits; a double may hold it or not, which matters only beside fractions.
        long_integers += r->count;
        break;
      case K::MISSING_WORD:
        if (r->count > r->texts.size()) {
          // More than the lines kept: counted by their spellings, "nan" apart.
          const std::optional<std::array<KindOnRows, 2>> words = missing_words_on_rows(d, c);
          if (!words) return std::nullopt;
          odds.missing_count += (*words)[0].count;
          odds.missing_lines += (*words)[0].lines;
          counted_nans = (*words)[1];
          for (const QByteArray& w : v->missing_words) counted_words << QString::fromUtf8(w);
          break;
        }
        for (qsizetype j = 0; j < r->texts.size(); ++j)
          (NumberText::of(std::string_view(r->texts[j])).is_number() ? nans : missing)
              << std::pair{r->lines[j], r->texts[j]};
        break;
      case K::OTHER:
        for (qsizetype j = 0; j < r->texts.size(); ++j) {
          const QByteArray& text = r->texts[j];
          if (longs > 0 && ColumnValues::long_number(text.constData(), text.size())) {
            // Tallied by the scan.
            const N kind = NumberText::of(std::string_view(text)).kind;
            if (kind == N::BEYOND) {
              if (odds.first_beyond.isEmpty()) odds.first_beyond = QString::fromUtf8(text.left(40));
              odds.beyond_lines << r->lines[j];
            }
            if (kind == N::WIDE_WHOLE) odds.wide_lines << r->lines[j];
            continue;
          }
          // A value the scan does not hold whole: it cannot tell what it is.
          if (text.isEmpty()) return std::nullopt;
          if (text.trimmed().isEmpty() || missing_marker(text)) {
            missing << std::pair{r->lines[j], text};
            continue;
          }
          const NumberText n = NumberText::of(std::string_view(text));
          odds.texts = true;
          if (n.kind == N::BEYOND && odds.first_beyond.isEmpty()) odds.first_beyond = QString::fromUtf8(text.left(40));
          if (n.kind == N::BEYOND) odds.beyond_lines << r->lines[j];
          if (n.kind == N::WIDE_WHOLE) odds.wide_lines << r->lines[j];
          if (!n.is_number() && code.match(QString::fromUtf8(text)).hasMatch()) ++codes;
          t.add(n);
          if (!n.is_number()) {
            ++odds.text_count;
            add_texts(odds, {r->lines[j]}, {r->texts[j]});
          }
        }
        if (const qint64 beyond = r->count - r->texts.size() - infinities_beyond; longs == 0 && beyond > 0) {
          odds.texts = true;
          t.add(N::TEXT, 0, 0, beyond);
          odds.text_count += beyond;
          // Beyond the infinities kept, the first texts are those of no marked form.
          const qint64 above = d.sniff.skip + (d.sniff.header ? 1 : 0);
          for (qsizetype j = 0; infinities_beyond > 0 && j < v->unmarked_lines.size(); ++j)
            if (v->unmarked_lines[j] > above && !r->lines.contains(v->unmarked_lines[j]) &&
                !v->unmarked_texts[j].isEmpty())
              add_texts(odds, {v->unmarked_lines[j]}, {v->unmarked_texts[j]});
        }
        if (longs == 0 && infinities_beyond > 0) {
          odds.texts = true;
          t.add(N::SPECIAL, 0, 0, infinities_beyond);
        }
        break;
      default:  // true or false, a dump's \N, dates and times: no number
        odds.texts = true;
        t.add(N::TEXT, 0, 0, r->count);
        // Their texts are not kept.
        odds.texts_counted = false;
    }
  }
  for (int k = 0; k < 9; ++k)
    if (v->long_numbers.counts[k] > 0)
      t.add(static_cast<N>(k), v->long_numbers.whole_digits, v->long_numbers.scale, v->long_numbers.counts[k]);
  if (long_integers > 0) {
    // Within 64 bits; beside fractions, those a double does not hold make the column exact decimals (the scan counts
    // them over every line: where some stand on lines the read leaves out, it cannot tell).
    const qint64 inexact = v->inexact_wholes;
    if (inexact > 0 && long_integers < v->count[K::LONG_INTEGER]) return std::nullopt;
    t.add(N::WHOLE, v->whole_digits, 0, long_integers - inexact);
    if (inexact > 0) t.add(N::WHOLE_INEXACT, v->whole_digits, 0, inexact);
  }
  // NaN is a float's value beside fractions, else a word for a missing value.
  const bool fractions = t.count(N::FLOAT) + t.count(N::DECIMAL) + t.count(N::SPECIAL) > 0;
  for (const auto& [line, w] : nans) {
    if (fractions) {
      odds.texts = true;
      t.add(NumberText::of(std::string_view(w)));
    } else {
      missing << std::pair{line, w};
    }
  }
  for (const QString& w : counted_words)
    if (!fractions || !NumberText::of(std::string_view(w.toUtf8())).is_number()) odds.missing_words << w;
  if (counted_nans.count > 0 && fractions) {
    odds.texts = true;
    t.add(N::SPECIAL, 0, 0, counted_nans.count);
  } else if (counted_nans.count > 0) {
    odds.missing_count += counted_nans.count;
    odds.missing_lines += counted_nans.lines;
  }
  std::sort(missing.begin(), missing.end());
  for (const auto& [line, w] : missing) {
    ++odds.missing_count;
    odds.missing_lines << line;
    const QString word = missing_word_kept(QString::fromUtf8(w));
    if (!odds.missing_words.contains(word)) odds.missing_words << word;
  }
  std::sort(odds.beyond_lines.begin(), odds.beyond_lines.end());
  std::sort(odds.wide_lines.begin(), odds.wide_lines.end());
  std::sort(odds.missing_lines.begin(), odds.missing_lines.end());
  if (odds.missing_lines.size() > K::FIRST_LINES) odds.missing_lines.resize(K::FIRST_LINES);
  std::sort(odds.text_lines.begin(), odds.text_lines.end());
  if (odds.text_lines.size() > K::FIRST_LINES) odds.text_lines.resize(K::FIRST_LINES);
  odds.codes_only = codes > 0 && codes == t.count(N::TEXT);
  if (v->leading_zeros > 0) {
    odds.leading_zero = QString::fromUtf8(v->first_leading_zero);
    odds.leading_zero_lines = lines_on_rows_text(d, v->leading_zero_lines, v->leading_zeros);
  }
  return t;
}

std::optional<qint64> count_on_rows(const CsvDialect& d, int c, int kind) {
  const std::optional<KindOnRows> r = kind_on_rows(d, c, kind);
  if (!r) return std::nullopt;
  return r->count;
}

std::optional<KindOnRows> kind_on_rows(const CsvDialect& d, int c, int kind) {
  const ColumnValues* v = d.scanned_values(c);
  if (!v) return std::nullopt;
  const std::optional<OnRows> r = on_rows(d, c, *v, kind);
  if (!r) return std::nullopt;
  return KindOnRows{r->count, r->lines, r->texts};
}

std::optional<std::array<KindOnRows, 2>> missing_words_on_rows(const CsvDialect& d, int c) {
  const ColumnValues* v = d.scanned_values(c);
  if (!v) return std::nullopt;
  const std::optional<OnRows> r = on_rows(d, c, *v, K::MISSING_WORD);
  if (!r) return std::nullopt;
  std::array<KindOnRows, 2> out;
  // Of one sort alone: all of them, as the rows hold them.
  if (v->nan_words == 0 || v->nan_words == v->count[K::MISSING_WORD]) {
    out[v->nan_words > 0] = KindOnRows{r->count, r->lines, r->texts};
    return out;
  }
  if (r->count <= r->texts.size()) {
    for (qsizetype j = 0; j < r->texts.size(); ++j) {
      KindOnRows& o = out[NumberText::of(std::string_view(r->texts[j])).is_number()];
      ++o.count;
      o.lines << r->lines[j];
      o.texts << r->texts[j];
    }
    return out;
  }
  // Beyond the texts kept, by the scan's counts of each; with no line left out, the lines that are no row (above the
  // header, the header's) come first, among those kept.
  if (d.lines_left_out()) return std::nullopt;
  const std::array<qint64, 2> counts{v->count[K::MISSING_WORD] - v->nan_words, v->nan_words};
  for (int j = 0; j < 2; ++j) {
    qint64 not_rows = 0;
    for (const qint64 line : v->word_lines[j]) {
      if (d.row_line(line))
        out[j].lines << line;
      else
        ++not_rows;
    }
    out[j].count = counts[j] - not_rows;
  }
  return out;
}

QString lines_on_rows_text(const CsvDialect& d, const QList<qint64>& first, qint64 count) {
  QList<qint64> lines;
  for (const qint64 line : first)
    if (d.row_line(line)) lines << line;
  // Values beyond the lines kept may stand on lines the read leaves out: no count rather than a wrong one.
  if (lines.isEmpty() || (count > first.size() && d.lines_left_out())) return {};
  return lines_text(lines, count - (first.size() - lines.size()));
}

bool fault_of_the_reader(const QString& m) {
  static const QRegularExpression values(QStringLiteral(
      "Could not convert|Conversion Error|CSV Error on Line|Expected Number of Columns|unterminated quote|"
      "^[A-Za-z ]*Error: (integer|boolean|float) column \\d+: "));
  static const QRegularExpression other(QStringLiteral("unicode|utf-?8|encoding|Maximum line size|Interrupt|memory"),
                                        QRegularExpression::CaseInsensitiveOption);
  return values.match(m).hasMatch() && !other.match(m).hasMatch();
}

Error reader_fault(const Error& e) {
  static const QRegularExpression line(QStringLiteral("[Ll]ine:? (\\d+)"));
  const auto m = line.match(e.message());
  const QString what = m.hasMatch() ? QStringLiteral("line %1: the reader could not read it").arg(m.captured(1))
                                    : QStringLiteral("the reader could not read the file");
  return Error(what + QStringLiteral(" in the column types it decided from the whole file (a fault of the reader, "
                                     "not of the file)"),
               e.message());
}

QString dump_nulls_note(const QList<std::pair<QString, QString>>& columns) {
  QString note = QStringLiteral("the values \"\\N\" were read as missing (a database dump's mark for a missing value)");
  if (columns.size() == 1)
    return note + QStringLiteral(" in the column \"%1\"").arg(columns[0].first) +
           (columns[0].second.isEmpty() ? QString() : QStringLiteral(": ") + columns[0].second);
  QStringList each;
  for (const auto& [name, lines] : columns)
    each << (lines.isEmpty() ? QStringLiteral("\"%1\"").arg(name) : QStringLiteral("\"%1\" (%2)").arg(name, lines));
  return columns.isEmpty() ? note : note + QStringLiteral(" in the columns ") + each.join(QStringLiteral(", "));
}

QString missing_word_kept(const QString& word) {
  // The blanks missing_words_expr trims: a blank, a tab, the line ends, a vertical tab and a form feed.
  const bool blanks = std::all_of(word.begin(), word.end(), [](QChar ch) {
    return ch == QLatin1Char(' ') || (ch.unicode() >= 9 && ch.unicode() <= 13);
  });
  return blanks ? QStringLiteral(" ") : word;
}

QString missing_words_expr(const QString& q, const QStringList& words, const QString& value) {
  QStringList markers;
  for (const QString& w : words)
    if (const QString m = quote_literal(w.trimmed().toLower()); !markers.contains(m)) markers << m;
  // Blanks as the words' own are trimmed (tabs too): a field of blanks alone is the empty word.
  return QStringLiteral(
             "CASE WHEN lower(trim(%1, ' ' || chr(9) || chr(10) || chr(11) || chr(12) || chr(13))) IN (%2) "
             "THEN NULL ELSE %3 END")
      .arg(q, markers.join(QStringLiteral(", ")), value);
}

QString missing_words_named(const QStringList& words) {
  QStringList quoted;
  for (const QString& w : words)
    if (const QString named = QStringLiteral("\"%1\"").arg(missing_word_kept(w).left(40)); !quoted.contains(named))
      quoted << named;
  return quoted.join(QStringLiteral(", "));
}

QString kept_as_text_note(const QString& name, const QString& kind, const QStringList& values, const QString& lines) {
  QStringList quoted;
  for (const QString& v : values) quoted << QStringLiteral("\"%1\"").arg(v.left(40));
  return QStringLiteral("the column \"%1\" holds %2 values and other text (%3) and was kept as text%4")
      .arg(name, kind, quoted.join(QStringLiteral(", ")), lines.isEmpty() ? QString() : QStringLiteral(": ") + lines);
}

bool far_years_keep_text(qint64 far_years, qint64 others, unsigned forms) {
  const unsigned stamp_forms =
      K::DASH | K::YEAR_FIRST | K::T_BETWEEN | K::BLANK_BETWEEN | K::SECOND_FRACTION | K::NO_SECONDS;
  return far_years > 0 && far_years == others && (forms & ~stamp_forms) == 0;
}

QString far_years_note(const QString& name, const QString& first, const QString& where) {
  return QStringLiteral(
             "the column \"%1\" holds dates outside the range a datetime column holds (%2) and was kept as text: "
             "\"%3\" at %4")
      .arg(name, frame_times_range(), first.left(40), where);
}

bool is_kept_as_text_note(const QString& note, const QString& name) {
  return note.startsWith(QStringLiteral("the column \"%1\" holds ").arg(name)) &&
         note.contains(QLatin1String(" values and other text ("));
}

QString times_beside_dates_note(const QString& name, bool dates_fewer, const QString& lines) {
  if (dates_fewer)
    return QStringLiteral(
               "the date and time column \"%1\" holds dates alone too, read as dates and times at midnight: %2")
        .arg(name, lines);
  return QStringLiteral("the date column \"%1\" holds dates with a time of day too and was read as dates and times: %2")
      .arg(name, lines);
}

QString either_order_note(const QString& name, const QString& format, const QString& lines) {
  const bool day_first = format.startsWith(QLatin1String("%d"));
  const QString sep = format.mid(2, 1);
  const QString example = day_first ? QStringLiteral("31") + sep + QStringLiteral("12") + sep + QStringLiteral("2024")
                                    : QStringLiteral("12") + sep + QStringLiteral("31") + sep + QStringLiteral("2024");
  return QStringLiteral("the dates in \"%1\" read as day/month or month/day alike; they were read as %2 (%3): %4")
      .arg(name, day_first ? QStringLiteral("day/month") : QStringLiteral("month/day"), example, lines);
}

}  // namespace tavrixcore::engine::delimited
