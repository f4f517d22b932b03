#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/csv_value_forms.h"
#include "tavrixcore/engine/json_text.h"
#include "tavrixcore/util/number_text.h"

namespace tavrixcore::engine {

// What the values of one key (or the elements of one column array) hold.
struct KeyStats {
  // others: booleans, objects, arrays; special_texts: "nan", "inf" or "-inf", the text of a float's NaN and
  // infinities (as the exporter writes them)
  bool numbers = false, strings = false, special_texts = false, others = false;
  bool beyond_uint64 = false, negative = false;
  NumberTally tally;
  std::string beyond_example;  // the first number beyond a double's range
  qint64 elements = 0;
  // true and false; objects and arrays, and of them arrays and objects
  bool booleans = false, nested = false, arrays = false, objects = false;
  // A number inside the arrays or objects that the engine's own reading would not show as written: any but a whole
  // number of 64 bits in its plain form.
  bool nested_numbers_altered = false;
  qint64 kinds_record = 0;  // the record of the first value inside them of another kind at one place (0 for none)
  // The strings by the delimited reader's kinds of a value (ColumnValues::Kind), the Form bits of their dates and
  // times, and the first records and texts of those that are neither a date, a time of day nor a missing word.
  std::array<qint64, ColumnValues::KINDS> string_kinds{};
  unsigned forms = 0;
  qint64 zoned = 0;          // TIMESTAMP strings with a UTC offset
  qint64 uuids = 0;          // OTHER strings that are UUIDs
  qint64 fine_stamps = 0;    // OTHER strings that are timestamps of more digits of a second than a frame keeps
  qint64 minute_stamps = 0;  // TIMESTAMP strings of hours and minutes alone
  qint64 far_times = 0;      // DATE and TIMESTAMP strings beyond the times a frame holds (value_forms::far_day)
  // OTHER strings that are dates or timestamps but for a year of a sign or five digits (far_year_time): their count,
  // first records and first text.
  qint64 far_years = 0;
  QList<qint64> far_year_records;
  QString far_year_text;
  // The first TIMESTAMP string (zoned or not) whose time is written in another form than the first one's (another
  // mark between date and time, seconds or not, a fraction or not): its record (0: none) and text; the first zoned one
  // of hours and minutes alone, likewise.
  unsigned first_time_form = 0;
  qint64 time_form_record = 0, zoned_minutes_record = 0;
  QString time_form_text, zoned_minutes_text;
  // Those of day and month in either order in an edge year (1677, 2262), beyond in one order: read day first, month
  // first.
  qint64 far_day_first = 0, far_month_first = 0;
  qint64 first_number = 0, number_count = 0, first_boolean = 0, boolean_count = 0;
  // The first of the special texts, its record, and their count.
  QString special_text;
  qint64 first_special = 0, special_count = 0;
  QList<qint64> odd_records, missing_records, text_records, number_records, date_records, stamp_records;
  QStringList stamp_texts;          // the first three TIMESTAMP strings
  QList<qint64> dump_null_records;  // the first records of a dump's "\N"
  // Strings written like an array or an object ("[1,2]"), which beside arrays or objects keep their quote marks.
  qint64 json_like = 0;
  QList<qint64> json_like_records;
  QStringList json_like_texts;
  QStringList number_texts;                     // the first three, as written
  QStringList odd_texts, missing_words, texts;  // texts: of every string that is no missing word

  void see_string(const std::string& raw, bool whole, qint64 record) {
    if (!raw.empty() && (raw[0] == '[' || raw[0] == '{')) {
      if (json_like++ < ColumnValues::FIRST_LINES) json_like_records << record;
      if (json_like_texts.size() < 3)
        json_like_texts << QString::fromUtf8(raw.data(), qsizetype(std::min<size_t>(raw.size(), 40))) +
                               (raw.size() > 40 ? "..." : "");
    }
    QByteArray text = QByteArray::fromRawData(raw.data(), qsizetype(raw.size()));
    if (text.contains('\\')) {
      const QJsonDocument d = QJsonDocument::fromJson("[\"" + text + "\"]");
      if (d.isArray()) text = d.array().at(0).toString().toUtf8();
    }
    ColumnValues::Detail detail;
    ColumnValues::Kind k = whole ? ColumnValues::kind_of(text.constData(), text.size(), detail) : ColumnValues::OTHER;
    const bool is_zoned = k == ColumnValues::OTHER && zoned_timestamp(text, detail);
    if (is_zoned) {
      k = ColumnValues::TIMESTAMP;
      ++zoned;
    } else if (k == ColumnValues::OTHER && uuid_text(text)) {
      ++uuids;
    } else if (k == ColumnValues::OTHER && finer_timestamp(text)) {
      ++fine_stamps;
    } else if (k == ColumnValues::OTHER && value_forms::far_year_time(text.constData(), text.size())) {
      if (far_years++ == 0) far_year_text = QString::fromUtf8(text);
      if (far_year_records.size() < ColumnValues::FIRST_LINES) far_year_records << record;
    } else if (k == ColumnValues::DUMP_NULL) {
      // A dump's mark for a missing value, missing in every key as in a delimited file.
      if (dump_null_records.size() < ColumnValues::FIRST_LINES) dump_null_records << record;
      ++string_kinds[k];
      return;
    }
    if (k == ColumnValues::DATE || k == ColumnValues::TIMESTAMP || k == ColumnValues::TIME) forms |= detail.form;
    if (k == ColumnValues::TIMESTAMP && (detail.form & ColumnValues::NO_SECONDS)) ++minute_stamps;
    if (k == ColumnValues::TIMESTAMP) see_time_form(text, detail.form, is_zoned, record);
    if (k == ColumnValues::TIMESTAMP && stamp_texts.size() < 3 && !stamp_texts.contains(QString::fromUtf8(text)))
      stamp_texts << QString::fromUtf8(text);
    if ((k == ColumnValues::DATE || k == ColumnValues::TIMESTAMP) && detail.far) ++far_times;
    if ((k == ColumnValues::DATE || k == ColumnValues::TIMESTAMP) && (detail.form & ColumnValues::YEAR_LAST) &&
        !(detail.form & (ColumnValues::NOT_DAY_FIRST | ColumnValues::NOT_MONTH_FIRST)))
      see_edge_day(text);
    QList<qint64>& day_records = k == ColumnValues::DATE ? date_records : stamp_records;
    if ((k == ColumnValues::DATE || k == ColumnValues::TIMESTAMP) && day_records.size() < ColumnValues::FIRST_LINES)
      day_records << record;
    // The words for a missing value as the delimited reader has them (any case, blanks around).
    if (k == ColumnValues::EMPTY || k == ColumnValues::MISSING_WORD ||
        (k == ColumnValues::OTHER && text.size() <= 8 && ColumnValues::missing_word(text))) {
      k = ColumnValues::MISSING_WORD;
      if (missing_records.size() < ColumnValues::FIRST_LINES) missing_records << record;
      const QString w = QString::fromUtf8(text);
      if (missing_words.size() < ColumnValues::FIRST_LINES && !missing_words.contains(w)) missing_words << w;
    } else {
      const bool odd = k != ColumnValues::DATE && k != ColumnValues::TIMESTAMP;
      if (text_records.size() < ColumnValues::FIRST_LINES) text_records << record;
      if (odd && odd_records.size() < ColumnValues::FIRST_LINES) odd_records << record;
      if (texts.size() < 3 || (odd && odd_texts.size() < 3)) {
        const QString t = QString::fromUtf8(text) + (whole ? QString() : QStringLiteral("..."));
        if (texts.size() < 3 && !texts.contains(t)) texts << t;
        if (odd && odd_texts.size() < 3 && !odd_texts.contains(t)) odd_texts << t;
      }
    }
    ++string_kinds[k];
  }
  void see_time_form(const QByteArray& text, unsigned form, bool is_zoned, qint64 record) {
    const unsigned time_form = form & (ColumnValues::T_BETWEEN | ColumnValues::BLANK_BETWEEN |
                                       ColumnValues::NO_SECONDS | ColumnValues::SECOND_FRACTION);
    if (first_time_form == 0) {
      first_time_form = time_form;
    } else if (time_form != first_time_form && time_form_record == 0) {
      time_form_record = record;
      time_form_text = QString::fromUtf8(text);
    }
    if (zoned_minutes_record == 0 && is_zoned && (form & ColumnValues::NO_SECONDS)) {
      zoned_minutes_record = record;
      zoned_minutes_text = QString::fromUtf8(text);
    }
  }
  // A date (and time) of day and month in either order, then the year.
  void see_edge_day(const QByteArray& t) {
    const char* p = t.constData();
    qsizetype i = 0;
    int a = 0, b = 0, year = 0;
    if (!value_forms::digits_at(p, t.size(), i, 1, 2, a) || ++i >= t.size() ||
        !value_forms::digits_at(p, t.size(), i, 1, 2, b) || ++i >= t.size() ||
        !value_forms::digits_at(p, t.size(), i, 4, 4, year) || (year != 1677 && year != 2262))
      return;
    const char* time = i < t.size() ? p + i + 1 : nullptr;
    const qsizetype time_size = time ? t.size() - i - 1 : 0;
    far_day_first += value_forms::far_day(year, b, a, true, time, time_size);
    far_month_first += value_forms::far_day(year, a, b, true, time, time_size);
  }
  // Whether a date or time is beyond what a frame holds, read in the date format `format` ("" for ISO dates).
  bool far_in(const QString& format) const {
    return far_times > 0 || (format.startsWith(QLatin1String("%d")) ? far_day_first : far_month_first) > 0;
  }
  qint64 strings_of(std::initializer_list<ColumnValues::Kind> kinds) const {
    qint64 n = 0;
    for (const auto k : kinds) n += string_kinds[k];
    return n;
  }

  void see_number(std::string_view t, qint64 record) {
    if (!numbers) first_number = record;
    numbers = true;
    ++number_count;
    if (number_records.size() < ColumnValues::FIRST_LINES) number_records << record;
    if (number_texts.size() < 3) {
      const QString n = QString::fromUtf8(t.data(), qsizetype(std::min<size_t>(t.size(), 40)));
      if (!number_texts.contains(n)) number_texts << n;
    }
    if (t == "NaN" || t == "Infinity" || t == "-Infinity") {
      tally.add(NumberText::Kind::SPECIAL, 0, 0);
      return;
    }
    const NumberText n = NumberText::of(t);
    tally.add(n);
    if (n.kind == NumberText::Kind::BEYOND && beyond_example.empty()) beyond_example = std::string(t.substr(0, 40));
    if (!n.is_whole()) return;
    negative = negative || (!t.empty() && t[0] == '-');
    if (n.kind == NumberText::Kind::WIDE_WHOLE || n.kind == NumberText::Kind::LONG) {
      quint64 u = 0;
      if (negative || std::from_chars(t.data(), t.data() + t.size(), u).ec != std::errc()) beyond_uint64 = true;
    }
  }
  // Values only an exact decimal or text keeps as written.
  bool exact_needed() const {
    using K = NumberText::Kind;
    return tally.count(K::DECIMAL) + tally.count(K::WHOLE_INEXACT) + tally.count(K::WIDE_WHOLE) + tally.count(K::LONG) +
               tally.count(K::BEYOND) >
           0;
  }
  // A number the engine's reader would not keep as written (by the number rule): beyond 64 bits, a decimal a
  // double changes, a number beyond a double's range, a whole number a double changes in a column of doubles.
  // Beside texts (a text column) such numbers are kept as written.
  bool needs_exact() const {
    if (!numbers || others) return false;
    if (strings) return exact_needed();
    if (special_texts) return true;
    const auto c = tally.column();
    return c != NumberTally::Column::FLOAT && c != NumberTally::Column::INTEGER;
  }
  // The engine type of the key's numbers read as text; "" to keep the text.
  QString exact_type() const { return strings ? QString() : number_type(); }
  // The engine type that holds the key's numbers as written ("" for none), read from their text.
  QString number_type() const {
    using Column = NumberTally::Column;
    const Column c = tally.column();
    if (!special_texts && c == Column::FLOAT) return QStringLiteral("DOUBLE");
    if (special_texts) return c == Column::FLOAT || c == Column::INTEGER ? QStringLiteral("DOUBLE") : QString();
    if (c == Column::INTEGER) return QStringLiteral("BIGINT");
    if (c == Column::WIDE_INTEGER && !negative && !beyond_uint64) return QStringLiteral("UBIGINT");
    if (c == Column::WIDE_INTEGER || c == Column::DECIMAL) return tally.decimal_sql();
    return {};
  }
  void see_special_text(const std::string& raw, qint64 record) {
    if (!special_texts) {
      special_text = QString::fromStdString(raw);
      first_special = record;
    }
    special_texts = true;
    ++special_count;
  }
  void see_boolean(qint64 record) {
    if (!booleans) first_boolean = record;
    others = booleans = true;
    ++boolean_count;
  }
  // The engine type a key of no strings is read in, by the values of every record; `nested_type`: that of its arrays
  // or objects, built from the kinds at each place in them. Values of more than one kind are the engine's JSON, each as
  // written; "" where only the engine's own reading tells it.
  QString read_type(const QString& nested_type) const {
    if (nested && !numbers && !booleans && !special_texts && !(arrays && objects)) return nested_type;
    if (nested || (numbers && booleans) || (special_texts && booleans)) return QStringLiteral("JSON");
    if (special_texts) return numbers ? QString() : QStringLiteral("VARCHAR");
    if (numbers) return others ? QString() : number_type();
    if (booleans) return QStringLiteral("BOOLEAN");
    return others ? QString() : QStringLiteral("JSON");  // null alone, as the engine types it
  }
};

}  // namespace tavrixcore::engine
