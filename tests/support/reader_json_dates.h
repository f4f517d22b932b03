#pragma once

// JSON strings of day and month (or month and day) then the year: a key of them is read as dates in the one order
// that reads every one, decided by the values of every record, as a delimited column is.

#include "support/reader_tables.h"

namespace tavrix_test::reader_tables {

// `n` records {"id": i, "v": "..."} (one a line where `lines`) of dates whose days and months are 1 to 12 alone,
// written month first or day first with `sep`; record `told` (0: none) holds a 13th, which tells the order, and
// record `at` (0: none) the JSON text `odd` in place of its date. `texts` gets each cell of "v" as read: `odd_cell` at
// `at`, the others in the order written where the file tells it, else day first (every value as written where
// `odd_cell` is empty: a key kept as text).
inline QByteArray json_days(int n, bool month_first, const QString& sep, bool lines, int told, int at,
                            const QString& odd, const QString& odd_cell, QStringList& texts) {
  const QString write = (month_first ? QStringLiteral("MM%1dd%1yyyy") : QStringLiteral("dd%1MM%1yyyy")).arg(sep);
  QByteArray b = lines ? "" : "[";
  for (int i = 1; i <= n; ++i) {
    const QDate d(2024, 1 + i % 12, i == told ? 13 : 1 + (5 * i) % 12);
    const QString v = i == at ? odd : QStringLiteral("\"%1\"").arg(d.toString(write));
    b += (i > 1 ? (lines ? "\n" : ",\n") : "") + QStringLiteral("{\"id\": %1, \"v\": %2}").arg(i).arg(v).toUtf8();
    const QDate read = told > 0 || !month_first ? d : QDate(2024, d.day(), d.month());
    if (odd_cell.isEmpty() && at > 0)
      texts << (i == at ? odd.mid(1, odd.size() - 2) : d.toString(write));
    else
      texts << (i == at ? odd_cell : read.toString(Qt::ISODate));
  }
  return b + (lines ? "\n" : "]");
}

// "records 1, 2, ... 11 and n - 11 more", as a JSON note names the first records of `n`.
inline QString first_records(qint64 n) {
  QStringList shown;
  for (qint64 r = 1; r <= std::min<qint64>(n, 11); ++r) shown << QString::number(r);
  return (n == 1 ? QStringLiteral("record ") : QStringLiteral("records ")) + shown.join(QStringLiteral(", ")) +
         (n > 11 ? QStringLiteral(" and %1 more").arg(n - 11) : QString());
}

// The columns of a JSON key's tables: the file's bytes and name, the type and cells of "v", and the note ("" for
// none).
inline void json_key_columns(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QString>("name");
  add.addColumn<QString>("type");
  add.addColumn<QStringList>("texts");
  add.addColumn<QString>("note");
}

// A key of such strings.
inline void json_day_month_dates_rows(TableRows& add) {
  json_key_columns(add);
  const QString date = QStringLiteral("datetime64[ns]"), text = QStringLiteral("object");
  for (const bool lines : {false, true}) {
    const QString shape = lines ? QStringLiteral("JSON lines") : QStringLiteral("records");
    const QString name = lines ? QStringLiteral("v.ndjson") : QStringLiteral("v.json");
    // Month first, the order told by one 13th wherever it stands: every date read month first, nothing said.
    for (const auto& [told, n] : {std::pair{1, 1000}, {500, 1000}, {25000, 30000}}) {
      QStringList texts;
      const QByteArray b = json_days(n, true, QStringLiteral("/"), lines, told, 0, {}, {}, texts);
      add.newRow(qPrintable(QStringLiteral("%1, month first told at record %2 of %3").arg(shape).arg(told).arg(n)))
          << b << name << date << texts << QString();
    }
    // A text among the dates, wherever it stands: the key is text, each value as written, the text named.
    for (const auto& [at, n] : {std::pair{1, 1000}, {500, 1000}, {25000, 30000}}) {
      QStringList texts;
      const QByteArray b = json_days(n, true, QStringLiteral("/"), lines, 7, at, QStringLiteral("\"soon\""), {}, texts);
      add.newRow(qPrintable(QStringLiteral("%1, a text at record %2 of %3").arg(shape).arg(at).arg(n)))
          << b << name << text << texts
          << QStringLiteral(
                 "the column \"v\" holds date values and other text (\"soon\") and was kept as text: "
                 "record %1")
                 .arg(at);
    }
  }
  // Day first, told far down; with dots and dashes.
  for (const char* sep : {"/", ".", "-"}) {
    QStringList texts;
    const QByteArray b = json_days(1000, false, QString::fromLatin1(sep), false, 500, 0, {}, {}, texts);
    add.newRow(qPrintable(QStringLiteral("day first with \"%1\" told at record 500 of 1000").arg(sep)))
        << b << QStringLiteral("v.json") << date << texts << QString();
  }
  // No 13th: either order reads every date; day first, and the note says so.
  for (const char* sep : {"/", "."}) {
    QStringList texts;
    const QByteArray b = json_days(1000, true, QString::fromLatin1(sep), false, 0, 0, {}, {}, texts);
    add.newRow(qPrintable(QStringLiteral("either order with \"%1\" of 1000").arg(sep)))
        << b << QStringLiteral("v.json") << date << texts
        << QStringLiteral(
               "the dates in \"v\" read as day/month or month/day alike; they were read as day/month "
               "(%1): %2")
               .arg(QStringList{"31", "12", "2024"}.join(QString::fromLatin1(sep)), first_records(1000));
  }
  {
    QStringList texts;
    const QByteArray b = json_days(10, true, QStringLiteral("/"), false, 5, 3, QStringLiteral("\"n/a\""),
                                   QStringLiteral("<missing>"), texts);
    add.newRow("a word for a missing value among month-first dates")
        << b << QStringLiteral("v.json") << date << texts
        << QStringLiteral("the date column \"v\" holds \"n/a\" for a missing value, read as missing: record 3");
  }
  // A day no calendar has is another text: the key is text, the day named.
  add.newRow("a day no calendar has among dates")
      << QByteArray(R"([{"id": 1, "v": "02/06/2024"}, {"id": 2, "v": "31/02/2024"}, {"id": 3, "v": "13/06/2024"}])")
      << QStringLiteral("v.json") << text << QStringList{"02/06/2024", "31/02/2024", "13/06/2024"}
      << QStringLiteral(
             "the column \"v\" holds date values and other text (\"31/02/2024\") and was kept as text: record 2");
}

// `n` records {"id": i, "v": "..."} (one a line where `lines`) of dates and times: days and months 1 to 12 alone,
// written month first or day first with '/', then `between` (' ' or 'T') and hours and minutes (with seconds where
// `seconds`); record `told` (0: none) holds a 13th, which tells the order, and record `at` (0: none) the JSON text
// `odd` in place of its value. `texts` gets each cell of "v" as json_days gives them.
inline QByteArray json_stamps(int n, bool month_first, char between, bool seconds, bool lines, int told, int at,
                              const QString& odd, const QString& odd_cell, QStringList& texts) {
  const QString write = (month_first ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("dd/MM/yyyy")) +
                        QLatin1Char(between) + (seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
  QByteArray b = lines ? "" : "[";
  for (int i = 1; i <= n; ++i) {
    const QDateTime t(QDate(2024, 1 + i % 12, i == told ? 13 : 1 + (5 * i) % 12),
                      QTime(i % 24, (7 * i) % 60, seconds ? (13 * i) % 60 : 0));
    const QString v = i == at ? odd : QStringLiteral("\"%1\"").arg(t.toString(write));
    b += (i > 1 ? (lines ? "\n" : ",\n") : "") + QStringLiteral("{\"id\": %1, \"v\": %2}").arg(i).arg(v).toUtf8();
    const QDateTime read =
        told > 0 || !month_first ? t : QDateTime(QDate(2024, t.date().day(), t.date().month()), t.time());
    if (odd_cell.isEmpty() && at > 0)
      texts << (i == at ? odd.mid(1, odd.size() - 2) : t.toString(write));
    else
      texts << (i == at ? odd_cell : read.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  }
  return b + (lines ? "\n" : "]");
}

// A key of dates and times of day and month (or month and day) then the year: read in the one order every record's
// values tell, as a key of such dates is, with the same notes; text where another string stands among them or no one
// format reads them all.
inline void json_year_last_stamps_rows(TableRows& add) {
  json_key_columns(add);
  const QString stamp = QStringLiteral("datetime64[ns]"), text = QStringLiteral("object");
  for (const bool lines : {false, true}) {
    const QString shape = lines ? QStringLiteral("JSON lines") : QStringLiteral("records");
    const QString name = lines ? QStringLiteral("v.ndjson") : QStringLiteral("v.json");
    // Month first, the order told by one 13th wherever it stands, hours and minutes alone: nothing said.
    for (const auto& [told, n] : {std::pair{1, 1000}, {500, 1000}, {25000, 30000}}) {
      QStringList texts;
      const QByteArray b = json_stamps(n, true, ' ', false, lines, told, 0, {}, {}, texts);
      add.newRow(qPrintable(QStringLiteral("%1, month first told at record %2 of %3").arg(shape).arg(told).arg(n)))
          << b << name << stamp << texts << QString();
    }
    // A text among them: the key is text, each value as written, the text named.
    QStringList texts;
    const QByteArray b = json_stamps(1000, true, ' ', false, lines, 7, 500, QStringLiteral("\"soon\""), {}, texts);
    add.newRow(qPrintable(QStringLiteral("%1, a text at record 500 of 1000").arg(shape)))
        << b << name << text << texts
        << QStringLiteral(
               "the column \"v\" holds date and time values and other text (\"soon\") and was kept as text: record "
               "500");
  }
  // Day first with seconds, after a blank or a 'T', told far down.
  for (const char between : {' ', 'T'}) {
    QStringList texts;
    const QByteArray b = json_stamps(1000, false, between, true, false, 500, 0, {}, {}, texts);
    add.newRow(qPrintable(QStringLiteral("day first with seconds after '%1' told at record 500").arg(between)))
        << b << QStringLiteral("v.json") << stamp << texts << QString();
  }
  // No 13th: either order reads every one; day first, and the note says so.
  {
    QStringList texts;
    const QByteArray b = json_stamps(1000, true, ' ', true, false, 0, 0, {}, {}, texts);
    add.newRow("either order of 1000")
        << b << QStringLiteral("v.json") << stamp << texts
        << QStringLiteral(
               "the dates in \"v\" read as day/month or month/day alike; they were read as day/month (31/12/2024): %1")
               .arg(first_records(1000));
  }
  {
    QStringList texts;
    const QByteArray b =
        json_stamps(10, true, ' ', false, false, 5, 3, QStringLiteral("\"n/a\""), QStringLiteral("<missing>"), texts);
    add.newRow("a word for a missing value among month-first dates and times")
        << b << QStringLiteral("v.json") << stamp << texts
        << QStringLiteral(
               "the date and time column \"v\" holds \"n/a\" for a missing value, read as missing: record 3");
  }
  // No one format reads them all: each value as written, the first of another form than the first named.
  const QString other_form = QStringLiteral(
      "the column \"v\" holds date and time values and other text (\"%1\") and was kept as text: record 2");
  add.newRow("hours and minutes beside seconds")
      << QByteArray(R"([{"id": 1, "v": "13/06/2024 10:30"}, {"id": 2, "v": "02/06/2024 10:30:15"}])")
      << QStringLiteral("v.json") << text << QStringList{"13/06/2024 10:30", "02/06/2024 10:30:15"}
      << other_form.arg(QStringLiteral("02/06/2024 10:30:15"));
  add.newRow("a blank and a 'T' before the time")
      << QByteArray(R"([{"id": 1, "v": "13/06/2024 10:30"}, {"id": 2, "v": "02/06/2024T10:30"}])")
      << QStringLiteral("v.json") << text << QStringList{"13/06/2024 10:30", "02/06/2024T10:30"}
      << other_form.arg(QStringLiteral("02/06/2024T10:30"));
  add.newRow("a fraction of a second")
      << QByteArray(R"([{"id": 1, "v": "13/06/2024 10:30:00.5"}, {"id": 2, "v": "02/06/2024 10:30:15"}])")
      << QStringLiteral("v.json") << text << QStringList{"13/06/2024 10:30:00.5", "02/06/2024 10:30:15"}
      << other_form.arg(QStringLiteral("02/06/2024 10:30:15"));
  // A day no calendar has is another text: the key is text, the day named.
  add.newRow("a day no calendar has among dates and times")
      << QByteArray(
             R"([{"id": 1, "v": "02/06/2024 10:30"}, {"id": 2, "v": "31/02/2024 10:30"}, {"id": 3, "v": "13/06/2024 10:30"}])")
      << QStringLiteral("v.json") << text << QStringList{"02/06/2024 10:30", "31/02/2024 10:30", "13/06/2024 10:30"}
      << QStringLiteral(
             "the column \"v\" holds date and time values and other text (\"31/02/2024 10:30\") and was kept as text: "
             "record 2");
}

// A key of dates or times one of which is beyond what a datetime column holds (years 1677 to 2262): text, every value
// as the file writes it, the key named.
inline void json_far_years_rows(TableRows& add) {
  json_key_columns(add);
  const QString far = QStringLiteral(
      "the column \"v\" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) and was kept "
      "as text");
  const QList<std::pair<const char*, QStringList>> rows{
      {"an ISO date and time of minutes in year 1", {"2024-06-02 10:30", "0001-01-01 10:30"}},
      {"an ISO date and time after 'T' in year 9999", {"2024-06-02T10:30:00", "9999-12-31T23:59:59"}},
      {"a day first date in year 1", {"13/06/2024", "01/01/0001"}},
      {"a month first date in year 9999", {"06/13/2024", "12/31/9999"}},
      {"a day first date and time in year 1", {"13/06/2024 10:30", "01/01/0001 10:30"}},
      {"a month first date and time past 2262-04-11", {"06/13/2024 10:30:15", "04/13/2262 00:00:00"}},
      // Beyond in the order another date tells, within in the other.
      {"2262-04-12 written month first, either order reading it", {"04/12/2262", "06/13/2024"}},
      {"2262-04-11 23:59 written day first, either order reading it", {"11/04/2262 23:59", "13/06/2024 10:30"}},
  };
  for (const auto& [tag, v] : rows)
    add.newRow(tag) << json_string_records(v) << QStringLiteral("v.json") << QStringLiteral("object") << v << far;
  // The last day a frame holds, read in the order told: a date.
  add.newRow("2262-04-11 written month first, either order reading it")
      << json_string_records({"04/11/2262", "06/13/2024"}) << QStringLiteral("v.json")
      << QStringLiteral("datetime64[ns]") << QStringList{"2262-04-11", "2024-06-13"} << QString();
}

// A key of dates and times whose values no one form reads: instants (with a UTC offset) of hours and minutes alone,
// which the engine's cast does not read, dates and times of one order but another form far down, and years of a sign
// or five digits. Text, every value as written, the key and the first value that stops it named.
inline void json_mixed_stamps_rows(TableRows& add) {
  json_key_columns(add);
  const QString text = QStringLiteral("object");
  const QString other = QStringLiteral(
      "the column \"v\" holds date and time values and other text (\"%1\") and was kept as text: record %2");
  const QString far = QStringLiteral(
      "the column \"v\" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) and was kept "
      "as text: \"%1\" at %2");
  const QList<std::tuple<const char*, QStringList, QString>> rows{
      {"an instant of minutes beside one of seconds",
       {"2024-06-02 10:30:15+02:00", "2024-06-02 10:30+02:00"},
       other.arg(QStringLiteral("2024-06-02 10:30+02:00")).arg(2)},
      {"instants of minutes alone",
       {"2024-06-02T10:30Z", "2024-06-03T11:45Z"},
       other.arg(QStringLiteral("2024-06-02T10:30Z")).arg(1)},
      {"a date before year 1", {"2024-06-02", "-0044-03-15"}, far.arg(QStringLiteral("-0044-03-15"), "record 2")},
      {"a date of year 10000 among dates",
       {"2024-06-02", "10000-01-01", "2024-06-03"},
       far.arg(QStringLiteral("10000-01-01"), "record 2")},
      {"a date and time of year 10000 beside a date",
       {"10000-01-01 10:30", "2024-06-03"},
       far.arg(QStringLiteral("10000-01-01 10:30"), "record 1")},
      {"years of a sign and of five digits among dates and times",
       {"2024-06-02 10:30:15", "+12024-06-02T10:30:15", "2024-06-03 10:30", "-0001-12-31"},
       far.arg(QStringLiteral("+12024-06-02T10:30:15"), "records 2, 4")},
  };
  for (const auto& [tag, v, note] : rows)
    add.newRow(tag) << json_string_records(v) << QStringLiteral("v.json") << text << v << note;
  // Day-first dates and times of minutes, one of seconds far down: every record's form counts.
  for (const bool lines : {false, true}) {
    QStringList texts;
    const QByteArray b =
        json_stamps(1000, false, ' ', false, lines, 3, 700, QStringLiteral("\"13/06/2024 10:30:15\""), {}, texts);
    add.newRow(lines ? "JSON lines, seconds at record 700 of 1000 of minutes"
                     : "seconds at record 700 of 1000 of minutes")
        << b << QString::fromLatin1(lines ? "v.ndjson" : "v.json") << text << texts
        << other.arg(QStringLiteral("13/06/2024 10:30:15")).arg(700);
  }
}

// A key of dates beside dates and times of one order (day and month, month and day, or ISO): dates and times, a
// date at midnight, the fewer of the two named as in a delimited file; text, named, where no one format reads every
// time of day. The columns of json_day_month_dates_rows.
inline void json_stamps_beside_dates_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QString>("name");
  add.addColumn<QString>("type");
  add.addColumn<QStringList>("texts");
  add.addColumn<QString>("note");
  const QString stamp = QStringLiteral("datetime64[ns]");
  const auto values = [](const QStringList& v) {
    QByteArray b = "[";
    for (qsizetype i = 0; i < v.size(); ++i)
      b += (i ? ",\n" : "") + QStringLiteral("{\"id\": %1, \"v\": \"%2\"}").arg(i + 1).arg(v[i]).toUtf8();
    return b + "]";
  };
  const QString with_time =
      QStringLiteral("the date column \"v\" holds dates with a time of day too and was read as dates and times: %1");
  const QString alone =
      QStringLiteral("the date and time column \"v\" holds dates alone too, read as dates and times at midnight: %1");
  const QList<std::tuple<const char*, QStringList, QStringList, QString>> rows{
      {"day first",
       {"13/06/2024", "02/06/2024 10:30"},
       {"2024-06-13 00:00:00", "2024-06-02 10:30:00"},
       with_time.arg(QStringLiteral("record 2"))},
      {"month first",
       {"06/13/2024", "06/02/2024 10:30"},
       {"2024-06-13 00:00:00", "2024-06-02 10:30:00"},
       with_time.arg(QStringLiteral("record 2"))},
      {"day first with seconds",
       {"13/06/2024", "02/06/2024 10:30:15"},
       {"2024-06-13 00:00:00", "2024-06-02 10:30:15"},
       with_time.arg(QStringLiteral("record 2"))},
      {"month first after 'T' with seconds",
       {"06/13/2024", "06/02/2024T10:30:15"},
       {"2024-06-13 00:00:00", "2024-06-02 10:30:15"},
       with_time.arg(QStringLiteral("record 2"))},
      {"day first with dashes, the date alone at record 2",
       {"13-06-2024 10:30", "02-06-2024", "03-06-2024 11:45"},
       {"2024-06-13 10:30:00", "2024-06-02 00:00:00", "2024-06-03 11:45:00"},
       alone.arg(QStringLiteral("record 2"))},
  };
  for (const auto& [tag, v, texts, note] : rows)
    add.newRow(tag) << values(v) << QStringLiteral("v.json") << stamp << texts << note;
  add.newRow("a word for a missing value among dates and dates and times")
      << values({"13/06/2024", "n/a", "02/06/2024 10:30"}) << QStringLiteral("v.json") << stamp
      << QStringList{"2024-06-13 00:00:00", "<missing>", "2024-06-02 10:30:00"}
      << with_time.arg(QStringLiteral("record 3")) + QStringLiteral("; ") +
             QStringLiteral(
                 "the date and time column \"v\" holds \"n/a\" for a missing value, read as missing: record 2");
  // A date beyond what a datetime column holds: text, each value as written, the key named.
  add.newRow("a day first date in year 1600 beside dates and times")
      << values({"13/06/2024 10:30", "01/01/1600", "02/06/2024 11:45"}) << QStringLiteral("v.json")
      << QStringLiteral("object") << QStringList{"13/06/2024 10:30", "01/01/1600", "02/06/2024 11:45"}
      << QStringLiteral(
             "the column \"v\" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) and "
             "was kept as text");
  // One date alone among 1,000 dates and times, wherever the order is told.
  for (const bool lines : {false, true}) {
    QStringList texts;
    const QByteArray b = json_stamps(1000, false, ' ', false, lines, 7, 500, QStringLiteral("\"02/06/2024\""),
                                     QStringLiteral("2024-06-02 00:00:00"), texts);
    add.newRow(lines ? "JSON lines, day first, a date alone at record 500 of 1000"
                     : "day first, a date alone at record 500 of 1000")
        << b << QString::fromLatin1(lines ? "v.ndjson" : "v.json") << stamp << texts
        << alone.arg(QStringLiteral("record 500"));
  }
  // No 13th: either order reads every one; day first, and the note says so too.
  {
    QStringList texts;
    const QByteArray b = json_stamps(1000, true, ' ', false, false, 0, 500, QStringLiteral("\"02/06/2024\""),
                                     QStringLiteral("2024-06-02 00:00:00"), texts);
    add.newRow("either order, a date alone at record 500 of 1000")
        << b << QStringLiteral("v.json") << stamp << texts
        << alone.arg(QStringLiteral("record 500")) + QStringLiteral("; ") +
               QStringLiteral(
                   "the dates in \"v\" read as day/month or month/day alike; they were read as day/month "
                   "(31/12/2024): %1")
                   .arg(first_records(1000));
  }
  // No one format reads every time of day: text, each value as written, the dates and times named.
  const QString kept = QStringLiteral(
      "the column \"v\" holds date values and other text (\"%1\", \"%2\") and was kept as text: records 2, 3");
  for (const auto& [tag, v] : QList<std::pair<const char*, QStringList>>{
           {"hours and minutes beside seconds, beside a date",
            {"13/06/2024", "02/06/2024 10:30", "03/06/2024 10:30:15"}},
           {"a blank and a 'T' before the time, beside a date", {"13/06/2024", "02/06/2024 10:30", "03/06/2024T10:30"}},
       })
    add.newRow(tag) << values(v) << QStringLiteral("v.json") << QStringLiteral("object") << v << kept.arg(v[1], v[2]);
}

}  // namespace tavrix_test::reader_tables
