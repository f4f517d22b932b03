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

// A key of such strings: the file's bytes and name, the type and cells of "v", and the note ("" for none).
inline void json_day_month_dates_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QString>("name");
  add.addColumn<QString>("type");
  add.addColumn<QStringList>("texts");
  add.addColumn<QString>("note");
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

}  // namespace tavrix_test::reader_tables
