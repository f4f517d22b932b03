#pragma once

// The files of the readers' tables and what the worksheet reads of each, shared by the reader tests and by the code
// export tests that run every file through exported code. A table's rows go to QtTest (a _data() function) or, in a
// TableRows that collects, to a list read by column name.

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTime>
#include <QVariant>
#include <QtTest>
#include <functional>

#include "support/test_support.h"

namespace tavrix_test::reader_tables {

// Rows given as QtTest's are: to the current _data() function, or collected when `collect`.
class TableRows {
 public:
  struct Row {
    QString tag;
    QHash<QString, QVariant> cells;
  };
  class Builder {
   public:
    Builder(TableRows* t, QTestData* d) : t_(t), d_(d) {}
    template <class T>
    Builder& operator<<(const T& v) {
      if (d_)
        *d_ << v;
      else
        t_->put(QVariant::fromValue(v));
      return *this;
    }
    Builder& operator<<(const char* v) { return *this << QString::fromUtf8(v); }

   private:
    TableRows* t_;
    QTestData* d_;
  };

  explicit TableRows(bool collect = false) : collect_(collect) {}
  template <class T>
  void addColumn(const char* name) {
    if (collect_)
      columns_ << QString::fromLatin1(name);
    else
      QTest::addColumn<T>(name);
  }
  // The columns of a table of files read as a user opens them: bytes, columns, types, rows, warning, reads.
  void add_file_read_columns() {
    addColumn<QByteArray>("bytes");
    addColumn<QStringList>("columns");
    addColumn<QStringList>("types");
    addColumn<QStringList>("rows");
    addColumn<QString>("warning");
    addColumn<qint64>("reads");
  }
  Builder newRow(const char* tag) {
    if (!collect_) return Builder(this, &QTest::newRow(tag));
    rows_.append({QString::fromUtf8(tag), {}});
    return Builder(this, nullptr);
  }
  template <class... A>
  Builder addRow(const char* format, A... args) {
    return newRow(qPrintable(QString::asprintf(format, args...)));
  }
  const QList<Row>& rows() const { return rows_; }

 private:
  void put(const QVariant& v) {
    Row& r = rows_.last();
    r.cells.insert(columns_.value(r.cells.size()), v);
  }
  bool collect_;
  QStringList columns_;
  QList<Row> rows_;
};

// ---- Column kinds: one odd value in a column, wherever it stands.

inline QString date_of(int i) { return QDate(2024, 1, 1).addDays(i % 700).toString(Qt::ISODate); }

// One file's shape: its header and columns, and data row i's bytes and cells, `odd` holding the odd value.
inline QString listed_lines(const QList<qint64>& lines);
inline QList<qint64> rows_but(int rows, int at);

struct Shape {
  QString name;
  QByteArray header;
  QStringList columns, types;
  std::function<std::pair<QByteArray, QString>(int i, bool odd)> row;
  QString note;  // %1: the odd row's line, %2: the first row's cell of column `first_cell` not the odd one
  bool quoted = false;
  int first_cell = -1;
  qint64 reads = 1;  // the engine's reads of the file (-1: not asked)
  // The lines the note names in a file of `rows` rows whose odd row is `at`, for its last placeholder (none: no such).
  std::function<QList<qint64>(int rows, int at)> lines = {};
  // Where the note lists fewer lines than it names before "and N more": its last placeholder as written.
  std::function<QString(int rows, int at)> listed = {};
};

// An `id,n,day` file of ISO dates whose odd row holds `value` (quoted: between quotes) for its date; `cell`, `type`
// and `note` as read.
inline Shape date_shape(const QString& name, const QByteArray& value, bool quoted, const QString& type,
                        const QString& cell, const QString& note,
                        const std::function<QString(const QString&)>& date_cell = {}) {
  return {name + (quoted ? QStringLiteral(", quoted") : QString()),
          "id,n,day\n",
          {"id", "n", "day"},
          {"int64", "int64", type},
          [=](int i, bool odd) {
            const QByteArray n = QByteArray::number(i);
            const QString d = date_of(i);
            const QByteArray v = odd ? (quoted ? '"' + value + '"' : value) : d.toLatin1();
            return std::pair{n + "," + n + "," + v + "\n", QStringLiteral("%1|%1|%2")
                                                               .arg(i)
                                                               .arg(odd         ? cell
                                                                    : date_cell ? date_cell(d)
                                                                                : d)};
          },
          note,
          quoted};
}

// An `id,x,name` file of `value(i)` whose odd row holds `odd_value`, read as `type` with `odd_cell`.
inline Shape number_shape(const QString& name, const std::function<QByteArray(int)>& value,
                          const std::function<QString(int)>& cell, const QByteArray& odd_value, const QString& type,
                          const QString& odd_cell, const QString& note) {
  return {name,
          "id,x,name\n",
          {"id", "x", "name"},
          {"int64", type, "object"},
          [=](int i, bool odd) {
            const QByteArray n = QByteArray::number(i);
            return std::pair{n + "," + (odd ? odd_value : value(i)) + ",name " + n + "\n",
                             QStringLiteral("%1|%2|name %1").arg(i).arg(odd ? odd_cell : cell(i))};
          },
          note};
}

// The same in a file of the separator `sep`: `id;x;name`.
inline Shape separated_shape(const QByteArray& sep, const QString& name, const std::function<QByteArray(int)>& value,
                             const std::function<QString(int)>& cell, const QByteArray& odd_value, const QString& type,
                             const QString& odd_cell, const QString& note) {
  Shape s = number_shape(name, value, cell, odd_value, type, odd_cell, note);
  s.header = "id" + sep + "x" + sep + "name\n";
  s.row = [=](int i, bool odd) {
    const QByteArray n = QByteArray::number(i);
    return std::pair{n + sep + (odd ? odd_value : value(i)) + sep + "name " + n + "\n",
                     QStringLiteral("%1|%2|name %1").arg(i).arg(odd ? odd_cell : cell(i))};
  };
  return s;
}
inline Shape semicolon_shape(const QString& name, const std::function<QByteArray(int)>& value,
                             const std::function<QString(int)>& cell, const QByteArray& odd_value, const QString& type,
                             const QString& odd_cell, const QString& note) {
  return separated_shape(";", name, value, cell, odd_value, type, odd_cell, note);
}

inline QByteArray float_of(int i) { return QByteArray::number(i % 1000) + ".25"; }
inline QString float_cell(int i) { return QString::number(i % 1000) + ".25"; }
inline QByteArray whole_of(int i) { return QByteArray::number(i * 7); }
inline QString whole_cell(int i) { return QString::number(i * 7); }

inline QList<Shape> shapes() {
  QList<Shape> out;
  const QString kept = QStringLiteral(
      "f.csv: the column \"day\" holds date values and other text (\"%1\") and was kept as text: line %2.");
  const QString stamped = QStringLiteral(
      "f.csv: the date column \"day\" holds dates with a time of day too and was read as dates and times: line %1.");
  for (const bool quoted : {false, true}) {
    out << date_shape(QStringLiteral("a text after a date"), "2024-01-01 x", quoted, "object", "2024-01-01 x",
                      kept.arg(QStringLiteral("2024-01-01 x"), QStringLiteral("%1")));
    out << date_shape(QStringLiteral("Infinity among dates"), "Infinity", quoted, "object", "Infinity",
                      kept.arg(QStringLiteral("Infinity"), QStringLiteral("%1")));
    out << date_shape(QStringLiteral("-Infinity among dates"), "-Infinity", quoted, "object", "-Infinity",
                      kept.arg(QStringLiteral("-Infinity"), QStringLiteral("%1")));
    const auto midnight = [](const QString& d) { return d + QStringLiteral(" 00:00:00"); };
    out << date_shape(QStringLiteral("a date and time among dates"), "2024-01-01 10:00:00", quoted, "datetime64[ns]",
                      "2024-01-01 10:00:00", stamped, midnight);
    out << date_shape(QStringLiteral("a date and time of minutes after T among dates"), "2024-01-01T10:00", quoted,
                      "datetime64[ns]", "2024-01-01 10:00:00", stamped, midnight);
    out << date_shape(QStringLiteral("the day's last second among dates"), "2024-01-01 23:59:59", quoted,
                      "datetime64[ns]", "2024-01-01 23:59:59", stamped, midnight);
  }
  out << date_shape(QStringLiteral("a two-line value among dates"), "a\nb", true, "object", "a\nb",
                    kept.arg(QStringLiteral("a\\nb"), QStringLiteral("%1")));
  // Dates and times beyond what a datetime column holds: the column is text, every value as written.
  const QString far_days = QStringLiteral(
      "f.csv: the column \"%1\" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) and "
      "was kept as text.");
  for (const char* far : {"9999-12-31", "0001-01-01", "1677-09-21", "2262-04-12"})
    out << date_shape(QStringLiteral("%1 among dates").arg(QString::fromLatin1(far)), far, false, "object",
                      QString::fromLatin1(far), far_days.arg(QStringLiteral("day")));
  out << date_shape(QStringLiteral("9999-12-31 among dates"), "9999-12-31", true, "object", "9999-12-31",
                    far_days.arg(QStringLiteral("day")));
  // A year of five digits, which the engine's own form of dates does not take: named with its line.
  const QString far_year = QStringLiteral(
      "f.csv: the column \"day\" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) and "
      "was kept as text: \"%1\" at line %2.");
  out << date_shape(QStringLiteral("10000-01-01 among dates"), "10000-01-01", false, "object", "10000-01-01",
                    far_year.arg(QStringLiteral("10000-01-01"), QStringLiteral("%1")));
  // A timestamp on the range's last day is beyond it by its time alone: the scan tells it by that time.
  const QString stamps_far = far_days.arg(QStringLiteral("stamp"));
  for (const auto& [far, type, note, reads] : {std::tuple{"9999-12-31 23:59:59", "object", stamps_far, 1},
                                               std::tuple{"0001-01-01 00:00:00", "object", stamps_far, 1},
                                               std::tuple{"1677-09-20 10:00:00", "object", stamps_far, 1},
                                               std::tuple{"31/12/9999 10:00:00", "object", stamps_far, 1},
                                               std::tuple{"2262-04-11 23:59:59", "object", stamps_far, 1},
                                               std::tuple{"2262-04-11 23:00:00", "datetime64[ns]", QString(), 1}}) {
    const bool day_first = far[2] == '/';
    const bool kept = QLatin1String(type) == QLatin1String("object");
    out << Shape{QStringLiteral("%1 among dates and times").arg(QString::fromLatin1(far)),
                 "id,stamp\n",
                 {"id", "stamp"},
                 {"int64", type},
                 [=](int i, bool odd) {
                   const QDate d = QDate(2024, 1, 1).addDays(i % 700);
                   const QString t = QStringLiteral(" %1:30:00").arg(i % 24, 2, 10, QChar('0'));
                   const QString v = odd         ? QString::fromLatin1(far)
                                     : day_first ? d.toString(QStringLiteral("dd/MM/yyyy")) + t
                                                 : d.toString(Qt::ISODate) + t;
                   return std::pair{QByteArray::number(i) + "," + v.toLatin1() + "\n",
                                    QStringLiteral("%1|%2").arg(i).arg(kept || day_first ? v : v.left(19))};
                 },
                 note,
                 false,
                 -1,
                 reads};
  }
  out << Shape{
      QStringLiteral("a fraction among zip codes"),
      "id,zip\n",
      {"id", "zip"},
      {"int64", "object"},
      [](int i, bool odd) {
        const QString zip = odd ? QStringLiteral("1.5") : QStringLiteral("%1").arg(1000 + i, 5, 10, QChar('0'));
        return std::pair{QByteArray::number(i) + "," + zip.toLatin1() + "\n", QStringLiteral("%1|%2").arg(i).arg(zip)};
      },
      QStringLiteral("f.csv: the column \"zip\" holds whole numbers written with a leading zero (\"%2\") "
                     "and was kept as text, as written: %3."),
      false,
      1,
      1,
      [](int rows, int at) {
        // Codes below 10000 carry the zero: data rows 1 to 8999 but the odd one, each a line below its row.
        QList<qint64> lines;
        for (int i = 1; i <= std::min(rows, 8999); ++i)
          if (i != at) lines << i + 1;
        return lines;
      }};
  out << number_shape(QStringLiteral("inf among floats"), float_of, float_cell, "inf", "float64", "inf", QString());
  out << number_shape(QStringLiteral("-Infinity among floats"), float_of, float_cell, "-Infinity", "float64", "-inf",
                      QString());
  out << number_shape(QStringLiteral("a plus sign among whole numbers"), whole_of, whole_cell, "+5", "int64", "5",
                      QString());
  out << number_shape(QStringLiteral("a plus sign among floats"), float_of, float_cell, "+5.5", "float64", "5.5",
                      QString());
  const QString missing =
      QStringLiteral("f.csv: the number column \"x\" holds \"%1\" for a missing value, read as missing: line %2.");
  for (const char* word : {"NA", "#N/A", ".", "-", " ", "NULL", "n/a"}) {
    const QString w = QString::fromLatin1(word);
    out << number_shape(QStringLiteral("%1 among floats").arg(w), float_of, float_cell, word, "float64", QString(),
                        missing.arg(w, QStringLiteral("%1")));
  }
  // A field of blanks alone, tabs among them, is missing as the empty field is, and named as one blank.
  const QString date_missing =
      QStringLiteral("f.csv: the date column \"day\" holds \" \" for a missing value, read as missing: line %1.");
  for (const auto& [blanks, what] : {std::pair{"\t", "a tab"}, std::pair{" \t ", "a tab between blanks"}}) {
    const QString w = QString::fromLatin1(what);
    out << number_shape(QStringLiteral("%1 among floats").arg(w), float_of, float_cell, blanks, "float64", QString(),
                        missing.arg(QStringLiteral(" "), QStringLiteral("%1")));
    out << number_shape(QStringLiteral("%1 among whole numbers").arg(w), whole_of, whole_cell, blanks, "int64",
                        QString(), missing.arg(QStringLiteral(" "), QStringLiteral("%1")));
  }
  for (const auto& [blanks, what] :
       {std::pair{" ", "a blank"}, std::pair{"\t", "a tab"}, std::pair{" \t ", "a tab between blanks"}})
    out << date_shape(QStringLiteral("%1 among dates").arg(QString::fromLatin1(what)), blanks, false, "datetime64[ns]",
                      QString(), date_missing);
  // Blanks alone over lines, longer than the scan keeps of a value whole: missing all the same.
  out << date_shape(QStringLiteral("300 blanks over two lines among dates"), "\n" + QByteArray(299, ' '), true,
                    "datetime64[ns]", QString(), date_missing);
  out << number_shape(QStringLiteral("300 blanks over two lines among floats, quoted"), float_of, float_cell,
                      "\"\n" + QByteArray(299, ' ') + '"', "float64", QString(),
                      missing.arg(QStringLiteral(" "), QStringLiteral("%1")));
  // "#N/A" among dates is missing as among numbers, quoted or not.
  for (const bool quoted : {false, true})
    out << date_shape(QStringLiteral("#N/A among dates"), "#N/A", quoted, "datetime64[ns]", QString(),
                      QStringLiteral("f.csv: the date column \"day\" holds \"#N/A\" for a missing value, read as "
                                     "missing: line %1."));
  // A blank field among times of day is missing, as among dates.
  out << Shape{QStringLiteral("a blank among times"),
               "id,t\n",
               {"id", "t"},
               {"int64", "object"},
               [](int i, bool odd) {
                 const QString t = QTime(0, 0).addSecs(i * 37 % 86400).toString(QStringLiteral("HH:mm:ss"));
                 return std::pair{QByteArray::number(i) + "," + (odd ? QByteArray(" ") : t.toLatin1()) + "\n",
                                  QStringLiteral("%1|%2").arg(i).arg(odd ? QString() : t)};
               },
               QStringLiteral("f.csv: the time column \"t\" holds \" \" for a missing value, read as missing: "
                              "line %1.")};
  for (const char* word : {"NA", ".", "nan"})
    out << number_shape(QStringLiteral("%1 among whole numbers").arg(QString::fromLatin1(word)), whole_of, whole_cell,
                        word, "int64", QString(), missing.arg(QString::fromLatin1(word), QStringLiteral("%1")));
  // The same words beside true and false: missing, as in a column of numbers or dates.
  const auto flag_of = [](int i) { return QByteArray(i % 2 ? "true" : "false"); };
  const auto flag_cell = [](int i) { return QString::fromLatin1(i % 2 ? "True" : "False"); };
  const QString flag_missing =
      QStringLiteral("f.csv: the true/false column \"x\" holds \"%1\" for a missing value, read as missing: line %2.");
  for (const char* word : {"NA", "#N/A", ".", "-", " "}) {
    const QString w = QString::fromLatin1(word);
    out << number_shape(QStringLiteral("%1 among true and false").arg(w), flag_of, flag_cell, word, "bool", QString(),
                        flag_missing.arg(w, QStringLiteral("%1")));
  }
  // NaN among fractions is a float's NaN, said with its line, in any case and beside decimal commas too.
  const QString nan_note =
      QStringLiteral("f.csv: the number column \"x\" holds \"%1\" for not a number, read as NaN: line %2.");
  for (const char* nan : {"nan", "NaN"})
    out << number_shape(QStringLiteral("%1 among floats").arg(QString::fromLatin1(nan)), float_of, float_cell, nan,
                        "float64", "nan", nan_note.arg(QString::fromLatin1(nan), QStringLiteral("%1")));
  out << semicolon_shape(
      QStringLiteral("NaN among decimal commas in a semicolon file"),
      [](int i) { return QByteArray::number(i % 1000) + ",25"; }, float_cell, "NaN", "float64", "nan",
      QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma; ") +
          nan_note.mid(7).arg(QStringLiteral("NaN"), QStringLiteral("%1")));
  // "NA" and "nan" at every 60th row among fractions, and one of them at the odd row: more of them than the scan keeps
  // the texts of, yet "NA" missing and "nan" NaN, each said with its own lines.
  for (const char* odd_word : {"NA", "nan"}) {
    const QByteArray odd_w(odd_word);
    const auto word = [=](int i, bool odd) {
      return odd ? odd_w : QByteArray(i % 60 != 7 ? "" : i / 60 % 2 ? "nan" : "NA");
    };
    Shape s{QStringLiteral("NA and nan at every 60th row among floats, %1 at the odd one")
                .arg(QString::fromLatin1(odd_word)),
            "id,x\n",
            {"id", "x"},
            {"int64", "float64"},
            [=](int i, bool odd) {
              const QByteArray w = word(i, odd);
              const QByteArray n = QByteArray::number(i);
              return std::pair{n + "," + (w.isEmpty() ? float_of(i) : w) + "\n",
                               QStringLiteral("%1|%2").arg(i).arg(w.isEmpty()  ? float_cell(i)
                                                                  : w == "nan" ? QStringLiteral("nan")
                                                                               : QString())};
            },
            QStringLiteral("f.csv: the number column \"x\" holds \"NA\" for a missing value, read as missing: %2.")};
    s.listed = [=](int rows, int at) {
      std::array<QList<qint64>, 2> lines;
      for (int i = 1; i <= rows; ++i)
        if (const QByteArray w = word(i, i == at); !w.isEmpty()) lines[w == "nan"] << i + 1;
      return listed_lines(lines[0]) +
             QStringLiteral("; the number column \"x\" holds \"nan\" for not a number, read as NaN: ") +
             listed_lines(lines[1]);
    };
    out << s;
  }
  for (const char* padded : {"12 ", "\t7", " 3"})
    out << number_shape(QStringLiteral("\"%1\" among whole numbers").arg(QString::fromLatin1(padded)), whole_of,
                        whole_cell, padded, "int64", QString::fromLatin1(padded).trimmed(), QString());
  out << Shape{QStringLiteral("a decimal comma with dots between thousands in a tab file"),
               "id\tx\tname\n",
               {"id", "x", "name"},
               {"int64", "float64", "object"},
               [](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 const QByteArray v = odd ? "1.234,5" : QByteArray::number(i % 100) + ",25";
                 return std::pair{n + "\t" + v + "\tname " + n + "\n",
                                  QStringLiteral("%1|%2|name %1")
                                      .arg(i)
                                      .arg(odd ? QStringLiteral("1234.5") : QStringLiteral("%1.25").arg(i % 100))};
               },
               QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma.")};
  out << Shape{QStringLiteral("a million among thousands in a semicolon file"),
               "id;amount;name\n",
               {"id", "amount", "name"},
               {"int64", "int64", "object"},
               [](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 const QByteArray v = odd ? "1.234.567" : i % 2 ? "1.234" : "999";
                 return std::pair{n + ";" + v + ";name " + n + "\n", QStringLiteral("%1|%2|name %1")
                                                                         .arg(i)
                                                                         .arg(odd     ? 1234567
                                                                              : i % 2 ? 1234
                                                                                      : 999)};
               },
               QStringLiteral("f.csv: the column \"amount\" was read as whole numbers with a dot between thousands."),
               false,
               -1};
  // Decimal commas in a semicolon file, read once: the engine reads plain ones itself.
  out << Shape{QStringLiteral("a decimal comma among whole numbers in a semicolon file"),
               "id;x;name\n",
               {"id", "x", "name"},
               {"int64", "float64", "object"},
               [](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 return std::pair{n + ";" + (odd ? QByteArray("2,5") : whole_of(i)) + ";name " + n + "\n",
                                  QStringLiteral("%1|%2|name %1")
                                      .arg(i)
                                      .arg(odd ? QStringLiteral("2.5") : whole_cell(i) + QStringLiteral(".0"))};
               },
               QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma.")};
  // A mark before three digits alone among whole numbers could separate thousands: read as a decimal mark, named.
  for (const char* sep : {";", "\t"}) {
    const bool comma = sep[0] == ';';
    out << Shape{comma ? QStringLiteral("a comma before three digits among whole numbers in a semicolon file")
                       : QStringLiteral("a dot before three digits among whole numbers in a tab file"),
                 QByteArray("id") + sep + "x" + sep + "name\n",
                 {"id", "x", "name"},
                 {"int64", "float64", "object"},
                 [=](int i, bool odd) {
                   const QByteArray n = QByteArray::number(i);
                   return std::pair{
                       n + sep + (odd ? QByteArray(comma ? "2,500" : "2.500") : whole_of(i)) + sep + "name " + n + "\n",
                       QStringLiteral("%1|%2|name %1")
                           .arg(i)
                           .arg(odd ? QStringLiteral("2.5") : whole_cell(i) + QStringLiteral(".0"))};
                 },
                 comma ? QStringLiteral("f.csv: the column \"x\" holds numbers such as \"2,500\" whose comma could "
                                        "separate thousands; it was read as a decimal comma: line %1.")
                       : QStringLiteral("f.csv: the column \"x\" holds numbers such as \"2.500\" whose dot could "
                                        "separate thousands; it was read as a decimal point: line %1.")};
  }
  // Every value a dot before three digits, beside a word for a missing value: the dot's doubt is said as in the column
  // without the word, and the word named. The values end in a digit other than 0, so each cell reads as written.
  for (const char* sep : {";", "\t"})
    for (const char* word : {"NA", " "})
      for (const bool quoted : {false, true}) {
        if (quoted && sep[0] == '\t') continue;
        const auto dotted = [](int i) {
          return QString::asprintf("%d.%d%d%d", 1 + i % 9, i % 10, i / 10 % 10, 1 + i % 7).toLatin1();
        };
        const QByteArray q = quoted ? "\"" : "";
        out << Shape{
            QStringLiteral("\"%1\" among dots before three digits in a %2 file%3")
                .arg(QString::fromLatin1(word), sep[0] == ';' ? QStringLiteral("semicolon") : QStringLiteral("tab"),
                     quoted ? QStringLiteral(", quoted") : QString()),
            QByteArray("id") + sep + "x" + sep + "name\n",
            {"id", "x", "name"},
            {"int64", "float64", "object"},
            [=](int i, bool odd) {
              const QByteArray n = QByteArray::number(i);
              const QByteArray v = odd ? QByteArray(word) : dotted(i);
              return std::pair{n + sep + q + v + q + sep + "name " + n + "\n",
                               QStringLiteral("%1|%2|name %1").arg(i).arg(odd ? QString() : v)};
            },
            QStringLiteral("f.csv: the column \"x\" holds numbers such as \"%2\" whose dot could separate "
                           "thousands; it was read as a decimal point: %3; the number column \"x\" holds "
                           "\"%4\" for a missing value, read as missing: line %1.")
                .replace(QStringLiteral("%4"), QString::fromLatin1(word)),
            quoted,
            1,
            1,
            rows_but};
      }
  const auto comma_of = [](int i) { return QByteArray::number(i % 1000) + ",25"; };
  out << Shape{QStringLiteral("dots between thousands among decimal commas in a semicolon file"),
               "id;x;name\n",
               {"id", "x", "name"},
               {"int64", "float64", "object"},
               [=](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 return std::pair{
                     n + ";" + (odd ? QByteArray("1.234.567,5") : comma_of(i)) + ";name " + n + "\n",
                     QStringLiteral("%1|%2|name %1").arg(i).arg(odd ? QStringLiteral("1234567.5") : float_cell(i))};
               },
               QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma.")};
  out << Shape{QStringLiteral("NA among decimal commas in a semicolon file"),
               "id;x;name\n",
               {"id", "x", "name"},
               {"int64", "float64", "object"},
               [=](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 return std::pair{n + ";" + (odd ? QByteArray("NA") : comma_of(i)) + ";name " + n + "\n",
                                  QStringLiteral("%1|%2|name %1").arg(i).arg(odd ? QString() : float_cell(i))};
               },
               QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma; the number "
                              "column \"x\" holds \"NA\" for a missing value, read as missing: line %1.")};
  out << Shape{QStringLiteral("NA among dots between thousands in a semicolon file"),
               "id;amount;v\n",
               {"id", "amount", "v"},
               {"int64", "int64", "float64"},
               [=](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 const QByteArray v = odd ? "NA" : i % 2 ? "1.234" : "999";
                 return std::pair{n + ";" + v + ";" + comma_of(i) + "\n", QStringLiteral("%1|%2|%3")
                                                                              .arg(i)
                                                                              .arg(odd     ? QString()
                                                                                   : i % 2 ? QStringLiteral("1234")
                                                                                           : QStringLiteral("999"))
                                                                              .arg(float_cell(i))};
               },
               QStringLiteral("f.csv: the column \"v\" was read as numbers written with a decimal comma; the column "
                              "\"amount\" was read as whole numbers with a dot between thousands; the number column "
                              "\"amount\" holds \"NA\" for a missing value, read as missing: line %1.")};
  // Numbers of forms a typed read does not take, in a semicolon file: blanks around them, infinities among decimal
  // commas, decimal commas of more digits than a float keeps.
  for (const char* padded : {"12 ", "\t7", " 3"})
    out << semicolon_shape(
        QStringLiteral("\"%1\" among whole numbers in a semicolon file").arg(QString::fromLatin1(padded)), whole_of,
        whole_cell, padded, "int64", QString::fromLatin1(padded).trimmed(), QString());
  const QString commas = QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma.");
  out << semicolon_shape(QStringLiteral("\"12,5 \" among decimal commas in a semicolon file"), comma_of, float_cell,
                         "12,5 ", "float64", "12.5", commas);
  for (const auto& [inf, cell] : {std::pair{"inf", "inf"}, std::pair{"-inf", "-inf"}, std::pair{"Infinity", "inf"}})
    out << semicolon_shape(QStringLiteral("%1 among decimal commas in a semicolon file").arg(QString::fromLatin1(inf)),
                           comma_of, float_cell, inf, "float64", QString::fromLatin1(cell), commas);
  out << semicolon_shape(QStringLiteral("a decimal comma of 18 digits among decimal commas in a semicolon file"),
                         comma_of, float_cell, "1234567890123456,7", "decimal", "1234567890123456.70", commas);
  // Text among decimal commas, and a decimal point beside them: the column is its text, the value and its line named.
  const auto comma_text = [](int i) { return QString::number(i % 1000) + QStringLiteral(",25"); };
  for (const char* text : {"abc", "1.5", "2024-01-01", "true"})
    out << semicolon_shape(
        QStringLiteral("%1 among decimal commas in a semicolon file").arg(QString::fromLatin1(text)), comma_of,
        comma_text, text, "object", QString::fromLatin1(text),
        QStringLiteral("f.csv: the column \"x\" holds number values and other text (\"%1\") and was kept as text: "
                       "line %2.")
            .arg(QString::fromLatin1(text), QStringLiteral("%1")));
  // A row of fewer or more fields among decimal commas: the header's columns are read by the counts all the same.
  out << Shape{QStringLiteral("a short row among decimal commas in a semicolon file"),
               "id;x;name\n",
               {"id", "x", "name"},
               {"int64", "float64", "object"},
               [=](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 if (odd) return std::pair{n + "\n", QStringLiteral("%1||").arg(i)};
                 return std::pair{n + ";" + comma_of(i) + ";name " + n + "\n",
                                  QStringLiteral("%1|%2|name %1").arg(i).arg(float_cell(i))};
               },
               QStringLiteral("f.csv: 1 row had fewer fields than the header and was padded with empty values: line "
                              "%1; the column \"x\" was read as numbers written with a decimal comma."),
               false};
  out << Shape{
      QStringLiteral("a long row among decimal commas in a semicolon file"),
      "id;x;name\n",
      {"id", "x", "name", "Unnamed: 3"},
      {"int64", "float64", "object", "object"},
      [=](int i, bool odd) {
        const QByteArray n = QByteArray::number(i);
        return std::pair{
            n + ";" + comma_of(i) + ";name " + n + (odd ? ";extra\n" : "\n"),
            QStringLiteral("%1|%2|name %1|%3").arg(i).arg(float_cell(i), odd ? QStringLiteral("extra") : QString())};
      },
      QStringLiteral("f.csv: 1 row had more fields, kept in the added column \"Unnamed: 3\": line %1; the "
                     "column \"x\" was read as numbers written with a decimal comma."),
      false,
      -1,
      -1};  // within the sniffed rows the long row's width is the columns', which the scan's counts do not
            // describe: its first rows are read for the decimal commas
  out << semicolon_shape(
      QStringLiteral("a million of two dots among thousands in a semicolon file"),
      [](int i) { return QByteArray(i % 2 ? "1.234" : "999"); },
      [](int i) { return QString::number(i % 2 ? 1234 : 999); }, "1.001.000", "int64", "1001000",
      QStringLiteral("f.csv: the column \"x\" was read as whole numbers with a dot between "
                     "thousands."));
  out << semicolon_shape(
      QStringLiteral("\" 1.234 \" among thousands and a million in a semicolon file"),
      [](int i) {
        return QByteArray(i == 2 ? "1.234.567" : i % 2 ? "1.234" : "999");
      },
      [](int i) { return QString::number(i == 2  ? 1234567
                                         : i % 2 ? 1234
                                                 : 999); }, " 1.234 ", "int64", "1234",
      QStringLiteral("f.csv: the column \"x\" was read as whole numbers with a dot between "
                     "thousands."));
  // A field of blanks alone, tabs among them, among numbers of decimal marks: missing as the empty field is, named as
  // one blank, whatever the separator, the quotes and the marks.
  const QString blank_missing =
      QStringLiteral("; the number column \"x\" holds \" \" for a missing value, read as missing: line %1.");
  const QString grouped_commas =
      QStringLiteral("f.csv: the column \"x\" was read as numbers with a comma between thousands");
  const QString dotted_wholes =
      QStringLiteral("f.csv: the column \"x\" was read as whole numbers with a dot between thousands");
  const QString comma_read = commas.chopped(1);
  const auto dotted_comma_of = [=](int i) -> QByteArray { return i % 2 ? QByteArray("1.234,5") : comma_of(i); };
  const auto dotted_comma_cell = [](int i) { return i % 2 ? QStringLiteral("1234.5") : float_cell(i); };
  const auto thousands_of = [](int i) { return QByteArray(i == 2 ? "1.234.567" : i % 2 ? "1.234" : "999"); };
  const auto thousands_cell = [](int i) { return QString::number(i == 2 ? 1234567 : i % 2 ? 1234 : 999); };
  const auto group_of = [](int i) -> QByteArray {
    return i == 2 ? QByteArray("1,234,567") : QByteArray(QByteArray::number(i % 999 + 1) + ",000");
  };
  const auto group_cell = [](int i) { return QString::number(i == 2 ? 1234567 : (i % 999 + 1) * 1000); };
  const auto quoted = [](const std::function<QByteArray(int)>& f) {
    return [=](int i) -> QByteArray { return '"' + f(i) + '"'; };
  };
  for (const auto& [sep, file, value, cell, blanks, what, type, note] :
       {std::tuple{";", "a semicolon file", std::function(comma_of), std::function(float_cell), " ", "a blank",
                   "float64", comma_read},
        std::tuple{";", "a semicolon file", std::function(comma_of), std::function(float_cell), "\t", "a tab",
                   "float64", comma_read},
        std::tuple{";", "a semicolon file", std::function(comma_of), std::function(float_cell), " \t ",
                   "a tab between blanks", "float64", comma_read},
        std::tuple{"\t", "a tab file", std::function(comma_of), std::function(float_cell), " ", "a blank", "float64",
                   comma_read},
        std::tuple{",", "a comma file, quoted", std::function(quoted(comma_of)), std::function(float_cell), " ",
                   "a blank", "float64", comma_read},
        std::tuple{",", "a comma file, quoted", std::function(quoted(comma_of)), std::function(float_cell), "\t",
                   "a tab", "float64", comma_read},
        std::tuple{";", "a semicolon file, dots between thousands", std::function(dotted_comma_of),
                   std::function(dotted_comma_cell), " ", "a blank", "float64", comma_read},
        std::tuple{";", "a semicolon file, a million among thousands", std::function(thousands_of),
                   std::function(thousands_cell), "\t", "a tab", "int64", dotted_wholes},
        std::tuple{";", "a semicolon file, commas between thousands", std::function(group_of),
                   std::function(group_cell), " ", "a blank", "int64", grouped_commas},
        std::tuple{",", "a comma file, quoted commas between thousands", std::function(quoted(group_of)),
                   std::function(group_cell), " ", "a blank", "int64", grouped_commas}}) {
    const bool decimal = QLatin1String(type) == QLatin1String("float64");
    out << separated_shape(sep,
                           QStringLiteral("%1 among %2 in %3")
                               .arg(QString::fromLatin1(what),
                                    decimal ? QStringLiteral("decimal commas") : QStringLiteral("grouped numbers"),
                                    QString::fromLatin1(file)),
                           value, cell, blanks, type, QString(), note + blank_missing);
  }
  // Many fields of blanks alone in a column of any kind, more than the scan keeps the texts of: each missing, named as
  // one blank with the lines of the first (the note's %2). Ten rows from row 90 to 900 and the odd row; every 60th row
  // (500 in 30,000) and the odd row; or every row but the odd one, which holds the column's one value.
  const auto blank_spread = [](const QString& name, const QByteArray& sep, const QByteArray& blank,
                               const std::function<QByteArray(int)>& value, const std::function<QString(int)>& cell,
                               const QString& type, const QString& note) {
    const std::array<std::function<bool(int, bool)>, 3> blank_at{
        [](int i, bool odd) { return odd || (i % 90 == 0 && i <= 900); },
        [](int i, bool odd) { return odd || i % 60 == 7; }, [](int, bool odd) { return !odd; }};
    const std::array<const char*, 3> where{"at ten rows and the odd one", "at every 60th row and the odd one",
                                           "at every row but the odd one"};
    QList<Shape> out;
    for (size_t k = 0; k < blank_at.size(); ++k) {
      const auto blanks = blank_at[k];
      Shape s{QStringLiteral("%1 %2").arg(name, QString::fromLatin1(where[k])),
              "id" + sep + "x\n",
              {"id", "x"},
              {"int64", type},
              [=](int i, bool odd) {
                const QByteArray n = QByteArray::number(i);
                const bool b = blanks(i, odd);
                return std::pair{n + sep + (b ? blank : value(i)) + "\n",
                                 QStringLiteral("%1|%2").arg(i).arg(b ? QString() : cell(i))};
              },
              note + QStringLiteral("\"x\" holds \" \" for a missing value, read as missing: %2.")};
      s.lines = [=](int rows, int at) {
        QList<qint64> lines;
        for (int i = 1; i <= rows; ++i)
          if (blanks(i, i == at)) lines << i + 1;
        return lines;
      };
      out << s;
    }
    return out;
  };
  const QString number_column = QStringLiteral("f.csv: the number column ");
  const auto dotted_day = [](int i) {
    return QDate(2024, 1, 1).addDays(i % 700).toString(QStringLiteral("dd.MM.yyyy"));
  };
  out << blank_spread(QStringLiteral("blanks among floats"), ",", " ", float_of, float_cell, "float64", number_column);
  out << blank_spread(
      QStringLiteral("tabs among whole numbers"), ",", "\t", [](int i) { return QByteArray::number(i); },
      [](int i) { return QString::number(i); }, "int64", number_column);
  out << blank_spread(QStringLiteral("blanks among decimal commas"), ";", " ", comma_of, float_cell, "float64",
                      commas.chopped(1) + QStringLiteral("; the number column "));
  out << blank_spread(
      QStringLiteral("blanks among ISO dates"), ",", " ", [](int i) { return date_of(i).toLatin1(); }, date_of,
      "datetime64[ns]", QStringLiteral("f.csv: the date column "));
  // Day first, dots between: the one value of a column of blanks leaves the order open, so two or more stand.
  for (Shape& s :
       blank_spread(
           QStringLiteral("tabs among dotted dates"), ";", "\t", [=](int i) { return dotted_day(i).toLatin1(); },
           [](int i) { return date_of(i); }, "datetime64[ns]", QStringLiteral("f.csv: the date column "))
           .mid(0, 2))
    out << s;
  // Dots between thousands: a million among them tells the dots apart from a decimal point.
  for (Shape& s : blank_spread(QStringLiteral("blanks among dots between thousands"), ";", " ", thousands_of,
                               thousands_cell, "int64", dotted_wholes + QStringLiteral("; the number column "))
                      .mid(0, 2))
    out << s;
  // Whole numbers of 19 and 20 digits: within 64 bits an integer, beyond them text, beside fractions exact decimals.
  const QString wide = QStringLiteral(
      "f.csv: the column \"x\" holds whole numbers beyond the 64-bit range and was kept as text so that every value "
      "stays exact: line %1.");
  for (const char* whole : {"9220000000000000000", "9223372036854775807", "-9223372036854775808"})
    out << number_shape(QStringLiteral("%1 among whole numbers").arg(QString::fromLatin1(whole)), whole_of, whole_cell,
                        whole, "int64", QString::fromLatin1(whole), QString());
  for (const char* whole : {"9990000000000000000", "9223372036854775808", "99900000000000000000"})
    out << number_shape(QStringLiteral("%1 among whole numbers").arg(QString::fromLatin1(whole)), whole_of, whole_cell,
                        whole, "object", QString::fromLatin1(whole), wide);
  for (const char* whole : {"9990000000000000000", "99900000000000000000"})
    out << number_shape(QStringLiteral("%1 among floats").arg(QString::fromLatin1(whole)), float_of, float_cell, whole,
                        "decimal", QString::fromLatin1(whole) + QStringLiteral(".00"), QString());
  // Numbers of more digits than a float keeps in every row: exact decimals, typed from the whole column by its counts.
  const auto long_decimal = [](int i) { return "88061518658671249" + QByteArray::number(25167 + i) + ".813651"; };
  out << number_shape(
      QStringLiteral("a short float among decimals of 28 digits"), long_decimal,
      [=](int i) { return QString::fromLatin1(long_decimal(i)); }, "1.5", "decimal", "1.500000", QString());
  out << number_shape(
      QStringLiteral("a decimal of 28 digits among floats"), float_of,
      [](int i) { return float_cell(i) + QStringLiteral("0000"); }, long_decimal(7), "decimal",
      QString::fromLatin1(long_decimal(7)), QString());
  const auto beyond_64 = [](int i) { return "1" + QByteArray::number(100000000 + i) + "0000000000000"; };
  out << number_shape(
      QStringLiteral("a fraction among whole numbers beyond 64 bits"), beyond_64,
      [=](int i) { return QString::fromLatin1(beyond_64(i)) + QStringLiteral(".0"); }, "0.5", "decimal", "0.5",
      QString());
  // Every other value is beyond 64 bits: the note names their lines. Where the odd one stands among the first rows,
  // the texts the scan keeps hold nine of them, the odd one and the header's name beside.
  Shape every_wide = number_shape(
      QStringLiteral("a whole number of 19 digits among whole numbers beyond 64 bits"), beyond_64,
      [=](int i) { return QString::fromLatin1(beyond_64(i)); }, "9220000000000000000", "object",
      QStringLiteral("9220000000000000000"), QString(wide).replace(QStringLiteral("line %1"), QStringLiteral("%2")));
  every_wide.listed = [](int rows, int at) {
    if (at > 10) return listed_lines(rows_but(rows, at));
    QStringList first;
    for (int line = 2; line <= 11; ++line)
      if (line != at + 1) first << QString::number(line);
    return QStringLiteral("lines %1 and %2 more").arg(first.join(QStringLiteral(", "))).arg(rows - 1 - first.size());
  };
  out << every_wide;
  // NaN among whole numbers is missing; a whole number a float does not hold beside it stays an integer.
  out << Shape{QStringLiteral("nan beside 9007199254740993 among whole numbers"),
               "id,x,name\n",
               {"id", "x", "name"},
               {"int64", "int64", "object"},
               [](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 const QByteArray v = odd ? "nan" : i == 2 || i == 3 ? "9007199254740993" : whole_of(i);
                 return std::pair{n + "," + v + ",name " + n + "\n",
                                  QStringLiteral("%1|%2|name %1").arg(i).arg(odd ? QString() : QString::fromLatin1(v))};
               },
               QStringLiteral("f.csv: the number column \"x\" holds \"nan\" for a missing value, read as missing: "
                              "line %1.")};
  // R's write.csv and write.csv2: a nameless column of quoted row names, NA in a float and a date column.
  for (const bool csv2 : {false, true}) {
    const char sep = csv2 ? ';' : ',';
    out << Shape{csv2 ? QStringLiteral("R's write.csv2 with NA") : QStringLiteral("R's write.csv with NA"),
                 QByteArray("\"\"") + sep + "\"height\"" + sep + "\"when\"\n",
                 {"Unnamed: 0", "height", "when"},
                 {"int64", "float64", "datetime64[ns]"},
                 [=](int i, bool odd) {
                   const QByteArray n = QByteArray::number(i);
                   QByteArray h = float_of(i);
                   if (csv2) h.replace('.', ',');
                   const QByteArray row = '"' + n + '"' + sep + (odd ? QByteArray("NA") : h) + sep +
                                          (odd ? QByteArray("NA") : '"' + date_of(i).toLatin1() + '"') + "\n";
                   return std::pair{row, odd ? QStringLiteral("%1||").arg(i)
                                             : QStringLiteral("%1|%2|%3").arg(i).arg(float_cell(i), date_of(i))};
                 },
                 QStringLiteral("f.csv: column 1 has no name in the header and was named \"Unnamed: 0\"; ") +
                     (csv2 ? QStringLiteral("the column \"height\" was read as numbers written with a decimal "
                                            "comma; the number column \"height\" holds \"NA\" for a missing value, "
                                            "read as missing: line %1; ")
                           : QStringLiteral("the number column \"height\" holds \"NA\" for a missing value, read "
                                            "as missing: line %1; ")) +
                     QStringLiteral("the date column \"when\" holds \"NA\" for a missing value, read as missing: "
                                    "line %1.")};
  }
  return out;
}

// Timestamps on the first and last days a frame's times hold (nanoseconds in 64 bits: 1677-09-21 00:12:43.145224193
// to 2262-04-11 23:47:16.854775807), within or beyond them by their time of day alone, among `id,stamp` rows of ISO
// timestamps. A value beyond them keeps the column as text, every value as written; one within is read as a time.
inline QList<Shape> edge_day_stamp_shapes() {
  const QString far = QStringLiteral(
      "f.csv: the column \"stamp\" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) "
      "and was kept as text.");
  QList<Shape> out;
  // The value, and its cell where the column is read as times.
  for (const auto& [value, cell] :
       {std::pair{"1677-09-21 00:12:43.145225", "1677-09-21 00:12:43.145225"},
        std::pair{"1677-09-21 00:12:43.145224", ""}, std::pair{"1677-09-21 00:12:43.145223", ""},
        std::pair{"1677-09-21 00:12", ""}, std::pair{"1677-09-21T00:13", "1677-09-21 00:13:00"},
        std::pair{"2262-04-11 23:47:16.854775", "2262-04-11 23:47:16.854775"},
        std::pair{"2262-04-11 23:47:16.854776", ""}, std::pair{"2262-04-11 23:47:17", ""},
        std::pair{"2262-04-11 23:48", ""}, std::pair{"2262-04-11T23:47", "2262-04-11 23:47:00"}}) {
    const bool kept = QLatin1String(cell).isEmpty();
    const QString odd = QString::fromLatin1(value), odd_cell = QString::fromLatin1(cell);
    out << Shape{
        QStringLiteral("%1 among dates and times").arg(odd),
        "id,stamp\n",
        {"id", "stamp"},
        {"int64", kept ? "object" : "datetime64[ns]"},
        [=](int i, bool is_odd) {
          const QString t = QStringLiteral(" %1:30:00").arg(i % 24, 2, 10, QChar('0'));
          const QString v = is_odd ? odd : QDate(2024, 1, 1).addDays(i % 700).toString(Qt::ISODate) + t;
          const QString c = is_odd && !kept ? odd_cell : v;
          return std::pair{QByteArray::number(i) + "," + v.toLatin1() + "\n", QStringLiteral("%1|%2").arg(i).arg(c)};
        },
        kept ? far : QString()};
  }
  return out;
}

// Dates of day and month in either order (m/d/Y with commas and CRLF as a US export writes them; d.m.Y with
// semicolons) whose odd row holds a date with a time of day (quoted: between quotes): dates and times, the dates at
// midnight, wherever it stands; a time of day no one format reads beside them keeps the column as text.
inline QList<Shape> stamp_beside_dates_shapes() {
  const QString stamped = QStringLiteral(
      "f.csv: the date column \"day\" holds dates with a time of day too and was read as dates and times: line %1.");
  const QString kept = QStringLiteral(
      "f.csv: the column \"day\" holds date values and other text (\"%1\") and was kept as text: line %2.");
  QList<Shape> out;
  for (const auto& [form, sep, end, write, odd, odd_cell] :
       {std::tuple{"m/d/Y", ",", "\r\n", "MM/dd/yyyy", "05/15/2025 10:00", "2025-05-15 10:00:00"},
        std::tuple{"d.m.Y", ";", "\r\n", "dd.MM.yyyy", "15.05.2025 10:00", "2025-05-15 10:00:00"},
        std::tuple{"m/d/Y", ",", "\n", "MM/dd/yyyy", "05/15/2025 10:00:30", "2025-05-15 10:00:30"},
        std::tuple{"d.m.Y", ";", "\n", "dd.MM.yyyy", "15.05.2025 10:00:00.5", ""}}) {
    for (const bool quoted : {false, true}) {
      const bool as_text = QLatin1String(odd_cell).isEmpty();
      const QByteArray s = sep, e = end, value = odd;
      const QString w = QString::fromLatin1(write), o = QString::fromLatin1(odd), oc = QString::fromLatin1(odd_cell);
      Shape shape{QStringLiteral("%1 among %2 dates%3")
                      .arg(o, QString::fromLatin1(form), quoted ? QStringLiteral(", quoted") : QString()),
                  "id" + s + "day" + s + "n" + e,
                  {"id", "day", "n"},
                  {"int64", as_text ? "object" : "datetime64[ns]", "int64"},
                  [=](int i, bool is_odd) {
                    const QByteArray n = QByteArray::number(i);
                    const QDate d = QDate(2024, 1, 1).addDays(i % 700);
                    const QByteArray v = is_odd ? (quoted ? '"' + value + '"' : value) : d.toString(w).toLatin1();
                    const QString cell = is_odd    ? (as_text ? o : oc)
                                         : as_text ? d.toString(w)
                                                   : d.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
                    return std::pair{n + s + v + s + n + e, QStringLiteral("%1|%2|%1").arg(i).arg(cell)};
                  },
                  as_text ? kept.arg(o, QStringLiteral("%1")) : stamped,
                  quoted};
      out << shape;
    }
  }
  return out;
}

// `rows` rows `id,stamp` of day `day(i)` at i % 24 hours and i % 60 minutes written by `write` ("dd/MM/yyyy HH:mm"),
// `odd` at the rows of `at` in its place (with its cell); `cells` gets them as read.
inline QByteArray stamp_rows(int rows, const std::function<QDate(int)>& day, const QString& write,
                             const QHash<int, QPair<QString, QString>>& at, QStringList& cells) {
  QByteArray b = "id,stamp\n";
  for (int i = 1; i <= rows; ++i) {
    const QDateTime t(day(i), QTime(i % 24, i % 60));
    const bool odd = at.contains(i);
    const QString v = odd ? at[i].first : t.toString(write);
    b += QByteArray::number(i) + "," + v.toLatin1() + "\n";
    cells << QStringLiteral("%1|%2").arg(i).arg(odd ? at[i].second : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:00")));
  }
  return b;
}

// Timestamps of hours and minutes alone (no seconds), day first, month first or ISO, and beside timestamps with
// seconds: name, bytes, columns, types, rows, note, reads.
inline void minute_stamps_rows(TableRows& add) {
  add.add_file_read_columns();
  const QStringList columns{"id", "stamp"};
  const QStringList stamps{"int64", "datetime64[ns]"}, texts{"int64", "object"};
  const auto day = [](int i) { return QDate(2024, 1, 1).addDays(i % 700); };
  // Days and months of 1 to 12 alone: either order reads them.
  const auto open_day = [](int i) { return QDate(2024, 1 + (i / 12) % 12, 1 + i % 12); };
  const QString day_first = QStringLiteral("dd/MM/yyyy HH:mm");
  const auto kept = [](const char* value, const QString& lines) {
    return QStringLiteral(
               "f.csv: the column \"stamp\" holds date and time values and other text (\"%1\") and was kept "
               "as text: %2.")
        .arg(QString::fromLatin1(value), lines);
  };
  // The cells of text: each value as written.
  const auto as_written = [](const QByteArray& b) {
    QStringList out;
    for (const QByteArray& line : b.split('\n').mid(1))
      if (!line.isEmpty()) out << QString::fromLatin1(line).replace(QLatin1Char(','), QLatin1Char('|'));
    return out;
  };
  // Every value of one form: read as timestamps, in the one read.
  struct Typed {
    const char* name;
    int rows;
    bool open_days;  // days and months of 1 to 12 but the odd value's
    QString format;
    int at;
    const char* value;
    const char* cell;
  };
  const QList<Typed> typed{
      {"31/12/2024 10:30 among day-first timestamps of minutes", 1000, false, day_first, 1, "31/12/2024 10:30",
       "2024-12-31 10:30:00"},
      {"01/02/2024 09:05 among day-first timestamps of minutes", 1000, false, day_first, 1, "01/02/2024 09:05",
       "2024-02-01 09:05:00"},
      {"day first told by 31/12/2024 10:30 at row 25,000 of 30,000", 30000, true, day_first, 25000, "31/12/2024 10:30",
       "2024-12-31 10:30:00"},
      {"31.12.2024 10:30 among day-first timestamps of minutes, dots", 1000, false, QStringLiteral("dd.MM.yyyy HH:mm"),
       1, "31.12.2024 10:30", "2024-12-31 10:30:00"},
      {"12/31/2024 10:30 among month-first timestamps of minutes", 1000, false, QStringLiteral("MM/dd/yyyy HH:mm"), 1,
       "12/31/2024 10:30", "2024-12-31 10:30:00"},
      {"2024-12-31 10:30:00 among ISO timestamps of minutes", 1000, false, QStringLiteral("yyyy-MM-dd HH:mm"), 500,
       "2024-12-31 10:30:00", "2024-12-31 10:30:00"},
      {"2024-12-31 10:30 among ISO timestamps of seconds", 1000, false, QStringLiteral("yyyy-MM-dd HH:mm:ss"), 1,
       "2024-12-31 10:30", "2024-12-31 10:30:00"},
  };
  for (const Typed& t : typed) {
    QStringList cells;
    const QByteArray b = t.open_days ? stamp_rows(t.rows, open_day, t.format, {{t.at, {t.value, t.cell}}}, cells)
                                     : stamp_rows(t.rows, day, t.format, {{t.at, {t.value, t.cell}}}, cells);
    add.newRow(t.name) << b << columns << stamps << cells << QString() << qint64(1);
  }
  // A word for a missing value beside them, as beside dates: missing, and named.
  for (const auto& [rows, at] : {std::pair{1000, 500}, std::pair{30000, 25000}}) {
    QStringList cells;
    const QByteArray b = stamp_rows(rows, day, day_first, {{at, {"n/a", ""}}}, cells);
    add.newRow(qPrintable(QStringLiteral("n/a at row %1 of %2 among day-first timestamps of minutes")
                              .arg(QLocale::c().toString(at), QLocale::c().toString(rows))))
        << b << columns << stamps << cells
        << QStringLiteral(
               "f.csv: the date and time column \"stamp\" holds \"n/a\" for a missing value, read as missing: line %1.")
               .arg(at + 1)
        << qint64(1);
  }
  // Seconds month first, which the engine's sniffer does not try.
  {
    QStringList cells;
    const QByteArray b = stamp_rows(1000, day, QStringLiteral("MM/dd/yyyy HH:mm:ss"), {}, cells);
    add.newRow("month-first timestamps of seconds") << b << columns << stamps << cells << QString() << qint64(1);
  }
  // Hours and minutes beside seconds: no one format reads both; the column is text, the first of the other form named.
  {
    QStringList cells;
    const QByteArray b =
        stamp_rows(1000, day, QStringLiteral("dd/MM/yyyy HH:mm:ss"), {{500, {"31/12/2024 10:30", ""}}}, cells);
    add.newRow("31/12/2024 10:30 at row 500 among day-first timestamps of seconds")
        << b << columns << texts << as_written(b) << kept("31/12/2024 10:30", QStringLiteral("line 501")) << qint64(1);
  }
  {
    QStringList cells;
    const QByteArray b = stamp_rows(30000, day, QStringLiteral("dd/MM/yyyy HH:mm:ss"),
                                    {{25000, {"31/12/2024 10:30", ""}}, {25001, {"01/01/2025 10:31", ""}}}, cells);
    add.newRow("31/12/2024 10:30 at row 25,000 of 30,000 among day-first timestamps of seconds")
        << b << columns << texts << as_written(b)
        << QStringLiteral(
               "f.csv: the column \"stamp\" holds date and time values and other text (\"31/12/2024 10:30\", "
               "\"01/01/2025 10:31\") and was kept as text: lines 25001, 25002.")
        << qint64(1);
  }
  {
    QStringList cells;
    const QByteArray b = stamp_rows(1000, day, day_first, {{500, {"31/12/2024 10:30:00", ""}}}, cells);
    add.newRow("31/12/2024 10:30:00 at row 500 among day-first timestamps of minutes")
        << b << columns << texts << as_written(b) << kept("31/12/2024 10:30:00", QStringLiteral("line 501"))
        << qint64(1);
  }
}

// A shape's file of `rows` data rows, the odd value at data row `at`; `cells` gets each row's cells joined with '|'.
inline QByteArray shape_file(const Shape& s, int rows, int at, QStringList* cells = nullptr) {
  QByteArray bytes = s.header;
  for (int i = 1; i <= rows; ++i) {
    const auto [line, row] = s.row(i, i == at);
    bytes += line;
    if (cells) *cells << row;
  }
  return bytes;
}

// The note of a column `name` of dates every day of which is 12 or less, read day first (`sep` between day, month and
// year), on `lines`.
inline QString day_first_note(const QString& name, const QString& sep, const QString& lines) {
  return QStringLiteral(
             "the dates in \"%1\" read as day/month or month/day alike; they were read as day/month (%2): %3")
      .arg(name, QStringLiteral("31") + sep + QStringLiteral("12") + sep + QStringLiteral("2024"), lines);
}

// Small files as exports write them, read as "f.csv": bytes, columns, types, rows, warning, reads.
inline void files_as_met_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("warning");
  add.addColumn<qint64>("reads");  // the engine's reads of the file (-1: not asked)
  add.newRow("+5 alone") << QByteArray("id,n\n1,+5\n") << QStringList{"id", "n"} << QStringList{"int64", "int64"}
                         << QStringList{"1|5"} << QString() << qint64(1);
  add.newRow("signed whole numbers") << QByteArray("n,v\n1,+1\n2,+2\n3,-3\n") << QStringList{"n", "v"}
                                     << QStringList{"int64", "int64"} << QStringList{"1|1", "2|2", "3|-3"} << QString()
                                     << qint64(1);
  add.newRow("007 beside 1.5")
      << QByteArray("id,code\n1,007\n2,1.5\n3,12\n") << QStringList{"id", "code"} << QStringList{"int64", "object"}
      << QStringList{"1|007", "2|1.5", "3|12"}
      << "f.csv: the column \"code\" holds whole numbers written with a leading zero (\"007\") and was kept as "
         "text, as written: line 2."
      << qint64(1);
  add.newRow("007 beside 1.5, every field quoted")
      << QByteArray("\"id\",\"code\"\n\"1\",\"007\"\n\"2\",\"1.5\"\n\"3\",\"12\"\n") << QStringList{"id", "code"}
      << QStringList{"int64", "object"} << QStringList{"1|007", "2|1.5", "3|12"}
      << "f.csv: the column \"code\" holds whole numbers written with a leading zero (\"007\") and was kept as "
         "text, as written: line 2."
      << qint64(1);
  add.newRow("007 beside 1.5, semicolons")
      << QByteArray("id;code;name\n1;007;a\n2;1.5;b\n3;12;c\n") << QStringList{"id", "code", "name"}
      << QStringList{"int64", "object", "object"} << QStringList{"1|007|a", "2|1.5|b", "3|12|c"}
      << "f.csv: the column \"code\" holds whole numbers written with a leading zero (\"007\") and was kept as "
         "text, as written: line 2."
      << qint64(1);
  // The lines named count the lines above the header and a quoted value's line ends.
  add.newRow("codes with a leading zero below a title")
      << QByteArray("Sales report\n\nid,code\n1,007\n2,1.5\n3,12\n4,08\n") << QStringList{"id", "code"}
      << QStringList{"int64", "object"} << QStringList{"1|007", "2|1.5", "3|12", "4|08"}
      << "f.csv: skipped 2 lines above the header; the column \"code\" holds whole numbers written with a leading "
         "zero (\"007\") and was kept as text, as written: lines 4, 7."
      << qint64(1);
  add.newRow("codes with a leading zero below a quoted line end, CRLF")
      << QByteArray("id,code,t\r\n1,007,\"a\r\nb\"\r\n2,1.5,x\r\n3,012,y\r\n") << QStringList{"id", "code", "t"}
      << QStringList{"int64", "object", "object"} << QStringList{"1|007|a\r\nb", "2|1.5|x", "3|012|y"}
      << "f.csv: the column \"code\" holds whole numbers written with a leading zero (\"007\") and was kept as "
         "text, as written: lines 2, 5."
      << qint64(1);
  add.newRow("decimal commas in a tab file")
      << QByteArray("id\tx\n1\t0,1\n2\t2,5\n3\t1.234,5\n") << QStringList{"id", "x"} << QStringList{"int64", "float64"}
      << QStringList{"1|0.1", "2|2.5", "3|1234.5"}
      << "f.csv: the column \"x\" was read as numbers written with a decimal comma." << qint64(1);
  add.newRow("1.001.000 among thousands, semicolons")
      << QByteArray("id;n;v\n1;1.234;0,5\n2;999;1,5\n3;1.001.000;2,5\n") << QStringList{"id", "n", "v"}
      << QStringList{"int64", "int64", "float64"} << QStringList{"1|1234|0.5", "2|999|1.5", "3|1001000|2.5"}
      << "f.csv: the column \"v\" was read as numbers written with a decimal comma; the column \"n\" was read as "
         "whole numbers with a dot between thousands."
      << qint64(1);
  add.newRow("007 beside decimal commas, semicolons")
      << QByteArray("id;code;v\n1;007;0,5\n2;1,5;1,5\n3;12;2,5\n") << QStringList{"id", "code", "v"}
      << QStringList{"int64", "object", "float64"} << QStringList{"1|007|0.5", "2|1,5|1.5", "3|12|2.5"}
      << "f.csv: the column \"v\" was read as numbers written with a decimal comma; the column \"code\" holds "
         "whole numbers written with a leading zero (\"007\") and was kept as text, as written: line 2."
      << qint64(1);
  add.newRow("dots between three digits, semicolons without decimal commas")
      << QByteArray("id;qty\n1;1.000\n2;2.500\n3;3.000\n") << QStringList{"id", "qty"}
      << QStringList{"int64", "float64"} << QStringList{"1|1.0", "2|2.5", "3|3.0"}
      << "f.csv: the column \"qty\" holds numbers such as \"2.500\" whose dot could separate thousands; it was "
         "read as a decimal point: lines 2, 3, 4."
      << qint64(1);
  add.newRow("decimal commas beside decimal points, semicolons")
      << QByteArray("name;price;qty;code\nx;1,25;3;1.5\ny;-0,5;4;2\nz;7,5;5;2.25\n")
      << QStringList{"name", "price", "qty", "code"} << QStringList{"object", "float64", "int64", "float64"}
      << QStringList{"x|1.25|3|1.5", "y|-0.5|4|2.0", "z|7.5|5|2.25"}
      << "f.csv: the column \"price\" was read as numbers written with a decimal comma." << qint64(1);
  add.newRow("decimal commas with exponents, semicolons")
      << QByteArray("id;r\n1;0,048271\n2;1,1e-05\n3;3e-05\n") << QStringList{"id", "r"}
      << QStringList{"int64", "float64"} << QStringList{"1|0.048271", "2|1.1e-05", "3|3e-05"}
      << "f.csv: the column \"r\" was read as numbers written with a decimal comma." << qint64(1);
  // A total below a blank line, its numbers written with dots between thousands and a decimal comma.
  add.newRow("a footer total of decimal commas with dots between thousands")
      << QByteArray(
             "region;revenue;cost\nNord;1.200,50;900,25\nSüd;800,25;1.100,00\nOst;2.400,75;300,50\n"
             "West;100,00;50,25\n\nTotal;4.501,50;2.351,00\n")
      << QStringList{"region", "revenue", "cost"} << QStringList{"object", "float64", "float64"}
      << QStringList{"Nord|1200.5|900.25", "Süd|800.25|1100.0", "Ost|2400.75|300.5", "West|100.0|50.25"}
      << "f.csv: skipped 1 footer line below the table: line 7; the columns \"revenue\", \"cost\" were read as "
         "numbers written with a decimal comma."
      << qint64(1);
  add.newRow("a column of Infinity and -Infinity")
      << QByteArray("id,until\n1,Infinity\n2,-Infinity\n3,Infinity\n") << QStringList{"id", "until"}
      << QStringList{"int64", "float64"} << QStringList{"1|inf", "2|-inf", "3|inf"} << QString() << qint64(1);
  // More infinities than the values the scan keeps, in every spelling: floats, as a few are.
  for (const int rows : {1000, 30000}) {
    const QList<QByteArray> words{"Infinity", "-Infinity", "inf", "-INF", "+Infinity"};
    QByteArray b = "id,until\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray& w = words[i % words.size()];
      b += QByteArray::number(i) + ',' + w + '\n';
      cells << QStringLiteral("%1|%2").arg(i).arg(w.startsWith('-') ? "-inf" : "inf");
    }
    add.addRow("a column of Infinity and -Infinity, %d rows", rows)
        << b << QStringList{"id", "until"} << QStringList{"int64", "float64"} << cells << QString() << qint64(1);
  }
  {
    QByteArray b = "id,until\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      const QByteArray w = i == 900 ? "abc" : i % 2 ? "Infinity" : "-Infinity";
      b += QByteArray::number(i) + ',' + w + '\n';
      cells << QStringLiteral("%1|%2").arg(i).arg(QString::fromLatin1(w));
    }
    add.newRow("a word among 999 infinities")
        << b << QStringList{"id", "until"} << QStringList{"int64", "object"} << cells
        << "f.csv: the column \"until\" holds number values and other text (\"abc\") and was kept as text: line 901."
        << qint64(1);
  }
  add.newRow("7, nan, 9007199254740993")
      << QByteArray("id,v\n1,7\n2,nan\n3,9007199254740993\n") << QStringList{"id", "v"} << QStringList{"int64", "int64"}
      << QStringList{"1|7", "2|", "3|9007199254740993"}
      << "f.csv: the number column \"v\" holds \"nan\" for a missing value, read as missing: line 3." << qint64(1);
  add.newRow("a tab alone among whole numbers")
      << QByteArray("a,b\n1,5\n2,\t\n3,7\n") << QStringList{"a", "b"} << QStringList{"int64", "int64"}
      << QStringList{"1|5", "2|", "3|7"}
      << "f.csv: the number column \"b\" holds \" \" for a missing value, read as missing: line 3." << qint64(1);
  // Blanks alone, a tab, the empty field and a word for a missing value among decimal marks: each missing, the blanks
  // named once beside the word in the order of their first lines, the empty field not named.
  add.newRow("blanks, the empty field and NA among decimal commas")
      << QByteArray("id;x\n1;0,5\n2;\n3; \n4;NA\n5;1,25\n6;\t\n") << QStringList{"id", "x"}
      << QStringList{"int64", "float64"} << QStringList{"1|0.5", "2|", "3|", "4|", "5|1.25", "6|"}
      << "f.csv: the column \"x\" was read as numbers written with a decimal comma; the number column \"x\" "
         "holds \" \", \"NA\" for a missing value, read as missing: lines 4, 5, 7."
      << qint64(1);
  add.newRow("NA, the empty field and a tab among dots between thousands")
      << QByteArray("id;n\n1;1.234\n2;NA\n3;1.234.567\n4;\n5;\t\n6;999\n") << QStringList{"id", "n"}
      << QStringList{"int64", "int64"} << QStringList{"1|1234", "2|", "3|1234567", "4|", "5|", "6|999"}
      << "f.csv: the column \"n\" was read as whole numbers with a dot between thousands; the number column \"n\" "
         "holds \"NA\", \" \" for a missing value, read as missing: lines 3, 6."
      << qint64(1);
  add.newRow("a blank and the empty field among quoted commas between thousands")
      << QByteArray("id,v\n1,\"1,234,567\"\n2, \n3,\n4,\"12,000\"\n") << QStringList{"id", "v"}
      << QStringList{"int64", "int64"} << QStringList{"1|1234567", "2|", "3|", "4|12000"}
      << "f.csv: the column \"v\" was read as numbers with a comma between thousands; the number column \"v\" "
         "holds \" \" for a missing value, read as missing: line 3."
      << qint64(1);
  // A last row of one field more among decimal commas: the added column named in the note as in the table.
  add.newRow("a wider last row among decimal commas")
      << QByteArray("region;v\nA;1,5\nB;2,5\nC;3,5\nD;1;4,0\n") << QStringList{"region", "v", "Unnamed: 2"}
      << QStringList{"object", "float64", "float64"} << QStringList{"A|1.5|", "B|2.5|", "C|3.5|", "D|1.0|4.0"}
      << "f.csv: 1 row had more fields, kept in the added column \"Unnamed: 2\": line 5; the columns \"v\", "
         "\"Unnamed: 2\" were read as numbers written with a decimal comma."
      << qint64(1);
  add.newRow("numbers with blanks around")
      << QByteArray("id,v\n1,12 \n2,\t7\n3, 3\n") << QStringList{"id", "v"} << QStringList{"int64", "int64"}
      << QStringList{"1|12", "2|7", "3|3"} << QString() << qint64(1);
  // A file of one column: a separator on one line of four is part of its value.
  add.newRow("one column of numbers with blanks around")
      << QByteArray("v\n12 \n\t7\n 3\n") << QStringList{"v"} << QStringList{"int64"} << QStringList{"12", "7", "3"}
      << QString() << qint64(1);
  add.newRow("one column of numbers, a tab after one")
      << QByteArray("v\n12\n7\t\n3\n5\n") << QStringList{"v"} << QStringList{"int64"}
      << QStringList{"12", "7", "3", "5"} << QString() << qint64(1);
  add.newRow("one column of names, one holding a comma")
      << QByteArray("name\nAnn\nSmith, John\nCy\nDee\n") << QStringList{"name"} << QStringList{"object"}
      << QStringList{"Ann", "Smith, John", "Cy", "Dee"} << QString() << qint64(1);
  // The fewer of the two are named: here the date alone.
  add.newRow("a date among dates and times")
      << QByteArray("id,t\n1,2024-01-01 10:00:00\n2,2024-01-02\n3,2024-01-03 11:00:00\n4,2024-01-04 12:00:00\n")
      << QStringList{"id", "t"} << QStringList{"int64", "datetime64[ns]"}
      << QStringList{"1|2024-01-01 10:00:00", "2|2024-01-02 00:00:00", "3|2024-01-03 11:00:00", "4|2024-01-04 12:00:00"}
      << "f.csv: the date and time column \"t\" holds dates alone too, read as dates and times at midnight: line 3."
      << qint64(1);
  {
    // A short row beside a decimal of 28 digits among floats: an exact decimal column, as without the short row.
    QByteArray b = "n,t\n";
    QStringList cells;
    for (int i = 0; i < 1000; ++i) {
      b += QByteArray::number(i) + ".5,x\n";
      cells << QStringLiteral("%1.500000|x").arg(i);
    }
    b += "8806151865867124925167.813651,y\n7\n";
    cells << QStringLiteral("8806151865867124925167.813651|y") << QStringLiteral("7.000000|");
    add.newRow("a short row and a decimal of 28 digits among floats")
        << b << QStringList{"n", "t"} << QStringList{"decimal", "object"} << cells
        << "f.csv: 1 row had fewer fields than the header and was padded with empty values: line 1003." << qint64(1);
  }
  add.newRow("R's write.csv with NA")
      << QByteArray("\"\",\"id\",\"x\",\"when\"\n\"1\",1,1.5,2024-01-01\n\"2\",2,NA,NA\n\"3\",3,2.25,2024-01-03\n")
      << QStringList{"Unnamed: 0", "id", "x", "when"} << QStringList{"int64", "int64", "float64", "datetime64[ns]"}
      << QStringList{"1|1|1.5|2024-01-01", "2|2||", "3|3|2.25|2024-01-03"}
      << "f.csv: column 1 has no name in the header and was named \"Unnamed: 0\"; the number column \"x\" holds \"NA\" "
         "for a missing value, read as missing: line 3; the date "
         "column \"when\" holds \"NA\" for a missing value, read as missing: line 3."
      << qint64(1);
  // R's write.csv quotes every text and writes a missing one as NA without quotes: the bare NA is missing, the quoted
  // one the text "NA", and a quoted empty text missing as an empty field is.
  add.newRow("R's write.csv with NA and \"NA\" in a text column")
      << QByteArray(
             "\"\",\"name\",\"ok\",\"d\"\n\"1\",\"Ann\",TRUE,2024-01-01\n\"2\",NA,FALSE,NA\n\"3\",\"NA\",TRUE,"
             "2024-01-03\n")
      << QStringList{"Unnamed: 0", "name", "ok", "d"} << QStringList{"int64", "object", "bool", "datetime64[ns]"}
      << QStringList{"1|Ann|True|2024-01-01", "2||False|", "3|NA|True|2024-01-03"}
      << "f.csv: column 1 has no name in the header and was named \"Unnamed: 0\"; the date column \"d\" holds \"NA\" "
         "for a missing value, read as missing: line 3; the text column \"name\" holds \"NA\" without quote marks "
         "for a missing value, read as missing (within quote marks it is text): line 3."
      << qint64(1);
  for (const auto& [rows, at] : {std::pair{1000, 500}, std::pair{30000, 4}, std::pair{30000, 20481}}) {
    QByteArray b = "\"\",\"name\",\"code\",\"x\"\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      const bool bare = i == at, empty = i == 7, quoted_na = i == 9;
      b += "\"" + n + "\"," +
           (bare    ? QByteArray("NA")
            : empty ? QByteArray("\"\"")
                    : "\"" + (quoted_na ? "NA" : "n" + n) + "\"") +
           ",\"" + (i % 2 ? "NA" : "A" + n) + "\"," + float_of(i) + "\n";
      cells << QStringLiteral("%1|%2|%3|%4")
                   .arg(i)
                   .arg(bare || empty ? QString()
                        : quoted_na   ? QStringLiteral("NA")
                                      : QStringLiteral("n%1").arg(i),
                        i % 2 ? QStringLiteral("NA") : QStringLiteral("A%1").arg(i), float_cell(i));
    }
    add.addRow("R's write.csv, a bare NA among quoted texts at row %d of %d", at, rows)
        << b << QStringList{"Unnamed: 0", "name", "code", "x"} << QStringList{"int64", "object", "object", "float64"}
        << cells
        << QStringLiteral(
               "f.csv: column 1 has no name in the header and was named \"Unnamed: 0\"; the text column \"name\" holds "
               "\"NA\" without quote marks for a missing value, read as missing (within quote marks it is text): "
               "line %1.")
               .arg(at + 1)
        << qint64(1);
  }
  // With text columns alone beside its row names, R's header is still the header: its quoted empty first name
  // stands over the row names' whole numbers.
  add.newRow("R's write.csv of row names and texts")
      << QByteArray("\"\",\"name\",\"k\"\n\"1\",\"Ann\",\"a\"\n\"2\",NA,\"b\"\n\"3\",\"NA\",\"c\"\n")
      << QStringList{"Unnamed: 0", "name", "k"} << QStringList{"int64", "object", "object"}
      << QStringList{"1|Ann|a", "2||b", "3|NA|c"}
      << "f.csv: column 1 has no name in the header and was named \"Unnamed: 0\"; the text column \"name\" holds "
         "\"NA\" without quote marks for a missing value, read as missing (within quote marks it is text): line 3."
      << qint64(1);
  for (const auto& [rows, at] :
       {std::pair{1000, 500}, std::pair{30000, 4}, std::pair{30000, 20481}, std::pair{30000, 30000}}) {
    QByteArray b = "\"\",\"name\",\"k\"\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      const bool bare = i == at, empty = i == 7, quoted_na = i == 9;
      b += "\"" + n + "\"," +
           (bare    ? QByteArray("NA")
            : empty ? QByteArray("\"\"")
                    : "\"" + (quoted_na ? "NA" : "n" + n) + "\"") +
           ",\"k" + QByteArray::number(i % 7) + "\"\n";
      cells << QStringLiteral("%1|%2|k%3")
                   .arg(i)
                   .arg(bare || empty ? QString()
                        : quoted_na   ? QStringLiteral("NA")
                                      : QStringLiteral("n%1").arg(i))
                   .arg(i % 7);
    }
    add.addRow("R's write.csv of row names and texts, a bare NA at row %d of %d", at, rows)
        << b << QStringList{"Unnamed: 0", "name", "k"} << QStringList{"int64", "object", "object"} << cells
        << QStringLiteral(
               "f.csv: column 1 has no name in the header and was named \"Unnamed: 0\"; the text column \"name\" holds "
               "\"NA\" without quote marks for a missing value, read as missing (within quote marks it is text): "
               "line %1.")
               .arg(at + 1)
        << qint64(1);
  }
  // Dates no day of which is past 12 read in either order: the day first and said, as without a word for a missing
  // value beside them, which is missing.
  const auto blank_day = [](const char* column, int line, const char* sep, const char* lines) {
    return QStringLiteral("f.csv: the date column \"%1\" holds \" \" for a missing value, read as missing: line %2; ")
               .arg(QLatin1String(column))
               .arg(line) +
           day_first_note(QLatin1String(column), QLatin1String(sep), QLatin1String(lines)) + QStringLiteral(".");
  };
  for (const char* sep : {"/", ".", "-"}) {
    const QByteArray b = QByteArray("id,x\n1,01") + sep + "02" + sep + "2024\n2, \n3,03" + sep + "04" + sep + "2024\n";
    add.addRow("dates of either order beside a blank, %s between", sep)
        << b << QStringList{"id", "x"} << QStringList{"int64", "datetime64[ns]"}
        << QStringList{"1|2024-02-01", "2|", "3|2024-04-03"} << blank_day("x", 3, sep, "lines 2, 4") << qint64(1);
  }
  add.newRow("dates of either order after a blank in a semicolon file")
      << QByteArray("id;x\n1; \n2;01.02.2024\n3;03.04.2024\n4;05.06.2024\n") << QStringList{"id", "x"}
      << QStringList{"int64", "datetime64[ns]"} << QStringList{"1|", "2|2024-02-01", "3|2024-04-03", "4|2024-06-05"}
      << blank_day("x", 2, ".", "lines 3, 4, 5") << qint64(1);
  add.newRow("two columns of dates of either order, one beside a blank")
      << QByteArray("a,b\n01/02/2024,05/06/2024\n03/04/2024, \n07/08/2024,09/10/2024\n") << QStringList{"a", "b"}
      << QStringList{"datetime64[ns]", "datetime64[ns]"}
      << QStringList{"2024-02-01|2024-06-05", "2024-04-03|", "2024-08-07|2024-10-09"}
      << QStringLiteral("f.csv: the date column \"b\" holds \" \" for a missing value, read as missing: line 3; ") +
             day_first_note(QStringLiteral("a"), QStringLiteral("/"), QStringLiteral("lines 2, 3, 4")) +
             QStringLiteral("; ") +
             day_first_note(QStringLiteral("b"), QStringLiteral("/"), QStringLiteral("lines 2, 4")) +
             QStringLiteral(".")
      << qint64(1);
  // So too dates and times of either order.
  const auto missing_stamp = [](const char* sep) {
    return QStringLiteral(
               "f.csv: the date and time column \"x\" holds \" \" for a missing value, read as missing: line 3; ") +
           day_first_note(QStringLiteral("x"), QLatin1String(sep), QStringLiteral("lines 2, 4")) + QStringLiteral(".");
  };
  const QStringList stamps{"1|2024-02-01 10:00:00", "2|", "3|2024-04-03 11:00:00"};
  add.newRow("dates and times of either order beside a blank, / between")
      << QByteArray("id,x\n1,01/02/2024 10:00:00\n2, \n3,03/04/2024 11:00:00\n") << QStringList{"id", "x"}
      << QStringList{"int64", "datetime64[ns]"} << stamps << missing_stamp("/") << qint64(1);
  add.newRow("dates and minutes of either order beside a blank, . between")
      << QByteArray("id,x\n1,01.02.2024 10:00\n2, \n3,03.04.2024 11:00\n") << QStringList{"id", "x"}
      << QStringList{"int64", "datetime64[ns]"} << stamps << missing_stamp(".") << qint64(1);
}

// ---- Decimal marks of a semicolon file decided by the whole file's counts: values of no counted form ("1,5e400",
// ",5", a 17-digit whole) that the number rule reads with a decimal comma, wherever they stand, and one read.

inline QList<Shape> counted_marks_shapes() {
  const auto comma_of = [](int i) { return QByteArray::number(i % 1000) + ",25"; };
  const auto comma_cell = [](int i) { return QString::number(i % 1000) + ".25"; };
  const auto comma_text = [](int i) { return QString::number(i % 1000) + ",25"; };
  const QString commas = QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma.");
  QList<Shape> out;
  out << semicolon_shape(QStringLiteral("1,5e400 among decimal commas"), comma_of, comma_text, "1,5e400", "object",
                         "1,5e400",
                         QStringLiteral("f.csv: the column \"x\" holds numbers beyond the range of a float "
                                        "(\"1,5e400\") and was kept as text: line %1."));
  out << semicolon_shape(QStringLiteral("1,5e123 among decimal commas"), comma_of, comma_cell, "1,5e123", "float64",
                         "1.5e+123", commas);
  out << semicolon_shape(
      QStringLiteral(",5 among whole numbers"), whole_of, [](int i) { return whole_cell(i) + QStringLiteral(".0"); },
      ",5", "float64", "0.5", commas);
  out << semicolon_shape(
      QStringLiteral("a 17-digit whole number among decimal commas"), comma_of,
      [](int i) { return QString::number(i % 1000) + ".25"; }, "12345678901234567", "decimal", "12345678901234567.00",
      commas);
  return out;
}

// An `id;x;name` file of decimal commas holding ",5" on every row `odd(i)` picks: more of them than the scan keeps.
inline QByteArray many_bare_commas(int rows, const std::function<bool(int)>& odd, QStringList& cells) {
  QByteArray b = "id;x;name\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray n = QByteArray::number(i);
    b += n + ";" + (odd(i) ? QByteArray(",5") : QByteArray::number(i % 1000) + ",25") + ";name " + n + "\n";
    cells << QStringLiteral("%1|%2|name %1").arg(i).arg(odd(i) ? QStringLiteral("0.5") : float_cell(i));
  }
  return b;
}

// The shapes in files of 1,000 rows, the odd value at rows 4 and 500.
inline void counted_marks_rows(TableRows& add) {
  add.add_file_read_columns();
  for (const Shape& s : counted_marks_shapes())
    for (const int at : {4, 500}) {
      QStringList cells;
      const QByteArray bytes = shape_file(s, 1000, at, &cells);
      add.addRow("%s, row %d of 1000", qPrintable(s.name), at)
          << bytes << s.columns << s.types << cells
          << (s.note.contains(QLatin1String("%1")) ? s.note.arg(at + 1) : s.note) << s.reads;
    }
  QStringList cells;
  const QByteArray bytes = many_bare_commas(
      1000, [](int i) { return i % 80 == 0; }, cells);
  add.newRow("twelve ,5 among decimal commas of 1000 rows")
      << bytes << QStringList{"id", "x", "name"} << QStringList{"int64", "float64", "object"} << cells
      << QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma.") << qint64(1);
}

// The same past the rows a sample reads: row 25,000 of 30,000.
inline void counted_marks_far_rows(TableRows& add) {
  add.add_file_read_columns();
  for (const Shape& s : counted_marks_shapes()) {
    QStringList cells;
    const QByteArray bytes = shape_file(s, 30000, 25000, &cells);
    add.addRow("%s, row 25000 of 30000", qPrintable(s.name))
        << bytes << s.columns << s.types << cells << (s.note.contains(QLatin1String("%1")) ? s.note.arg(25001) : s.note)
        << s.reads;
  }
  QStringList cells;
  const QByteArray bytes = many_bare_commas(
      30000, [](int i) { return i > 21000 && i % 750 == 0; }, cells);
  add.newRow("twelve ,5 from row 21750 among decimal commas of 30000 rows")
      << bytes << QStringList{"id", "x", "name"} << QStringList{"int64", "float64", "object"} << cells
      << QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma.") << qint64(1);
}

// ---- Text among numbers or true/false, named by the whole file's counts at every size.

// `rows` rows `i<sep>value(i)` under `header`, data row i's value replaced where `odd` gives one; `cells` gets each row
// as read (`cell(i)`, or the odd value as written, its quotes dropped).
inline QByteArray values_file(const QByteArray& header, char sep, int rows, const std::function<QByteArray(int)>& value,
                              const std::function<QString(int)>& cell, const QHash<int, QByteArray>& odd,
                              QStringList& cells) {
  QByteArray b = header + "\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray v = odd.contains(i) ? odd.value(i) : value(i);
    b += QByteArray::number(i) + sep + v + "\n";
    const QString c = odd.contains(i) ? QString::fromUtf8(QByteArray(v).replace('"', "")) : cell(i);
    cells << QStringLiteral("%1|%2").arg(i).arg(c);
  }
  return b;
}

// A column of numbers or true/false holding a few other texts is text, the texts and their lines named, wherever
// they stand and whatever the file's size; a column of words holding some numbers is text with nothing said. "A few":
// at least one number (or true/false), and the other texts at most one in ten of the column's non-missing values.
// bytes, columns, types, rows, warning, reads.
inline void text_among_numbers_rows(TableRows& add) {
  add.add_file_read_columns();
  const auto whole = [](int i) { return QByteArray::number(i); };
  const auto whole_text = [](int i) { return QString::number(i); };
  const auto half = [](int i) { return QByteArray::number(i) + ".5"; };
  const auto half_text = [](int i) { return QString::number(i) + ".5"; };
  const auto flag = [](int i) { return QByteArray(i % 2 ? "true" : "false"); };
  const auto flag_text = [](int i) { return QString::fromLatin1(i % 2 ? "true" : "false"); };
  const auto comma = [](int i) { return QByteArray::number(i) + ",5"; };
  const auto comma_text = [](int i) { return QString::number(i) + ".5"; };
  const auto word = [](int i) { return i % 50 == 0 ? QByteArray::number(i) : "name " + QByteArray::number(i); };
  const auto word_text = [](int i) { return i % 50 == 0 ? QString::number(i) : QStringLiteral("name %1").arg(i); };
  const auto halves = [](int i) { return i % 2 ? QByteArray::number(i) : "name " + QByteArray::number(i); };
  const auto halves_text = [](int i) { return i % 2 ? QString::number(i) : QStringLiteral("name %1").arg(i); };
  const QList<QByteArray> code_list{"A1", "12", "B7"};
  const auto codes = [=](int i) { return code_list[i % 3]; };
  const auto codes_text = [=](int i) { return QString::fromLatin1(code_list[i % 3]); };
  // Nine texts, every `step`th row (the scan keeps ten other values, the header's name one of them).
  const auto nine_texts = [](int step) {
    QHash<int, QByteArray> odd;
    for (int i = 1; i <= 9; ++i) odd.insert(i * step, "abc");
    return odd;
  };
  struct Case {
    const char* name;
    QByteArray header;
    char sep;
    int rows;
    std::function<QByteArray(int)> value;
    std::function<QString(int)> cell;
    QHash<int, QByteArray> odd;
    QString type;  // of the column when no text stands among its values
    QString note;  // "" where nothing is said
  };
  const QString n_note =
      QStringLiteral("f.csv: the column \"n\" holds number values and other text (%1) and was kept as text: %2.");
  const auto plus_half = [](int i) { return "+" + QByteArray::number(i) + ".5"; };
  const auto plus_half_text = [](int i) { return QStringLiteral("+%1.5").arg(i); };
  const auto plus_whole = [](int i) { return "+" + QByteArray::number(i); };
  const auto plus_whole_text = [](int i) { return QStringLiteral("+%1").arg(i); };
  const QString beyond_note = QStringLiteral(
      "f.csv: the column \"n\" holds numbers beyond the range of a float (\"1.5e400\") and was kept as text: %1.");
  const QString long_note = QStringLiteral(
      "f.csv: the column \"n\" holds numbers of more digits than a float keeps that no exact decimal of up to 38 "
      "digits holds, and was kept as text so that every digit stays.");
  const QList<Case> cases{
      {"abc among whole numbers at row 500 of 1000",
       "id,n",
       ',',
       1000,
       whole,
       whole_text,
       {{500, "abc"}},
       "int64",
       n_note.arg("\"abc\"", "line 501")},
      {"abc among whole numbers at row 25000 of 30000",
       "id,n",
       ',',
       30000,
       whole,
       whole_text,
       {{25000, "abc"}},
       "int64",
       n_note.arg("\"abc\"", "line 25001")},
      {"abc among floats at row 500 of 1000",
       "id,n",
       ',',
       1000,
       half,
       half_text,
       {{500, "abc"}},
       "float64",
       n_note.arg("\"abc\"", "line 501")},
      {"abc among true/false at row 500 of 1000",
       "id,flag",
       ',',
       1000,
       flag,
       flag_text,
       {{500, "abc"}},
       "bool",
       QStringLiteral("f.csv: the column \"flag\" holds true/false values and other text (\"abc\") and was kept as "
                      "text: line 501.")},
      {"abc among true/false at row 25000 of 30000",
       "id,flag",
       ',',
       30000,
       flag,
       flag_text,
       {{25000, "abc"}},
       "bool",
       QStringLiteral("f.csv: the column \"flag\" holds true/false values and other text (\"abc\") and was kept as "
                      "text: line 25001.")},
      {"abc among whole numbers at row 1 of 1000",
       "id,n",
       ',',
       1000,
       whole,
       whole_text,
       {{1, "abc"}},
       "int64",
       n_note.arg("\"abc\"", "line 2")},
      {"abc among whole numbers at row 4 of 1000",
       "id,n",
       ',',
       1000,
       whole,
       whole_text,
       {{4, "abc"}},
       "int64",
       n_note.arg("\"abc\"", "line 5")},
      {"abc among whole numbers at row 1000 of 1000",
       "id,n",
       ',',
       1000,
       whole,
       whole_text,
       {{1000, "abc"}},
       "int64",
       n_note.arg("\"abc\"", "line 1001")},
      {"abc and def among whole numbers of 1000",
       "id,n",
       ',',
       1000,
       whole,
       whole_text,
       {{300, "abc"}, {700, "def"}},
       "int64",
       n_note.arg("\"abc\", \"def\"", "lines 301, 701")},
      {"quoted abc among whole numbers at row 500 of 1000",
       "id,n",
       ',',
       1000,
       whole,
       whole_text,
       {{500, "\"abc\""}},
       "int64",
       n_note.arg("\"abc\"", "line 501")},
      {"abc among true/false at row 4 of 1000",
       "id,flag",
       ',',
       1000,
       flag,
       flag_text,
       {{4, "abc"}},
       "bool",
       QStringLiteral("f.csv: the column \"flag\" holds true/false values and other text (\"abc\") and was kept as "
                      "text: line 5.")},
      {"abc among decimal commas of a ; file at row 500 of 1000",
       "id;n",
       ';',
       1000,
       comma,
       comma_text,
       {{500, "abc"}},
       "float64",
       n_note.arg("\"abc\"", "line 501")},
      {"nine texts among 81 whole numbers", "id,n", ',', 90, whole, whole_text, nine_texts(10), "int64",
       n_note.arg("\"abc\"", "lines 11, 21, 31, 41, 51, 61, 71, 81, 91")},
      {"nine texts among 80 whole numbers", "id,n", ',', 89, whole, whole_text, nine_texts(9), "int64", QString()},
      {"words with a number every 50th row of 1000", "id,name", ',', 1000, word, word_text, {}, "object", QString()},
      {"half numbers, half words of 1000", "id,name", ',', 1000, halves, halves_text, {}, "object", QString()},
      {"codes A1, 12, B7 of 1000", "id,code", ',', 1000, codes, codes_text, {}, "object", QString()},
      {"words with one true of 1000", "id,flag", ',', 1000, word, word_text, {{500, "true"}}, "object", QString()},
      // Codes the engine's cast takes for numbers are text among numbers as any other.
      {"0x1F among whole numbers at row 500 of 1000",
       "id,n",
       ',',
       1000,
       whole,
       whole_text,
       {{500, "0x1F"}},
       "int64",
       n_note.arg("\"0x1F\"", "line 501")},
      {"0b101 among whole numbers at row 4 of 30000",
       "id,n",
       ',',
       30000,
       whole,
       whole_text,
       {{4, "0b101"}},
       "int64",
       n_note.arg("\"0b101\"", "line 5")},
      {"0o17 among whole numbers at row 20481 of 30000",
       "id,n",
       ',',
       30000,
       whole,
       whole_text,
       {{20481, "0o17"}},
       "int64",
       n_note.arg("\"0o17\"", "line 20482")},
      {"0x1F among floats at row 30000 of 30000",
       "id,n",
       ',',
       30000,
       half,
       half_text,
       {{30000, "0x1F"}},
       "float64",
       n_note.arg("\"0x1F\"", "line 30001")},
      // Signed numbers the sniffer leaves as text, beside one no type holds as written: text, said.
      {"1.5e400 among floats written with a plus at row 500 of 1000",
       "id,n",
       ',',
       1000,
       plus_half,
       plus_half_text,
       {{500, "1.5e400"}},
       "float64",
       beyond_note.arg(QStringLiteral("line 501"))},
      {"1.5e400 among floats written with a plus at row 25000 of 30000",
       "id,n",
       ',',
       30000,
       plus_half,
       plus_half_text,
       {{25000, "1.5e400"}},
       "float64",
       beyond_note.arg(QStringLiteral("line 25001"))},
      {"twelve 1.5e400 among floats written with a plus, every 100th row of 1000",
       "id,n",
       ',',
       1000,
       plus_half,
       plus_half_text,
       {{100, "1.5e400"},
        {200, "1.5e400"},
        {300, "1.5e400"},
        {400, "1.5e400"},
        {500, "1.5e400"},
        {600, "1.5e400"},
        {700, "1.5e400"},
        {800, "1.5e400"},
        {900, "1.5e400"},
        {910, "1.5e400"},
        {920, "1.5e400"},
        {930, "1.5e400"}},
       "float64",
       beyond_note.arg(QStringLiteral("lines 101, 201, 301, 401, 501, 601, 701, 801, 901, 911 and 2 more"))},
      {"1.5e400 among whole numbers written with a plus at row 500 of 1000",
       "id,n",
       ',',
       1000,
       plus_whole,
       plus_whole_text,
       {{500, "1.5e400"}},
       "int64",
       beyond_note.arg(QStringLiteral("line 501"))},
      {"a 40-digit number among floats written with a plus at row 500 of 1000",
       "id,n",
       ',',
       1000,
       plus_half,
       plus_half_text,
       {{500, "1234567890123456789012345678901234567890.5"}},
       "float64",
       long_note},
  };
  for (const Case& c : cases) {
    QStringList cells;
    const QByteArray b = values_file(c.header, c.sep, c.rows, c.value, c.cell, c.odd, cells);
    // Beside text the column is read as written.
    if (!c.odd.isEmpty() && c.type != QLatin1String("object")) {
      cells.clear();
      for (int i = 1; i <= c.rows; ++i)
        cells << QStringLiteral("%1|%2").arg(i).arg(
            QString::fromUtf8(QByteArray(c.odd.contains(i) ? c.odd.value(i) : c.value(i)).replace('"', "")));
    }
    const QString type = c.odd.isEmpty() ? c.type : QStringLiteral("object");
    add.newRow(c.name) << b << QString::fromLatin1(c.header).split(QLatin1Char(c.sep)) << QStringList{"int64", type}
                       << cells << c.note << qint64(1);
  }
}

// Ten or more texts among numbers or true/false, spread over the file or all together, at 1,000 and 30,000 rows: named
// with every line counted where they are at most one in ten of the column's values, text with nothing said beyond.
// bytes, columns, types, rows, warning, reads.
inline void many_texts_among_numbers_rows(TableRows& add) {
  add.add_file_read_columns();
  struct Values {
    const char* name;
    const char* column;
    const char* kind;  // as the note names it
    std::function<QByteArray(int)> value;
  };
  const QList<Values> kinds{
      {"whole numbers", "n", "number", [](int i) { return QByteArray::number(i); }},
      {"floats", "n", "number", [](int i) { return QByteArray::number(i) + ".5"; }},
      {"true/false", "flag", "true/false", [](int i) { return QByteArray(i % 2 ? "true" : "false"); }},
  };
  // A file of `rows` values of kind `k`, `abc` at the data rows `at` (ascending).
  const auto add_file = [&](const Values& k, int rows, const QList<int>& at, const QString& tag) {
    QHash<int, QByteArray> odd;
    for (const int i : at) odd.insert(i, "abc");
    QStringList cells;
    const QByteArray header = QByteArray("id,") + k.column;
    const QByteArray b = values_file(
        header, ',', rows, k.value, [](int) { return QString(); }, odd, cells);
    cells.clear();
    for (int i = 1; i <= rows; ++i)
      cells << QStringLiteral("%1|%2").arg(i).arg(QString::fromLatin1(odd.contains(i) ? odd.value(i) : k.value(i)));
    QString note;
    const qint64 texts = at.size();
    if (texts * 10 <= rows) {
      // The note names the lines of the first ten other values: the header's name is kept beside them.
      QStringList shown;
      for (int j = 0; j < at.size() && j < 10; ++j) shown << QString::number(at[j] + 1);
      note = QStringLiteral(
                 "f.csv: the column \"%1\" holds %2 values and other text (\"abc\") and was kept as text: "
                 "lines %3%4.")
                 .arg(QString::fromLatin1(k.column), QString::fromLatin1(k.kind), shown.join(QStringLiteral(", ")),
                      texts > shown.size() ? QStringLiteral(" and %1 more").arg(texts - shown.size()) : QString());
    }
    add.newRow(qPrintable(tag)) << b << QStringList{"id", QString::fromLatin1(k.column)}
                                << QStringList{"int64", "object"} << cells << note << qint64(1);
  };
  const auto spread = [](int rows, int texts) {
    QList<int> at;
    for (int j = 1; j <= texts; ++j) at << j * (rows / texts);
    return at;
  };
  const auto run = [](int from, int texts) {
    QList<int> at;
    for (int j = 0; j < texts; ++j) at << from + j;
    return at;
  };
  for (const Values& k : kinds) {
    for (const int texts : {10, 20, 99, 100}) {
      add_file(k, 1000, spread(1000, texts), QStringLiteral("%1 abc spread among %2 of 1000").arg(texts).arg(k.name));
      add_file(k, 1000, run(1001 - texts, texts),
               QStringLiteral("%1 abc at the end of %2 of 1000").arg(texts).arg(k.name));
    }
    // One more than one in ten: the column is words holding numbers.
    add_file(k, 1000, run(900, 101), QStringLiteral("101 abc at the end of %1 of 1000").arg(k.name));
  }
  add_file(kinds[0], 30000, run(21001, 20), QStringLiteral("20 abc from row 21001 of whole numbers of 30000"));
  add_file(kinds[0], 30000, run(1, 20), QStringLiteral("20 abc from row 1 of whole numbers of 30000"));
  add_file(kinds[2], 30000, run(21001, 20), QStringLiteral("20 abc from row 21001 of true/false of 30000"));
  add_file(kinds[0], 30000, QList<int>{1} + spread(30000, 3000),
           QStringLiteral("3001 abc spread among whole numbers of 30000"));
}

// ---- Files the whole file's scan reads under their own quote: one odd value far down.

// `rows` rows of `id`, a whole number and a name, `sep` between fields and the names quoted with `quote` ('\0': not
// quoted), the whole number at data row `at` replaced by `odd` (read as `odd_cell`); `cells` gets them as read.
inline QByteArray odd_number_rows(const QByteArray& sep, char quote, int rows, int at, const QByteArray& odd,
                                  const QString& odd_cell, QStringList& cells) {
  const QByteArray q = quote ? QByteArray(1, quote) : QByteArray();
  QByteArray b = "id" + sep + "n" + sep + "name\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray n = QByteArray::number(i);
    b += n + sep + (i == at ? odd : whole_of(i)) + sep + q + "name " + n + q + "\n";
    cells << QStringLiteral("%1|%2|name %1").arg(i).arg(i == at ? odd_cell : whole_cell(i));
  }
  return b;
}

// Files whose quote is not the usual one, each with a fraction or a word among whole numbers, within the rows a sample
// reads and past them: bytes, columns, types, rows, warning, reads.
inline void odd_dialect_numbers_rows(TableRows& add) {
  add.add_file_read_columns();
  struct Dialect {
    const char* name;
    QByteArray sep;
    char quote;
    QString note;  // said of the file whatever its values
  };
  const QList<Dialect> dialects{
      {"names in apostrophes", ",", '\'',
       QStringLiteral("the values are quoted with apostrophes ('): lines 2, 3, 4, 5, "
                      "6, 7, 8, 9, 10, 11 and %1 more")},
  };
  struct Odd {
    const char* name;
    QByteArray value;
    QString cell, type, note;  // note: %1 the odd row's line
  };
  const QList<Odd> odds{
      {"1.5", "1.5", "1.5", "float64", QString()},
      {"abc", "abc", "abc", "object",
       QStringLiteral("the column \"n\" holds number values and other text (\"abc\") and was kept as text: line %1")},
  };
  for (const Dialect& d : dialects)
    for (const Odd& o : odds)
      for (const auto& [rows, at] : {std::pair{30000, 25000}, std::pair{30000, 30000}, std::pair{1000, 500}}) {
        QStringList cells;
        const QByteArray b = odd_number_rows(d.sep, d.quote, rows, at, o.value, o.cell, cells);
        if (o.type == QLatin1String("float64"))
          for (QString& c : cells) {
            QStringList f = c.split(QLatin1Char('|'));
            if (!f[1].contains(QLatin1Char('.'))) f[1] += QStringLiteral(".0");
            c = f.join(QLatin1Char('|'));
          }
        QStringList notes;
        if (!d.note.isEmpty()) notes << d.note.arg(rows - 10);
        if (!o.note.isEmpty()) notes << o.note.arg(at + 1);
        add.addRow("%s, %s at row %d of %d", d.name, o.name, at, rows)
            << b << QStringList{"id", "n", "name"} << QStringList{"int64", o.type, "object"} << cells
            << (notes.isEmpty() ? QString() : QStringLiteral("f.csv: ") + notes.join(QStringLiteral("; ")) + ".")
            << qint64(1);
      }
  // One name written in apostrophes, which nothing in the file needs for a quote: kept as written, wherever it stands.
  for (const auto& [rows, at] :
       {std::pair{30000, 4}, std::pair{30000, 20481}, std::pair{30000, 30000}, std::pair{1000, 500}}) {
    QByteArray b = "id,name\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray name = i == at ? QByteArray("'quoted'") : "name " + QByteArray::number(i);
      b += QByteArray::number(i) + "," + name + "\n";
      cells << QStringLiteral("%1|%2").arg(i).arg(QString::fromUtf8(name));
    }
    add.addRow("one name in apostrophes at row %d of %d", at, rows)
        << b << QStringList{"id", "name"} << QStringList{"int64", "object"} << cells << QString() << qint64(1);
  }
  // One whole number written in apostrophes among numbers: they are its quote, said with its line, wherever it stands.
  for (const auto& [rows, at] :
       {std::pair{30000, 4}, std::pair{30000, 20481}, std::pair{30000, 30000}, std::pair{1000, 500}}) {
    QByteArray b = "id,n\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      b += n + "," + (i == at ? "'" + n + "'" : n) + "\n";
      cells << QStringLiteral("%1|%1").arg(i);
    }
    add.addRow("one number in apostrophes at row %d of %d", at, rows)
        << b << QStringList{"id", "n"} << QStringList{"int64", "int64"} << cells
        << QStringLiteral("f.csv: the values are quoted with apostrophes ('): line %1.").arg(at + 1) << qint64(1);
  }
  // One name whose apostrophes the file needs for a quote: read under them and said, wherever it stands.
  const QList<std::pair<const char*, QByteArray>> needed{
      {"a separator", "a,b"}, {"a doubled apostrophe", "it''s"}, {"a line end", "two\nlines"}};
  for (const auto& [shape, inside] : needed)
    for (const auto& [rows, at] :
         {std::pair{30000, 4}, std::pair{30000, 20481}, std::pair{30000, 30000}, std::pair{1000, 500}}) {
      QByteArray b = "id,name\n";
      QStringList cells;
      for (int i = 1; i <= rows; ++i) {
        const QByteArray name = i == at ? "'" + inside + "'" : "name " + QByteArray::number(i);
        b += QByteArray::number(i) + "," + name + "\n";
        const QString cell = i == at ? QString::fromUtf8(inside).replace(QStringLiteral("''"), QStringLiteral("'"))
                                     : QString::fromUtf8(name);
        cells << QStringLiteral("%1|%2").arg(i).arg(cell);
      }
      add.addRow("a name in apostrophes holding %s at row %d of %d", shape, at, rows)
          << b << QStringList{"id", "name"} << QStringList{"int64", "object"} << cells
          << QStringLiteral(
                 "f.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or "
                 "a doubled apostrophe inside a value: line %1.")
                 .arg(at + 1)
          << qint64(1);
    }
  // Two of three names in apostrophes over rows with none: they are the quote of the names, named by their line.
  add.newRow("two of three names in apostrophes over 3 rows")
      << QByteArray("'a','b',c\n1,2,3\n4,5,6\n7,8,9\n") << QStringList{"a", "b", "c"}
      << QStringList{"int64", "int64", "int64"} << QStringList{"1|2|3", "4|5|6", "7|8|9"}
      << QStringLiteral("f.csv: the values are quoted with apostrophes ('): line 1.") << qint64(1);
  // A column wrapped in apostrophes from row `from` on, past the lines a sniff reads in a long file, each field of
  // even width: they are the quote, named by the lines they change, wherever the odd value stands. A doubled
  // apostrophe is one; one inside a word of another column is the word's.
  struct Wrapped {
    const char* name;
    QByteArray name_at, city_at;  // row `at`'s fields as written (empty: as the others)
    QString name_cell, city_cell;
  };
  const QList<Wrapped> wrapped{{"", {}, {}, {}, {}},
                               {", it''s at row", "'it''s'", {}, QStringLiteral("it's"), {}},
                               {", O'Brien in another column at row", {}, "O'Brien", {}, QStringLiteral("O'Brien")}};
  // "lines 5, 6, ... 14 and 29987 more": the first ten of `count` lines from `first` on.
  const auto lines_from = [](qint64 first, qint64 count) {
    QStringList shown;
    for (qint64 l = first; l < first + count && shown.size() < 10; ++l) shown << QString::number(l);
    const QString more = count > 10 ? QStringLiteral(" and %1 more").arg(count - 10) : QString();
    return (count == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) + shown.join(QStringLiteral(", ")) + more;
  };
  for (const Wrapped& w : wrapped)
    for (const auto& [rows, from, at] :
         {std::tuple{30000, 20481, 4}, std::tuple{30000, 20481, 20481}, std::tuple{30000, 20481, 30000},
          std::tuple{1000, 500, 500}, std::tuple{30000, 4, 4}}) {
      // The quoted column alone: at the row it begins from, the sniffed lines or past them.
      if (w.name_at.isEmpty() && w.city_at.isEmpty() && at != from) continue;
      if (!(w.name_at.isEmpty() && w.city_at.isEmpty()) && from == 4) continue;
      QByteArray b = "id,name,city\n";
      QStringList cells;
      for (int i = 1; i <= rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray name = i >= from ? "'name " + n + "'" : "name " + n, city = "town";
        QString name_cell = QStringLiteral("name %1").arg(i), city_cell = QStringLiteral("town");
        if (i == at && !w.name_at.isEmpty()) name = w.name_at, name_cell = w.name_cell;
        if (i == at && !w.city_at.isEmpty()) city = w.city_at, city_cell = w.city_cell;
        b += n + "," + name + "," + city + "\n";
        cells << QStringLiteral("%1|%2|%3").arg(i).arg(name_cell, city_cell);
      }
      // The lines of the wrapped values: from the row the column is wrapped from, and a doubled one before it.
      const qint64 wrapped_rows = rows - from + 1;
      const QString lines = w.name_at.isEmpty() ? lines_from(from + 1, wrapped_rows) : lines_from(at + 1, 1);
      const QString note = !w.name_at.isEmpty()
                               ? QStringLiteral(
                                     "the values are quoted with apostrophes ('), which keep the separator, a "
                                     "line end or a doubled apostrophe inside a value: ")
                               : QStringLiteral("the values are quoted with apostrophes ('): ");
      const QString tag =
          w.name_at.isEmpty() && w.city_at.isEmpty()
              ? QString::asprintf("a column in apostrophes from row %d of %d", from, rows)
              : QString::asprintf("a column in apostrophes from row %d%s %d of %d", from, w.name, at, rows);
      add.newRow(qPrintable(tag)) << b << QStringList{"id", "name", "city"} << QStringList{"int64", "object", "object"}
                                  << cells << QStringLiteral("f.csv: ") + note + lines + QStringLiteral(".")
                                  << qint64(1);
    }
  // An apostrophe that opens no quoted value (`'90s hits`, `'tis`) among names in apostrophes, one of which holds the
  // separator: the word's, kept as written wherever it stands; its row is named apart from the wrapped lines.
  for (const QByteArray& word : {QByteArray("'90s hits"), QByteArray("'tis")})
    for (const auto& [rows, at] :
         {std::pair{30000, 4}, std::pair{30000, 20481}, std::pair{30000, 30000}, std::pair{1000, 500}}) {
      QByteArray b = "id,name,title\n";
      QStringList cells;
      for (int i = 1; i <= rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray name = i == 2 ? QByteArray("'quoted, with comma'") : "'name " + n + "'";
        b += n + "," + name + "," + (i == at ? word : QByteArray("song")) + "\n";
        cells << QStringLiteral("%1|%2|%3")
                     .arg(i)
                     .arg(i == 2 ? QStringLiteral("quoted, with comma") : QStringLiteral("name %1").arg(i),
                          QString::fromUtf8(i == at ? word : QByteArray("song")));
      }
      add.addRow("%s, its apostrophe opening no value, at row %d of %d", word.constData(), at, rows)
          << b << QStringList{"id", "name", "title"} << QStringList{"int64", "object", "object"} << cells
          << QStringLiteral(
                 "f.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or a "
                 "doubled apostrophe inside a value: line 3; 1 row could not be read exactly under the file's "
                 "quoting: line %1; its fields were kept as read.")
                 .arg(at + 1)
          << qint64(1);
    }
  // The same apostrophe in place of a name among the first lines, the names in apostrophes and one of them, or one in
  // ten, holding the separator: the whole file's values make them the quote, the stray costing its own row.
  for (const int every : {0, 10})
    for (const auto& [rows, at] : {std::pair{30000, 4}, std::pair{1000, 500}}) {
      QByteArray b = "id,name,who\n";
      QStringList cells;
      QList<qint64> holding;
      for (int i = 1; i <= rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        const bool comma = i != at && (every ? i % every == 2 : i == 2);
        if (comma) holding << i + 1;
        const QByteArray name = i == at ? QByteArray("'90s hits")
                                : comma ? "'name " + n + ", with comma'"
                                        : "'name " + n + "'";
        b += n + "," + name + ",who " + n + "\n";
        cells << QStringLiteral("%1|%2|who %1")
                     .arg(i)
                     .arg(i == at ? QStringLiteral("'90s hits")
                                  : (comma ? QStringLiteral("name %1, with comma") : QStringLiteral("name %1")).arg(i));
      }
      add.addRow("'90s hits in place of a name at row %d of %d, %s", at, rows,
                 every ? "one name in ten holding the separator" : "one name holding the separator")
          << b << QStringList{"id", "name", "who"} << QStringList{"int64", "object", "object"} << cells
          << QStringLiteral(
                 "f.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or a "
                 "doubled apostrophe inside a value: %1; 1 row could not be read exactly under the file's quoting: "
                 "line %2; its fields were kept as read.")
                 .arg(listed_lines(holding))
                 .arg(at + 1)
          << qint64(1);
    }
  // No apostrophe in the first lines, the names in apostrophes from row 20,481 on, one in ten holding the separator,
  // and the same stray among them: the quote, seen only in the file's whole count, is the apostrophe all the same.
  for (const int at : {20481, 25000, 30000}) {
    constexpr int rows = 30000, from = 20481;
    QByteArray b = "id,name,who\n";
    QStringList cells;
    QList<qint64> holding;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      const bool comma = i >= from && i != at && i % 10 == 2;
      if (comma) holding << i + 1;
      const QByteArray name = i < from  ? "name " + n
                              : i == at ? QByteArray("'90s hits")
                              : comma   ? "'name " + n + ", with comma'"
                                        : "'name " + n + "'";
      b += n + "," + name + ",who " + n + "\n";
      cells << QStringLiteral("%1|%2|who %1")
                   .arg(i)
                   .arg(i == at ? QStringLiteral("'90s hits")
                                : (comma ? QStringLiteral("name %1, with comma") : QStringLiteral("name %1")).arg(i));
    }
    add.addRow("'90s hits at row %d of %d, names in apostrophes from row %d only", at, rows, from)
        << b << QStringList{"id", "name", "who"} << QStringList{"int64", "object", "object"} << cells
        << QStringLiteral(
               "f.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or a "
               "doubled apostrophe inside a value: %1; 1 row could not be read exactly under the file's quoting: "
               "line %2; its fields were kept as read.")
               .arg(listed_lines(holding))
               .arg(at + 1)
        << qint64(1);
  }
  // A comma and a space between fields, a column in apostrophes or one value in them holding the separator: the
  // apostrophes' lines are named, as in a comma file.
  for (const bool every : {true, false})
    for (const auto& [rows, at] :
         {std::pair{30000, 4}, std::pair{30000, 20481}, std::pair{30000, 30000}, std::pair{1000, 500}}) {
      QByteArray b = "a, b, c\n";
      QStringList cells;
      for (int i = 1; i <= rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        b += n + ", " + (i == at ? QByteArray("'x, y'") : every ? "'b " + n + "'" : "b " + n) + ", c\n";
        cells << QStringLiteral("%1|%2|c").arg(i).arg(i == at ? QStringLiteral("x, y") : QStringLiteral("b %1").arg(i));
      }
      add.addRow("comma-space, %s in apostrophes, one holding the separator at row %d of %d",
                 every ? "every b" : "one b", at, rows)
          << b << QStringList{"a", "b", "c"} << QStringList{"int64", "object", "object"} << cells
          << QStringLiteral(
                 "f.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or a "
                 "doubled apostrophe inside a value: line %1; every separator is followed by a space: \", \" was "
                 "read as the separator.")
                 .arg(at + 1)
          << qint64(1);
    }
  // Every b in apostrophes, none holding anything: the wrapped lines.
  {
    QByteArray b = "a, b, c\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      b += QByteArray::number(i) + ", 'b " + QByteArray::number(i) + "', c\n";
      cells << QStringLiteral("%1|b %1|c").arg(i);
    }
    add.newRow("comma-space, every b in apostrophes of 1000")
        << b << QStringList{"a", "b", "c"} << QStringList{"int64", "object", "object"} << cells
        << QStringLiteral(
               "f.csv: the values are quoted with apostrophes ('): lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 990 more; "
               "every separator is followed by a space: \", \" was read as the separator.")
        << qint64(1);
  }
}

// `rows` rows `i,desc,v` of `v(i)` (read as `cell(i)`), the one at data row `at` holding `odd` (read as `odd_cell`).
// With `apostrophes` the descriptions are quoted with apostrophes and row 2's holds one inside (`won't`); else with
// double quotes, row 30 quoting its description badly (`30,"a, "b",""x,...`); either row is rewritten before the read.
// `cells` gets the rows as read.
inline QByteArray rewritten_quote_rows(bool apostrophes, int rows, const std::function<QByteArray(int)>& v,
                                       const std::function<QString(int)>& cell, int at, const QByteArray& odd,
                                       const QString& odd_cell, QStringList& cells, int broken = 30) {
  QByteArray b = apostrophes ? "id,desc,v\n" : "id,desc,n,v\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray n = QByteArray::number(i);
    const QByteArray value = i == at ? odd : v(i);
    const QString value_cell = i == at ? odd_cell : cell(i);
    if (apostrophes) {
      b += n + (i == 2 ? ",'warm, dry; won't leak'," : ",'cold, wet',") + value + "\n";
      cells << QStringLiteral("%1|%2|%3").arg(n, i == 2 ? "warm, dry; won't leak" : "cold, wet", value_cell);
    } else {
      b += n + (i == broken ? ",\"a, \"b\",\"\"x," : ",\"a, b\",x,") + value + "\n";
      // The rewrite keeps the broken row's last quoted field as it reads it, its quotes included.
      cells << QStringLiteral("%1|%2|%3").arg(n, i == broken ? "a, \"b|\"\"x" : "a, b|x", value_cell);
    }
  }
  return b;
}

// An odd value among a column's values, for the tables of rewritten quotes: the column's values and cells, the odd
// value and its cell, the column's type and note (%1 the odd row's line, or with `lines` the lines it names in a file
// of `rows` rows whose odd row is `at`; "" where nothing is said).
struct OddAmong {
  const char* name;
  std::function<QByteArray(int)> value;
  std::function<QString(int)> cell;
  QByteArray odd;
  QString odd_cell, type, note;
  std::function<QList<qint64>(int rows, int at)> lines = {};
  QString note_at(int rows, int at) const {
    if (lines) return note.arg(listed_lines(lines(rows, at)));
    return note.contains(QLatin1String("%1")) ? note.arg(at + 1) : note;
  }
};

// The lines of every data row but the odd one (each a line below its row).
inline QList<qint64> rows_but(int rows, int at) {
  QList<qint64> lines;
  for (int i = 1; i <= rows; ++i)
    if (i != at) lines << i + 1;
  return lines;
}

inline QList<OddAmong> odd_among_numbers() {
  auto code = [](int i) { return QByteArray("0") + QByteArray::number(1000 + i % 9000); };
  return {
      {"codes beside 1.5", code, [=](int i) { return QString::fromLatin1(code(i)); }, "1.5", "1.5", "object",
       QStringLiteral("the column \"v\" holds whole numbers written with a leading zero (\"01001\") and was kept as "
                      "text, as written: %1"),
       rows_but},
      {"NA among floats", float_of, float_cell, "NA", "", "float64",
       QStringLiteral("the number column \"v\" holds \"NA\" for a missing value, read as missing: line %1")},
      {"abc among whole numbers", whole_of, whole_cell, "abc", "abc", "object",
       QStringLiteral("the column \"v\" holds number values and other text (\"abc\") and was kept as text: line %1")},
      {"+5 among signed whole numbers", [](int i) { return "+" + QByteArray::number(i); },
       [](int i) { return QString::number(i); }, "+5", "5", "int64", QString()},
      {"1.5 among whole numbers", whole_of, [](int i) { return whole_cell(i) + ".0"; }, "1.5", "1.5", "float64",
       QString()},
  };
}

// Files whose quoting the reader settles before the read, their columns typed by the whole file's counts all the same:
// rows rewritten where a quote breaks the quoting, apostrophes for quotes, a sniff that gives no escape. The rows that
// break the quoting are found line by line, and the file is read once: bytes, columns, types, rows, warning, reads.
// A dump that quotes no value (tab, pipe or comma; quote marks inside values, `say "hi" 11`) and one value that
// begins with a quote mark nothing closes, at data row `at` of `rows`: every quote mark is text, as written, and the
// other columns keep their kinds, in one read.
inline void lone_quote_rows(TableRows& add) {
  add.add_file_read_columns();
  struct Case {
    const char* sep;
    int rows, at;
  };
  const QList<Case> cases{{"\t", 30000, 4}, {"\t", 30000, 20481}, {"\t", 30000, 30000}, {"\t", 1000, 500},
                          {"|", 30000, 4},  {"|", 30000, 20481},  {"|", 30000, 30000},  {"|", 1000, 500},
                          {",", 30000, 4},  {",", 30000, 20481},  {",", 30000, 30000},  {",", 1000, 500}};
  for (const Case& c : cases) {
    const QByteArray sep(c.sep);
    // A comma file's names hold no comma: unquoted, it would split them.
    const QByteArray smith = sep == "," ? "Smith J " : "Smith, J ";
    QByteArray b = "id" + sep + "day" + sep + "amount" + sep + "n" + sep + "name\n";
    QStringList cells;
    for (int i = 1; i <= c.rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      const QByteArray name = i == c.at     ? '"' + smith + n
                              : i % 11 == 0 ? "say \"hi\" " + n
                              : i % 7 == 0  ? smith + n
                                            : "name " + n;
      b += n + sep + date_of(i).toLatin1() + sep + n + ".25" + sep + QByteArray::number(i * 3) + sep + name + "\n";
      cells << QStringLiteral("%1|%2|%1.25|%3|%4").arg(i).arg(date_of(i)).arg(i * 3).arg(QString::fromLatin1(name));
    }
    add.addRow("quote mark opening a value at row %d of %d, %s", c.at, c.rows,
               sep == "\t"  ? "tabs"
               : sep == "|" ? "pipes"
                            : "commas")
        << b << QStringList{"id", "day", "amount", "n", "name"}
        << QStringList{"int64", "datetime64[ns]", "float64", "int64", "object"} << cells
        << QStringLiteral(
               "f.csv: 1 value begins with a quote mark that nothing closes; the file quotes no value, so the quote "
               "mark was kept as written: line %1.")
               .arg(c.at + 1)
        << qint64(1);
  }
  // Over a file the scan reads in parts side by side: each part's lines counted on from the parts before.
  {
    QByteArray b = "id\tn\tname\n";
    QStringList cells;
    for (int i = 1; i <= 300000; ++i) {
      const QByteArray n = QByteArray::number(i);
      const QByteArray name = i == 3 || i == 150000 || i == 299999 ? "\"Smith, J " + n : "name " + n;
      b += n + "\t" + QByteArray::number(i * 3) + "\t" + name + "\n";
      cells << QStringLiteral("%1|%2|%3").arg(i).arg(i * 3).arg(QString::fromLatin1(name));
    }
    add.newRow("quote marks opening three values of 300000 rows, tabs")
        << b << QStringList{"id", "n", "name"} << QStringList{"int64", "int64", "object"} << cells
        << QStringLiteral(
               "f.csv: 3 values begin with a quote mark that nothing closes; the file quotes no value, so the quote "
               "marks were kept as written: lines 4, 150001, 300000.")
        << qint64(1);
  }
  // Among the first lines, beside codes with a leading zero and no other quote mark.
  add.newRow("quote mark opening a value among four rows, tabs")
      << QByteArray("id\tcode\n1\t01001\n2\t\"Smith, J\n3\t01003\n4\t01004\n") << QStringList{"id", "code"}
      << QStringList{"int64", "object"} << QStringList{"1|01001", "2|\"Smith, J", "3|01003", "4|01004"}
      << QStringLiteral(
             "f.csv: 1 value begins with a quote mark that nothing closes; the file quotes no value, so the quote "
             "mark was kept as written: line 3.")
      << qint64(1);
  // Two of them, in a header-less dump: both named.
  add.newRow("quote marks opening two values, header-less, tabs")
      << QByteArray("1\t\"ab\t1.5\n2\tcd\t2.5\n3\t\"ef gh\t3.5\n4\tij\t4.5\n")
      << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "float64"}
      << QStringList{"1|\"ab|1.5", "2|cd|2.5", "3|\"ef gh|3.5", "4|ij|4.5"}
      << QStringLiteral(
             "f.csv: the first line was read as data, not as column names (it looks like the other rows); 2 values "
             "begin with a quote mark that nothing closes; the file quotes no value, so the quote marks were kept as "
             "written: lines 1, 3.")
      << qint64(1);
  // Past the first lines, a dump's escaped line end, escaped tab and a comment line beside the quote mark: its records
  // keep one width once the escapes are read, and every column its kind. Rows truly of other widths beside it (three
  // short, two long) still break that reading: the quote mark's row is kept as read and the others padded.
  for (const bool ragged : {false, true}) {
    QByteArray b = "id\tname\tv\tday\n";
    QStringList cells;
    for (int i = 1; i <= 30000; ++i) {
      const QByteArray n = QByteArray::number(i);
      const QByteArray day = date_of(i).toLatin1();
      const QByteArray name = i == 20481              ? "\"Smith, J " + n
                              : !ragged && i == 20486 ? "first\\\nsecond " + n
                              : !ragged && i == 20490 ? "foo\\\tbar " + n
                                                      : "name " + n;
      const bool short_row = ragged && (i == 20484 || i == 20486 || i == 20488);
      const bool long_row = ragged && (i == 20490 || i == 20492);
      b += short_row ? n + "\t" + name + "\n"
                     : n + "\t" + name + "\t" + n + ".5\t" + day + (long_row ? "\textra\n" : "\n");
      if (!ragged && i == 20488) b += "# checked\n";
      const QString cell = QString::fromLatin1(name)
                               .replace(QStringLiteral("\\\n"), QStringLiteral("\n"))
                               .replace(QStringLiteral("\\\t"), QStringLiteral("\t"));
      QString row = short_row ? QStringLiteral("%1|%2||").arg(i).arg(cell)
                              : QStringLiteral("%1|%2|%1.5|%3").arg(i).arg(cell, date_of(i));
      if (ragged) row += long_row ? QStringLiteral("|extra") : QStringLiteral("|");
      cells << row;
    }
    if (ragged)
      add.newRow("quote mark opening a value at row 20481 of 30000 beside five rows of other widths, tabs")
          << b << QStringList{"id", "name", "v", "day", "Unnamed: 4"}
          << QStringList{"int64", "object", "float64", "datetime64[ns]", "object"} << cells
          << QStringLiteral(
                 "f.csv: 1 row could not be read exactly under the file's quoting: line 20482; its fields were kept "
                 "as read; 3 rows had fewer fields than the header and were padded with empty values: lines 20485, "
                 "20487, 20489; 2 rows had more fields, kept in the added column \"Unnamed: 4\": lines 20491, 20493.")
          << qint64(1);
    else
      add.newRow("quote mark opening a value at row 20481 of 30000 beside a dump's escapes and a comment line, tabs")
          << b << QStringList{"id", "name", "v", "day"} << QStringList{"int64", "object", "float64", "datetime64[ns]"}
          << cells
          << QStringLiteral(
                 "f.csv: 1 line break written as \"\\\" before the line end was read as a line break in its value: "
                 "line 20487; 1 tab written as \"\\\" before it was read as a tab in its value: line 20493; 1 value "
                 "begins with a quote mark that nothing closes; the file quotes no value, so the quote mark was kept "
                 "as written: line 20482; skipped 1 comment line (\"#\") below the header: line 20491.")
          << qint64(1);
  }
}

inline void quoting_settled_rows(TableRows& add) {
  add.add_file_read_columns();
  const QList<OddAmong> values = odd_among_numbers();
  struct Case {
    bool apostrophes;
    int values, rows, at;
  };
  const QList<Case> cases{{false, 0, 1000, 500},    {false, 0, 30000, 25000}, {false, 1, 1000, 500},
                          {false, 1, 30000, 25000}, {false, 2, 30000, 25000}, {false, 3, 30000, 25000},
                          {true, 0, 1000, 500},     {true, 1, 1000, 500},     {true, 2, 30000, 25000}};
  for (const Case& c : cases) {
    const OddAmong& v = values[c.values];
    QStringList cells;
    const QByteArray b = rewritten_quote_rows(c.apostrophes, c.rows, v.value, v.cell, c.at, v.odd, v.odd_cell, cells);
    QStringList notes;
    if (c.apostrophes)
      notes << QStringLiteral(
                   "the values are quoted with apostrophes ('), which keep the separator, a line end or a doubled "
                   "apostrophe inside a value: lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and %1 more; 1 row could not be "
                   "read exactly under the file's quoting: line 3; its fields were kept as read")
                   .arg(c.rows - 10);
    else
      notes << QStringLiteral(
          "1 row could not be read exactly under the file's quoting: line 31; its fields were "
          "kept as read");
    if (!v.note.isEmpty()) notes << v.note_at(c.rows, c.at);
    const QStringList columns = c.apostrophes ? QStringList{"id", "desc", "v"} : QStringList{"id", "desc", "n", "v"};
    const QStringList types =
        c.apostrophes ? QStringList{"int64", "object", v.type} : QStringList{"int64", "object", "object", v.type};
    add.addRow("%s at row %d of %d, %s", v.name, c.at, c.rows,
               c.apostrophes ? "quoted with apostrophes" : "one row's quote broken")
        << b << columns << types << cells << QStringLiteral("f.csv: ") + notes.join(QStringLiteral("; ")) + "."
        << qint64(1);
  }
  // A dot before three digits among whole numbers beside a row the quoting broke: read as a decimal point, named
  // with its line.
  for (const char* sep : {"\t", ";"}) {
    QByteArray b = QByteArray("id") + sep + "desc" + sep + "v\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      const QByteArray n = QByteArray::number(i);
      b += n + sep + (i == 4 ? "\"a, \"b\"" : "\"a b\"") + sep + (i == 700 ? QByteArray("2.500") : whole_of(i)) + "\n";
      cells
          << QStringLiteral("%1|%2|%3").arg(i).arg(i == 4 ? "a, \"b" : "a b", i == 700 ? "2.5" : whole_cell(i) + ".0");
    }
    add.addRow("a dot before three digits at row 700 of 1000, one row's quote broken, %s",
               sep[0] == ';' ? "semicolons" : "tabs")
        << b << QStringList{"id", "desc", "v"} << QStringList{"int64", "object", "float64"} << cells
        << QStringLiteral(
               "f.csv: 1 row could not be read exactly under the file's quoting: line 5; its fields were kept as read; "
               "the column \"v\" holds numbers such as \"2.500\" whose dot could separate thousands; it was read as a "
               "decimal point: line 701.")
        << qint64(1);
  }
  add.newRow("quoted thousands without a header, no escape sniffed")
      << QByteArray("\"1,234\",\"5,678\"\n\"2,345\",\"6,789\"\n\"3,456\",\"7,890\"\n")
      << QStringList{"column0", "column1"} << QStringList{"int64", "int64"}
      << QStringList{"1234|5678", "2345|6789", "3456|7890"}
      << "f.csv: the first line was read as data, not as column names (its values hold digits and no letters, like "
         "the rows below); the column \"column0\" holds numbers such as \"1,234\" whose comma could be a "
         "decimal comma; it was read as a comma between thousands: lines 1, 2, 3; the column \"column1\" holds "
         "numbers such as \"5,678\" whose comma could be a decimal comma; it was read as a comma between "
         "thousands: lines 1, 2, 3."
      << qint64(1);
}

// Files whose broken row stands past the rows the engine's sniffer reads, so that the sniff keeps the quote and only a
// read under it meets the row: the row is rewritten before the read and the copy scanned again, so that its counts
// type every column wherever the odd value stands. The rows that break the quoting are found line by line, and the
// file is read once: bytes, columns, types, rows, warning, reads.
inline void quote_broken_late_rows(TableRows& add) {
  add.add_file_read_columns();
  const QList<OddAmong> values = odd_among_numbers();
  struct Case {
    int values, broken, at, rows = 30000;
  };
  // The odd value below the broken row, above it past the first rows, and among the first rows.
  const QList<Case> cases{{2, 25000, 29000}, {2, 25000, 22000}, {2, 25000, 4},     {0, 25000, 29000}, {0, 25000, 20480},
                          {1, 25000, 29000}, {1, 29000, 25000}, {4, 25000, 29000}, {3, 25000, 29000}};
  for (const Case& c : cases) {
    const OddAmong& v = values[c.values];
    QStringList cells;
    const QByteArray b = rewritten_quote_rows(false, c.rows, v.value, v.cell, c.at, v.odd, v.odd_cell, cells, c.broken);
    QStringList notes{QStringLiteral("1 row could not be read exactly under the file's quoting: line %1; its fields "
                                     "were kept as read")
                          .arg(c.broken + 1)};
    if (!v.note.isEmpty()) notes << v.note_at(c.rows, c.at);
    add.addRow("%s at row %d, the quote broken at row %d of %d", v.name, c.at, c.broken, c.rows)
        << b << QStringList{"id", "desc", "n", "v"} << QStringList{"int64", "object", "object", v.type} << cells
        << QStringLiteral("f.csv: ") + notes.join(QStringLiteral("; ")) + "." << qint64(1);
  }
  {
    // A paged export's header repeated above row 10,000, left out before the rows are rewritten.
    QStringList cells;
    QByteArray b = rewritten_quote_rows(false, 30000, whole_of, whole_cell, 29000, "abc", "abc", cells, 25000);
    b.replace("\n10000,", "\nid,desc,n,v\n10000,");
    add.newRow("abc among whole numbers at row 29000, the quote broken at row 25000 of 30000, a header repeated")
        << b << QStringList{"id", "desc", "n", "v"} << QStringList{"int64", "object", "object", "object"} << cells
        << QStringLiteral(
               "f.csv: 1 row could not be read exactly under the file's quoting: line 25002; its fields "
               "were kept as read; skipped 1 repeated header line: line 10001; the column \"v\" holds "
               "number values and other text (\"abc\") and was kept as text: line 29002.")
        << qint64(1);
  }
  // A quote inside an unquoted field breaks no record: the file is read as it is, once.
  QByteArray b = "id,desc,v\n";
  QStringList cells;
  for (int i = 1; i <= 30000; ++i) {
    b += QByteArray::number(i) + (i == 25000 ? ",12\" pipe," : ",\"a, b\",") + whole_of(i) + "\n";
    cells << QStringLiteral("%1|%2|%3").arg(i).arg(i == 25000 ? "12\" pipe" : "a, b").arg(whole_cell(i));
  }
  // Lines above the header move every line number by their count.
  const QList<std::pair<QByteArray, QString>> tops{
      {"Sales report\n\n", QStringLiteral("skipped 2 lines above the header")},
      {"# exported today\n", QStringLiteral("skipped 1 comment line (\"#\") above the header")}};
  for (const auto& [top, said] : tops) {
    QStringList cells;
    const qint64 above = top.count('\n');
    const QByteArray b =
        top + rewritten_quote_rows(false, 30000, whole_of, whole_cell, 29000, "abc", "abc", cells, 25000);
    add.addRow("abc among whole numbers at row 29000, the quote broken at row 25000 of 30000, below %s",
               top.startsWith('#') ? "a comment line" : "a title")
        << b << QStringList{"id", "desc", "n", "v"} << QStringList{"int64", "object", "object", "object"} << cells
        << QStringLiteral(
               "f.csv: 1 row could not be read exactly under the file's quoting: line %1; its fields were "
               "kept as read; %2; the column \"v\" holds number values and other text (\"abc\") and was "
               "kept as text: line %3.")
               .arg(25001 + above)
               .arg(said)
               .arg(29001 + above)
        << qint64(1);
  }
  add.newRow("a quote inside an unquoted field at row 25000 of 30000")
      << b << QStringList{"id", "desc", "v"} << QStringList{"int64", "object", "int64"} << cells << QString()
      << qint64(1);
}

// ---- Lines: titles, comments, footers, separators, lost quotes, code pages.

// `n` rows of a date and a decimal-comma number, `sep` between them; `cells` gets them as read.
inline QByteArray rain_rows(char sep, QStringList& cells, int n = 300) {
  QByteArray b;
  for (int i = 0; i < n; ++i) {
    const QByteArray day = QStringLiteral("%1-%2-%3")
                               .arg(2024 + i / 336)
                               .arg(1 + i % 336 / 28, 2, 10, QLatin1Char('0'))
                               .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                               .toLatin1();
    b += day + sep + QByteArray::number(i % 10) + ",5\n";
    cells << QStringLiteral("%1|%2.5").arg(QString::fromLatin1(day)).arg(i % 10);
  }
  return b;
}

// `records` records `i,"a,\nb i",i` as Python's csv.writer writes them (`end` after each), the one at `lost` without
// its closing quote; `cells` gets them as read.
inline QByteArray lost_quote_records(int records, int lost, const QByteArray& end, QStringList& cells) {
  QByteArray b = "id,note,n" + end;
  for (int i = 1; i <= records; ++i) {
    const QByteArray n = QByteArray::number(i);
    b += n + ",\"a,\nb " + n + (i == lost ? "," : "\",") + n + end;
    cells << QStringLiteral("%1|a,\nb %1|%1").arg(i);
  }
  return b;
}

// `n` rows `i;i,5;"xi"`, every third `i;i,5;"x#i" # checked`, under the header `a;b;note`, with `# a comment line`
// above row `at`; `cells` gets them as pandas reads them (`comment='#'`), `comment_line` the comment line's number,
// `commented` the lines of the comments after a closing quote.
inline QByteArray commented_quote_rows(int n, int at, QStringList& cells, qint64& comment_line,
                                       QStringList& commented) {
  QByteArray b = "a;b;note\n";
  qint64 line = 1;
  for (int i = 1; i <= n; ++i) {
    if (i == at) {
      b += "# a comment line\n";
      comment_line = ++line;
    }
    const QByteArray k = QByteArray::number(i);
    ++line;
    if (i % 3 == 0) {
      b += k + ";" + k + ",5;\"x#" + k + "\" # checked\n";
      cells << QStringLiteral("%1|%1.5|x#%1 ").arg(i);
      commented << QString::number(line);
    } else {
      b += k + ";" + k + ",5;\"x" + k + "\"\n";
      cells << QStringLiteral("%1|%1.5|x%1").arg(i);
    }
  }
  return b;
}

// `n` rows `i<sep>"xi"<sep>i<mark>5` under the header `a<sep>b<sep>c` (`,` the decimal mark but in a `,` file), those
// for which `odd` holds with `odd_field(i)` in the middle as written (`"x30" checked`); `cells` gets them as read, an
// odd row's middle being `odd_cell(i)`, and `odd_lines` the odd rows' lines.
inline QByteArray text_after_quote_rows(char sep, int n, const std::function<bool(int)>& odd,
                                        const std::function<QByteArray(int)>& odd_field,
                                        const std::function<QString(int)>& odd_cell, QStringList& cells,
                                        QStringList& odd_lines) {
  const QByteArray s(1, sep), mark = sep == ',' ? "." : ",";
  QByteArray b = "a" + s + "b" + s + "c\n";
  for (int i = 1; i <= n; ++i) {
    const QByteArray k = QByteArray::number(i);
    const bool o = odd(i);
    b += k + s + (o ? odd_field(i) : "\"x" + k + "\"") + s + k + mark + "5\n";
    cells << QStringLiteral("%1|%2|%1.5").arg(i).arg(o ? odd_cell(i) : QStringLiteral("x%1").arg(i));
    if (o) odd_lines << QString::number(i + 1);
  }
  return b;
}

// `rows` rows `i,"x i,7i` under `id,note,n`: each quote opens a value no quote closes, so the file is read with no
// quote and the marks are text; the number at data row `at` is `odd` (read as `odd_cell`). `cells` gets them as read.
inline QByteArray open_quote_rows(int rows, int at, const QByteArray& odd, const QString& odd_cell,
                                  QStringList& cells) {
  QByteArray b = "id,note,n\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray n = i == at ? odd : QByteArray::number(i * 7);
    b += QByteArray::number(i) + ",\"x " + QByteArray::number(i) + "," + n + "\n";
    cells << QStringLiteral("%1|\"x %1|%2").arg(i).arg(i == at ? odd_cell : QString::number(i * 7));
  }
  return b;
}

// The escapes a backslash writes: a quote mark inside a value quoted with it (R's write.table, MySQL's ENCLOSED BY),
// and a line end or a tab inside an unquoted value of a dump whose values hold quote marks as text (MySQL's OUTFILE).
// APOSTROPHE_LINE_END: a line end so escaped inside a value quoted with apostrophes.
enum class Backslashed {
  QUOTE_COMMA,
  QUOTE_TAB,
  APOSTROPHE,
  LINE_END_BESIDE_QUOTES,
  TAB_BESIDE_QUOTES,
  APOSTROPHE_LINE_END
};

// `rows` rows of id, name and a float `i.5` with the escape at row `at`; the dumps' names hold `say "hi" i` in every
// eleventh row. `cells` gets them as read.
inline QByteArray backslashed_rows(Backslashed kind, int rows, int at, QStringList& cells) {
  const bool dump = kind == Backslashed::LINE_END_BESIDE_QUOTES || kind == Backslashed::TAB_BESIDE_QUOTES;
  const bool tab = dump || kind == Backslashed::QUOTE_TAB;
  const QByteArray sep = tab ? "\t" : ",";
  const bool apostrophes = kind == Backslashed::APOSTROPHE || kind == Backslashed::APOSTROPHE_LINE_END;
  const QByteArray q = dump ? "" : apostrophes ? "'" : "\"";
  QByteArray b = "id" + sep + "name" + sep + "v\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray k = QByteArray::number(i);
    QByteArray name = "name " + k;
    QString cell = QString::fromLatin1(name);
    if (i == at && kind == Backslashed::APOSTROPHE_LINE_END) {
      name = "first\\\nsecond " + k;
      cell = QStringLiteral("first\nsecond %1").arg(i);
    } else if (i == at && dump) {
      const QByteArray escaped = kind == Backslashed::TAB_BESIDE_QUOTES ? "\t" : "\n";
      name = "first\\" + escaped + "second " + k;
      cell = QStringLiteral("first%1second %2").arg(QLatin1String(escaped)).arg(i);
    } else if (i == at) {
      name = "say \\" + q + "hi\\" + q + " " + k;
      cell = QStringLiteral("say %1hi%1 %2").arg(QLatin1String(q)).arg(i);
    } else if (dump && i % 11 == 0) {
      name = "say \"hi\" " + k;
      cell = QString::fromLatin1(name);
    }
    b += k + sep + q + name + q + sep + k + ".5\n";
    cells << QStringLiteral("%1|%2|%1.5").arg(i).arg(cell);
  }
  return b;
}

// `rows` rows `i;"x i";7i` under two comment lines and `a;b;n`, a comment after every hundredth row's values
// (`;7i#n`), and at data row `mark` a comment mark right after a closing quote (`"x i"#c`: pandas reads the mark as
// the value's text, so the row is kept as read, quotes and all); the number at data row `at` is `odd` (read as
// `odd_cell`). `cells` gets them as read, `commented` the lines of the comments after values.
inline QByteArray commented_rows(int rows, int mark, int at, const QByteArray& odd, const QString& odd_cell,
                                 QStringList& cells, QList<qint64>& commented) {
  QByteArray b = "# comment\n# another\na;b;n\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray k = QByteArray::number(i);
    const QByteArray n = i == at ? odd : QByteArray::number(i * 7);
    const QString cell = i == at ? odd_cell : QString::number(i * 7);
    if (i == mark) {
      b += k + ";\"x " + k + "\"#c;" + n + "\n";
      cells << QStringLiteral("%1|\"x %1\"#c|%2").arg(i).arg(cell);
    } else {
      b += k + ";\"x " + k + "\";" + n + (i % 100 == 0 ? "#n\n" : "\n");
      cells << QStringLiteral("%1|x %1|%2").arg(i).arg(cell);
      if (i % 100 == 0) commented << i + 3;
    }
  }
  return b;
}

// "line 4" / "lines 4, 9" / the first ten and "and N more", as notes name lines.
inline QString listed_lines(const QList<qint64>& lines) {
  QStringList first;
  for (int i = 0; i < lines.size() && i < 10; ++i) first << QString::number(lines[i]);
  return (lines.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) + first.join(QStringLiteral(", ")) +
         (lines.size() > 10 ? QStringLiteral(" and %1 more").arg(lines.size() - 10) : QString());
}

inline void described_lines_rows(TableRows& add, int rows, const QList<int>& at_rows);
inline void empty_row_rows(TableRows& add, int rows);

// The columns of a table of reads, each row's file and frame: bytes, columns, types, rows, note, reads.
inline void read_of_row_columns(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("note");
  add.addColumn<qint64>("reads");
}

// The file lines table's columns: name, then those of read_of_row_columns.
inline void file_lines_columns(TableRows& add) {
  add.addColumn<QString>("name");
  read_of_row_columns(add);
}

// psql's aligned output of `rows` rows of id, name and x: x blank at row 2 and "n/k" at row `at` (none: 0); each
// row's cells into `cells`.
inline QByteArray psql_table(int rows, int at, QStringList& cells) {
  QList<QByteArray> ids, names, xs;
  for (int i = 1; i <= rows; ++i) {
    ids << QByteArray::number(i);
    names << (i % 3 == 0 ? "Cid " : i % 3 == 1 ? "Ann Lee " : "Bo ") + QByteArray::number(i);
    xs << (i == at ? QByteArray("n/k") : i == 2 ? QByteArray() : QByteArray::number(i % 1000) + ".5");
    cells << QStringLiteral("%1|%2|%3").arg(i).arg(QString::fromLatin1(names.last()), QString::fromLatin1(xs.last()));
  }
  const auto width = [](const QList<QByteArray>& v, qsizetype w) {
    for (const QByteArray& b : v) w = std::max(w, b.size());
    return w;
  };
  const qsizetype wi = width(ids, 2), wn = width(names, 4), wx = width(xs, 1);
  const auto centred = [](const QByteArray& name, qsizetype w) {
    const qsizetype left = (w - name.size()) / 2;
    return QByteArray(left, ' ') + name + QByteArray(w - name.size() - left, ' ');
  };
  QByteArray out = " " + centred("id", wi) + " | " + centred("name", wn) + " | " + centred("x", wx) + " \n" +
                   QByteArray(wi + 2, '-') + "+" + QByteArray(wn + 2, '-') + "+" + QByteArray(wx + 2, '-') + "\n";
  for (int k = 0; k < rows; ++k)
    out +=
        " " + ids[k].rightJustified(wi) + " | " + names[k].leftJustified(wn) + " | " + xs[k].rightJustified(wx) + "\n";
  return out + (rows == 1 ? QByteArray("(1 row)") : "(" + QByteArray::number(rows) + " rows)") + "\n\n";
}

// R's row-names layout with a line of another width among the first lines the sniffer reads: a comment line (of one
// word, or as many words as a row has fields) or a quote left open in a text; and a header over numbers alone
// beside a comment line as wide as the header, which the sniffer reads as a row. The columns keep their names.
inline void row_names_among_first_lines_rows(TableRows& add) {
  const QString txt = QStringLiteral("f.txt");
  const QString unnamed = QStringLiteral("column 1 has no name in the header and was named \"Unnamed: 0\"; ");
  const QString short_header =
      QStringLiteral("the header has one name fewer than the rows: the first column was read as the rows' names; ");
  const QString spaces = QStringLiteral("the values are separated by spaces; ");
  const QStringList names{"Unnamed: 0", "id", "code", "x", "name"};
  const QStringList types{"int64", "int64", "object", "float64", "object"};
  // R's default: quoted names and texts, spaces between; the comment or the open quote at row `at`.
  const auto r_file = [](int rows, int at, const QByteArray& comment, bool open_quote, QStringList& cells) {
    QByteArray b = "\"id\" \"code\" \"x\" \"name\"\n";
    for (int i = 1; i <= rows; ++i) {
      if (i == at && !comment.isEmpty()) b += comment + "\n";
      const QByteArray k = QByteArray::number(i), code = QByteArray::number(i).rightJustified(5, '0');
      const bool open = open_quote && i == at;
      b += "\"" + k + "\" " + k + " \"" + code + "\" " + k + ".5 " + (open ? "\"Smith, J " + k : "\"name " + k + "\"") +
           "\n";
      cells << QStringLiteral("%1|%1|%2|%1.5|%3 %1").arg(k, code, open ? "Smith, J" : "name");
    }
    return b;
  };
  for (const auto& [words, comment] : {std::pair{"one word", "#checked"}, {"five words", "# checked by hand now"}}) {
    for (const auto& [rows, at] : {std::pair{1000, 4}, {30000, 4}}) {
      QStringList cells;
      const QByteArray b = r_file(rows, at, comment, false, cells);
      add.addRow("a header one name short, spaces, a comment line of %s at row %d of %d", words, at, rows)
          << txt << b << names << types << cells
          << QStringLiteral(
                 "f.txt: %1%2%3skipped 1 comment line (\"#\") below the header: line %4; the column \"code\" holds "
                 "whole numbers written with a leading zero (\"00001\") and was kept as text, as written.")
                 .arg(unnamed, spaces, short_header)
                 .arg(at + 1)
          << qint64(1);
    }
  }
  for (const auto& [rows, at] : {std::pair{1000, 4}, {1000, 500}, {30000, 4}}) {
    QStringList cells;
    const QByteArray b = r_file(rows, at, {}, true, cells);
    QList<qint64> zero_lines;
    for (int i = 1; i <= rows && i < 10000; ++i) zero_lines << i + 1;
    add.addRow("a header one name short, spaces, a quote left open at row %d of %d", at, rows)
        << txt << b << names << types << cells
        << QStringLiteral(
               "f.txt: %1 row could not be read exactly under the file's quoting: line %2; its fields were kept as "
               "read; %3%4the column \"code\" holds whole numbers written with a leading zero (\"00001\") and was "
               "kept as text, as written: %5.")
               .arg(unnamed + QLatin1Char('1'))
               .arg(at + 1)
               .arg(spaces, short_header, listed_lines(zero_lines))
        << qint64(1);
  }
  // Numbers alone under `id x n`: the comment line `# checked by` splits into as many fields as the header.
  for (const auto& [sep, what] : {std::pair{'\t', "tabs"}, {',', "commas"}, {' ', "spaces"}}) {
    for (const auto& [rows, at] : {std::pair{4, 3}, {1000, 4}, {1000, 500}}) {
      const QByteArray s(1, sep);
      QByteArray b = "id" + s + "x" + s + "n\n";
      QStringList cells;
      for (int i = 1; i <= rows; ++i) {
        if (i == at) b += "#" + s + "checked" + s + "by\n";
        const QByteArray k = QByteArray::number(i);
        b += k + s + k + s + k + ".5" + s + QByteArray::number(i * 3) + "\n";
        cells << QStringLiteral("%1|%1|%1.5|%2").arg(i).arg(i * 3);
      }
      const QString file = sep == ' ' ? txt : QStringLiteral("f.csv");
      add.addRow("a header one name short over numbers, %s, a comment as wide as the header at row %d of %d", what, at,
                 rows)
          << file << b << QStringList{"Unnamed: 0", "id", "x", "n"} << QStringList{"int64", "int64", "float64", "int64"}
          << cells
          << QStringLiteral("%1: %2%3%4skipped 1 comment line (\"#\") below the header: line %5.")
                 .arg(file, unnamed, sep == ' ' ? spaces : QString(), short_header)
                 .arg(at + 1)
          << qint64(1);
    }
  }
}

// R's write.table writes no name above its row names: the header is one name short of every row, and the first
// column is the rows' names, as pandas reads such a file (its index) and names it when written with an empty name.
// Each row: a file, then the columns, types, cells and note as the file lines table takes them.
inline void row_names_rows(TableRows& add) {
  const QString csv = QStringLiteral("f.csv"), txt = QStringLiteral("f.txt");
  const QString unnamed = QStringLiteral("column 1 has no name in the header and was named \"Unnamed: 0\"; ");
  const QString short_header =
      QStringLiteral("the header has one name fewer than the rows: the first column was read as the rows' names; ");
  const QString spaces = QStringLiteral("the values are separated by spaces; ");
  const QString zeros = QStringLiteral(
      "the column \"code\" holds whole numbers written with a leading zero (\"01001\") "
      "and was kept as text, as written: lines 2, 3, 4; ");
  const QString na_line_3 =
      QStringLiteral("the number column \"x\" holds \"NA\" for a missing value, read as missing: line 3.");
  const QStringList four{"Unnamed: 0", "id", "code", "x"};
  const QStringList number_names{"1|1|01001|1.5", "2|2|01002|", "3|3|01003|2.5"};
  const QStringList word_names{"a|1|01001|1.5", "b|2|01002|", "c|3|01003|2.5"};
  add.newRow("a header one name short, tabs, quoted names (R's default quoting)")
      << csv
      << QByteArray(
             "\"id\"\t\"code\"\t\"x\"\n\"1\"\t1\t\"01001\"\t1.5\n\"2\"\t2\t\"01002\"\tNA\n\"3\"\t3\t\"01003\"\t2.5\n")
      << four << QStringList{"int64", "int64", "object", "float64"} << number_names
      << "f.csv: " + unnamed + short_header + zeros + na_line_3 << qint64(1);
  add.newRow("a header one name short, tabs, unquoted")
      << QStringLiteral("f.tsv") << QByteArray("id\tcode\tx\na\t1\t01001\t1.5\nb\t2\t01002\tNA\nc\t3\t01003\t2.5\n")
      << four << QStringList{"object", "int64", "object", "float64"} << word_names
      << "f.tsv: " + unnamed + short_header + zeros + na_line_3 << qint64(1);
  add.newRow("a header one name short, commas, quoted names")
      << csv
      << QByteArray("\"id\",\"code\",\"x\"\n\"1\",1,\"01001\",1.5\n\"2\",2,\"01002\",NA\n\"3\",3,\"01003\",2.5\n")
      << four << QStringList{"int64", "int64", "object", "float64"} << number_names
      << "f.csv: " + unnamed + short_header + zeros + na_line_3 << qint64(1);
  add.newRow("a header one name short, commas, unquoted (CRLF)")
      << csv << QByteArray("id,code,x\r\na,1,01001,1.5\r\nb,2,01002,NA\r\nc,3,01003,2.5\r\n") << four
      << QStringList{"object", "int64", "object", "float64"} << word_names
      << "f.csv: " + unnamed + short_header + zeros + na_line_3 << qint64(1);
  add.newRow("a header one name short, a byte-order mark, commas, unquoted")
      << csv << QByteArray("\xEF\xBB\xBFid,code,x\na,1,01001,1.5\nb,2,01002,NA\nc,3,01003,2.5\n") << four
      << QStringList{"object", "int64", "object", "float64"} << word_names
      << "f.csv: " + unnamed + short_header + zeros + na_line_3 << qint64(1);
  // R's default separator, a space.
  add.newRow("a header one name short, spaces, unquoted (R's quote=FALSE)")
      << txt << QByteArray("id x\n1 1 1.5\n2 2 NA\n3 3 2.5\n") << QStringList{"Unnamed: 0", "id", "x"}
      << QStringList{"int64", "int64", "float64"} << QStringList{"1|1|1.5", "2|2|", "3|3|2.5"}
      << "f.txt: " + unnamed + spaces + short_header + na_line_3 << qint64(1);
  add.newRow("a header one name short, spaces, quoted names (R's default)")
      << txt << QByteArray("\"id\" \"x\"\n\"1\" 1 1.5\n\"2\" 2 NA\n\"3\" 3 2.5\n")
      << QStringList{"Unnamed: 0", "id", "x"} << QStringList{"int64", "int64", "float64"}
      << QStringList{"1|1|1.5", "2|2|", "3|3|2.5"} << "f.txt: " + unnamed + spaces + short_header + na_line_3
      << qint64(1);
  add.newRow("a header one name short, spaces, quoted texts with spaces and an escaped quote")
      << txt
      << QByteArray(
             "\"id\" \"name\" \"x\"\n\"1\" 1 \"Ann Lee\" 1.5\n\"2\" 2 \"say \\\"hi\\\"\" NA\n\"3\" 3 \"Lee, B\" 2.5\n")
      << QStringList{"Unnamed: 0", "id", "name", "x"} << QStringList{"int64", "int64", "object", "float64"}
      << QStringList{"1|1|Ann Lee|1.5", "2|2|say \"hi\"|", "3|3|Lee, B|2.5"}
      << "f.txt: " + unnamed + spaces + short_header +
             "quotes inside values were written escaped with \"\\\": line 3; " + na_line_3
      << qint64(1);
  // The full header's space file beside it: a quoted text column and numbers with "NA" among them.
  add.newRow("spaces, quoted names over quoted texts and numbers with NA")
      << txt << QByteArray("\"id\" \"x\"\n\"a\" 1.5\n\"b\" NA\n\"c\" 2.5\n") << QStringList{"id", "x"}
      << QStringList{"object", "float64"} << QStringList{"a|1.5", "b|", "c|2.5"} << "f.txt: " + spaces + na_line_3
      << qint64(1);
  // Only some rows one field wider: rows of more fields, kept in an added column.
  add.newRow("two rows of four fields under a header of three")
      << csv << QByteArray("id,code,x\n1,01001,1.5,a\n2,01002,2.5,b\n3,01003,3.5\n")
      << QStringList{"id", "code", "x", "Unnamed: 3"} << QStringList{"int64", "object", "float64", "object"}
      << QStringList{"1|01001|1.5|a", "2|01002|2.5|b", "3|01003|3.5|"}
      << "f.csv: 2 rows had more fields, kept in the added column \"Unnamed: 3\": lines 2, 3; the column \"code\" "
         "holds "
         "whole numbers written with a leading zero (\"01001\") and was kept as text, as written: lines 2, 3, 4."
      << qint64(1);
  // 1,000 and 30,000 rows, "NA" for x at one row, the first 20,480 rows and past them.
  for (const auto& [sep, what] : {std::pair{'\t', "tabs"}, {',', "commas"}, {' ', "spaces"}}) {
    for (const auto& [rows, at] : {std::pair{1000, 500}, {30000, 4}, {30000, 20481}, {30000, 30000}}) {
      const QByteArray s(1, sep);
      QByteArray b = "\"id\"" + s + "\"code\"" + s + "\"x\"\n";
      QStringList cells;
      QList<qint64> zero_lines;
      for (int i = 1; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i), code = QByteArray::number(i).rightJustified(5, '0');
        const QByteArray x = i == at ? QByteArray("NA") : k + ".5";
        b += "\"" + k + "\"" + s + k + s + "\"" + code + "\"" + s + x + "\n";
        cells << QStringLiteral("%1|%1|%2|%3").arg(k, code, i == at ? QString() : k + ".5");
        if (code.startsWith('0')) zero_lines << i + 1;
      }
      add.addRow("a header one name short, %s, NA at row %d of %d", what, at, rows)
          << (sep == ' ' ? txt : csv) << b << four << QStringList{"int64", "int64", "object", "float64"} << cells
          << QStringLiteral(
                 "%1: %2%3%4the column \"code\" holds whole numbers written with a leading zero "
                 "(\"00001\") and was kept as text, as written: %5; the number column \"x\" holds \"NA\" "
                 "for a missing value, read as missing: line %6.")
                 .arg(sep == ' ' ? txt : csv, unnamed, sep == ' ' ? spaces : QString(), short_header,
                      listed_lines(zero_lines))
                 .arg(at + 1)
          << qint64(1);
    }
  }
  // A comment line among the rows (of one word, or of as many as the header has names) leaves the header one name
  // short of every row: left out and named, the columns under their names.
  for (const auto& [sep, what, comment] : {std::tuple{'\t', "tabs", "#checked"},
                                           {' ', "spaces", "# checked by hand"},
                                           {',', "commas", "# checked,by,hand,now"}}) {
    const QByteArray s(1, sep);
    QByteArray b = "\"id\"" + s + "\"code\"" + s + "\"x\"" + s + "\"name\"\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      if (i == 500) b += QByteArray(comment) + "\n";
      const QByteArray k = QByteArray::number(i), code = QByteArray::number(i).rightJustified(5, '0');
      b += "\"" + k + "\"" + s + k + s + "\"" + code + "\"" + s + k + ".5" + s + "\"name " + k + "\"\n";
      cells << QStringLiteral("%1|%1|%2|%1.5|name %1").arg(k, code);
    }
    add.addRow("a header one name short, %s, a comment line at row 500 of 1000", what)
        << (sep == ' ' ? txt : csv) << b << QStringList{"Unnamed: 0", "id", "code", "x", "name"}
        << QStringList{"int64", "int64", "object", "float64", "object"} << cells
        << QStringLiteral(
               "%1: %2%3%4skipped 1 comment line (\"#\") below the header: line 501; the column \"code\" holds whole "
               "numbers written with a leading zero (\"00001\") and was kept as text, as written.")
               .arg(sep == ' ' ? txt : csv, unnamed, sep == ' ' ? spaces : QString(), short_header)
        << qint64(1);
  }
  // A quote left open in one row's text (`"Smith, J 20481` and the line end) of a space file past the first 20,480
  // rows: that row keeps its fields as read, named, and the others keep their columns under their names.
  {
    QByteArray b = "\"id\" \"name\" \"n\"\n";
    QStringList cells;
    for (int i = 1; i <= 30000; ++i) {
      const QByteArray k = QByteArray::number(i);
      b += "\"" + k + "\" " + k + (i == 20481 ? " \"Smith, J " + k : " \"name " + k + "\"") + " " + k + "\n";
      cells << QStringLiteral("%1|%1|%2 %1|%1").arg(k, i == 20481 ? "Smith, J" : "name");
    }
    add.newRow("a header one name short, spaces, a quote left open at row 20481 of 30000")
        << txt << b << QStringList{"Unnamed: 0", "id", "name", "n"} << QStringList{"int64", "int64", "object", "int64"}
        << cells
        << "f.txt: " + unnamed +
               "1 row could not be read exactly under the file's quoting: line 20482; its fields were kept as read; " +
               spaces + short_header.chopped(2) + '.'
        << qint64(1);
  }
  row_names_among_first_lines_rows(add);
}

// The file lines table.
inline void file_lines_rows(TableRows& add) {
  file_lines_columns(add);
  const QString csv = QStringLiteral("f.csv");

  // Header lines.
  add.newRow("a report title above two columns")
      << csv << QByteArray("Sales report\n\nregion,total\nnorth,10\nsouth,20\neast,30\n")
      << QStringList{"region", "total"} << QStringList{"object", "int64"}
      << QStringList{"north|10", "south|20", "east|30"} << "f.csv: skipped 2 lines above the header." << qint64(1);
  add.newRow("a report title above three columns")
      << csv << QByteArray("Sales report\n\nregion,units,total\nnorth,1,10\nsouth,2,20\neast,3,30\n")
      << QStringList{"region", "units", "total"} << QStringList{"object", "int64", "int64"}
      << QStringList{"north|1|10", "south|2|20", "east|3|30"} << "f.csv: skipped 2 lines above the header."
      << qint64(1);
  add.newRow("a title holding the separator")
      << csv << QByteArray("Report, Q1, 2024\n\nregion,units,revenue\nnorth,10,100.5\nsouth,20,200.5\neast,30,300.5\n")
      << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"}
      << QStringList{"north|10|100.5", "south|20|200.5", "east|30|300.5"} << "f.csv: skipped 2 lines above the header."
      << qint64(1);
  // A title, a blank line, then one column's name over numbers: the title and the blank line are skipped.
  for (const auto& [rows, end] :
       {std::pair{5, "\n"}, {300, "\n"}, {1000, "\n"}, {30000, "\n"}, {5, "\r\n"}, {30000, "\r\n"}}) {
    QByteArray b = QByteArray("Report") + end + end + "v" + end;
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      b += QByteArray::number(i) + end;
      cells << QString::number(i);
    }
    add.addRow("a title and a blank line above one column of %d whole numbers%s", rows, end[0] == '\r' ? " (CRLF)" : "")
        << csv << b << QStringList{"v"} << QStringList{"int64"} << cells << "f.csv: skipped 2 lines above the header."
        << qint64(1);
  }
  // A title that holds the separator, the file's one wider line, over one column.
  for (const int rows : {5, 1000}) {
    QByteArray b = "Report, Q1 2024\n\nv\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      b += QByteArray::number(i) + ".5\n";
      cells << QString::number(i) + ".5";
    }
    add.addRow("a title holding the separator and a blank line above one column of %d floats", rows)
        << csv << b << QStringList{"v"} << QStringList{"float64"} << cells << "f.csv: skipped 2 lines above the header."
        << qint64(1);
  }
  // With no blank line, a first line over one column whose only texts are its first rows stays the header, and the
  // texts are named however few the rows.
  add.newRow("a title over a name over three numbers in one column")
      << csv << QByteArray("Report\nv\n1\n2\n3\n") << QStringList{"Report"} << QStringList{"object"}
      << QStringList{"v", "1", "2", "3"}
      << "f.csv: the column \"Report\" holds number values and other text (\"v\") and was kept as text: line 2."
      << qint64(1);
  add.newRow("a name over a letter over two numbers in one column")
      << csv << QByteArray("grade\nA\n1\n2\n") << QStringList{"grade"} << QStringList{"object"}
      << QStringList{"A", "1", "2"}
      << "f.csv: the column \"grade\" holds number values and other text (\"A\") and was kept as text: line 2."
      << qint64(1);
  add.newRow("a name over two letters over five numbers in one column")
      << csv << QByteArray("grade\r\nA\r\nB\r\n1\r\n2\r\n3\r\n4\r\n5\r\n") << QStringList{"grade"}
      << QStringList{"object"} << QStringList{"A", "B", "1", "2", "3", "4", "5"}
      << "f.csv: the column \"grade\" holds number values and other text (\"A\", \"B\") and was kept as text: "
         "lines 2, 3."
      << qint64(1);
  // R's write.csv: the row names' column has no name, every text quoted, NA for a missing value.
  add.newRow("R's write.csv header over a column of dates and NA")
      << csv << QByteArray("\"\",\"when\"\n\"1\",\"2024-01-01\"\n\"2\",NA\n\"3\",\"2024-01-03\"\n")
      << QStringList{"Unnamed: 0", "when"} << QStringList{"int64", "datetime64[ns]"}
      << QStringList{"1|2024-01-01", "2|", "3|2024-01-03"}
      << "f.csv: column 1 has no name in the header and was named \"Unnamed: 0\"; the date column \"when\" holds "
         "\"NA\" for a missing value, read as missing: line 3."
      << qint64(1);
  // Empty header fields are named by their place, as pandas names them.
  add.newRow("R's write.csv header of an empty first name")
      << csv << QByteArray("\"\",\"x\",\"y\"\n\"1\",1.5,2\n\"2\",2.5,3\n") << QStringList{"Unnamed: 0", "x", "y"}
      << QStringList{"int64", "float64", "int64"} << QStringList{"1|1.5|2", "2|2.5|3"}
      << "f.csv: column 1 has no name in the header and was named \"Unnamed: 0\"." << qint64(1);
  add.newRow("two empty header names side by side")
      << csv << QByteArray("a,,,d\n1,2,3,4\n5,6,7,8\n") << QStringList{"a", "Unnamed: 1", "Unnamed: 2", "d"}
      << QStringList{"int64", "int64", "int64", "int64"} << QStringList{"1|2|3|4", "5|6|7|8"}
      << "f.csv: columns 2, 3 have no name in the header and were named \"Unnamed: 1\", \"Unnamed: 2\"." << qint64(1);
  add.newRow("an empty header name beside the name pandas would give it")
      << csv << QByteArray(",Unnamed: 0,b\n1,2,3\n4,5,6\n") << QStringList{"Unnamed: 0.1", "Unnamed: 0", "b"}
      << QStringList{"int64", "int64", "int64"} << QStringList{"1|2|3", "4|5|6"}
      << "f.csv: column 1 has no name in the header and was named \"Unnamed: 0.1\"." << qint64(1);
  add.newRow("an empty header name beside that name in lower case")
      << csv << QByteArray(",unnamed: 0,b\n1,2,3\n4,5,6\n") << QStringList{"Unnamed: 0.1", "unnamed: 0", "b"}
      << QStringList{"int64", "int64", "int64"} << QStringList{"1|2|3", "4|5|6"}
      << "f.csv: column 1 has no name in the header and was named \"Unnamed: 0.1\"." << qint64(1);
  // Column names differ in more than letter case: a name repeated in another case is renamed as a repeated one is.
  add.newRow("a header name repeated in another letter case")
      << csv << QByteArray("A,a\n1,2\n3,4\n") << QStringList{"A", "a_1"} << QStringList{"int64", "int64"}
      << QStringList{"1|2", "3|4"} << "f.csv: the header names \"A\" more than once: column 2 was named \"a_1\"."
      << qint64(1);
  add.newRow("a header name repeated in another letter case and as written")
      << csv << QByteArray("Id,ID,x,id\n1,2,3,4\n") << QStringList{"Id", "ID_1", "x", "id_2"}
      << QStringList{"int64", "int64", "int64", "int64"} << QStringList{"1|2|3|4"}
      << "f.csv: the header names \"Id\" more than once: column 2 was named \"ID_1\", column 4 \"id_2\"." << qint64(1);
  add.newRow("a header-less PostgreSQL COPY dump of 3 rows")
      << QStringLiteral("f.txt") << QByteArray("1\tAnn\t\\N\n2\tBob\t\\N\n3\tCy\t\\N\n")
      << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "object"}
      << QStringList{"1|Ann|", "2|Bob|", "3|Cy|"}
      << "f.txt: the first line was read as data, not as column names (it looks like the other rows); the values "
         "\"\\N\" were read as missing (a database dump's mark for a missing value) in the column \"column2\": lines "
         "1, 2, 3."
      << qint64(1);
  add.newRow("a header-less COPY dump of 3 rows of text")
      << QStringLiteral("f.tsv") << QByteArray("Ann\tRed\t\\N\nBob\tBlue\t\\N\nCy\tGreen\t\\N\n")
      << QStringList{"column0", "column1", "column2"} << QStringList{"object", "object", "object"}
      << QStringList{"Ann|Red|", "Bob|Blue|", "Cy|Green|"}
      << "f.tsv: the first line was read as data, not as column names (it holds \"\\N\", which names no column); the "
         "values \"\\N\" were read as missing (a database dump's mark for a missing value) in the column \"column2\": "
         "lines 1, 2, 3."
      << qint64(1);
  // COPY's text escapes other than \N stay as written (a file with \N need be no dump), and the note says so.
  add.newRow("a COPY dump with \\t, \\n and \\\\ in its values")
      << QStringLiteral("f.tsv")
      << QByteArray("id\tname\tn\n1\tfoo\\tbar\t5\n2\tline\\nbreak\t6\n3\tback\\\\slash\t7\n4\tx\t\\N\n")
      << QStringList{"id", "name", "n"} << QStringList{"int64", "object", "int64"}
      << QStringList{"1|foo\\tbar|5", "2|line\\nbreak|6", "3|back\\\\slash|7", "4|x|"}
      << "f.tsv: the values \"\\N\" were read as missing (a database dump's mark for a missing value) in the column "
         "\"n\": line 5; the backslash "
         "escapes \"\\\\\", \"\\t\" and \"\\n\" were kept as written, not decoded: lines 2, 3, 4."
      << qint64(1);
  add.newRow("a header-less COPY dump with \\\\ in a value")
      << QStringLiteral("f.txt") << QByteArray("1\tAnn\t\\N\n2\tC:\\\\temp\t\\N\n3\tCy\t\\N\n")
      << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "object"}
      << QStringList{"1|Ann|", "2|C:\\\\temp|", "3|Cy|"}
      << "f.txt: the first line was read as data, not as column names (it looks like the other rows); the values "
         "\"\\N\" were read as missing (a database dump's mark for a missing value) in the column \"column2\": lines "
         "1, 2, 3; the backslash escapes \"\\\\\" "
         "were kept as written, not decoded: line 2."
      << qint64(1);
  add.newRow("a MySQL INTO OUTFILE file with an escaped line end")
      << QStringLiteral("f.txt") << QByteArray("1\tfirst\\\nsecond\tAnn\n2\tplain\tBob\n3\tx\tCy\n")
      << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "object"}
      << QStringList{"1|first\nsecond|Ann", "2|plain|Bob", "3|x|Cy"}
      << "f.txt: 1 line break written as \"\\\" before the line end was read as a line break in its value: line 1; "
         "the first line was read as data, not as column names (it looks like the other rows)."
      << qint64(1);
  add.newRow("a MySQL INTO OUTFILE file with an escaped line end beside \\N")
      << QStringLiteral("f.txt") << QByteArray("1\tfirst\\\nsecond\t\\N\n2\tplain\tBob\n3\tx\t\\N\n")
      << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "object"}
      << QStringList{"1|first\nsecond|", "2|plain|Bob", "3|x|"}
      << "f.txt: 1 line break written as \"\\\" before the line end was read as a line break in its value: line 1; "
         "the first line was read as data, not as column names (it looks like the other rows); the values "
         "\"\\N\" were read as missing (a database dump's mark for a missing value) in the column \"column2\": lines "
         "1, 4."
      << qint64(1);
  // MySQL's INTO OUTFILE writes a separator inside a value with a backslash before it, as it does a line break.
  add.newRow("a MySQL INTO OUTFILE file with an escaped tab in its first line")
      << QStringLiteral("f.tsv") << QByteArray("1\tfoo\\\tbar\t5\n2\tplain\t6\n3\tthird\t7\n4\tfourth\t\\N\n")
      << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "int64"}
      << QStringList{"1|foo\tbar|5", "2|plain|6", "3|third|7", "4|fourth|"}
      << "f.tsv: 1 tab written as \"\\\" before it was read as a tab in its value: line 1; the first line was read "
         "as data, not as column names (it looks like the other rows); the values \"\\N\" were read as missing (a "
         "database dump's mark for a missing value) in the column \"column2\": line 4."
      << qint64(1);
  add.newRow("a MySQL INTO OUTFILE file with a header and three escaped tabs")
      << QStringLiteral("f.tsv") << QByteArray("id\tname\tn\n1\tfoo\\\tbar\t5\n2\tbaz\t6\n3\tqux\\\t\\\tz\t7\n")
      << QStringList{"id", "name", "n"} << QStringList{"int64", "object", "int64"}
      << QStringList{"1|foo\tbar|5", "2|baz|6", "3|qux\t\tz|7"}
      << "f.tsv: 3 tabs written as \"\\\" before them were read as tabs in their values: lines 2, 4." << qint64(1);
  add.newRow("a MySQL INTO OUTFILE value with an escaped tab and an escaped line end")
      << QStringLiteral("f.txt") << QByteArray("1\ta\\\tb\\\nc\t5\n2\tx\t6\n3\ty\t7\n")
      << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "int64"}
      << QStringList{"1|a\tb\nc|5", "2|x|6", "3|y|7"}
      << "f.txt: 1 line break written as \"\\\" before the line end was read as a line break in its value: line 1; "
         "1 tab written as \"\\\" before it was read as a tab in its value: line 1; the first line was read as data, "
         "not as column names (it looks like the other rows)."
      << qint64(1);
  add.newRow("a comma dump with an escaped comma")
      << QStringLiteral("f.csv") << QByteArray("1,a\\,b,5\n2,plain,6\n3,x,7\n")
      << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "int64"}
      << QStringList{"1|a,b|5", "2|plain|6", "3|x|7"}
      << "f.csv: 1 separator written as \"\\\" before it was read as a separator in its value: line 1; the first "
         "line was read as data, not as column names (it looks like the other rows)."
      << qint64(1);
  // A quote mark escaped with a backslash beside \N and decimal commas: the numbers, read as text beside the \N the
  // escape keeps from the engine's missing word, keep their commas until cast. (The apostrophes' note passes over the
  // line of the escaped value.)
  for (const auto& [q, quoting] :
       {std::pair{QByteArray("\""), QString()},
        std::pair{QByteArray("'"), QStringLiteral("the values are quoted with apostrophes ('): lines 2, 3, 5; ")}}) {
    const QString f = q == "'" ? QStringLiteral("apostrophes") : QStringLiteral("quotes");
    add.addRow("%s escaped with a backslash beside \\N and decimal commas", qPrintable(f))
        << csv
        << ("id;name;v\n1;" + q + "name 1" + q + ";1,5\n2;" + q + "name 2" + q + ";\\N\n3;" + q + "say \\" + q +
            "hi\\" + q + " 3" + q + ";3,5\n4;" + q + "name 4" + q + ";4,25\n")
        << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"}
        << QStringList{"1|name 1|1.5", "2|name 2|", QStringLiteral("3|say %1hi%1 3|3.5").arg(QLatin1String(q)),
                       "4|name 4|4.25"}
        << QStringLiteral(
               "f.csv: %1%2 inside values were written escaped with \"\\\": line 4; the values \"\\N\" were read as "
               "missing (a database dump's mark for a missing value) in the column \"v\": line 3; the column \"v\" was "
               "read as numbers written "
               "with a decimal comma.")
               .arg(quoting, f)
        << qint64(1);
  }
  add.newRow("sqlcmd's dashes under the names")
      << csv << QByteArray("id,name\n--,----\n1,Ann\n2,Bob\n3,Cid\n") << QStringList{"id", "name"}
      << QStringList{"int64", "object"} << QStringList{"1|Ann", "2|Bob", "3|Cid"}
      << "f.csv: skipped line 2, a line of dashes under the header." << qint64(1);
  // sqlcmd closes a short result with a blank line and "(N rows affected)"; the blanked line of dashes is no blank
  // line above a footer, and a short last row below it is still a short row.
  add.newRow("sqlcmd's dashes and rows affected, two rows")
      << csv << QByteArray("id,name\n--,----\n1,Ann\n2,Bob\n\n(2 rows affected)\n") << QStringList{"id", "name"}
      << QStringList{"int64", "object"} << QStringList{"1|Ann", "2|Bob"}
      << "f.csv: skipped line 2, a line of dashes under the header; skipped 1 footer line below the table: line 6."
      << qint64(1);
  add.newRow("sqlcmd's dashes and rows affected, one row")
      << csv << QByteArray("id,name\n--,----\n1,Ann\n\n(1 row affected)\n") << QStringList{"id", "name"}
      << QStringList{"int64", "object"} << QStringList{"1|Ann"}
      << "f.csv: skipped line 2, a line of dashes under the header; skipped 1 footer line below the table: line 5."
      << qint64(1);
  add.newRow("rows affected below two rows, no dashes")
      << csv << QByteArray("id,name\n1,Ann\n2,Bob\n\n(2 rows affected)\n") << QStringList{"id", "name"}
      << QStringList{"int64", "object"} << QStringList{"1|Ann", "2|Bob"}
      << "f.csv: skipped 1 footer line below the table: line 5." << qint64(1);
  add.newRow("sqlcmd's dashes, rows affected without a blank line")
      << csv << QByteArray("id,name\n--,----\n1,Ann\n2,Bob\n3,Cy\n4,Di\n(4 rows affected)\n")
      << QStringList{"id", "name"} << QStringList{"int64", "object"} << QStringList{"1|Ann", "2|Bob", "3|Cy", "4|Di"}
      << "f.csv: skipped line 2, a line of dashes under the header; skipped 1 footer line below the table: line 7."
      << qint64(1);
  // A total below a blank line under rows whose number column holds a missing value (a word or a blank field): the
  // footer all the same, in ; files of decimal commas as in comma files.
  for (const auto& [what, sep, value, total, missing] :
       {std::tuple{"NA", ";", "1,5", "4,0", "NA"}, std::tuple{"an empty field", ";", "1,5", "4,0", ""},
        std::tuple{"a blank", ";", "1,5", "4,0", " "}, std::tuple{"NA", ",", "1.5", "4.0", "NA"},
        std::tuple{"an empty field", ",", "1.5", "4.0", ""}, std::tuple{"n/a", ",", "1.5", "4.0", "n/a"}}) {
    const QByteArray sp(sep), m(missing);
    const bool comma = sp == ";";
    const QString named = m.isEmpty() ? QString()
                                      : QStringLiteral(
                                            "; the number column \"v\" holds \"%1\" for a missing value, read "
                                            "as missing: line 3")
                                            .arg(m.trimmed().isEmpty() ? QStringLiteral(" ") : QString::fromLatin1(m));
    add.addRow("a footer total below rows holding %s in a %s file", what, comma ? "semicolon" : "comma")
        << csv
        << "region" + sp + "v\nA" + sp + value + "\nB" + sp + m + "\nC" + sp + (comma ? "2,5" : "2.5") + "\n\nTotal" +
               sp + total + "\n"
        << QStringList{"region", "v"} << QStringList{"object", "float64"} << QStringList{"A|1.5", "B|", "C|2.5"}
        << "f.csv: skipped 1 footer line below the table: line 6" +
               (comma ? QStringLiteral("; the column \"v\" was read as numbers written with a decimal comma")
                      : QString()) +
               named + "."
        << qint64(1);
  }
  // The empty row a worksheet writes is a line of separators alone: above a total it is the blank line above a
  // footer, and is left out with it as a blank line is.
  add.newRow("an Excel report, its footer total below an empty row of commas")
      << csv
      << QByteArray(
             "Sales report Q1 2024,,\r\nGenerated 2024-04-01,,\r\n,,\r\nregion,units,revenue\r\nr1,10,100.5\r\n"
             "r2,20,200.5\r\nr3,30,300.5\r\n,,\r\nTotal,60,601.5\r\n")
      << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"}
      << QStringList{"r1|10|100.5", "r2|20|200.5", "r3|30|300.5"}
      << "f.csv: skipped 3 lines above the header; skipped 1 footer line below the table: line 9." << qint64(1);
  for (const auto& [what, sep, rows] : {std::tuple{"semicolons", ";", 1000}, std::tuple{"tabs", "\t", 3}}) {
    const QByteArray sp(sep);
    QByteArray bytes = "Umsatz 2024" + sp + sp + "\r\n" + sp + sp + "\r\nRegion" + sp + "Menge" + sp + "Umsatz\r\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      bytes += "r" + QByteArray::number(i) + sp + QByteArray::number(i) + sp + QByteArray::number(i) + ",5\r\n";
      cells << QStringLiteral("r%1|%1|%1.5").arg(i);
    }
    bytes += sp + sp + "\r\nSumme" + sp + QByteArray::number(rows * (rows + 1) / 2) + sp +
             QByteArray::number(rows * (rows + 2) / 2) + ",0\r\n";
    add.addRow("a report of decimal commas, its footer total below an empty row of %s", what)
        << csv << bytes << QStringList{"Region", "Menge", "Umsatz"} << QStringList{"object", "int64", "float64"}
        << cells
        << QStringLiteral(
               "f.csv: skipped 2 lines above the header; skipped 1 footer line below the table: line %1; "
               "the column \"Umsatz\" was read as numbers written with a decimal comma.")
               .arg(rows + 5)
        << qint64(1);
  }
  empty_row_rows(add, 4);
  empty_row_rows(add, 1000);
  // With no blank line, sqlcmd's count under one or two rows is a footer all the same.
  add.newRow("rows affected right below two rows")
      << csv << QByteArray("id,name\n1,Ann\n2,Bob\n(2 rows affected)\n") << QStringList{"id", "name"}
      << QStringList{"int64", "object"} << QStringList{"1|Ann", "2|Bob"}
      << "f.csv: skipped 1 footer line below the table: line 4." << qint64(1);
  add.newRow("sqlcmd's dashes, rows affected right below one row")
      << csv << QByteArray("id,name\r\n--,----\r\n1,Ann\r\n(1 row affected)\r\n") << QStringList{"id", "name"}
      << QStringList{"int64", "object"} << QStringList{"1|Ann"}
      << "f.csv: skipped line 2, a line of dashes under the header; skipped 1 footer line below the table: line 4."
      << qint64(1);
  add.newRow("sqlcmd's dashes above a short last row")
      << csv << QByteArray("id,name\n--,----\n1,Ann\n2,Bob\n3\n") << QStringList{"id", "name"}
      << QStringList{"int64", "object"} << QStringList{"1|Ann", "2|Bob", "3|"}
      << "f.csv: skipped line 2, a line of dashes under the header; 1 row had fewer fields than the header and was "
         "padded with empty values: line 5."
      << qint64(1);

  // psql's aligned table: blanks pad every column (numbers to the right, texts to the left), a rule of dashes with
  // '+' under each '|', and the count of rows below. A field of blanks alone is an empty value.
  add.newRow("psql's aligned table of three rows")
      << QStringLiteral("f.txt")
      << QByteArray(
             " id | name  |  x  \n----+-------+-----\n  1 | Ann   | 1.5\n  2 | Bob   |    \n  3 | Cid   | 2.5\n"
             "(3 rows)\n\n")
      << QStringList{"id", "name", "x"} << QStringList{"int64", "object", "float64"}
      << QStringList{"1|Ann|1.5", "2|Bob|", "3|Cid|2.5"}
      << "f.txt: skipped line 2, a line of dashes under the header; skipped 1 footer line below the table: line 6."
      << qint64(1);
  for (const auto& [rows, at] : {std::pair{1000, 0}, std::pair{30000, 0}, std::pair{30000, 4}, std::pair{30000, 20481},
                                 std::pair{30000, 30000}}) {
    QStringList cells;
    const QByteArray bytes = psql_table(rows, at, cells);
    const QString kept = at == 0 ? QString()
                                 : QStringLiteral(
                                       "; the column \"x\" holds number values and other text (\"n/k\") and "
                                       "was kept as text: line %1")
                                       .arg(at + 2);
    (at == 0 ? add.addRow("psql's aligned table of %d rows", rows)
             : add.addRow("psql's aligned table, text among numbers at row %d of %d", at, rows))
        << QStringLiteral("f.txt") << bytes << QStringList{"id", "name", "x"}
        << QStringList{"int64", "object", at == 0 ? "float64" : "object"} << cells
        << QStringLiteral(
               "f.txt: skipped line 2, a line of dashes under the header; skipped 1 footer line below the "
               "table: line %1")
                   .arg(rows + 3) +
               kept + "."
        << qint64(1);
  }

  // psql's count below one or two rows is a footer all the same, in its aligned table as in its unaligned output
  // (`psql -A`, no blank line below).
  for (const int rows : {1, 2}) {
    QStringList cells;
    const QByteArray bytes = psql_table(rows, 0, cells);
    add.addRow("psql's aligned table of %s", rows == 1 ? "one row" : "two rows")
        << QStringLiteral("f.txt") << bytes << QStringList{"id", "name", "x"}
        << QStringList{"int64", "object", "float64"} << cells
        << QStringLiteral(
               "f.txt: skipped line 2, a line of dashes under the header; skipped 1 footer line below the table: "
               "line %1.")
               .arg(rows + 3)
        << qint64(1);
  }
  add.newRow("psql's unaligned output of one row")
      << QStringLiteral("f.txt") << QByteArray("id|name|x\n1|Ann Lee|1.5\n(1 row)\n") << QStringList{"id", "name", "x"}
      << QStringList{"int64", "object", "float64"} << QStringList{"1|Ann Lee|1.5"}
      << "f.txt: skipped 1 footer line below the table: line 3." << qint64(1);
  add.newRow("psql's unaligned output of two rows")
      << QStringLiteral("f.txt") << QByteArray("id|name|x\n1|Ann Lee|1.5\n2|Bo|\n(2 rows)\n")
      << QStringList{"id", "name", "x"} << QStringList{"int64", "object", "float64"}
      << QStringList{"1|Ann Lee|1.5", "2|Bo|"} << "f.txt: skipped 1 footer line below the table: line 4." << qint64(1);

  // The count is a footer above rows named by text too, whatever their number.
  for (const int rows : {1, 3, 1000, 30000}) {
    QByteArray bytes = "name|x\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      bytes += "Ann " + QByteArray::number(i) + "|" + QByteArray::number(i % 1000) + ".5\n";
      cells << QStringLiteral("Ann %1|%2.5").arg(i).arg(i % 1000);
    }
    bytes += rows == 1 ? QByteArray("(1 row)\n") : "(" + QByteArray::number(rows) + " rows)\n";
    add.addRow("psql's unaligned output of %d row%s named by text", rows, rows == 1 ? "" : "s")
        << QStringLiteral("f.txt") << bytes << QStringList{"name", "x"} << QStringList{"object", "float64"} << cells
        << QStringLiteral("f.txt: skipped 1 footer line below the table: line %1.").arg(rows + 2) << qint64(1);
  }
  add.newRow("psql's aligned table of three rows named by text")
      << QStringLiteral("f.txt")
      << QByteArray(" name | x   \n------+-----\n Ann  | 1.5\n Bob  | 2.5\n Cy   | 3.5\n(3 rows)\n\n")
      << QStringList{"name", "x"} << QStringList{"object", "float64"} << QStringList{"Ann|1.5", "Bob|2.5", "Cy|3.5"}
      << "f.txt: skipped line 2, a line of dashes under the header; skipped 1 footer line below the table: line 6."
      << qint64(1);

  // A UTF-8 byte-order mark stands before the first line, not in its first field: as the engine reads past it.
  {
    const QByteArray bom = "\xEF\xBB\xBF";
    const QStringList names{"region", "total"}, types{"object", "int64"}, cells{"north|10", "south|20", "east|30"};
    add.newRow("a byte-order mark before a quoted header")
        << csv << bom + "\"region\",\"total\"\nnorth,10\nsouth,20\neast,30\n"
        << names << types << cells << QString() << qint64(1);
    add.newRow("a byte-order mark before every field quoted, ; and CRLF")
        << csv << bom + "\"region\";\"total\"\r\n\"north\";\"10\"\r\n\"south\";\"20\"\r\n\"east\";\"30\"\r\n"
        << names << types << cells << QString() << qint64(1);
    add.newRow("a byte-order mark before a comment line holding ,")
        << csv << bom + "# export, units, mm\nregion,total\nnorth,10\nsouth,20\neast,30\n"
        << names << types << cells << "f.csv: skipped 1 comment line (\"#\") above the header." << qint64(1);
    add.newRow("a byte-order mark before a comment line holding ; in a ; file")
        << csv << bom + "# export; units; mm\nregion;total\nnorth;10\nsouth;20\neast;30\n"
        << names << types << cells << "f.csv: skipped 1 comment line (\"#\") above the header." << qint64(1);
    QByteArray colors = bom + "\"color\",\"name\"\n";
    QStringList color_cells;
    for (int i = 1; i <= 1000; ++i) {
      const QString color = QStringLiteral("#%1").arg(i, 6, 16, QLatin1Char('0')).toUpper();
      colors += "\"" + color.toLatin1() + "\",\"c" + QByteArray::number(i) + "\"\n";
      color_cells << color + QStringLiteral("|c%1").arg(i);
    }
    add.newRow("a byte-order mark before quoted colors starting with #")
        << csv << colors << QStringList{"color", "name"} << QStringList{"object", "object"} << color_cells << QString()
        << qint64(1);
  }

  // Two columns under another separator than one odd line's.
  {
    QStringList cells;
    const QByteArray rows = rain_rows(';', cells);
    const QStringList columns{"date", "rain"}, types{"datetime64[ns]", "float64"};
    const QString comma = QStringLiteral("the column \"rain\" was read as numbers written with a decimal comma.");
    add.newRow("a comment holding ; above a ; file of two columns")
        << csv << "# export; units; mm\ndate;rain\n" + rows << columns << types << cells
        << "f.csv: skipped 1 comment line (\"#\") above the header; " + comma << qint64(1);
    add.newRow("a comment holding , above a ; file of two columns")
        << csv << "# export, units, mm\ndate;rain\n" + rows << columns << types << cells
        << "f.csv: skipped 1 comment line (\"#\") above the header; " + comma << qint64(1);
    add.newRow("a title and a blank line above a ; file of two columns")
        << csv << "Rain export; mm\n\ndate;rain\n" + rows << columns << types << cells
        << "f.csv: skipped 2 lines above the header; " + comma << qint64(1);
    // A title the other separator splits in two, as the rows are split: the header under it decides.
    add.newRow("a title holding , and a blank line above a ; file of two columns")
        << csv << "Rain, daily\n\ndate;rain\n" + rows << columns << types << cells
        << "f.csv: skipped 2 lines above the header; " + comma << qint64(1);
    add.newRow("two title lines holding , above a ; file of two columns, CRLF")
        << csv << QByteArray("Rain, daily\nGenerated 2024-04-01, by hand\n\ndate;rain\n" + rows).replace("\n", "\r\n")
        << columns << types << cells << "f.csv: skipped 3 lines above the header; " + comma << qint64(1);
    add.newRow("a title holding ; and a blank line above a tab file of two columns")
        << csv << "Rain; daily\n\ndate\train\n" + QByteArray(rows).replace(';', '\t') << columns << types << cells
        << "f.csv: skipped 2 lines above the header; " + comma << qint64(1);
    // Comment lines holding the other separator are no rows: however many, they do not outweigh the header.
    add.newRow("two comment lines holding , above a ; file of two columns")
        << csv << "# export, units\n# station, 7\ndate;rain\n" + rows << columns << types << cells
        << "f.csv: skipped 2 comment lines (\"#\") above the header; " + comma << qint64(1);
    add.newRow("two comment lines holding ; above a tab file of two columns, CRLF")
        << csv
        << QByteArray("# export; units\n# station; 7\ndate\train\n" + QByteArray(rows).replace(';', '\t'))
               .replace("\n", "\r\n")
        << columns << types << cells << "f.csv: skipped 2 comment lines (\"#\") above the header; " + comma
        << qint64(1);
    // A footer wider than the rows, below a blank line: the rows' width stays the columns'.
    add.newRow("a blank line and a footer Total;;1234,5 below a ; file of two columns")
        << csv << "date;rain\n" + rows + "\nTotal;;1234,5\n"
        << columns << types << cells << "f.csv: skipped 1 footer line below the table: line 303; " + comma << qint64(1);
    add.newRow("a blank line and a footer Total;;1234,5 below a ; file of two columns, CRLF")
        << csv << QByteArray("date;rain\n" + rows + "\nTotal;;1234,5\n").replace("\n", "\r\n") << columns << types
        << cells << "f.csv: skipped 1 footer line below the table: line 303; " + comma << qint64(1);
    add.newRow("a footer Total;;1234,5 below a ; file of two columns")
        << csv << "date;rain\n" + rows + "Total;;1234,5\n"
        << columns << types << cells << "f.csv: skipped 1 footer line below the table: line 302; " + comma << qint64(1);
    // A title block above and a wider footer below a blank line: both ends are left out.
    for (const int n : {300, 1000}) {
      QStringList rain_cells, sales_cells, snow_cells;
      const QByteArray rain = rain_rows(';', rain_cells, n);
      QByteArray sales, snow;
      for (int i = 1; i <= n; ++i) {
        sales += "r" + QByteArray::number(i) + "," + QByteArray::number(i * 3) + "\n";
        sales_cells << QStringLiteral("r%1|%2").arg(i).arg(i * 3);
      }
      for (const QByteArray& line : rain.split('\n'))
        if (!line.isEmpty()) snow += line + ";" + QByteArray::number(snow.count('\n') % 4) + "\n";
      for (int i = 0; i < n; ++i) snow_cells << rain_cells[i] + QStringLiteral("|%1").arg(i % 4);
      // The footer's line: below the rows, their header and the lines above it.
      const auto footer = [n](int above) {
        return QStringLiteral("skipped 1 footer line below the table: line %1").arg(n + above + 1);
      };
      const QString of = QStringLiteral(", %1 rows").arg(n);
      add.addRow("%s", qPrintable("a title holding , above and Total;;1234,5 below a ; file of two columns" + of))
          << csv << "Rain, daily\n\ndate;rain\n" + rain + "\nTotal;;1234,5\n"
          << columns << types << rain_cells << "f.csv: skipped 2 lines above the header; " + footer(4) + "; " + comma
          << qint64(1);
      add.addRow("%s", qPrintable("a title above and Total;;1234,5 below a ; file of two columns, CRLF" + of))
          << csv << QByteArray("Rain daily\n\ndate;rain\n" + rain + "\nTotal;;1234,5\n").replace("\n", "\r\n")
          << columns << types << rain_cells << "f.csv: skipped 2 lines above the header; " + footer(4) + "; " + comma
          << qint64(1);
      add.addRow("%s", qPrintable("a title above and Total,,60 below a , file of two columns" + of))
          << csv << "Sales report\n\nregion,total\n" + sales + "\nTotal,,60\n"
          << QStringList{"region", "total"} << QStringList{"object", "int64"} << sales_cells
          << "f.csv: skipped 2 lines above the header; " + footer(4) + "." << qint64(1);
      // No blank line at either end, and rows named by text as the total is: the total leaves the rows' column of
      // numbers empty, the one line of its width in the file.
      const QString total = QStringLiteral("skipped 1 footer line below the table: line %1.");
      add.addRow("%s", qPrintable("a title right above and Total,,60 right below a , file of two columns" + of))
          << csv << "Sales report\nregion,total\n" + sales + "Total,,60\n"
          << QStringList{"region", "total"} << QStringList{"object", "int64"} << sales_cells
          << "f.csv: skipped 1 line above the header; " + total.arg(n + 3) << qint64(1);
      add.addRow("%s", qPrintable("a title right above and Total,,60 right below a , file of two columns, CRLF" + of))
          << csv << QByteArray("Sales report\nregion,total\n" + sales + "Total,,60\n").replace("\n", "\r\n")
          << QStringList{"region", "total"} << QStringList{"object", "int64"} << sales_cells
          << "f.csv: skipped 1 line above the header; " + total.arg(n + 3) << qint64(1);
      add.addRow("%s",
                 qPrintable("a title and a blank line above and Total,,60 right below a , file of two columns" + of))
          << csv << "Sales report\n\nregion,total\n" + sales + "Total,,60\n"
          << QStringList{"region", "total"} << QStringList{"object", "int64"} << sales_cells
          << "f.csv: skipped 2 lines above the header; " + total.arg(n + 4) << qint64(1);
      add.addRow("%s", qPrintable("Total,,60 right below a , file of two columns" + of))
          << csv << "region,total\n" + sales + "Total,,60\n"
          << QStringList{"region", "total"} << QStringList{"object", "int64"} << sales_cells
          << "f.csv: " + total.arg(n + 2) << qint64(1);
      QByteArray sales3;
      QStringList sales3_cells;
      for (int i = 1; i <= n; ++i) {
        sales3 +=
            "r" + QByteArray::number(i) + "," + QByteArray::number(i * 3) + "," + QByteArray::number(i % 4) + "\n";
        sales3_cells << QStringLiteral("r%1|%2|%3").arg(i).arg(i * 3).arg(i % 4);
      }
      add.addRow("%s", qPrintable("a title right above and Total,,60, right below a , file of three columns" + of))
          << csv << "Sales report\nregion,total,n\n" + sales3 + "Total,,60,\n"
          << QStringList{"region", "total", "n"} << QStringList{"object", "int64", "int64"} << sales3_cells
          << "f.csv: skipped 1 line above the header; " + total.arg(n + 3) << qint64(1);
      // One row a value wider below the lines above the header: the value is kept in a column of its own.
      const auto wider_at = [&](const char* what, int at, const QByteArray& above, const QString& skipped) {
        QByteArray b = above + "region,total\n";
        QStringList cells;
        for (int i = 1; i <= n; ++i) {
          b += "r" + QByteArray::number(i) + "," + QByteArray::number(i * 3) + (i == at ? ",x\n" : "\n");
          cells << QStringLiteral("r%1|%2|%3").arg(i).arg(i * 3).arg(i == at ? "x" : "");
        }
        const QString row = at == n ? QStringLiteral("the last row") : QStringLiteral("row %1").arg(at);
        add.addRow("%s", qPrintable(what + QStringLiteral(" a , file of two columns, ") + row + " a value wider" + of))
            << csv << b << QStringList{"region", "total", "Unnamed: 2"} << QStringList{"object", "int64", "object"}
            << cells
            << QStringLiteral(
                   "f.csv: skipped %1 above the header; 1 row had more fields, kept in the added column "
                   "\"Unnamed: 2\": line %2.")
                   .arg(skipped)
                   .arg(at + above.count('\n') + 1)
            << qint64(1);
      };
      wider_at("a title right above", n / 2, "Sales report\n", QStringLiteral("1 line"));
      wider_at("a title and a blank line above", n, "Sales report\n\n", QStringLiteral("2 lines"));
      wider_at("a comment line above", n / 2, "# sales export\n", QStringLiteral("1 comment line (\"#\")"));
      add.addRow("%s", qPrintable("a title holding , above and two footer lines below a ; file of two columns" + of))
          << csv << "Rain, daily\n\ndate;rain\n" + rain + "\nTotal;;1234,5\nMean;;4,1\n"
          << columns << types << rain_cells
          << "f.csv: skipped 2 lines above the header; " +
                 QStringLiteral("skipped 2 footer lines below the table: lines %1, %2").arg(n + 5).arg(n + 6) + "; " +
                 comma
          << qint64(1);
      add.addRow("%s", qPrintable("a title holding , above and Total;;1234,5 right below a ; file of two columns" + of))
          << csv << "Rain, daily\n\ndate;rain\n" + rain + "Total;;1234,5\n"
          << columns << types << rain_cells << "f.csv: skipped 2 lines above the header; " + footer(3) + "; " + comma
          << qint64(1);
      add.addRow("%s",
                 qPrintable("two title lines holding , above and Total;;1234,5 below a ; file of two columns" + of))
          << csv << "Rain, daily\nGenerated 2024-04-01, by hand\n\ndate;rain\n" + rain + "\nTotal;;1234,5\n"
          << columns << types << rain_cells << "f.csv: skipped 3 lines above the header; " + footer(5) + "; " + comma
          << qint64(1);
      add.addRow("%s", qPrintable("a title holding ; above and a wider footer below a tab file of two columns" + of))
          << csv << "Rain; daily\n\ndate\train\n" + QByteArray(rain).replace(';', '\t') + "\nTotal\t\t1234,5\n"
          << columns << types << rain_cells << "f.csv: skipped 2 lines above the header; " + footer(4) + "; " + comma
          << qint64(1);
      add.addRow("%s", qPrintable("a comment holding ; above and Total;;1234,5 below a ; file of two columns" + of))
          << csv << "# export; units; mm\ndate;rain\n" + rain + "\nTotal;;1234,5\n"
          << columns << types << rain_cells
          << "f.csv: skipped 1 comment line (\"#\") above the header; " + footer(3) + "; " + comma << qint64(1);
      add.addRow("%s", qPrintable("a comment holding , above and Total;;1234,5 below a ; file of two columns" + of))
          << csv << "# export, units, mm\ndate;rain\n" + rain + "\nTotal;;1234,5\n"
          << columns << types << rain_cells
          << "f.csv: skipped 1 comment line (\"#\") above the header; " + footer(3) + "; " + comma << qint64(1);
      add.addRow("%s", qPrintable("a title holding , above and Total;;;1234,5 below a ; file of three columns" + of))
          << csv << "Rain, daily\n\ndate;rain;snow\n" + snow + "\nTotal;;;1234,5\n"
          << QStringList{"date", "rain", "snow"} << QStringList{"datetime64[ns]", "float64", "int64"} << snow_cells
          << "f.csv: skipped 2 lines above the header; " + footer(4) + "; " + comma << qint64(1);
    }
    // Fewer rows than the scan tells a width by: the rows above the blank line tell it, and a wider total below it is
    // a footer as in a longer file.
    add.newRow("a blank line and Total,,60 below three rows of two columns")
        << csv << QByteArray("region,total\nnorth,10\nsouth,20\neast,30\n\nTotal,,60\n")
        << QStringList{"region", "total"} << QStringList{"object", "int64"}
        << QStringList{"north|10", "south|20", "east|30"} << "f.csv: skipped 1 footer line below the table: line 6."
        << qint64(1);
    add.newRow("a title above and a blank line and Total,,60 below three rows of two columns")
        << csv << QByteArray("Sales report\n\nregion,total\nnorth,10\nsouth,20\neast,30\n\nTotal,,60\n")
        << QStringList{"region", "total"} << QStringList{"object", "int64"}
        << QStringList{"north|10", "south|20", "east|30"}
        << "f.csv: skipped 2 lines above the header; skipped 1 footer line below the table: line 8." << qint64(1);
    add.newRow("Total,,60 right below three rows of two columns")
        << csv << QByteArray("region,total\nnorth,10\nsouth,20\neast,30\nTotal,,60\n") << QStringList{"region", "total"}
        << QStringList{"object", "int64"} << QStringList{"north|10", "south|20", "east|30"}
        << "f.csv: skipped 1 footer line below the table: line 5." << qint64(1);
    add.newRow("Total,,60 right below three rows of two columns, CRLF")
        << csv << QByteArray("region,total\r\nnorth,10\r\nsouth,20\r\neast,30\r\nTotal,,60\r\n")
        << QStringList{"region", "total"} << QStringList{"object", "int64"}
        << QStringList{"north|10", "south|20", "east|30"} << "f.csv: skipped 1 footer line below the table: line 5."
        << qint64(1);
    add.newRow("a title right above and Total,,60 right below three rows of two columns")
        << csv << QByteArray("Sales report\nregion,total\nnorth,10\nsouth,20\neast,30\nTotal,,60\n")
        << QStringList{"region", "total"} << QStringList{"object", "int64"}
        << QStringList{"north|10", "south|20", "east|30"}
        << "f.csv: skipped 1 line above the header; skipped 1 footer line below the table: line 6." << qint64(1);
    add.newRow("a title and a blank line above and Total,,60 right below three rows of two columns")
        << csv << QByteArray("Sales report\n\nregion,total\nnorth,10\nsouth,20\neast,30\nTotal,,60\n")
        << QStringList{"region", "total"} << QStringList{"object", "int64"}
        << QStringList{"north|10", "south|20", "east|30"}
        << "f.csv: skipped 2 lines above the header; skipped 1 footer line below the table: line 7." << qint64(1);
    // A last row of the rows' width named a total, with no blank line above it, under rows named by text: a footer
    // where it leaves a column of numbers empty, or holds in each a number no smaller than any above it.
    for (const int n : {3, 300, 1000}) {
      QByteArray sales = "region,units,revenue\n";
      QStringList cells;
      qint64 units = 0;
      double revenue = 0;
      for (int i = 1; i <= n; ++i) {
        const QByteArray region =
            n == 3 ? QList<QByteArray>{"north", "south", "east"}[i - 1] : "r" + QByteArray::number(i);
        const int u = n == 3 ? i * 10 : i % 4 + 1;
        const QByteArray r = n == 3 ? QByteArray::number(i * 100) + ".5" : QByteArray::number(u * 2) + ".5";
        sales += region + "," + QByteArray::number(u) + "," + r + "\n";
        cells << QString::fromUtf8(region + "|" + QByteArray::number(u) + "|" + r);
        units += u;
        revenue += r.toDouble();
      }
      const QString of = QStringLiteral(", %1 rows").arg(n);
      const QString footer = QStringLiteral("f.csv: skipped 1 footer line below the table: line %1.").arg(n + 2);
      const QByteArray filled = "Total," + QByteArray::number(units) + "," + QByteArray::number(revenue) + "\n";
      const QList<std::pair<QString, QByteArray>> totals{
          {QStringLiteral("Total,%1,").arg(units), "Total," + QByteArray::number(units) + ",\n"},
          {QString::fromUtf8(filled.trimmed()), filled},
      };
      for (const auto& [what, total] : totals)
        for (const bool crlf : {false, true})
          add.addRow("%s", qPrintable(what + " right below a , file of three columns named by text" + of +
                                      (crlf ? ", CRLF" : "")))
              << csv << (crlf ? QByteArray(sales + total).replace("\n", "\r\n") : sales + total)
              << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"} << cells
              << footer << qint64(1);
      if (n != 300) continue;
      add.addRow("%s", qPrintable("GRAND TOTAL:,,<revenue> right below a , file of three columns named by text" + of))
          << csv << sales + "GRAND TOTAL:,," + QByteArray::number(revenue) + "\n"
          << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"} << cells << footer
          << qint64(1);
      add.addRow("%s", qPrintable("Sum;<units>; right below a ; file of three columns named by text" + of))
          << csv << QByteArray(sales + "Sum," + QByteArray::number(units) + ",\n").replace(',', ';')
          << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"} << cells << footer
          << qint64(1);
    }
    // A title of one field with no separator, right above the header of two columns: no header of the rows.
    for (const int n : {300, 1000}) {
      QStringList rain_cells;
      const QByteArray rain = rain_rows(';', rain_cells, n);
      const QString of = QStringLiteral(", %1 rows").arg(n);
      add.addRow("%s", qPrintable("a title of one field right above a ; file of two columns" + of))
          << csv << "Rain daily\ndate;rain\n" + rain << columns << types << rain_cells
          << "f.csv: skipped 1 line above the header; " + comma << qint64(1);
      add.addRow("%s", qPrintable("a title of one field right above a tab file of two columns" + of))
          << csv << "Rain daily\ndate\train\n" + QByteArray(rain).replace(';', '\t') << columns << types << rain_cells
          << "f.csv: skipped 1 line above the header; " + comma << qint64(1);
      // Below the rows with no blank line, a wider footer splits at the decimal comma as the rows do: the header below
      // the title, not the title, tells the separator.
      add.addRow("%s",
                 qPrintable("a title of one field above and Total;;1234,5 right below a ; file of two columns" + of))
          << csv << "Rain daily\ndate;rain\n" + rain + "Total;;1234,5\n"
          << columns << types << rain_cells
          << "f.csv: skipped 1 line above the header; " +
                 QStringLiteral("skipped 1 footer line below the table: line %1; ").arg(n + 3) + comma
          << qint64(1);
      add.addRow("%s",
                 qPrintable("a title of one field above and a wider footer right below a tab file of two columns" + of))
          << csv << "Rain daily\ndate\train\n" + QByteArray(rain).replace(';', '\t') + "Total\t\t1234,5\n"
          << columns << types << rain_cells
          << "f.csv: skipped 1 line above the header; " +
                 QStringLiteral("skipped 1 footer line below the table: line %1; ").arg(n + 3) + comma
          << qint64(1);
      add.addRow("%s", qPrintable("a title of one field right above a ; file of two columns and a wider footer" + of))
          << csv << "Rain daily\ndate;rain\n" + rain + "\nTotal;;1234,5\n"
          << columns << types << rain_cells
          << "f.csv: skipped 1 line above the header; " +
                 QStringLiteral("skipped 1 footer line below the table: line %1; ").arg(n + 4) + comma
          << qint64(1);
    }
    // A decimal comma reads as one in a tab file too.
    add.newRow("a comment holding ; above a tab file of two columns")
        << csv << "# export; units; mm\ndate\train\n" + QByteArray(rows).replace(';', '\t') << columns << types << cells
        << "f.csv: skipped 1 comment line (\"#\") above the header; " + comma << qint64(1);
  }

  // Text after a closing quote in the middle of a row, in a `;` file of decimal commas: the rows' width decides the
  // separator, as pandas' sniffer does; the value is the quoted text and what follows it, as pandas reads it.
  {
    const auto checked = [](int i) { return "\"x" + QByteArray::number(i) + "\" checked"; };
    const auto checked_cell = [](int i) { return QStringLiteral("\"x%1\" checked").arg(i); };
    const auto comment = [](int i) { return "\"x#" + QByteArray::number(i) + "\" # checked"; };
    const auto comment_cell = [](int i) { return QStringLiteral("\"x#%1\" # checked").arg(i); };
    const QStringList columns{"a", "b", "c"}, types{"int64", "object", "float64"};
    const QString comma = QStringLiteral("the column \"c\" was read as numbers written with a decimal comma.");
    struct Odd {
      const char* what;
      std::function<QByteArray(int)> field;
      std::function<QString(int)> cell;
    };
    for (const Odd& o :
         {Odd{"\"x30\" checked", checked, checked_cell}, Odd{"\"x#30\" # checked", comment, comment_cell}}) {
      const auto row = [&](const char* tag, char sep, int n, const std::function<bool(int)>& odd) {
        QStringList cells, lines;
        const QByteArray b = text_after_quote_rows(sep, n, odd, o.field, o.cell, cells, lines);
        const QString kept =
            lines.size() == 1
                ? QStringLiteral(
                      "1 row could not be read exactly under the file's quoting: line %1; its fields were "
                      "kept as read")
                      .arg(lines[0])
                : QStringLiteral(
                      "%1 rows could not be read exactly under the file's quoting: lines %2 and %3 more; "
                      "their fields were kept as read")
                      .arg(lines.size())
                      .arg(QStringList(lines.begin(), lines.begin() + 10).join(QStringLiteral(", ")))
                      .arg(lines.size() - 10);
        add.addRow(tag, o.what) << csv << b << columns << types << cells
                                << "f.csv: " + kept + (sep != ',' ? "; " + comma : QStringLiteral(".")) << qint64(1);
      };
      row("every 30th row %s mid-row, 1,000 rows of ; and decimal commas", ';', 1000,
          [](int i) { return i % 30 == 0; });
      for (const int at : {4, 500, 1000})
        row(qPrintable(QStringLiteral("one row %s mid-row at row %1 of 1,000 of ; and decimal commas").arg(at)), ';',
            1000, [at](int i) { return i == at; });
      row("one row %s mid-row at row 25,000 of 30,000 of ; and decimal commas", ';', 30000,
          [](int i) { return i == 25000; });
      if (o.what[2] != '#')
        row("every 30th row %s mid-row, 30,000 rows of ; and decimal commas", ';', 30000,
            [](int i) { return i % 30 == 0; });
      row("every 30th row %s mid-row, 1,000 rows of tab and decimal commas", '\t', 1000,
          [](int i) { return i % 30 == 0; });
      row("every 30th row %s mid-row, 1,000 rows of | and decimal commas", '|', 1000,
          [](int i) { return i % 30 == 0; });
      row("every 30th row %s mid-row, 1,000 rows of ,", ',', 1000, [](int i) { return i % 30 == 0; });
      row("one row %s mid-row at row 500 of 1,000 of ,", ',', 1000, [](int i) { return i == 500; });
    }
  }

  // A footer total whose decimal comma stands in a counted column, below a blank line: left out, the rest read once.
  for (const int n : {1000, 30000}) {
    QByteArray b = "region;n;rain\n";
    QStringList cells;
    for (int i = 1; i <= n; ++i) {
      b += "north " + QByteArray::number(i) + ";" + QByteArray::number(i) + ";" + QByteArray::number(i % 100) + ",5\n";
      cells << QStringLiteral("north %1|%1|%2.5").arg(i).arg(i % 100);
    }
    add.addRow("a footer Total;;1234,5 below a blank line, %d rows of three columns", n)
        << csv << b + "\nTotal;;1234,5\n"
        << QStringList{"region", "n", "rain"} << QStringList{"object", "int64", "float64"} << cells
        << QStringLiteral(
               "f.csv: skipped 1 footer line below the table: line %1; the column \"rain\" was read as "
               "numbers written with a decimal comma.")
               .arg(n + 3)
        << qint64(1);
  }

  // A value's line break whose closing quote was lost costs only its own record.
  for (const auto& [records, lost] : {std::pair{5000, 4000}, std::pair{25000, 24000}}) {
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n")}) {
      QStringList cells;
      const QByteArray b = lost_quote_records(records, lost, end, cells);
      add.addRow("%d records over two lines, record %d's closing quote lost, %s", records, lost,
                 end.size() == 2 ? "CRLF" : "LF")
          << csv << b << QStringList{"id", "note", "n"} << QStringList{"int64", "object", "int64"} << cells
          << QStringLiteral(
                 "f.csv: 1 row could not be read exactly under the file's quoting: line %1; its fields were kept as "
                 "read.")
                 .arg(2 * lost)
          << qint64(1);
    }
  }

  add.newRow("a report's footer total below a blank line")
      << csv
      << QByteArray(
             "Sales report Q1 2024\nGenerated 2024-04-01\n\nregion,units,revenue\nnorth,10,100.5\nsouth,20,200.5\n"
             "east,30,300.5\n\nTotal,60,601.5\n")
      << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"}
      << QStringList{"north|10|100.5", "south|20|200.5", "east|30|300.5"}
      << "f.csv: skipped 3 lines above the header; skipped 1 footer line below the table: line 9." << qint64(1);
  // A total named so below a blank line, whatever its numbers: a units sum beside a revenue figure smaller than the
  // rows'.
  for (const int rows : {1000, 30000}) {
    QByteArray b = "Sales report Q1 2024\nGenerated 2024-04-01\n\nregion,units,revenue\n";
    QStringList cells;
    qint64 units = 0;
    for (int i = 1; i <= rows; ++i) {
      b += QStringLiteral("r%1,%2,%3.5\n").arg(i).arg(i * 10).arg(i * 100).toUtf8();
      cells << QStringLiteral("r%1|%2|%3.5").arg(i).arg(i * 10).arg(i * 100);
      units += i * 10;
    }
    add.addRow("a report's footer total of %d rows below a blank line, revenue smaller than the rows'", rows)
        << csv << b + "\nTotal," + QByteArray::number(units) + ",601.5\n"
        << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"} << cells
        << QStringLiteral("f.csv: skipped 3 lines above the header; skipped 1 footer line below the table: line %1.")
               .arg(rows + 6)
        << qint64(1);
  }
  add.newRow("a last row below a blank line, smaller than the rows above")
      << csv << QByteArray("name,n\nann,1\nbob,3\ncy,2\n\ndan,2\n") << QStringList{"name", "n"}
      << QStringList{"object", "int64"} << QStringList{"ann|1", "bob|3", "cy|2", "dan|2"} << QString() << qint64(1);
  // A comment line among a report's last lines is no row of the table: the total below it is the footer.
  {
    const QByteArray head = "region,units,revenue\nnorth,10,100.5\nsouth,20,200.5\neast,30,300.5\n";
    const QString comment = QStringLiteral("f.csv: skipped 1 comment line (\"#\") below the header: line %1; ");
    for (const auto& [what, tail, comment_line, total_line] :
         {std::tuple{"right above a total that leaves a column empty", "# checked\nTotal,60,\n", 5, 6},
          {"right above a total", "# checked\nTotal,60,601.5\n", 5, 6},
          {"between a blank line and a total", "\n# checked\nTotal,60,601.5\n", 6, 7},
          {"above a blank line over a total", "# checked\n\nTotal,60,601.5\n", 5, 7}})
      add.addRow("a comment line %s", what)
          << csv << head + tail << QStringList{"region", "units", "revenue"}
          << QStringList{"object", "int64", "float64"}
          << QStringList{"north|10|100.5", "south|20|200.5", "east|30|300.5"}
          << comment.arg(comment_line) +
                 QStringLiteral("skipped 1 footer line below the table: line %1.").arg(total_line)
          << qint64(1);
    QByteArray b = "region,units,revenue\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      b += QStringLiteral("r%1,%2,%3.5\n").arg(i).arg(i).arg(i * 10).toUtf8();
      cells << QStringLiteral("r%1|%2|%3.5").arg(i).arg(i).arg(i * 10);
    }
    add.newRow("a comment line right above a total of 1,000 rows")
        << csv << b + "# checked\nTotal,500500,5005000.5\n"
        << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"} << cells
        << comment.arg(1002) + QStringLiteral("skipped 1 footer line below the table: line 1003.") << qint64(1);
  }
  // A last row named a total in the words of other languages' exports, right below the rows.
  for (const char* word : {"Summe", "Gesamt:", "Gesamtsumme", "Total général", "TOTAL GÉNÉRAL", "Totale", "Totaal",
                           "Suma", "Razem", "Summa", "Totalt", "Total geral"})
    add.addRow("a last row named %s that leaves a column empty", word)
        << csv << QByteArray("region,units,revenue\nnorth,10,100.5\nsouth,20,200.5\neast,30,300.5\n") + word + ",60,\n"
        << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"}
        << QStringList{"north|10|100.5", "south|20|200.5", "east|30|300.5"}
        << "f.csv: skipped 1 footer line below the table: line 5." << qint64(1);
  add.newRow("values in apostrophes, no double quote")
      << csv << QByteArray("id,name\n1,'quoted'\n2,'other'\n3,plain\n") << QStringList{"id", "name"}
      << QStringList{"int64", "object"} << QStringList{"1|quoted", "2|other", "3|plain"}
      << "f.csv: the values are quoted with apostrophes ('): lines 2, 3." << qint64(1);
  add.newRow("values in apostrophes, one doubled inside")
      << csv << QByteArray("id,name\n1,'it''s'\n2,'other'\n3,plain\n") << QStringList{"id", "name"}
      << QStringList{"int64", "object"} << QStringList{"1|it's", "2|other", "3|plain"}
      << "f.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or a doubled "
         "apostrophe inside a value: line 2."
      << qint64(1);
  {
    QByteArray b = "id,name,n\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      b += QByteArray::number(i) + ",'x, " + QByteArray::number(i) + "'," + QByteArray::number(i * 2) + ".5\n";
      cells << QStringLiteral("%1|x, %1|%2.5").arg(i).arg(i * 2);
    }
    add.newRow("1,000 rows of values in apostrophes holding the separator")
        << csv << b << QStringList{"id", "name", "n"} << QStringList{"int64", "object", "float64"} << cells
        << "f.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or a doubled "
           "apostrophe inside a value: lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 990 more."
        << qint64(1);
  }
  add.newRow("rows beginning with # in a file without comments")
      << csv << QByteArray("color,name\n#FF0000,red\n#00FF00,green\n#0000FF,blue\n") << QStringList{"color", "name"}
      << QStringList{"object", "object"} << QStringList{"#FF0000|red", "#00FF00|green", "#0000FF|blue"} << QString()
      << qint64(1);
  // Excel's missing value begins with '#': a value of the rows, not a comment, in one column as in two.
  add.newRow("#N/A among floats of one column")
      << csv << QByteArray("v\n1.5\n#N/A\n2.5\n") << QStringList{"v"} << QStringList{"float64"}
      << QStringList{"1.5", "", "2.5"}
      << "f.csv: the number column \"v\" holds \"#N/A\" for a missing value, read as missing: line 3." << qint64(1);
  {
    QByteArray b = "n\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      b += i == 500 ? QByteArray("#N/A\n") : QByteArray::number(i) + "\n";
      cells << (i == 500 ? QString() : QString::number(i));
    }
    add.newRow("#N/A among whole numbers of one column, 1,000 rows")
        << csv << b << QStringList{"n"} << QStringList{"int64"} << cells
        << "f.csv: the number column \"n\" holds \"#N/A\" for a missing value, read as missing: line 501." << qint64(1);
  }
  add.newRow("mid-line comments in a file that comments")
      << csv << QByteArray("# comment\n# another\na;b\n1;3\n6;7#bla\n1;3#1;5\n") << QStringList{"a", "b"}
      << QStringList{"int64", "int64"} << QStringList{"1|3", "6|7", "1|3"}
      << "f.csv: skipped 2 comment lines (\"#\") above the header; the text after \"#\" was read as a comment: "
         "lines 5, 6."
      << qint64(1);
  add.newRow("mid-line comments and a comment line among the rows")
      << csv << QByteArray("# comment\n# another\na;b\n1;\"x#y\"\n# mid\n6;7#bla\n1;3#1;5\n") << QStringList{"a", "b"}
      << QStringList{"int64", "object"} << QStringList{"1|x#y", "6|7", "1|3"}
      << "f.csv: skipped 2 comment lines (\"#\") above the header; skipped 1 comment line (\"#\") below the header: "
         "line 5; the text after \"#\" was read as a comment: lines 6, 7."
      << qint64(1);
  // A byte-order mark before the first comment line: the lines above the header, the header and the rows as without
  // it, in a small file and with the mid-line comment among many rows.
  {
    const QByteArray bom = "\xEF\xBB\xBF";
    add.newRow("a byte-order mark before mid-line comments")
        << csv << bom + "# comment\n# another\na;b\n1;3\n6;7#bla\n1;3#1;5\n"
        << QStringList{"a", "b"} << QStringList{"int64", "int64"} << QStringList{"1|3", "6|7", "1|3"}
        << "f.csv: skipped 2 comment lines (\"#\") above the header; the text after \"#\" was read as a comment: "
           "lines 5, 6."
        << qint64(1);
    add.newRow("a byte-order mark before mid-line comments and a comment line among the rows")
        << csv << bom + "# comment\n# another\na;b\n1;\"x#y\"\n# mid\n6;7#bla\n1;3#1;5\n"
        << QStringList{"a", "b"} << QStringList{"int64", "object"} << QStringList{"1|x#y", "6|7", "1|3"}
        << "f.csv: skipped 2 comment lines (\"#\") above the header; skipped 1 comment line (\"#\") below the header: "
           "line 5; the text after \"#\" was read as a comment: lines 6, 7."
        << qint64(1);
    for (const auto& [n, at] : {std::pair{30000, 4}, std::pair{1000, 500}}) {
      QByteArray b = bom + "# comment\n# another\na;b\n";
      QStringList cells;
      for (int i = 1; i <= n; ++i) {
        b += QByteArray::number(i) + ";" + QByteArray::number(i % 7) + (i == at ? "#bla\n" : "\n");
        cells << QStringLiteral("%1|%2").arg(i).arg(i % 7);
      }
      add.addRow("a byte-order mark before a mid-line comment at row %d of %d", at, n)
          << csv << b << QStringList{"a", "b"} << QStringList{"int64", "int64"} << cells
          << QStringLiteral(
                 "f.csv: skipped 2 comment lines (\"#\") above the header; the text after \"#\" was read as "
                 "a comment: line %1.")
                 .arg(at + 3)
          << qint64(1);
    }
  }
  // Values followed by " # note" beside a comment line among 30,000 rows, and a quoted "#" that is text: read once.
  for (const int at : {500, 25000}) {
    QByteArray b = "# export\n# units: mm\nid;name;v\n";
    QStringList cells;
    for (int i = 1; i <= 30000; ++i) {
      if (i == at) b += "# checked\n";
      const QByteArray n = QByteArray::number(i);
      b += n + ";\"a#" + n + "\";" + n + (i % 1000 == 0 ? " # note\n" : "\n");
      cells << QStringLiteral("%1|a#%1|%1").arg(i);
    }
    add.addRow("values with \" # note\" beside a comment line at row %d of 30000", at)
        << csv << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "int64"} << cells
        << QStringLiteral(
               "f.csv: skipped 2 comment lines (\"#\") above the header; skipped 1 comment line (\"#\") "
               "below the header: line %1; the text after \"#\" was read as a comment: %2.")
               .arg(at + 3)
               .arg(QStringLiteral("lines 10%1, 20%1, 30%1, 40%1, 50%1, 60%1, 70%1, 80%1, 90%1, 100%1 and 20 more")
                        .arg(at < 1000 ? QStringLiteral("04") : QStringLiteral("03")))
        << qint64(1);
  }
  // Mid-line comments anywhere in the file, not only among its first rows.
  for (const QByteArray& odd : {QByteArray("6;7#bla"), QByteArray("1;3#1;5")}) {
    QByteArray b = "# comment\n# another\na;b\n";
    QStringList cells;
    for (int i = 1; i <= 300; ++i) {
      b += QByteArray::number(i) + ";3\n";
      cells << QStringLiteral("%1|3").arg(i);
    }
    b += odd + "\n";
    cells << QString::fromLatin1(odd.left(odd.indexOf('#'))).replace(QLatin1Char(';'), QLatin1Char('|'));
    add.addRow("a mid-line comment %s below 300 rows", odd.constData())
        << csv << b << QStringList{"a", "b"} << QStringList{"int64", "int64"} << cells
        << "f.csv: skipped 2 comment lines (\"#\") above the header; the text after \"#\" was read as a comment: "
           "line 304."
        << qint64(1);
  }
  // A comment after a closing quote, in a file whose header no comment stands above: the quoted text and the blanks
  // before the mark are the value, as pandas reads it under `comment='#'`.
  for (const auto& [n, at] : {std::pair{1000, 500}, std::pair{30000, 500}, std::pair{30000, 25000}}) {
    QStringList cells;
    qint64 comment_line = 0;
    QStringList commented;
    const QByteArray b = commented_quote_rows(n, at, cells, comment_line, commented);
    add.addRow("every third row \"x#3\" # checked, a comment line at row %d of %d", at, n)
        << csv << b << QStringList{"a", "b", "note"} << QStringList{"int64", "float64", "object"} << cells
        << QStringLiteral(
               "f.csv: skipped 1 comment line (\"#\") below the header: line %1; the text after \"#\" was read as a "
               "comment: %2; the column \"b\" was read as numbers written with a decimal comma.")
               .arg(comment_line)
               .arg(QStringLiteral("lines %1 and %2 more")
                        .arg(QStringList(commented.begin(), commented.begin() + 10).join(QStringLiteral(", ")))
                        .arg(commented.size() - 10))
        << qint64(1);
  }
  for (const QByteArray& end : {QByteArray("\n"), QByteArray()})
    add.addRow("a comment after a closing quote in the last row, %s", end.isEmpty() ? "no line end" : "LF")
        << csv << "a;b\n1;\"x\"\n2;\"y\"\n3;\"z\" # checked" + end << QStringList{"a", "b"}
        << QStringList{"int64", "object"} << QStringList{"1|x", "2|y", "3|z "}
        << "f.csv: the text after \"#\" was read as a comment: line 4." << qint64(1);
  add.newRow("a # inside quotes with no comment after it, beside a comment after a closing quote")
      << csv << QByteArray("a;b\n1;\"a#b\"\n2;\"x\" # checked\n3;\"c#\"\n") << QStringList{"a", "b"}
      << QStringList{"int64", "object"} << QStringList{"1|a#b", "2|x ", "3|c#"}
      << "f.csv: the text after \"#\" was read as a comment: line 3." << qint64(1);
  add.newRow("a quoted field followed by spaces then a comment")
      << csv << QByteArray("a;b\n1;\"x\"   # checked\n2;\"y\"\n") << QStringList{"a", "b"}
      << QStringList{"int64", "object"} << QStringList{"1|x   ", "2|y"}
      << "f.csv: the text after \"#\" was read as a comment: line 2." << qint64(1);
  // A quoted number before a comment is the number; an empty quoted value before one is its blanks.
  add.newRow("a quoted number before a comment")
      << csv << QByteArray("id;n\n1;2\n2;\"13\" # c\n3;4\n") << QStringList{"id", "n"} << QStringList{"int64", "int64"}
      << QStringList{"1|2", "2|13", "3|4"} << "f.csv: the text after \"#\" was read as a comment: line 3." << qint64(1);
  add.newRow("an empty quoted value before a comment")
      << csv << QByteArray("a;b\n1;\"x\"\n2;\"\" # c\n3;\"y\"\n") << QStringList{"a", "b"}
      << QStringList{"int64", "object"} << QStringList{"1|x", "2| ", "3|y"}
      << "f.csv: the text after \"#\" was read as a comment: line 3." << qint64(1);
  // What pandas reads otherwise is named, the fields kept as read: a tab before the mark (the engine refuses it), a
  // mark right after the closing quote (text to pandas), a comment that leaves a row short.
  add.newRow("a tab between a closing quote and a comment")
      << csv << QByteArray("a;b\n1;\"x\"\t# checked\n2;\"y\"\n3;\"z\" # checked\n") << QStringList{"a", "b"}
      << QStringList{"int64", "object"} << QStringList{"1|x\"\t# checked", "2|y", "3|z\" # checked"}
      << "f.csv: 2 rows could not be read exactly under the file's quoting: lines 2, 4; their fields were kept as read."
      << qint64(1);
  add.newRow("a comment mark right after a closing quote")
      << csv << QByteArray("a;b\n1;\"x\"#c\n2;\"y\"\n3;\"z\" # checked\n") << QStringList{"a", "b"}
      << QStringList{"int64", "object"} << QStringList{"1|x\"#c", "2|y", "3|z\" # checked"}
      << "f.csv: 2 rows could not be read exactly under the file's quoting: lines 2, 4; their fields were kept as read."
      << qint64(1);
  // The same under comment lines above the header: pandas reads the mark right after the quote as the value's text
  // (`x#c`, with or without `comment='#'`), where the engine begins a comment; the line is named, its fields kept.
  add.newRow("a comment mark right after a closing quote, below comment lines")
      << csv << QByteArray("# comment\n# another\na;b\n1;\"x\"#c\n2;\"y\"\n3;\"z\"\n") << QStringList{"a", "b"}
      << QStringList{"int64", "object"} << QStringList{"1|x\"#c", "2|y", "3|z"}
      << "f.csv: 1 row could not be read exactly under the file's quoting: line 4; its fields were kept as read; "
         "skipped 2 comment lines (\"#\") above the header."
      << qint64(1);
  add.newRow("a comment mark right after a closing quote beside a comment after a blank, below comment lines")
      << csv << QByteArray("# comment\n# another\na;b\n1;\"x\"#c\n2;\"y\"\n3;\"z\" # checked\n")
      << QStringList{"a", "b"} << QStringList{"int64", "object"} << QStringList{"1|x\"#c", "2|y", "3|z\" # checked"}
      << "f.csv: 2 rows could not be read exactly under the file's quoting: lines 4, 6; their fields were kept as "
         "read; "
         "skipped 2 comment lines (\"#\") above the header."
      << qint64(1);
  add.newRow("a comment mark right after a closing quote among mid-line comments, below comment lines")
      << csv << QByteArray("# comment\n# another\na;b\n1;3\n2;\"x\"#c\n6;7#bla\n") << QStringList{"a", "b"}
      << QStringList{"int64", "object"} << QStringList{"1|3", "2|x\"#c", "6|7"}
      << "f.csv: 1 row could not be read exactly under the file's quoting: line 5; its fields were kept as read; "
         "skipped 2 comment lines (\"#\") above the header; the text after \"#\" was read as a comment: line 6."
      << qint64(1);
  for (const int at : {4, 500, 1000}) {
    QByteArray b = "# comment\n# another\na;b\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      const QByteArray k = QByteArray::number(i);
      b += k + ";\"x" + k + (i == at ? "\"#c\n" : "\"\n");
      cells << QStringLiteral("%1|x%1%2").arg(i).arg(i == at ? QStringLiteral("\"#c") : QString());
    }
    add.addRow("a comment mark right after a closing quote at row %d of 1,000, below comment lines", at)
        << csv << b << QStringList{"a", "b"} << QStringList{"int64", "object"} << cells
        << QStringLiteral(
               "f.csv: 1 row could not be read exactly under the file's quoting: line %1; its fields were kept as "
               "read; skipped 2 comment lines (\"#\") above the header.")
               .arg(at + 3)
        << qint64(1);
  }
  add.newRow("a comment after a closing quote before the last field")
      << csv << QByteArray("a;b;c\n1;\"x\" # checked;5\n2;\"y\";6\n3;\"z\";7\n") << QStringList{"a", "b", "c"}
      << QStringList{"int64", "object", "int64"} << QStringList{"1|\"x\" # checked|5", "2|y|6", "3|z|7"}
      << "f.csv: 1 row could not be read exactly under the file's quoting: line 2; its fields were kept as read."
      << qint64(1);
  add.newRow("Windows-1250")
      << csv
      << QByteArray(
             "id,miasto\n1,\xa3\xf3\x64\x9f\n2,Krak\xf3w\n3,Gda\xf1sk\n4,Wroc\xb3\x61w\n5,\x8cwi\xeatokrzyskie\n")
      << QStringList{"id", "miasto"} << QStringList{"int64", "object"}
      << QStringList{QStringLiteral("1|Łódź"), QStringLiteral("2|Kraków"), QStringLiteral("3|Gdańsk"),
                     QStringLiteral("4|Wrocław"), QStringLiteral("5|Świętokrzyskie")}
      << "f.csv: the text is not UTF-8 and was read as Windows-1250 (Central European), in which its bytes beyond "
         "ASCII are letters: lines 2, 3, 4, 5, 6."
      << qint64(1);
  // Windows-1252's inverted question marks open words as Windows-1250's ż would: before a capital they tell nothing.
  add.newRow("Windows-1252 questions in Spanish")
      << csv
      << QByteArray("id,pregunta\n1,\xbfQu\xe9 hora es?\n2,\xbf\x44\xf3nde est\xe1?\n3,\xbf\x43u\xe1nto cuesta?\n")
      << QStringList{"id", "pregunta"} << QStringList{"int64", "object"}
      << QStringList{QStringLiteral("1|¿Qué hora es?"), QStringLiteral("2|¿Dónde está?"),
                     QStringLiteral("3|¿Cuánto cuesta?")}
      << "f.csv: the text is not UTF-8 and was read as Latin-1 (ISO-8859-1)." << qint64(1);
  add.newRow("a missing separator before a quote among unquoted rows")
      << csv
      << QByteArray(
             "id,name,url\n1,Red cup,https://example.com/1\n2,Blue mug\"Holds 300 ml, dishwasher "
             "safe\",https://example.com/2\n3,Green bowl,https://example.com/3\n")
      << QStringList{"id", "name", "url"} << QStringList{"int64", "object", "object"}
      << QStringList{"1|Red cup|https://example.com/1",
                     "2|Blue mug\"Holds 300 ml, dishwasher safe\"|https://example.com/2",
                     "3|Green bowl|https://example.com/3"}
      << "f.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept as read."
      << qint64(1);
  {
    QByteArray b = "id,name,url\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      const QByteArray n = QByteArray::number(i);
      const QByteArray name = i == 500 ? "Blue mug\"Holds 300 ml, dishwasher safe\"" : "cup " + n;
      b += n + "," + name + ",https://example.com/" + n + "\n";
      cells << QStringLiteral("%1|%2|https://example.com/%1").arg(i).arg(QString::fromLatin1(name));
    }
    add.newRow("a missing separator before a quote at row 500 of 1,000 unquoted rows")
        << csv << b << QStringList{"id", "name", "url"} << QStringList{"int64", "object", "object"} << cells
        << "f.csv: 1 row could not be read exactly under the file's quoting: line 501; its fields were kept as read."
        << qint64(1);
  }
  add.newRow("a stray quote in a ; file") << csv << QByteArray("id;name;n\n1;a;1\n2;12\" pipe;2\n3;c;3\n")
                                          << QStringList{"id", "name", "n"} << QStringList{"int64", "object", "int64"}
                                          << QStringList{"1|a|1", "2|12\" pipe|2", "3|c|3"} << QString() << qint64(1);
  described_lines_rows(add, 1000, {4, 500, 1000});
}

// Files the scan describes only once it reads them as the engine does: quote marks that wrap no field (read with no
// quote), and comment lines above a header whose rows a repair rewrote. `rows` rows each, the odd value at `at`.
// A worksheet's empty row is a line of separators alone (`,,`, `;;`, tabs), as Excel writes it: between a title in
// cells and the header it is the title block's blank line, above a total the footer's (a footer alone: the rows
// above), and at the file's end it is left out and named, never a row of missing values. Commas, `;` with decimal
// commas and a BOM, tabs with decimal commas (all CRLF) below and above `rows` rows.
inline void empty_row_rows(TableRows& add, int rows) {
  struct Form {
    const char* what;
    QByteArray sep, bom;
    QStringList names;
    bool decimal_comma;
    QByteArray title, total_word;
  };
  const QList<Form> forms{
      {"commas", ",", "", {"region", "units", "revenue"}, false, "Report,Q1,2024", "Total"},
      {"semicolons", ";", "\xEF\xBB\xBF", {"Region", "Menge", "Umsatz"}, true, "Bericht;Q1;2024", "Summe"},
      {"tabs", "\t", "", {"Region", "Menge", "Umsatz"}, true, "Bericht\tQ1\t2024", "Summe"}};
  struct Layout {
    const char* what;
    bool title, footer;
    int empty_at_end;
    bool among = false;  // an empty row in place of the middle row, which stays a row
  };
  const QList<Layout> layouts{{"a title in cells above an empty row", true, false, 0},
                              {"a title above and a footer total below empty rows", true, true, 0},
                              {"a footer total, then 2 empty rows", false, true, 2},
                              {"1 empty row at the end", false, false, 1},
                              {"5 empty rows at the end", false, false, 5},
                              {"a title in cells above an empty row, 8 empty rows at the end", true, false, 8},
                              {"an empty row among the rows", false, false, 0, true}};
  // A number with dots between thousands, as a German sheet shows a total.
  const auto grouped = [](qint64 v) {
    QByteArray digits = QByteArray::number(v);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, '.');
    return digits;
  };
  for (const Form& f : forms) {
    const QByteArray empty = f.sep + f.sep + "\r\n";
    for (const Layout& l : layouts) {
      QByteArray bytes = f.bom;
      QStringList notes;
      qint64 line = 0;
      if (l.title) {
        bytes += f.title + "\r\n" + empty;
        line = 2;
        notes << QStringLiteral("skipped 2 lines above the header");
      }
      bytes += f.names.join(QString::fromLatin1(f.sep)).toUtf8() + "\r\n";
      ++line;
      QStringList cells;
      for (int i = 1; i <= rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (l.among && i == rows / 2) {
          bytes += empty;
          cells << QStringLiteral("||");
          notes << QStringLiteral("1 empty row among the rows was read as a row of missing values: line %1")
                       .arg(line + i);
          continue;
        }
        bytes += "r" + n + f.sep + QByteArray::number(10 * i) + f.sep + n + (f.decimal_comma ? ",5" : ".5") + "\r\n";
        cells << QStringLiteral("r%1|%2|%1.5").arg(i).arg(10 * i);
      }
      line += rows;
      const qint64 units = 10LL * rows * (rows + 1) / 2, revenue = qint64(rows) * (rows + 2) / 2;
      if (l.footer) {
        bytes += empty + f.total_word + f.sep + QByteArray::number(units) + f.sep +
                 (f.sep == ";"      ? grouped(revenue) + ",00"
                  : f.decimal_comma ? QByteArray::number(revenue) + ",0"
                                    : QByteArray::number(revenue)) +
                 "\r\n";
        line += 2;
        notes << QStringLiteral("skipped 1 footer line below the table: line %1").arg(line);
      }
      QList<qint64> at_end;
      for (int k = 0; k < l.empty_at_end; ++k) {
        bytes += empty;
        at_end << ++line;
      }
      if (!at_end.isEmpty())
        notes.insert(l.title ? 1 : 0,
                     (at_end.size() == 1 ? QStringLiteral("skipped 1 empty row at the end: %1")
                                         : QStringLiteral("skipped %1 empty rows at the end: %2").arg(at_end.size()))
                         .arg(listed_lines(at_end)));
      if (f.decimal_comma)
        notes << QStringLiteral("the column \"%1\" was read as numbers written with a decimal comma").arg(f.names[2]);
      add.addRow("an empty row of %s: %s, %d rows", f.what, l.what, rows)
          << QStringLiteral("f.csv") << bytes << f.names << QStringList{"object", "int64", "float64"} << cells
          << (notes.isEmpty() ? QStringLiteral("f.csv")
                              : QStringLiteral("f.csv: ") + notes.join(QStringLiteral("; "))) +
                 QStringLiteral(".")
          << qint64(1);
    }
  }
}

inline void described_lines_rows(TableRows& add, int rows, const QList<int>& at_rows) {
  const QString csv = QStringLiteral("f.csv");
  const QString kept =
      QStringLiteral("f.csv: quote marks were kept as part of the values: most rows do not follow the quoting.");
  if (rows == 1000)
    add.newRow("quote marks that wrap no field")
        << csv << QByteArray("a,b\n1,\"x\n2,\"y\n3,\"z\n4,\"w\"\n") << QStringList{"a", "b"}
        << QStringList{"int64", "object"} << QStringList{"1|\"x", "2|\"y", "3|\"z", "4|\"w\""} << kept << qint64(1);
  // The same with one value in ten wrapped in quotes, the others opening a quote they never close.
  {
    QByteArray b = "a,b\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray v = i % 10 == 0 ? "\"w " + QByteArray::number(i) + "\"" : "\"x " + QByteArray::number(i);
      b += QByteArray::number(i) + "," + v + "\n";
      cells << QStringLiteral("%1|%2").arg(i).arg(QString::fromUtf8(v));
    }
    add.addRow("quote marks that wrap one value in ten, of %d rows", rows)
        << csv << b << QStringList{"a", "b"} << QStringList{"int64", "object"} << cells << kept << qint64(1);
  }
  // A comment line above rows of data with no header, a `#` inside a field of every row: the rows are data, the `#`
  // their text.
  const QString comment_above = QStringLiteral(
      "f.csv: skipped 1 comment line (\"#\") above the first line; the first line was read as data, not as column "
      "names (it looks like the other rows).");
  if (rows == 1000)
    add.newRow("a comment line above three header-less rows holding #")
        << csv << QByteArray("# exported today\n1;7#1;7\n2;7#2;14\n3;7#3;21\n")
        << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "int64"}
        << QStringList{"1|7#1|7", "2|7#2|14", "3|7#3|21"} << comment_above << qint64(1);
  if (rows == 1000)
    add.newRow("a comment line above a short row")
        << csv << QByteArray("# exported today\n10;7#2;4\n8;5\n") << QStringList{"column0", "column1", "column2"}
        << QStringList{"int64", "object", "int64"} << QStringList{"10|7#2|4", "8|5|"}
        << "f.csv: skipped 1 comment line (\"#\") above the first line; the first line was read as data, not as column "
           "names (its values hold digits and no letters, like the rows below); 1 row had fewer fields than the other "
           "rows and was padded with empty values: line 3."
        << qint64(1);
  for (const int at : at_rows) {
    QByteArray b = "# exported today\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray k = QByteArray::number(i);
      const QByteArray n = i == at ? QByteArray("1.5") : QByteArray::number(i * 7) + ".0";
      b += k + ";7#" + k + ";" + (i == at ? n : QByteArray::number(i * 7)) + "\n";
      cells << QStringLiteral("%1|7#%1|%2").arg(i).arg(QString::fromLatin1(n));
    }
    add.addRow("a comment line above header-less rows holding #, 1.5 among whole numbers at row %d of %d", at, rows)
        << csv << b << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "float64"}
        << cells << comment_above << qint64(1);
  }
  for (const int at : at_rows) {
    QStringList cells;
    const QByteArray b = open_quote_rows(rows, at, "1.5", QStringLiteral("1.5"), cells);
    for (QString& c : cells) {
      QStringList f = c.split(QLatin1Char('|'));
      if (f[2] != QLatin1String("1.5")) f[2] += QStringLiteral(".0");
      c = f.join(QLatin1Char('|'));
    }
    add.addRow("quote marks that wrap no field, 1.5 among whole numbers at row %d of %d", at, rows)
        << csv << b << QStringList{"id", "note", "n"} << QStringList{"int64", "object", "float64"} << cells << QString()
        << qint64(1);
  }
  for (const int at : at_rows) {
    QStringList cells;
    const QByteArray b = open_quote_rows(rows, at, "abc", QStringLiteral("abc"), cells);
    add.addRow("quote marks that wrap no field, abc among whole numbers at row %d of %d", at, rows)
        << csv << b << QStringList{"id", "note", "n"} << QStringList{"int64", "object", "object"} << cells
        << QStringLiteral(
               "f.csv: the column \"n\" holds number values and other text (\"abc\") and was kept as text: "
               "line %1.")
               .arg(at + 1)
        << qint64(1);
  }
  // Quotes escaped by a backslash inside quoted values (`"say \"hi\", 7"`), as the engine's sniff finds them.
  for (const int at : at_rows)
    for (const char* odd : {"1.5", "abc"}) {
      QByteArray b = "id,t,n\n";
      QStringList cells;
      const bool text = QByteArray(odd) == "abc";
      for (int i = 1; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i);
        b += k + ",\"say \\\"hi\\\", " + k + "\"," + (i == at ? QByteArray(odd) : whole_of(i)) + "\n";
        const QString n =
            i == at ? QString::fromLatin1(odd) : whole_cell(i) + (text ? QString() : QStringLiteral(".0"));
        cells << QStringLiteral("%1|say \"hi\", %1|%2").arg(i).arg(n);
      }
      // Every row's value loses its backslashes: said once, with their lines.
      QList<qint64> every;
      for (int i = 2; i <= rows + 1; ++i) every << i;
      const QString escaped =
          QStringLiteral("f.csv: quotes inside values were written escaped with \"\\\": %1").arg(listed_lines(every));
      add.addRow("quotes escaped by a backslash, %s among whole numbers at row %d of %d", odd, at, rows)
          << csv << b << QStringList{"id", "t", "n"} << QStringList{"int64", "object", text ? "object" : "float64"}
          << cells
          << escaped + (text ? QStringLiteral(
                                   "; the column \"n\" holds number values and other text (\"abc\") and was kept as "
                                   "text: line %1.")
                                   .arg(at + 1)
                             : QStringLiteral("."))
          << qint64(1);
    }
  // A backslash before each quote mark inside a quoted value, none doubled: the escape, read and named once.
  for (const int at : at_rows)
    for (const auto& [kind, what] :
         {std::pair{Backslashed::QUOTE_COMMA, "quotes"}, std::pair{Backslashed::QUOTE_TAB, "quotes, tabs"},
          std::pair{Backslashed::APOSTROPHE, "apostrophes"}}) {
      QStringList cells;
      const QByteArray b = backslashed_rows(kind, rows, at, cells);
      const bool tab = kind == Backslashed::QUOTE_TAB;
      const bool apostrophes = kind == Backslashed::APOSTROPHE;
      // The apostrophes' note passes over the line of the escaped value.
      QList<qint64> wrapped;
      for (int i = 2; i <= rows + 1; ++i)
        if (i != at + 1) wrapped << i;
      add.addRow("%s escaped with a backslash inside quoted values at row %d of %d", what, at, rows)
          << (tab ? QStringLiteral("f.tsv") : csv) << b << QStringList{"id", "name", "v"}
          << QStringList{"int64", "object", "float64"} << cells
          << QStringLiteral("%1: %2%3 inside values were written escaped with \"\\\": line %4.")
                 .arg(
                     tab ? QStringLiteral("f.tsv") : csv,
                     apostrophes
                         ? QStringLiteral("the values are quoted with apostrophes ('): %1; ").arg(listed_lines(wrapped))
                         : QString(),
                     apostrophes ? QStringLiteral("apostrophes") : QStringLiteral("quotes"))
                 .arg(at + 1)
          << qint64(1);
    }
  // A line end escaped with a backslash inside a value quoted with apostrophes: the record stays whole, the value
  // without its backslash; the joined copy is read once.
  for (const int at : at_rows) {
    QStringList cells;
    const QByteArray b = backslashed_rows(Backslashed::APOSTROPHE_LINE_END, rows, at, cells);
    add.addRow("an escaped line end at row %d of %d inside a value quoted with apostrophes", at, rows)
        << csv << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"} << cells
        << QStringLiteral(
               "%1: the values are quoted with apostrophes ('), which keep the separator, a line end or a "
               "doubled apostrophe inside a value: line %2; 1 line break written as \"\\\" before the line "
               "end was read as a line break in its value: line %2.")
               .arg(csv)
               .arg(at + 1)
        << qint64(1);
  }
  // A dump's line end or tab escaped with a backslash in an unquoted value, beside values that hold quote marks as
  // text: the record stays whole.
  for (const int at : at_rows)
    for (const auto& [kind, what] : {std::pair{Backslashed::LINE_END_BESIDE_QUOTES, "line end"},
                                     std::pair{Backslashed::TAB_BESIDE_QUOTES, "tab"}}) {
      QStringList cells;
      const QByteArray b = backslashed_rows(kind, rows, at, cells);
      add.addRow("a dump's escaped %s at row %d of %d beside quote marks inside values", what, at, rows)
          << QStringLiteral("f.tsv") << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"}
          << cells
          << (kind == Backslashed::TAB_BESIDE_QUOTES
                  ? QStringLiteral("f.tsv: 1 tab written as \"\\\" before it was read as a tab in its value: line %1.")
                  : QStringLiteral("f.tsv: 1 line break written as \"\\\" before the line end was read as a line "
                                   "break in its value: line %1."))
                 .arg(at + 1)
          << qint64(1);
    }
  for (const int at : at_rows) {
    QStringList cells;
    QList<qint64> commented;
    const int mark = at == 500 ? 4 : 500;
    const QByteArray b = commented_rows(rows, mark, at, "1.5", QStringLiteral("1.5"), cells, commented);
    for (QString& c : cells) {
      QStringList f = c.split(QLatin1Char('|'));
      if (f[2] != QLatin1String("1.5")) f[2] += QStringLiteral(".0");
      c = f.join(QLatin1Char('|'));
    }
    add.addRow(
        "a mark right after a closing quote at row %d, 1.5 among whole numbers at row %d of %d, below comment "
        "lines",
        mark, at, rows)
        << csv << b << QStringList{"a", "b", "n"} << QStringList{"int64", "object", "float64"} << cells
        << QStringLiteral(
               "f.csv: 1 row could not be read exactly under the file's quoting: line %1; its fields were kept as "
               "read; skipped 2 comment lines (\"#\") above the header; the text after \"#\" was read as a comment: "
               "%2.")
               .arg(mark + 3)
               .arg(listed_lines(commented))
        << qint64(1);
  }
  // A MySQL INTO OUTFILE tab inside a value (a backslash before it), in the first lines or past them, where the whole
  // file's scan finds it as a record of one field more than the rows.
  for (const int at : at_rows) {
    QByteArray b;
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray k = QByteArray::number(i);
      b += k + "\t" + (i == at ? QByteArray("foo\\\tbar") : "v" + k) + "\t" + k + "\n";
      cells << QStringLiteral("%1|%2|%1").arg(i).arg(i == at ? QStringLiteral("foo\tbar") : "v" + k);
    }
    add.addRow("a MySQL INTO OUTFILE escaped tab at row %d of %d", at, rows)
        << QStringLiteral("f.txt") << b << QStringList{"column0", "column1", "column2"}
        << QStringList{"int64", "object", "int64"} << cells
        << QStringLiteral(
               "f.txt: 1 tab written as \"\\\" before it was read as a tab in its value: line %1; the first line was "
               "read as data, not as column names (it looks like the other rows).")
               .arg(at)
        << qint64(1);
  }
  // A MySQL INTO OUTFILE line break (a backslash before the line end) past the first 20,480 lines, which the whole
  // file's scan finds as short records side by side; the file lines table holds one in the first lines.
  for (const int at : at_rows) {
    if (at <= 20480) continue;
    for (const int shape : {0, 1, 2}) {
      const bool header = shape == 1;
      const QByteArray end = header ? "\r\n" : "\n";
      const QByteArray value = shape == 2 ? "first\\" + end + "second\\" + end + "third" : "first\\" + end + "second";
      QByteArray b = header ? "id\tname\tn" + end : QByteArray();
      QStringList cells;
      for (int i = 1; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i);
        b += k + "\t" + (i == at ? value : "v" + k) + "\t" + k + end;
        cells << QStringLiteral("%1|%2|%1")
                     .arg(i)
                     .arg(i == at ? QString::fromLatin1(QByteArray(value).replace("\\" + end, "\n")) : "v" + k);
      }
      add.addRow("a MySQL INTO OUTFILE line break at row %d of %d, %s", at, rows,
                 shape == 0   ? "LF, no header"
                 : shape == 1 ? "CRLF, a header"
                              : "a value over three lines")
          << QStringLiteral("f.txt") << b
          << (header ? QStringList{"id", "name", "n"} : QStringList{"column0", "column1", "column2"})
          << QStringList{"int64", "object", "int64"} << cells
          << QStringLiteral(
                 "f.txt: 1 line break written as \"\\\" before the line end was read as a line break in its value: "
                 "line %1%2")
                 .arg(at + (header ? 1 : 0))
                 .arg(header ? QStringLiteral(".")
                             : QStringLiteral("; the first line was read as data, not as column names (it looks like "
                                              "the other rows)."))
          << qint64(1);
    }
  }
}

// ---- A comma and a space between fields.

// `rows` rows of `id`, a whole number, a decimal and a quoted name that holds the separator, ", " between fields, the
// whole number at data row `at` replaced by `odd` (read as `odd_cell`); `cells` gets them as read, the whole numbers
// as floats where `floats`.
inline QByteArray comma_space_file(int rows, int at, const QByteArray& odd, const QString& odd_cell, bool floats,
                                   QStringList& cells) {
  QByteArray b = "id, n, x, name\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray id = QByteArray::number(i);
    b += id + ", " + (i == at ? odd : whole_of(i)) + ", " + float_of(i) + ", \"name, " + id + "\"\n";
    const QString n = i == at ? odd_cell : whole_cell(i) + (floats ? QStringLiteral(".0") : QString());
    cells << QStringLiteral("%1|%2|%3|name, %1").arg(i).arg(n, float_cell(i));
  }
  return b;
}

// Files whose every separator is a comma and a space (`1, 2.5, abc`), read as pandas reads them with
// `skipinitialspace=True`, their columns typed by the whole file's counts: bytes, columns, types, rows, note, reads.
inline void comma_space_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("note");
  add.addColumn<qint64>("reads");
  const QString sep = QStringLiteral("every separator is followed by a space: \", \" was read as the separator");
  const QStringList columns{"id", "n", "x", "name"};
  struct Odd {
    const char* name;
    QByteArray value;
    QString cell, type, note;  // note: %1 the odd row's line
  };
  const QList<Odd> odds{
      {"1.5", "1.5", "1.5", "float64", QString()},
      {"abc", "abc", "abc", "object",
       QStringLiteral("the column \"n\" holds number values and other text (\"abc\") and was kept as text: line %1")},
  };
  for (const Odd& o : odds)
    for (const auto& [rows, at] : {std::pair{1000, 4}, std::pair{1000, 500}, std::pair{1000, 1000}, std::pair{30000, 4},
                                   std::pair{30000, 20481}, std::pair{30000, 30000}}) {
      // The text at row 4 is one 30,000-row file enough.
      if (rows == 30000 && at == 4 && o.type == QLatin1String("float64")) continue;
      QStringList cells;
      const QByteArray b = comma_space_file(rows, at, o.value, o.cell, o.type == QLatin1String("float64"), cells);
      QStringList notes{sep};
      if (!o.note.isEmpty()) notes << o.note.arg(at + 1);
      add.addRow("%s at row %d of %d", o.name, at, rows)
          << b << columns << QStringList{"int64", o.type, "float64", "object"} << cells
          << QStringLiteral("f.csv: ") + notes.join(QStringLiteral("; ")) + "." << qint64(1);
    }
  {
    QStringList cells;
    const QByteArray b = comma_space_file(1000, 0, {}, {}, false, cells);
    add.newRow("whole numbers, decimals and quoted names of 1000 rows")
        << b << columns << QStringList{"int64", "int64", "float64", "object"} << cells
        << QStringLiteral("f.csv: ") + sep + "." << qint64(1);
  }
  // Codes with a leading zero, a fraction among them: text, as written.
  {
    QByteArray b = "id, zip, city\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      const QString zip = i == 500 ? QStringLiteral("1.5") : QStringLiteral("%1").arg(1000 + i, 5, 10, QChar('0'));
      b += QByteArray::number(i) + ", " + zip.toLatin1() + ", town " + QByteArray::number(i % 7) + "\n";
      cells << QStringLiteral("%1|%2|town %3").arg(i).arg(zip).arg(i % 7);
    }
    add.newRow("zip codes with a fraction at row 500 of 1000")
        << b << QStringList{"id", "zip", "city"} << QStringList{"int64", "object", "object"} << cells
        << QStringLiteral("f.csv: ") + sep +
               "; the column \"zip\" holds whole numbers written with a leading zero (\"01001\") and was kept as "
               "text, as written: " +
               listed_lines(rows_but(1000, 500)) + "."
        << qint64(1);
  }
  // Decimals of more digits than a float keeps, exact.
  {
    QByteArray b = "id, amount\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      const QString amount = QStringLiteral("%1.1234567890123456789").arg(i);
      b += QByteArray::number(i) + ", " + amount.toLatin1() + "\n";
      cells << QStringLiteral("%1|%2").arg(i).arg(amount);
    }
    add.newRow("decimals of 23 digits of 1000 rows")
        << b << QStringList{"id", "amount"} << QStringList{"int64", "decimal"} << cells
        << QStringLiteral("f.csv: ") + sep + "." << qint64(1);
  }
  // A doubled quote inside a quoted value past the first lines: one quote.
  {
    QStringList cells;
    QByteArray b = comma_space_file(1000, 0, {}, {}, false, cells);
    b.replace("\n700, 4900, 700.25, \"name, 700\"\n", "\n700, 4900, 700.25, \"say \"\"hi\"\", 700\"\n");
    cells[699] = QStringLiteral("700|4900|700.25|say \"hi\", 700");
    add.newRow("a doubled quote at row 700 of 1000")
        << b << columns << QStringList{"int64", "int64", "float64", "object"} << cells
        << QStringLiteral("f.csv: ") + sep + "." << qint64(1);
  }
  // A comma with no space after it, past the first lines: a value's text to the engine (pandas' `sep=', '` too), as
  // the scan reads it, so that the columns are typed by the whole file's counts.
  {
    QStringList cells;
    QByteArray b = comma_space_file(1000, 0, {}, {}, false, cells);
    b.replace("\n700, 4900, 700.25, \"name, 700\"\n", "\n700, 4900, 700.25, name,700\n");
    cells[699] = QStringLiteral("700|4900|700.25|name,700");
    add.newRow("a comma with no space after it at row 700 of 1000")
        << b << columns << QStringList{"int64", "int64", "float64", "object"} << cells
        << QStringLiteral("f.csv: ") + sep + "." << qint64(1);
  }
  // The same with a value of another kind in `n`, before the comma or past it, and past the first 20,480 rows; and a
  // comma ending a line (the last value's text).
  for (const Odd& o : odds)
    for (const auto& [rows, at] :
         {std::pair{1000, 4}, std::pair{1000, 1000}, std::pair{30000, 20481}, std::pair{30000, 30000}}) {
      QStringList cells;
      QByteArray b = comma_space_file(rows, at, o.value, o.cell, o.type == QLatin1String("float64"), cells);
      b.replace(", \"name, 700\"\n", ", name,700\n");
      cells[699].replace(QStringLiteral("|name, 700"), QStringLiteral("|name,700"));
      b.replace(", \"name, 900\"\n", ", name 900,\n");
      cells[899].replace(QStringLiteral("|name, 900"), QStringLiteral("|name 900,"));
      QStringList notes{sep};
      if (!o.note.isEmpty()) notes << o.note.arg(at + 1);
      add.addRow("a comma with no space after it at rows 700 and 900, %s at row %d, %d rows", o.name, at, rows)
          << b << columns << QStringList{"int64", o.type, "float64", "object"} << cells
          << QStringLiteral("f.csv: ") + notes.join(QStringLiteral("; ")) + "." << qint64(1);
    }
}

// `rows` rows of `id`, a quoted text that holds the separator and a whole number (`i; "x; i"; 7i`), "; " between
// fields, the number at data row `at` replaced by `odd` (read as `odd_cell`; the others as `cell`), and at data row
// `lone` a `;` with no space after it inside the text; `cells` gets them as read.
inline QByteArray semicolon_space_file(int rows, int at, const QByteArray& odd, const QString& odd_cell,
                                       const std::function<QByteArray(int)>& value,
                                       const std::function<QString(int)>& cell, int lone, QStringList& cells) {
  QByteArray b = "id; t; n\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray k = QByteArray::number(i);
    const QByteArray t = i == lone ? "x;" + k : "\"x; " + k + "\"";
    b += k + "; " + t + "; " + (i == at ? odd : value(i)) + "\n";
    cells << QStringLiteral("%1|x; %1|%2").arg(i).arg(i == at ? odd_cell : cell(i));
    if (i == lone) cells.last() = QStringLiteral("%1|x;%1|%2").arg(i).arg(i == at ? odd_cell : cell(i));
  }
  return b;
}

// Files whose every separator is a semicolon and a space, quoted texts holding the separator: read under "; ", their
// columns typed by the whole file's counts: bytes, columns, types, rows, note, reads.
inline void semicolon_space_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("note");
  add.addColumn<qint64>("reads");
  const QString sep = QStringLiteral("f.csv: every separator is followed by a space: \"; \" was read as the separator");
  const QStringList columns{"id", "t", "n"};
  const auto text = [](int at) {
    return QStringLiteral(
               "; the column \"n\" holds number values and other text (\"abc\") and was kept as text: line %1.")
        .arg(at + 1);
  };
  const auto comma = [](int i) { return QByteArray::number(i) + ",5"; };
  const auto comma_cell = [](int i) { return QString::number(i) + ".5"; };
  for (const auto& [rows, at] :
       {std::pair{1000, 4}, std::pair{1000, 500}, std::pair{1000, 1000}, std::pair{30000, 20481}}) {
    QStringList cells;
    const QByteArray b = semicolon_space_file(rows, at, "abc", QStringLiteral("abc"), whole_of, whole_cell, 0, cells);
    add.addRow("abc among whole numbers at row %d, %d rows", at, rows)
        << b << columns << QStringList{"int64", "object", "object"} << cells << sep + text(at) << qint64(1);
  }
  {
    QStringList cells;
    const QByteArray b = semicolon_space_file(1000, 0, {}, {}, whole_of, whole_cell, 0, cells);
    add.newRow("whole numbers, 1000 rows")
        << b << columns << QStringList{"int64", "object", "int64"} << cells << sep + "." << qint64(1);
  }
  {
    QStringList cells;
    const QByteArray b = semicolon_space_file(1000, 0, {}, {}, comma, comma_cell, 0, cells);
    add.newRow("decimal commas, 1000 rows")
        << b << columns << QStringList{"int64", "object", "float64"} << cells
        << sep + "; the column \"n\" was read as numbers written with a decimal comma." << qint64(1);
  }
  // A semicolon with no space after it: the text's, as the engine reads it.
  for (const int at : {4, 1000}) {
    QStringList cells;
    const QByteArray b = semicolon_space_file(1000, at, "abc", QStringLiteral("abc"), whole_of, whole_cell, 700, cells);
    add.addRow("a semicolon with no space after it at row 700, abc at row %d, 1000 rows", at)
        << b << columns << QStringList{"int64", "object", "object"} << cells << sep + text(at) << qint64(1);
  }
}

// ---- Rows of another width than the header's.

// `rows` rows `i,name i,i5` under the header `id,name,amount`, those in `short_at` without their last field and those
// in `long_at` with a field more; `cells` gets them as read (an added column where a row is long).
inline QByteArray uneven_file(int rows, const QList<int>& short_at, const QList<int>& long_at, QStringList& cells) {
  QByteArray b = "id,name,amount\n";
  const QString added = long_at.isEmpty() ? QString() : QStringLiteral("|");
  for (int i = 1; i <= rows; ++i) {
    const QByteArray n = QByteArray::number(i);
    if (short_at.contains(i)) {
      b += n + ",name " + n + "\n";
      cells << QStringLiteral("%1|name %1|").arg(i) + added;
    } else if (long_at.contains(i)) {
      b += n + ",name " + n + "," + n + "5,extra\n";
      cells << QStringLiteral("%1|name %1|%2|extra").arg(i).arg(QString::number(i) + QLatin1Char('5'));
    } else {
      b += n + ",name " + n + "," + n + "5\n";
      cells << QStringLiteral("%1|name %1|%2").arg(i).arg(QString::number(i) + QLatin1Char('5')) + added;
    }
  }
  return b;
}

// Short rows padded with empty values and long rows in an added column, wherever they stand among 30,000 rows, their
// count and lines from the whole file's scan: bytes, columns, types, rows, note, sample (a top sample's rows, 0: every
// row), reads.
inline void uneven_rows_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("note");
  add.addColumn<qint64>("sample");
  add.addColumn<qint64>("reads");
  const QStringList columns{"id", "name", "amount"}, types{"int64", "object", "int64"};
  const QString short_note =
      QStringLiteral("f.csv: 1 row had fewer fields than the header and was padded with empty values: line %1.");
  const QString long_note =
      QStringLiteral("f.csv: 1 row had more fields, kept in the added column \"Unnamed: 3\": line %1.");
  for (const int at : {4, 20481, 30000}) {
    QStringList cells;
    QByteArray b = uneven_file(30000, {at}, {}, cells);
    add.addRow("a short row at row %d of 30000", at)
        << b << columns << types << cells << short_note.arg(at + 1) << qint64(0) << qint64(1);
    cells.clear();
    b = uneven_file(30000, {}, {at}, cells);
    // Among the sniffed rows the long row's width is the sniffed columns': the scan's counts of each field still tell
    // the text columns, with no read of the first rows.
    add.addRow("a long row at row %d of 30000", at)
        << b << columns + QStringList{"Unnamed: 3"} << types + QStringList{"object"} << cells << long_note.arg(at + 1)
        << qint64(0) << qint64(1);
  }
  for (const int at : {4, 500, 1000}) {
    QStringList cells;
    const QByteArray b = uneven_file(1000, {}, {at}, cells);
    add.addRow("a long row at row %d of 1000", at)
        << b << columns + QStringList{"Unnamed: 3"} << types + QStringList{"object"} << cells << long_note.arg(at + 1)
        << qint64(0) << qint64(1);
  }
  // Without a line of names, a long row among the sniffed rows is the ragged one: the other rows keep their width.
  for (const int at : {4, 500}) {
    QByteArray b;
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      b += QByteArray::number(i) + ",name " + QByteArray::number(i) + (i == at ? ",extra\n" : "\n");
      cells << QStringLiteral("%1|name %1|%2").arg(i).arg(i == at ? QStringLiteral("extra") : QString());
    }
    add.addRow("no line of names, a long row at row %d of 1000", at)
        << b << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "object"} << cells
        << QStringLiteral(
               "f.csv: the first line was read as data, not as column names (it looks like the other rows); 1 row had "
               "more fields, kept in the added column \"column2\": line %1.")
               .arg(at)
        << qint64(0) << qint64(1);
  }
  // More rows of a width than the lines the scan keeps of it: counted all the same, the first ten named.
  {
    QList<int> every;
    for (int i = 1000; i <= 30000; i += 1000) every << i;
    QStringList cells;
    const QByteArray b = uneven_file(30000, every.mid(0, 29), {30000}, cells);
    add.newRow("a short row every 1,000 rows and a long last row of 30000")
        << b << columns + QStringList{"Unnamed: 3"} << types + QStringList{"object"} << cells
        << QStringLiteral(
               "f.csv: 29 rows had fewer fields than the header and were padded with empty values: lines 1001, 2001, "
               "3001, 4001, 5001, 6001, 7001, 8001, 9001, 10001 and 19 more; 1 row had more fields, kept in the added "
               "column \"Unnamed: 3\": line 30001.")
        << qint64(0) << qint64(1);
  }
  // A separator after a row's last field, the field beyond the header empty: a row of the header's to the engine, no
  // column added and no word, as the whole file's scan tells where every field beyond the header is empty.
  {
    QStringList cells;
    QByteArray b = uneven_file(30000, {}, {}, cells);
    b.replace("\n20481,name 20481,204815\n", "\n20481,name 20481,204815,\n");
    add.newRow("a separator after the last field at row 20481 of 30000")
        << b << columns << types << cells << QString() << qint64(0) << qint64(1);
  }
  // A top sample names the uneven rows among its own: a long row beyond it adds no column. Where more rows of a width
  // than the scan keeps lines of stand within the sample, the engine counts them; the source's rows are the scan's.
  {
    QList<int> every;
    for (int i = 100; i <= 30000; i += 100) every << i;
    for (const int sample : {1000, 5000}) {
      QStringList cells;
      const QByteArray b = uneven_file(30000, every, {20481}, cells);
      cells = cells.mid(0, sample);
      for (QString& c : cells) c.chop(1);  // no added column
      add.addRow("a short row every 100 rows, a long row at row 20481 of 30000, the first %d rows", sample)
          << b << columns << types << cells
          << QStringLiteral(
                 "f.csv: %1 rows had fewer fields than the header and were padded with empty values: lines 101, 201, "
                 "301, 401, 501, 601, 701, 801, 901, 1001%2.")
                 .arg(sample / 100)
                 .arg(sample > 1000 ? QStringLiteral(" and %1 more").arg(sample / 100 - 10) : QString())
          << qint64(sample) << qint64(1);
    }
    // The same with CRLF line ends: the sample's own lines count its short rows.
    QStringList cells;
    QByteArray b = uneven_file(30000, every, {20481}, cells);
    b.replace("\n", "\r\n");
    cells = cells.mid(0, 5000);
    for (QString& c : cells) c.chop(1);
    add.newRow("a short row every 100 rows of 30000, CRLF, the first 5000 rows")
        << b << columns << types << cells
        << QStringLiteral(
               "f.csv: 50 rows had fewer fields than the header and were padded with empty values: lines 101, 201, "
               "301, 401, 501, 601, 701, 801, 901, 1001 and 40 more.")
        << qint64(5000) << qint64(1);
    // Long rows among the sample's, more than the scan keeps lines of: the sample's own lines count them, and the
    // source's rows are the scan's records, of any width.
    for (const bool crlf : {false, true}) {
      cells.clear();
      b = uneven_file(30000, {}, every, cells);
      if (crlf) b.replace("\n", "\r\n");
      cells = cells.mid(0, 5000);
      add.addRow("a long row every 100 rows of 30000%s, the first 5000 rows", crlf ? ", CRLF" : "")
          << b << columns + QStringList{"Unnamed: 3"} << types + QStringList{"object"} << cells
          << QStringLiteral(
                 "f.csv: 50 rows had more fields, kept in the added column \"Unnamed: 3\": lines 101, 201, 301, 401, "
                 "501, 601, 701, 801, 901, 1001 and 40 more.")
          << qint64(5000) << qint64(1);
    }
  }
}

// `rows` rows `i,"name i",value(i)` under the header `id,name,amount`, every fourth without its last field, so that no
// width holds nine in ten records; row `at` holds `odd` (written as it stands) for its value. `cells` gets them as
// read, `cell(i)` the value's cell and `odd_cell` the odd value's.
inline QByteArray mixed_width_file(int rows, int at, const QByteArray& odd, const QString& odd_cell,
                                   const std::function<QByteArray(int)>& value, const std::function<QString(int)>& cell,
                                   QStringList& cells) {
  QByteArray b = "id,name,amount\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray n = QByteArray::number(i);
    if (i % 4 == 0 && i != at) {
      b += n + ",\"name " + n + "\"\n";
      cells << QStringLiteral("%1|name %1|").arg(i);
      continue;
    }
    b += n + ",\"name " + n + "\"," + (i == at ? odd : value(i)) + "\n";
    cells << QStringLiteral("%1|name %1|").arg(i) + (i == at ? odd_cell : cell(i));
  }
  return b;
}

// Files of rows of two widths, none of them nine in ten records, with one odd value in the header's last column: the
// whole file's counts of each field's position decide the column, wherever the value stands. Bytes, columns, types,
// rows, note, sample (0), reads.
inline void mixed_width_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("note");
  add.addColumn<qint64>("sample");
  add.addColumn<qint64>("reads");
  const QStringList columns{"id", "name", "amount"};
  struct Case {
    const char* what;
    QByteArray odd;
    QString odd_cell;
    std::function<QByteArray(int)> value;
    std::function<QString(int)> cell;
    QString type, note;
    std::function<QList<qint64>(int rows, int at)> lines = {};
  };
  const QList<Case> cases{
      {"a word among whole numbers", "abc", "abc", whole_of, whole_cell, "object",
       "the column \"amount\" holds number values and other text (\"abc\") and was kept as text: line %1."},
      {"NA among floats", "NA", "", float_of, float_cell, "float64",
       "the number column \"amount\" holds \"NA\" for a missing value, read as missing: line %1."},
      {"1.5 among codes with a leading zero", "1.5", "1.5",
       [](int i) { return QByteArray::number(i + 1000).rightJustified(5, '0'); },
       [](int i) { return QString::number(i + 1000).rightJustified(5, QLatin1Char('0')); }, "object",
       "the column \"amount\" holds whole numbers written with a leading zero (\"01001\") and was kept as text, as "
       "written: %1.",
       [](int rows, int at) {
         // Below 10000 the code carries its zero; every fourth row but the odd one holds no value.
         QList<qint64> lines;
         for (int i = 1; i <= std::min(rows, 8999); ++i)
           if (i % 4 != 0 && i != at) lines << i + 1;
         return lines;
       }},
  };
  for (const Case& k : cases) {
    for (const auto& [rows, at] : QList<std::pair<int, int>>{{1000, 500}, {30000, 4}, {30000, 20481}, {30000, 30000}}) {
      QStringList cells;
      const QByteArray b = mixed_width_file(rows, at, k.odd, k.odd_cell, k.value, k.cell, cells);
      QStringList short_lines;
      for (int i = 4; i <= rows && short_lines.size() < 10; i += 4)
        if (i != at) short_lines << QString::number(i + 1);
      const qint64 shorts = rows / 4 - (at % 4 == 0 ? 1 : 0);
      const QString ragged =
          QStringLiteral(
              "f.csv: %1 rows had fewer fields than the header and were padded with empty values: "
              "lines %2 and %3 more")
              .arg(shorts)
              .arg(short_lines.mid(0, 9).join(QStringLiteral(", ")) + QStringLiteral(", ") + short_lines.value(9))
              .arg(shorts - 10);
      add.addRow("%s, row %d of %d", k.what, at, rows)
          << b << columns << QStringList{"int64", "object", k.type} << cells
          << ragged + QStringLiteral("; ") +
                 (k.lines                                ? k.note.arg(listed_lines(k.lines(rows, at)))
                  : k.note.contains(QLatin1String("%1")) ? k.note.arg(at + 1)
                                                         : k.note)
          << qint64(0) << qint64(1);
    }
  }
}

// ---- JSON and workbooks.

// Records {"id": i, "v": values[i - 1]}, each value written as the JSON text given.
inline QByteArray json_records(const QStringList& values) {
  QByteArray out = "[";
  for (int i = 0; i < values.size(); ++i)
    out += (i ? ",\n" : "") + QStringLiteral("{\"id\": %1, \"v\": %2}").arg(i + 1).arg(values[i]).toUtf8();
  return out + "]";
}

// json_records of JSON strings, each text written in quote marks as given.
inline QByteArray json_string_records(const QStringList& texts) {
  QStringList values;
  for (const QString& t : texts) values << QLatin1Char('"') + t + QLatin1Char('"');
  return json_records(values);
}

// `n` ISO dates as JSON strings, the one at `at` (1-based) replaced by `odd` (written as given).
inline QStringList dates(int n, int at = 0, const QString& odd = {}) {
  QStringList out;
  const QDate first(2024, 1, 1);
  for (int i = 1; i <= n; ++i)
    out << (i == at ? odd : QStringLiteral("\"%1\"").arg(first.addDays(i % 400).toString(Qt::ISODate)));
  return out;
}

// The cells a read gives of dates(n, at, odd): a date column's (day only), a timestamp column's (midnight), or text.
inline QStringList date_cells(int n, int at, const QString& odd_cell, const QString& suffix = {}) {
  QStringList out;
  const QDate first(2024, 1, 1);
  for (int i = 1; i <= n; ++i) out << (i == at ? odd_cell : first.addDays(i % 400).toString(Qt::ISODate) + suffix);
  return out;
}

inline const QByteArray NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const QByteArray REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook of one sheet (with the parts every workbook holds): header "id", "v"; row i holds id i and, in "v", a
// number cell whose XML holds numbers[i] as written, then a text cell for each of `texts`.
inline QString numbers_workbook(const QString& path, const QStringList& numbers, const QStringList& texts) {
  QByteArray rows =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>id</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>v</t></is></c></row>";
  const QStringList all = numbers + texts;
  for (int i = 0; i < all.size(); ++i) {
    const QByteArray r = QByteArray::number(i + 2);
    const QByteArray v = i < numbers.size()
                             ? "<c r=\"B" + r + "\"><v>" + all[i].toUtf8() + "</v></c>"
                             : "<c r=\"B" + r + "\" t=\"inlineStr\"><is><t>" + all[i].toUtf8() + "</t></is></c>";
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + QByteArray::number(i + 1) + "</v></c>" + v + "</row>";
  }
  tavrix_test::write_zip(
      path,
      {{"[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
        "PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
       {"_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" Type=\"" +
            REL + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
       {"xl/workbook.xml", "<workbook xmlns=\"" + NS + "\" xmlns:r=\"" + REL +
                               "\"><sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" Type=\"" +
            REL + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml",
        "<worksheet xmlns=\"" + NS + "\"><sheetData>" + rows + "</sheetData></worksheet>"}});
  return path;
}

// One object of arrays, each a column.
inline const QByteArray OBJECT_OF_ARRAYS =
    R"({"z": [7, "007", 12], "d": ["2024-01-01", "n/a", "2024-01-03T10:00:00"]})";
// A key of numbers and strings, one holding quote marks.
inline const QByteArray NUMBERS_AND_STRINGS = "[{\"z\": 7}, {\"z\": \"007\"}, {\"z\": \"a \\\"b\\\"\"}]";
// A sheet of every kind the JSON export writes.
inline const QByteArray EVERY_KIND_SHEET =
    "id,x,name,day,at,flag,instant\n"
    "1,1.5,Ann,2024-01-02,2024-01-02 03:04:05.123456,true,2024-01-02 03:04:05+02:00\n"
    "2,,n/a,2024-12-31,2024-12-31 23:59:59,false,\n"
    "3,-2.25,\"a, b\",,2024-06-01 00:00:00,,2024-06-01 00:00:00+00:00\n";

// A JSON key's values (json_records of "values") and their read: values, type, texts, note.
inline void json_columns_rows(TableRows& add) {
  add.addColumn<QStringList>("values");  // the JSON texts of "v", record by record
  add.addColumn<QString>("type");
  add.addColumn<QStringList>("texts");
  add.addColumn<QString>("note");  // after the file's name; "" for none
  const QString ts = QStringLiteral("datetime64[ns]"), d = ts, o = QStringLiteral("object");
  add.newRow("a whole number and a code") << QStringList{"7", "\"007\""} << o << QStringList{"7", "007"}
                                          << "the column \"v\" holds number values and other text (\"007\") and "
                                             "was kept as text: record 2";
  add.newRow("a float and n/a") << QStringList{"1.5", "\"n/a\""} << "float64" << QStringList{"1.5", "<missing>"}
                                << "the number column \"v\" holds \"n/a\" for a missing value, read as missing: "
                                   "record 2";
  add.newRow("whole numbers, NA and an empty string")
      << QStringList{"\"NA\"", "3", "\"\"", "-4"} << "int64" << QStringList{"<missing>", "3", "<missing>", "-4"}
      << "the number column \"v\" holds \"NA\", \"\" for a missing value, read as missing: records 1, 3";
  // Every word the delimited reader takes for a missing value, "#N/A" among them, is missing beside any kind.
  add.newRow("#N/A among floats") << QStringList{"1.5", "\"#N/A\"", "2.5"} << "float64"
                                  << QStringList{"1.5", "<missing>", "2.5"}
                                  << "the number column \"v\" holds \"#N/A\" for a missing value, read as missing: "
                                     "record 2";
  add.newRow("#n/a and NA beside true and false")
      << QStringList{"true", "\"#n/a\"", "false", "\" NA \""} << "bool"
      << QStringList{"True", "<missing>", "False", "<missing>"}
      << "the true/false column \"v\" holds \"#n/a\", \" NA \" for a missing value, read as missing: records 2, 4";
  add.newRow("a date among numbers")
      << QStringList{"1", "2.5", "\"2024-01-01\""} << o << QStringList{"1", "2.5", "2024-01-01"}
      << "the column \"v\" holds number values and other text (\"2024-01-01\") and was kept as text: record 3";
  add.newRow("numbers and words") << QStringList{"1", "\"abc\"", "2.5", "\"x y\""} << o
                                  << QStringList{"1", "abc", "2.5", "x y"}
                                  << "the column \"v\" holds number values and other text (\"abc\", \"x y\") "
                                     "and was kept as text: records 2, 4";
  for (const auto& [rows, at] : {std::pair{1000, 500}, std::pair{30000, 25000}}) {
    const QString where = QStringLiteral(" at record %1 of %2").arg(at).arg(rows);
    add.newRow(qPrintable("a timestamp among dates" + where))
        << dates(rows, at, "\"2024-01-01 10:00:00\"") << ts << date_cells(rows, at, "2024-01-01 10:00:00", " 00:00:00")
        << QStringLiteral(
               "the date column \"v\" holds dates with a time of day too and was read as dates and times: record %1")
               .arg(at);
    add.newRow(qPrintable("n/a among dates" + where))
        << dates(rows, at, "\"n/a\"") << d << date_cells(rows, at, "<missing>")
        << QStringLiteral("the date column \"v\" holds \"n/a\" for a missing value, read as missing: record %1")
               .arg(at);
    add.newRow(qPrintable("#N/A among dates" + where))
        << dates(rows, at, "\"#N/A\"") << d << date_cells(rows, at, "<missing>")
        << QStringLiteral("the date column \"v\" holds \"#N/A\" for a missing value, read as missing: record %1")
               .arg(at);
    add.newRow(qPrintable("a date and text" + where))
        << dates(rows, at, "\"2024-01-01 x\"") << o << date_cells(rows, at, "2024-01-01 x")
        << QStringLiteral(
               "the column \"v\" holds date values and other text (\"2024-01-01 x\") and was kept as text: "
               "record %1")
               .arg(at);
    add.newRow(qPrintable("a number among dates" + where))
        << dates(rows, at, "7") << o << date_cells(rows, at, "7")
        << QStringLiteral("the column \"v\" holds date values and other text (\"7\") and was kept as text: record %1")
               .arg(at);
    add.newRow(qPrintable("Infinity among dates" + where))
        << dates(rows, at, "\"Infinity\"") << o << date_cells(rows, at, "Infinity")
        << QStringLiteral(
               "the column \"v\" holds date values and other text (\"Infinity\") and was kept as text: record %1")
               .arg(at);
  }
  add.newRow("a date among timestamps")
      << QStringList{"\"2024-01-01 10:00:00\"", "\"2024-01-02\"", "\"2024-01-03T11:00:00\""} << ts
      << QStringList{"2024-01-01 10:00:00", "2024-01-02 00:00:00", "2024-01-03 11:00:00"}
      << "the date and time column \"v\" holds dates alone too, read as dates and times at midnight: record 2";
  add.newRow("Infinity alone") << QStringList{"\"Infinity\""} << o << QStringList{"Infinity"} << "";
  add.newRow("timestamps with T") << QStringList{"\"2024-01-02T03:04:05\"", "\"2024-12-31T23:59:59\""} << ts
                                  << QStringList{"2024-01-02 03:04:05", "2024-12-31 23:59:59"} << "";
  add.newRow("timestamps with T and minutes") << QStringList{"\"2024-01-02T03:04\"", "\"2024-01-03T04:05\""} << ts
                                              << QStringList{"2024-01-02 03:04:00", "2024-01-03 04:05:00"} << "";
  add.newRow("a timestamp of minutes among timestamps and a date")
      << QStringList{"\"2024-01-02T03:04\"", "\"2024-01-02 03:04:05\"", "\"2024-01-02\""} << ts
      << QStringList{"2024-01-02 03:04:00", "2024-01-02 03:04:05", "2024-01-02 00:00:00"}
      << "the date and time column \"v\" holds dates alone too, read as dates and times at midnight: record 3";
  // The engine's cast of an instant needs its seconds: kept as written.
  add.newRow("instants of minutes with a UTC offset")
      << QStringList{"\"2024-01-02T03:04Z\"", "\"2024-01-02T03:04+01:00\""} << o
      << QStringList{"2024-01-02T03:04Z", "2024-01-02T03:04+01:00"}
      << "the column \"v\" holds date and time values and other text (\"2024-01-02T03:04Z\") and was kept as text: "
         "record 1";
  add.newRow("timestamps with T and microseconds")
      << QStringList{"\"2024-01-02T03:04:05.123456\"", "null", "\"2024-01-02T03:04:05.000001\""} << ts
      << QStringList{"2024-01-02 03:04:05.123456", "<missing>", "2024-01-02 03:04:05.000001"} << "";
  add.newRow("timestamps with a UTC offset")
      << QStringList{"\"2024-01-02T01:04:05+00:00\"", "\"2024-06-01T00:00:00Z\"", "\"2024-01-02T03:04:05+02:00\"",
                     "\"n/a\""}
      << "datetime64[ns, UTC]"
      << QStringList{"2024-01-02 01:04:05+00:00", "2024-06-01 00:00:00+00:00", "2024-01-02 01:04:05+00:00", "<missing>"}
      << "the date and time column \"v\" holds \"n/a\" for a missing value, read as missing: record 4";
  add.newRow("timestamps with and without a UTC offset")
      << QStringList{"\"2024-01-02T01:04:05+00:00\"", "\"2024-06-01T00:00:00\""} << o
      << QStringList{"2024-01-02T01:04:05+00:00", "2024-06-01T00:00:00"}
      << "the column \"v\" holds date and time values and other text (\"2024-01-02T01:04:05+00:00\", "
         "\"2024-06-01T00:00:00\") and was kept as text: records 1, 2";
  add.newRow("times of day") << QStringList{"\"10:00:00\"", "\"-\"", "\"23:59:59.5\""} << o
                             << QStringList{"10:00:00", "<missing>", "23:59:59.5"}
                             << "the time column \"v\" holds \"-\" for a missing value, read as missing: record 2";
  add.newRow("UUIDs") << QStringList{"\"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11\"", "null",
                                     "\"B0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A12\""}
                      << o
                      << QStringList{"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "<missing>",
                                     "b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12"}
                      << "";
  add.newRow("a UUID and a word") << QStringList{"\"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11\"", "\"none yet\""} << o
                                  << QStringList{"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "none yet"} << "";
  {
    // An odd value far past the engine's sample of UUIDs and of times.
    QStringList uuids, uuid_cells, times, time_cells;
    for (int i = 1; i <= 30000; ++i) {
      const QString u = QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-%1").arg(i, 12, 10, QLatin1Char('0'));
      const QString t = QTime(0, 0).addSecs(i).toString(QStringLiteral("HH:mm:ss"));
      uuids << (i == 25000 ? QStringLiteral("\"none yet\"") : "\"" + u + "\"");
      uuid_cells << (i == 25000 ? QStringLiteral("none yet") : u);
      times << (i == 25000 ? QStringLiteral("\"soon\"") : "\"" + t + "\"");
      time_cells << (i == 25000 ? QStringLiteral("soon") : t);
    }
    add.newRow("a word among UUIDs at record 25000 of 30000") << uuids << o << uuid_cells << "";
    add.newRow("a word among times at record 25000 of 30000") << times << o << time_cells << "";
  }
  add.newRow("an impossible day among dates")
      << QStringList{"\"2024-02-28\"", "\"2024-02-30\"", "\"2024-03-01\""} << o
      << QStringList{"2024-02-28", "2024-02-30", "2024-03-01"}
      << "the column \"v\" holds date values and other text (\"2024-02-30\") and was kept as text: record 2";
  add.newRow("dates") << QStringList{"\"2024-01-02\"", "\"2024-12-31\""} << d << QStringList{"2024-01-02", "2024-12-31"}
                      << "";
  add.newRow("true, false and null") << QStringList{"true", "\"null\"", "false"} << "bool"
                                     << QStringList{"True", "<missing>", "False"}
                                     << "the true/false column \"v\" holds \"null\" for a missing value, read "
                                        "as missing: record 2";
  add.newRow("true and a word") << QStringList{"true", "\"yes\""} << "object" << QStringList{"true", "yes"}
                                << "the column \"v\" holds true/false values and other text (\"yes\") and was "
                                   "kept as text: record 2";
  // A string "\\N" is missing in every kind of key, as a dump's mark is in a delimited file, named with its key and
  // record.
  const QString dump = QStringLiteral(
      "the values \"\\N\" were read as missing (a database dump's mark for a missing value) in the column \"v\": "
      "record 2");
  const QString backslash_n = QStringLiteral("\"\\\\N\"");  // the JSON text of \N
  add.newRow("\\N among floats") << QStringList{"1.5", backslash_n, "2.5"} << "float64"
                                 << QStringList{"1.5", "<missing>", "2.5"} << dump;
  add.newRow("\\N among whole numbers and n/a")
      << QStringList{"1", backslash_n, "\"n/a\"", "3"} << "int64" << QStringList{"1", "<missing>", "<missing>", "3"}
      << dump +
             "; the number column \"v\" holds \"n/a\" for a missing "
             "value, read as missing: record 3";
  add.newRow("\\N among dates") << QStringList{"\"2024-01-02\"", backslash_n} << d
                                << QStringList{"2024-01-02", "<missing>"} << dump;
  add.newRow("\\N among words") << QStringList{"\"Ann\"", backslash_n, "\"\\\\Nx\""} << o
                                << QStringList{"Ann", "<missing>", "\\Nx"} << dump;
  // Beside arrays and objects, a string is text as its value and "\N" missing; the others are their JSON text.
  add.newRow("\\N among arrays and words") << QStringList{"[1, 2]", backslash_n, "\"abc\"", "{\"k\": \"\\\\N\"}"} << o
                                           << QStringList{"[1,2]", "<missing>", "abc", "{\"k\":\"\\\\N\"}"} << dump;
  add.newRow("numbers as written beside an array and a word")
      << QStringList{"1.50", "[1]", "\"x\"", "12345678901234567890123", "-0.0", "true"} << o
      << QStringList{"1.50", "[1]", "x", "12345678901234567890123", "-0.0", "true"} << "";
  add.newRow("words beside an array") << QStringList{"\"a \\\"b\\\"\"", "[\"x\"]", "\"7\"", "\"\""} << o
                                      << QStringList{"a \"b\"", "[\"x\"]", "7", ""} << "";
  // More digits of a second than a datetime column keeps: the column is text, named beside ordinary timestamps.
  add.newRow("a timestamp of nanoseconds beside a timestamp")
      << QStringList{"\"2024-01-02T03:04:05.123456789\"", "\"2024-01-02T03:04:06.5\""} << o
      << QStringList{"2024-01-02T03:04:05.123456789", "2024-01-02T03:04:06.5"}
      << "the column \"v\" holds date and time values and other text (\"2024-01-02T03:04:05.123456789\") and was "
         "kept as text: record 1";
  add.newRow("timestamps of nanoseconds beside two timestamps")
      << QStringList{"\"2024-01-02 03:04:05\"", "\"2024-01-02 03:04:05.123456789\"", "\"2024-01-02 03:04:05.1234567\"",
                     "\"2024-01-02 03:04:06\""}
      << o
      << QStringList{"2024-01-02 03:04:05", "2024-01-02 03:04:05.123456789", "2024-01-02 03:04:05.1234567",
                     "2024-01-02 03:04:06"}
      << "the column \"v\" holds date and time values and other text (\"2024-01-02 03:04:05.123456789\", "
         "\"2024-01-02 03:04:05.1234567\") and was kept as text: records 2, 3";
  add.newRow("a text of digits and dates stays text")
      << QStringList{"\"Ann\"", "\"2024-01-02\"", "\"Bob\""} << o << QStringList{"Ann", "2024-01-02", "Bob"} << "";
}

// Arrays and objects in a JSON key: `bytes` a file of records "id", "v" (an array of them, or one a line), `texts`
// the cells of "v": each array or object the file's own JSON text with no blanks, every digit as written, and beside
// them a string written like one in its quote marks, named.
inline void json_nested_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("texts");
  add.addColumn<QString>("note");  // after the file's name; "" for none
  for (const bool lines : {false, true}) {
    const auto file = [lines](const QStringList& values) {
      if (!lines) return json_records(values);
      QByteArray out;
      for (int i = 0; i < values.size(); ++i)
        out += QStringLiteral("{\"id\": %1, \"v\": %2}\n").arg(i + 1).arg(values[i]).toUtf8();
      return out;
    };
    const QString layout = lines ? QStringLiteral(", one record a line") : QStringLiteral(", an array of records");
    add.newRow(qPrintable("numbers inside arrays and objects" + layout))
        << file({"[1, 2.50]", "[12345678901234567890123, 1e400, -0.0, 2.5e-324]", "null",
                 "{\"k\": 1e5, \"s\": \"a\\u00e9 \\\"b\\\"\", \"l\": [true, null, 0.10]}", "[]"})
        << QStringList{"[1,2.50]", "[12345678901234567890123,1e400,-0.0,2.5e-324]", "<missing>",
                       "{\"k\":1e5,\"s\":\"a\u00e9 \\\"b\\\"\",\"l\":[true,null,0.10]}", "[]"}
        << "";
    add.newRow(qPrintable("strings written like arrays beside arrays" + layout))
        << file({"[1, 2]", "\"[1,2]\"", "\"x [1]\"", "{\"a\": 1}", "\"{\\\"a\\\": 1}\"", "7"})
        << QStringList{"[1,2]", "\"[1,2]\"", "x [1]", "{\"a\":1}", "\"{\\\"a\\\": 1}\"", "7"}
        << "the column \"v\" holds arrays or objects and strings written like them (\"[1,2]\", \"{\\\"a\\\": "
           "1}\"), shown in their quote marks: records 2, 5";
    for (const auto& [rows, at] : {std::pair{1000, 4}, std::pair{1000, 500}, std::pair{30000, 25000}}) {
      const QString where = QStringLiteral(" at record %1 of %2").arg(at).arg(rows);
      QStringList arrays, array_cells, numbers, number_cells;
      for (int i = 1; i <= rows; ++i) {
        arrays << (i == at ? QStringLiteral("\"[%1, %1.50]\"").arg(i) : QStringLiteral("[%1, %1.50]").arg(i));
        array_cells << (i == at ? QStringLiteral("\"[%1, %1.50]\"").arg(i) : QStringLiteral("[%1,%1.50]").arg(i));
        numbers << (i == at ? QStringLiteral("[1e400, 2.50]") : QStringLiteral("%1.50").arg(i));
        number_cells << (i == at ? QStringLiteral("[1e400,2.50]") : QStringLiteral("%1.50").arg(i));
      }
      add.newRow(qPrintable("a string written like an array among arrays" + layout + where))
          << file(arrays) << array_cells
          << QStringLiteral(
                 "the column \"v\" holds arrays or objects and strings written like them (\"[%1, %1.50]\"), shown in "
                 "their quote marks: record %1")
                 .arg(at);
      add.newRow(qPrintable("an array among numbers" + layout + where)) << file(numbers) << number_cells << "";
      // One object of other keys among objects of the same: each shows only its own keys.
      QStringList objects, object_cells;
      for (int i = 1; i <= rows; ++i) {
        objects << QStringLiteral("{\"%1\": %2}").arg(i == at ? "b" : "a").arg(i);
        object_cells << QStringLiteral("{\"%1\":%2}").arg(i == at ? "b" : "a").arg(i);
      }
      add.newRow(qPrintable("an object of other keys among objects" + layout + where))
          << file(objects) << object_cells << "";
    }
    // Objects whose keys differ, or whose keys come in another order, at one place: a value, an array's element,
    // an object inside an object.
    add.newRow(qPrintable("objects of different keys" + layout))
        << file({"{\"a\": 1}", "{\"b\": 2}", "null", "{\"a\": 3, \"b\": 4}", "{\"b\": 5, \"a\": 6}", "{}"})
        << QStringList{"{\"a\":1}", "{\"b\":2}", "<missing>", "{\"a\":3,\"b\":4}", "{\"b\":5,\"a\":6}", "{}"} << "";
    add.newRow(qPrintable("arrays of objects of different keys" + layout))
        << file({"[{\"a\": 1}, {\"b\": 2}]", "[]", "[{\"a\": 3}]"})
        << QStringList{"[{\"a\":1},{\"b\":2}]", "[]", "[{\"a\":3}]"} << "";
    add.newRow(qPrintable("objects of different keys inside objects" + layout))
        << file({"{\"o\": {\"p\": 1}, \"n\": 2}", "{\"o\": {\"q\": [3]}, \"n\": 4}"})
        << QStringList{"{\"o\":{\"p\":1},\"n\":2}", "{\"o\":{\"q\":[3]},\"n\":4}"} << "";
    // A key twice in an object, or keys that differ only in letter case: each object as written, every key kept.
    add.newRow(qPrintable("objects holding a key twice" + layout))
        << file({"{\"k\": 1, \"k\": 2}", "{\"k\": 3, \"k\": 4}"})
        << QStringList{"{\"k\":1,\"k\":2}", "{\"k\":3,\"k\":4}"} << "";
    add.newRow(qPrintable("an object holding a key twice among others" + layout))
        << file({"{\"k\": 1}", "{\"k\": 2, \"j\": 5, \"k\": 3}"})
        << QStringList{"{\"k\":1}", "{\"k\":2,\"j\":5,\"k\":3}"} << "";
    add.newRow(qPrintable("objects whose keys differ only in case" + layout))
        << file({"{\"x\": 1, \"X\": 2}", "{\"x\": 3, \"X\": 4}"})
        << QStringList{"{\"x\":1,\"X\":2}", "{\"x\":3,\"X\":4}"} << "";
    add.newRow(qPrintable("arrays of objects holding a key twice" + layout))
        << file({"[{\"k\": 1, \"k\": 2}]", "[{\"k\": 3, \"k\": 4}, {\"k\": 5, \"k\": 6}]"})
        << QStringList{"[{\"k\":1,\"k\":2}]", "[{\"k\":3,\"k\":4},{\"k\":5,\"k\":6}]"} << "";
  }
  add.newRow("objects of different keys, one object of arrays")
      << QByteArray(R"({"id": [1, 2, 3], "v": [{"a": 1}, {"b": 2}, null]})")
      << QStringList{"{\"a\":1}", "{\"b\":2}", "<missing>"}
      << "the file is one object of arrays: each array was read as a column";
}

// Workbook number cells (numbers_workbook of "numbers" and "texts") and their read: numbers, texts, type, cells,
// note.
inline void workbook_number_cells_rows(TableRows& add) {
  add.addColumn<QStringList>("numbers");  // the <v> texts of number cells
  add.addColumn<QStringList>("texts");    // text cells after them
  add.addColumn<QString>("type");
  add.addColumn<QStringList>("cells");
  add.addColumn<QString>("note");
  const QString o = QStringLiteral("object");
  add.newRow("a whole number with an exponent beside text")
      << QStringList{"6.21997647042339e+16", "7"} << QStringList{"x"} << o << QStringList{"62199764704233900", "7", "x"}
      << "the column \"v\" holds number values and other text (\"x\") and was kept as text: row 4";
  // Text cells beside number cells: words for a missing value are missing, as in a delimited file; other words keep
  // the column as text, named where the numbers are more.
  add.newRow("\\N among floats") << QStringList{"1.5", "2.5"} << QStringList{"\\N"} << "float64"
                                 << QStringList{"1.5", "2.5", "<missing>"}
                                 << "the values \"\\N\" were read as missing (a database dump's mark for a missing "
                                    "value) in the column \"v\": row 4";
  add.newRow("n/a among whole numbers") << QStringList{"7", "12"} << QStringList{"n/a"} << "int64"
                                        << QStringList{"7", "12", "<missing>"}
                                        << "the number column \"v\" holds \"n/a\" for a missing value, read as "
                                           "missing: row 4";
  add.newRow("NA among floats") << QStringList{"1.5"} << QStringList{"NA"} << "float64"
                                << QStringList{"1.5", "<missing>"}
                                << "the number column \"v\" holds \"NA\" for a missing value, read as missing: row 3";
  add.newRow("#N/A among floats") << QStringList{"1.5", "2.5"} << QStringList{"#N/A"} << "float64"
                                  << QStringList{"1.5", "2.5", "<missing>"}
                                  << "the number column \"v\" holds \"#N/A\" for a missing value, read as missing: "
                                     "row 4";
  add.newRow("a word among numbers") << QStringList{"7", "12"} << QStringList{"abc"} << o
                                     << QStringList{"7", "12", "abc"}
                                     << "the column \"v\" holds number values and other text (\"abc\") and was kept "
                                        "as text: row 4";
  add.newRow("a number among words") << QStringList{"7"} << QStringList{"abc", "def"} << o
                                     << QStringList{"7", "abc", "def"} << "";
  add.newRow("a whole number with an exponent in an integer column")
      << QStringList{"1.234567890123457e+17", "7"} << QStringList{} << "int64" << QStringList{"123456789012345700", "7"}
      << "";
  add.newRow("2.5e-324") << QStringList{"2.5e-324", "1.5"} << QStringList{} << o << QStringList{"2.5e-324", "1.5"}
                         << "the column \"v\" holds numbers beyond the range of a float (\"2.5e-324\") and was kept "
                            "as text";
  add.newRow("1e400") << QStringList{"1e400", "1.5"} << QStringList{} << o << QStringList{"1e400", "1.5"}
                      << "the column \"v\" holds numbers beyond the range of a float (\"1e400\") and was kept "
                         "as text";
  add.newRow("a 20-digit whole number")
      << QStringList{"12345678901234567890", "7"} << QStringList{} << o << QStringList{"12345678901234567890", "7"}
      << "the column \"v\" holds whole numbers beyond the 64-bit range and was kept as text so that every value "
         "stays exact";
  add.newRow("short numbers") << QStringList{"1.5", "-2"} << QStringList{} << "float64" << QStringList{"1.5", "-2.0"}
                              << "";
}

// Files holding a dump's "\N" for a missing value among other values: the note names each column holding it and its
// lines, wherever the values stand. Rows as file_lines_columns'.
inline void dump_null_lines_rows(TableRows& add) {
  const QString dump =
      QStringLiteral("the values \"\\N\" were read as missing (a database dump's mark for a missing value) in the ");
  // An `id,x,day` file of floats and dates whose x is "\N" at the rows of `x_at` and day at `day_at`.
  const auto file = [](char sep, int rows, const QList<int>& x_at, const QList<int>& day_at, QStringList& cells) {
    QByteArray b = QByteArray("id") + sep + "x" + sep + "day\n";
    for (int i = 1; i <= rows; ++i) {
      const bool nx = x_at.contains(i), nd = day_at.contains(i);
      b += QByteArray::number(i) + sep + (nx ? QByteArray("\\N") : float_of(i)) + sep +
           (nd ? QByteArray("\\N") : date_of(i).toUtf8()) + "\n";
      cells << QStringLiteral("%1|%2|%3").arg(i).arg(nx ? QString() : float_cell(i), nd ? QString() : date_of(i));
    }
    return b;
  };
  const QStringList types{"int64", "float64", "datetime64[ns]"};
  for (const auto& [sep, rows, at] :
       {std::tuple{',', 4, 1}, std::tuple{',', 4, 4}, std::tuple{',', 1000, 500}, std::tuple{';', 1000, 500},
        std::tuple{'\t', 1000, 1000}, std::tuple{',', 30000, 20481}, std::tuple{',', 30000, 30000}}) {
    QStringList cells;
    const QByteArray b = file(sep, rows, {at}, {}, cells);
    add.addRow("\\N in a float column at row %d of %d (separator %s)", at, rows,
               sep == '\t' ? "tab" : QByteArray(1, sep).constData())
        << (sep == '\t' ? QStringLiteral("f.tsv") : QStringLiteral("f.csv")) << b << QStringList{"id", "x", "day"}
        << types << cells
        << QStringLiteral("f.%1: %2column \"x\": line %3.").arg(sep == '\t' ? "tsv" : "csv", dump).arg(at + 1)
        << qint64(1);
  }
  {
    QStringList cells;
    const QByteArray b = file(',', 30000, {2, 25000}, {3}, cells);
    add.newRow("\\N in a float and a date column, far apart")
        << QStringLiteral("f.csv") << b << QStringList{"id", "x", "day"} << types << cells
        << "f.csv: " + dump + "columns \"x\" (lines 3, 25001), \"day\" (line 4)." << qint64(1);
  }
}

// Apostrophe-quoted files whose one value a backslash before its line end carries over two lines (as a dump writes
// it), the value at row `at` of `rows`; `escaped_at`, a row whose apostrophes inside the value a backslash escapes
// (0: none). The joined copy is typed by its own counts: one read.
inline void apostrophes_over_escaped_line_ends_rows(TableRows& add) {
  add.add_file_read_columns();
  struct Case {
    int rows, at, escaped_at;
    bool comma = false;  // a separator in the value beside its line end
  };
  const QList<Case> cases{{12, 5, 0},        {30000, 25000, 0}, {1000, 500, 700},
                          {30000, 25000, 4}, {12, 5, 0, true},  {1000, 500, 0, true}};
  for (const Case& c : cases) {
    QByteArray b = "id,name,v\n";
    QStringList cells;
    for (int i = 1; i <= c.rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      const QByteArray value = i == c.at           ? (c.comma ? "first\\\nsecond, " : "first\\\nsecond ") + n
                               : i == c.escaped_at ? "say \\'hi\\' " + n
                                                   : "name " + n;
      b += n + ",'" + value + "'," + n + ".5\n";
      const QString cell =
          i == c.at ? (c.comma ? QStringLiteral("first\nsecond, %1") : QStringLiteral("first\nsecond %1")).arg(i)
          : i == c.escaped_at ? QStringLiteral("say 'hi' %1").arg(i)
                              : QStringLiteral("name %1").arg(i);
      cells << QStringLiteral("%1|%2|%3.5").arg(i).arg(cell).arg(i);
    }
    const qint64 line = c.at + 1;
    QString note = QStringLiteral(
                       "f.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or a "
                       "doubled apostrophe inside a value: line %1; 1 line break written as \"\\\" before the line end "
                       "was read as a line break in its value: line %1")
                       .arg(line);
    // The joined value keeps its two lines: a row below it stands a line further down.
    if (c.escaped_at > 0)
      note += QStringLiteral("; apostrophes inside values were written escaped with \"\\\": line %1")
                  .arg(c.escaped_at + 1 + (c.escaped_at > c.at ? 1 : 0));
    if (c.comma)
      add.addRow("a line end escaped beside a separator at row %d of %d", c.at, c.rows)
          << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"} << cells << note + "."
          << qint64(1);
    else if (c.escaped_at > 0)
      add.addRow("a line end escaped at row %d of %d, apostrophes escaped at row %d", c.at, c.rows, c.escaped_at)
          << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"} << cells << note + "."
          << qint64(1);
    else
      add.addRow("a line end escaped at row %d of %d", c.at, c.rows)
          << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"} << cells << note + "."
          << qint64(1);
  }
}

}  // namespace tavrix_test::reader_tables
