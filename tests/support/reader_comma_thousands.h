#pragma once

// Numbers written with commas between thousands ("1,234,567", "12,345.67"), in files of every separator: the files
// and what the worksheet reads of each, shared by the reader test and the exported reader's cases.

#include "support/reader_tables.h"

namespace tavrix_test::reader_tables {

// `n` written with commas between its groups of three digits ("1234567" -> "1,234,567").
inline QByteArray comma_grouped(qint64 n) {
  QByteArray digits = QByteArray::number(n), out;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A file of one column of numbers with commas between thousands, most of them with commas: the commas are no
// separator. Of two and three rows, and of 300 and 1,000 rows of millions (every third negative) with the odd value at
// row 4 and a negative million last. bytes, columns, types, rows, warning, reads.
inline void comma_thousands_one_column_rows(TableRows& add) {
  const QString read_note =
      QStringLiteral("f.csv: the column \"v\" was read as numbers with a comma between thousands.");
  add.addRow("one column, two millions") << QByteArray("v\n1,234,567\n-2,000,000\n") << QStringList{"v"}
                                         << QStringList{"int64"} << QStringList{"1234567", "-2000000"} << read_note
                                         << qint64(1);
  add.addRow("one column, three millions")
      << QByteArray("v\n1,234,567\n-2,000,000\n3,000,000\n") << QStringList{"v"} << QStringList{"int64"}
      << QStringList{"1234567", "-2000000", "3000000"} << read_note << qint64(1);
  struct Case {
    const char* name;
    QByteArray odd;
    QString odd_cell, type, note;
  };
  const QList<Case> cases{
      {"a whole number", "15", "15", "int64", read_note},
      {"a comma before three digits", "1,234", "1234", "int64", read_note},
      {"a decimal point", "1,234.5", "1234.5", "float64", read_note},
      {"a word for a missing value", "NA", "", "int64",
       read_note.chopped(1) + "; the number column \"v\" holds \"NA\" for a missing value, read as missing: line 5."},
  };
  for (const int rows : {300, 1000})
    for (const Case& k : cases) {
      QByteArray bytes = "v\n";
      QStringList cells;
      for (int i = 1; i <= rows; ++i) {
        const qint64 n = (i % 3 == 0 ? -1 : 1) * (1000000 + qint64(i) * 1111);
        const QByteArray v = i == 4      ? k.odd
                             : i == rows ? QByteArray("-2,000,000")
                                         : (n < 0 ? "-" : "") + comma_grouped(std::abs(n));
        bytes += v + "\n";
        const QString whole = i == rows ? QStringLiteral("-2000000") : QString::number(n);
        cells << (i == 4 ? k.odd_cell : k.type == "float64" ? whole + ".0" : whole);
      }
      add.addRow("one column, %s at row 4 of %d", k.name, rows)
          << bytes << QStringList{"v"} << QStringList{k.type} << cells << k.note << qint64(1);
    }
}

// A file of one column whose every comma stands alone before three digits ("12,345", "2,000"), or of no line of names:
// one column still, its commas between thousands (said where each could be a decimal comma). Short, and of 300 and
// 1,000 rows with a whole number at row 4; a decimal comma or a million far down a file of 30,000 such rows decides the
// column as the counts read it. bytes, columns, types, rows, warning, reads.
inline void comma_groups_one_column_rows(TableRows& add) {
  const auto doubt = [](const QString& name, const QString& example, const QList<qint64>& lines) {
    return QStringLiteral(
               "f.csv: the column \"%1\" holds numbers such as \"%2\" whose comma could be a decimal comma; "
               "it was read as a comma between thousands: %3.")
        .arg(name, example, listed_lines(lines));
  };
  const QString data = QStringLiteral(
      "f.csv: the first line was read as data, not as column names (its values hold digits and no letters, like the "
      "rows below); ");
  add.addRow("one column of commas before three digits")
      << QByteArray("v\n12,345\n2,000\n7,500\n") << QStringList{"v"} << QStringList{"int64"}
      << QStringList{"12345", "2000", "7500"} << doubt("v", "12,345", {2, 3, 4}) << qint64(1);
  add.addRow("one column of millions, no line of names")
      << QByteArray("1,234,567\n-2,000,000\n3,000,000\n") << QStringList{"column0"} << QStringList{"int64"}
      << QStringList{"1234567", "-2000000", "3000000"}
      << data + "the column \"column0\" was read as numbers with a comma between thousands." << qint64(1);
  const auto groups = [](int i) { return 1000 + qint64(i) * 37 % 998000; };
  for (const int rows : {300, 1000}) {
    QByteArray bytes = "v\n", bare, named;
    QStringList cells, bare_cells, named_cells;
    QList<qint64> lines;
    for (int i = 1; i <= rows; ++i) {
      bytes += (i == 4 ? QByteArray("15") : comma_grouped(groups(i))) + "\n";
      cells << (i == 4 ? QStringLiteral("15") : QString::number(groups(i)));
      if (i != 4) lines << i + 1;
      const qint64 n = 1000000 + qint64(i) * 1111;
      bare += comma_grouped(n) + "\n";
      bare_cells << QString::number(n);
    }
    add.addRow("one column of commas before three digits, a whole number at row 4 of %d", rows)
        << bytes << QStringList{"v"} << QStringList{"int64"} << cells << doubt("v", "1,037", lines) << qint64(1);
    add.addRow("one column of millions, no line of names, of %d rows", rows)
        << bare << QStringList{"column0"} << QStringList{"int64"} << bare_cells
        << data + "the column \"column0\" was read as numbers with a comma between thousands." << qint64(1);
  }
  struct Odd {
    const char* name;
    QByteArray odd;
    QString cell, type, note;
  };
  const QList<Odd> odds{
      {"a decimal comma", "2,5", "2.5", "float64",
       QStringLiteral("f.csv: the column \"v\" was read as numbers written with a decimal comma.")},
      {"a million", "1,234,567", "1234567", "int64",
       QStringLiteral("f.csv: the column \"v\" was read as numbers with a comma between thousands.")},
  };
  for (const Odd& k : odds)
    for (const int at : {20481, 30000}) {
      QByteArray bytes = "v\n";
      QStringList cells;
      for (int i = 1; i <= 30000; ++i) {
        bytes += (i == at ? k.odd : comma_grouped(groups(i))) + "\n";
        const qint64 n = groups(i);
        // Read as a decimal comma, "12,500" is 12.5 and "2,000" is 2.0.
        QString point = QString::number(n / 1000.0, 'g', QLocale::FloatingPointShortest);
        if (!point.contains('.')) point += ".0";
        cells << (i == at ? k.cell : k.type == "float64" ? point : QString::number(n));
      }
      add.addRow("one column of commas before three digits, %s at row %d of 30000", k.name, at)
          << bytes << QStringList{"v"} << QStringList{k.type} << cells << k.note << qint64(1);
    }
}

// A file of one column of decimal commas, short, and long with dots between thousands at row 4.
inline void decimal_comma_one_column_rows(TableRows& add) {
  const QString note = QStringLiteral("f.csv: the column \"v\" was read as numbers written with a decimal comma.");
  add.addRow("one column of decimal commas")
      << QByteArray("v\n0,1\n2,5\n1.234,5\n") << QStringList{"v"} << QStringList{"float64"}
      << QStringList{"0.1", "2.5", "1234.5"} << note << qint64(1);
  for (const int rows : {300, 1000}) {
    QByteArray bytes = "v\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      bytes += i == 4 ? QByteArray("1.234,5\n") : i == rows ? QByteArray("-7,5\n") : QByteArray::number(i) + ",25\n";
      cells << (i == 4      ? QStringLiteral("1234.5")
                : i == rows ? QStringLiteral("-7.5")
                            : QStringLiteral("%1.25").arg(i));
    }
    add.addRow("one column of decimal commas, dots between thousands at row 4 of %d", rows)
        << bytes << QStringList{"v"} << QStringList{"float64"} << cells << note << qint64(1);
  }
}

// A comma file of no line of names whose every line is two whole numbers, not every comma before three digits: two
// columns, as in any comma file, however few digits stand on either side. bytes, columns, types, rows, warning, reads.
inline void digit_pairs_rows(TableRows& add) {
  const QString note =
      QStringLiteral("f.csv: the first line was read as data, not as column names (it looks like the other rows).");
  const QStringList columns{"column0", "column1"}, types{"int64", "int64"};
  add.addRow("two columns of one digit each, no line of names")
      << QByteArray("1,2\n3,4\n5,6\n7,8\n") << columns << types << QStringList{"1|2", "3|4", "5|6", "7|8"} << note
      << qint64(1);
  add.addRow("two columns of two digits each, no line of names")
      << QByteArray("10,20\n30,40\n50,60\n") << columns << types << QStringList{"10|20", "30|40", "50|60"} << note
      << qint64(1);
  add.addRow("two columns, three digits after most commas, no line of names")
      << QByteArray("1,234\n5,678\n9,10\n") << columns << types << QStringList{"1|234", "5|678", "9|10"} << note
      << qint64(1);
  QByteArray bytes;
  QStringList cells;
  for (int i = 1; i <= 1000; ++i) {
    bytes += QByteArray::number(i) + "," + QByteArray::number(i % 7 * 10) + "\n";
    cells << QStringLiteral("%1|%2").arg(i).arg(i % 7 * 10);
  }
  add.addRow("two columns, no line of names, of 1000 rows") << bytes << columns << types << cells << note << qint64(1);
  // A sign is part of the number on either side of the comma.
  add.addRow("two columns, every first number negative, no line of names")
      << QByteArray("-1,5\n-2,5\n-3,5\n") << columns << types << QStringList{"-1|5", "-2|5", "-3|5"} << note
      << qint64(1);
  add.addRow("two columns, some first numbers signed, no line of names")
      << QByteArray("-1,5\n2,3\n+4,6\n") << columns << types << QStringList{"-1|5", "2|3", "4|6"} << note << qint64(1);
  // One number with commas between its thousands among the pairs, wherever it stands: a row of three fields, named by
  // its line. Of 1,000 and 30,000 rows, the first numbers unsigned and negative.
  struct Place {
    int rows, at;
  };
  for (const bool negative : {false, true})
    for (const Place p : {Place{30000, 4}, Place{1000, 500}, Place{30000, 25000}}) {
      if (!negative && p.at == 25000) continue;
      QByteArray b;
      QStringList all;
      for (int i = 1; i <= p.rows; ++i) {
        const qint64 n = negative ? -i : i;
        b +=
            i == p.at ? QByteArray("1,234,567\n") : QByteArray::number(n) + "," + QByteArray::number(i % 7 * 10) + "\n";
        all << (i == p.at ? QStringLiteral("1|234|567") : QStringLiteral("%1|%2|").arg(n).arg(i % 7 * 10));
      }
      // The added column is typed by its values wherever the row stands.
      const QString third = QStringLiteral("int64");
      add.addRow("two columns%s, no line of names, a grouped number at row %d of %d",
                 negative ? ", the first negative" : "", p.at, p.rows)
          << b << columns + QStringList{"column2"} << types + QStringList{third} << all
          << note.chopped(1) +
                 QStringLiteral("; 1 row had more fields, kept in the added column \"column2\": line %1.").arg(p.at)
          << qint64(1);
    }
}

// Decimal commas ("0,5") with one odd value, at rows 4, 20,481 and 30,000 of 30,000 and at row 500 of 1,000, in a file
// of that column alone and beside an id in a semicolon and a tab file. A number with commas between thousands reads
// the comma the other way: the column is text, the number named with its line. A whole number no float holds makes
// the column an exact decimal.
inline void mixed_commas_rows(TableRows& add) {
  const auto rain = [](int i) { return QByteArray::number(i % 97) + "," + QByteArray::number(i % 10); };
  const QString text_note = QStringLiteral(
      "f.csv: the column \"rain\" holds number values and other text (\"%1\") and was kept as text: line %2.");
  struct Case {
    const char* name;
    QByteArray odd;
    QString odd_cell;  // "" where the column is text
  };
  const QList<Case> cases{
      {"a grouped million", "1,234,567", ""},
      {"a grouped number with a point", "1,234.5", ""},
      {"twenty-four digits", "123456789012345678901234", "123456789012345678901234.0"},
  };
  struct Place {
    int rows, at;
  };
  for (const Case& k : cases)
    for (const Place p : {Place{30000, 4}, Place{30000, 20481}, Place{30000, 30000}, Place{1000, 500}}) {
      const bool text = k.odd_cell.isEmpty();
      const auto cell = [&](int i) {
        return text ? QString::fromUtf8(rain(i)) : QStringLiteral("%1.%2").arg(i % 97).arg(i % 10);
      };
      const QString note =
          text ? text_note.arg(QString::fromUtf8(k.odd)).arg(p.at + 1)
               : QStringLiteral("f.csv: the column \"rain\" was read as numbers written with a decimal comma.");
      const QString type = text ? QStringLiteral("object") : QStringLiteral("decimal");
      QByteArray bytes = "rain\n";
      QStringList cells;
      for (int i = 1; i <= p.rows; ++i) {
        bytes += (i == p.at ? k.odd : rain(i)) + "\n";
        cells << (i != p.at ? cell(i) : text ? QString::fromUtf8(k.odd) : k.odd_cell);
      }
      add.addRow("one column of decimal commas, %s at row %d of %d", k.name, p.at, p.rows)
          << bytes << QStringList{"rain"} << QStringList{type} << cells << note << qint64(1);
      for (const char sep : {';', '\t'}) {
        QStringList two;
        const QByteArray b =
            values_file(QByteArray("id") + sep + "rain", sep, p.rows, rain, cell, {{p.at, k.odd}}, two);
        if (!text) two[p.at - 1] = QStringLiteral("%1|%2").arg(p.at).arg(k.odd_cell);
        add.addRow("%s, decimal commas, %s at row %d of %d", sep == ';' ? "semicolon" : "tab", k.name, p.at, p.rows)
            << b << QStringList{"id", "rain"} << QStringList{"int64", type} << two << note << qint64(1);
      }
    }
}

// A comma file whose numbers hold a comma, each quoted: decimal commas ("0,5", "1.234,5") and commas alone before
// three digits ("12,345") read by the column's counts as in a file of any other separator, at rows 4, 20,481 and
// 30,000 of 30,000 and at row 500 of 1,000. A comma read both ways in one column keeps it as text, named with the line.
inline void quoted_commas_rows(TableRows& add) {
  const auto quoted = [](const QByteArray& v) { return '"' + v + '"'; };
  const auto rain = [](int i) { return QByteArray::number(i % 97) + "," + QByteArray::number(i % 10); };
  const auto rain_cell = [](int i) { return QStringLiteral("%1.%2").arg(i % 97).arg(i % 10); };
  const auto groups = [](int i) { return comma_grouped(1000 + qint64(i) * 37 % 998000); };
  const auto groups_cell = [](int i) { return QString::number(1000 + qint64(i) * 37 % 998000); };
  const QString comma_note =
      QStringLiteral("f.csv: the column \"v\" was read as numbers written with a decimal comma.");
  const QString text_note = QStringLiteral(
      "f.csv: the column \"v\" holds number values and other text (\"%1\") and was kept as text: line %2.");
  const QString zero_note = QStringLiteral(
      "f.csv: the column \"v\" holds whole numbers written with a leading zero (\"%1\") and was kept as text, as "
      "written: line %2.");
  struct Case {
    const char* name;
    bool decimals;  // the other values decimal commas, else commas before three digits
    QByteArray odd;
    QString odd_cell;  // "" where the column is text
    QString type, note;
  };
  const QList<Case> cases{
      {"dots between thousands among decimal commas", true, "1.234,5", "1234.5", "float64", comma_note},
      {"a grouped million among decimal commas", true, "1,234,567", "", "object", text_note},
      {"a grouped number with a point among decimal commas", true, "1,234.5", "", "object", text_note},
      {"a whole number among commas before three digits", false, "15", "15", "int64"},
      {"a leading zero among commas before three digits", false, "007", "", "object", zero_note},
  };
  struct Place {
    int rows, at;
  };
  for (const Case& k : cases)
    for (const Place p : {Place{30000, 4}, Place{30000, 20481}, Place{30000, 30000}, Place{1000, 500}}) {
      const bool text = k.odd_cell.isEmpty();
      QStringList cells;
      const QByteArray odd = k.odd.contains(',') ? quoted(k.odd) : k.odd;
      const QByteArray bytes = values_file(
          "id,v", ',', p.rows, [&](int i) { return quoted(k.decimals ? rain(i) : groups(i)); },
          [&](int i) {
            if (text) return QString::fromUtf8(k.decimals ? rain(i) : groups(i));
            return k.decimals ? rain_cell(i) : groups_cell(i);
          },
          {{p.at, odd}}, cells);
      if (!text) cells[p.at - 1] = QStringLiteral("%1|%2").arg(p.at).arg(k.odd_cell);
      QString note = text ? k.note.arg(QString::fromUtf8(k.odd)).arg(p.at + 1) : k.note;
      if (!k.decimals && !text) {
        QList<qint64> lines;
        for (int i = 1; i <= p.rows; ++i)
          if (i != p.at) lines << i + 1;
        note = QStringLiteral(
                   "f.csv: the column \"v\" holds numbers such as \"%1\" whose comma could be a decimal comma; it "
                   "was read as a comma between thousands: %2.")
                   .arg(QString::fromUtf8(groups(1)), listed_lines(lines));
      }
      add.addRow("comma, quoted, %s, row %d of %d", k.name, p.at, p.rows)
          << bytes << QStringList{"id", "v"} << QStringList{"int64", k.type} << cells << note << qint64(1);
    }
}

// A file of one column whose lines are nearly all one field, a few holding commas inside their value ("1,2,3" among
// numbers, "ab,c" among words), with a line of names or none: one column wherever the odd line stands, a number
// column's odd value named as text among numbers, a word column's kept as it is. bytes, columns, types, rows, warning,
// reads.
inline void odd_comma_one_column_rows(TableRows& add) {
  // The header's word on a first line of data, as the file's size gives it.
  const auto data = [](int rows) {
    return rows > 20480 ? QStringLiteral(
                              "f.csv: the first line was read as data, not as column names (it looks like "
                              "the other rows)")
                        : QStringLiteral(
                              "f.csv: the first line was read as data, not as column names (its values "
                              "hold digits and no letters, like the rows below)");
  };
  const QString text_note =
      QStringLiteral("the column \"%1\" holds number values and other text (\"1,2,3\") and was kept as text: line %2.");
  struct Place {
    int rows, at;
  };
  for (const Place p : {Place{30000, 20481}, Place{30000, 30000}, Place{1000, 500}}) {
    for (const bool named : {true, false}) {
      QByteArray bytes = named ? "v\n" : "";
      QStringList cells;
      for (int i = 1; i <= p.rows; ++i) {
        const QByteArray v = i == p.at ? QByteArray("1,2,3") : QByteArray::number(i);
        bytes += v + "\n";
        cells << QString::fromUtf8(v);
      }
      const QString column = named ? QStringLiteral("v") : QStringLiteral("column0");
      // Without a line of names the first row is data: the odd row's line is one higher than under a header.
      const QString note = named ? QStringLiteral("f.csv: ") + text_note.arg(column).arg(p.at + 1)
                                 : data(p.rows) + QStringLiteral("; ") + text_note.arg(column).arg(p.at);
      add.addRow("one column of numbers, %s, commas at row %d of %d", named ? "named" : "no line of names", p.at,
                 p.rows)
          << bytes << QStringList{column} << QStringList{"object"} << cells << note << qint64(1);
    }
    // Words are text whatever they hold: nothing to say.
    if (p.rows == 1000) continue;
    QByteArray bytes = "v\n";
    QStringList cells;
    for (int i = 1; i <= p.rows; ++i) {
      const QByteArray v = i == p.at ? QByteArray("ab,c") : "w" + QByteArray::number(i);
      bytes += v + "\n";
      cells << QString::fromUtf8(v);
    }
    add.addRow("one column of words, a comma at row %d of %d", p.at, p.rows)
        << bytes << QStringList{"v"} << QStringList{"object"} << cells << QString() << qint64(1);
  }
  // Numbers whose dot could separate thousands, alone and with a blank line (a missing value) far down: the doubt is
  // said.
  for (const Place p : {Place{1000, 0}, Place{30000, 20481}}) {
    QByteArray bytes = "v\n";
    QStringList cells;
    QList<qint64> lines;
    for (int i = 1; i <= p.rows; ++i) {
      const QByteArray v =
          i == p.at ? QByteArray() : QByteArray::number(i % 9 + 1) + "." + QByteArray::number(101 + i % 89 * 10);
      bytes += v + "\n";
      cells << QString::fromUtf8(v);
      if (i != p.at) lines << i + 1;
    }
    const QString note = QStringLiteral(
                             "f.csv: the column \"v\" holds numbers such as \"2.111\" whose dot could separate "
                             "thousands; it was read as a decimal point: %1.")
                             .arg(listed_lines(lines));
    if (p.at == 0)
      add.addRow("one column of dots before three digits, of %d rows", p.rows)
          << bytes << QStringList{"v"} << QStringList{"float64"} << cells << note << qint64(1);
    else
      add.addRow("one column of dots before three digits, a blank line at row %d of %d", p.at, p.rows)
          << bytes << QStringList{"v"} << QStringList{"float64"} << cells << note << qint64(1);
  }
}

// Commas alone before three digits ("1,037") beside a whole number of more digits than the counts keep apart, in a
// tab and a semicolon file, at rows 4, 20,481 and 30,000 of 30,000 and at row 500 of 1,000: read as decimal commas in
// an exact decimal column, the doubt said as without the whole number. bytes, columns, types, rows, warning, reads.
inline void groups_beside_long_whole_rows(TableRows& add) {
  const auto group = [](int i) { return 1000 + qint64(i) * 37 % 998000; };
  struct Place {
    int rows, at;
  };
  for (const QByteArray& whole : {QByteArray("1234567890123456789"), QByteArray("12345678901234567890123")})
    for (const char sep : {'\t', ';'})
      for (const Place p : {Place{30000, 4}, Place{30000, 20481}, Place{30000, 30000}, Place{1000, 500}}) {
        QStringList cells;
        QList<qint64> lines;
        for (int i = 1; i <= p.rows; ++i)
          if (i != p.at) lines << i + 1;
        const QByteArray bytes = values_file(
            QByteArray("id") + sep + "v", sep, p.rows, [&](int i) { return comma_grouped(group(i)); },
            [&](int i) { return QStringLiteral("%1.%2").arg(group(i) / 1000).arg(group(i) % 1000, 3, 10, QChar('0')); },
            {{p.at, whole}}, cells);
        cells[p.at - 1] = QStringLiteral("%1|%2.000").arg(p.at).arg(QString::fromLatin1(whole));
        add.addRow("%s, commas before three digits beside %d plain digits, row %d of %d",
                   sep == '\t' ? "tab" : "semicolon", int(whole.size()), p.at, p.rows)
            << bytes << QStringList{"id", "v"} << QStringList{"int64", "decimal"} << cells
            << QStringLiteral(
                   "f.csv: the column \"v\" holds numbers such as \"1,037\" whose comma could separate thousands; it "
                   "was read as a decimal comma: %1.")
                   .arg(listed_lines(lines))
            << qint64(1);
      }
}

// A whole number beyond 64 bits among whole numbers, at rows 4, 20,481 and 30,000 of 30,000 and at row 500 of 1,000,
// in a comma, tab and semicolon file: the column is text, as written, and the note names the line; two such columns
// are named each with its own lines. bytes, columns, types, rows, warning, reads.
inline void wide_whole_rows(TableRows& add) {
  const QByteArray wide = "123456789012345678901234";
  const QString note = QStringLiteral(
      "the column \"%1\" holds whole numbers beyond the 64-bit range and was kept as text so that every value stays "
      "exact: %2");
  struct Place {
    int rows, at;
  };
  for (const char sep : {',', '\t', ';'})
    for (const Place p : {Place{30000, 4}, Place{30000, 20481}, Place{30000, 30000}, Place{1000, 500}}) {
      QStringList cells;
      const QByteArray bytes = values_file(
          QByteArray("id") + sep + "v", sep, p.rows, [](int i) { return QByteArray::number(i * 7); },
          [](int i) { return QString::number(i * 7); }, {{p.at, wide}}, cells);
      add.addRow("%s, a whole number beyond 64 bits at row %d of %d",
                 sep == ','    ? "comma"
                 : sep == '\t' ? "tab"
                               : "semicolon",
                 p.at, p.rows)
          << bytes << QStringList{"id", "v"} << QStringList{"int64", "object"} << cells
          << QStringLiteral("f.csv: ") + note.arg("v").arg(QStringLiteral("line %1").arg(p.at + 1)) + "." << qint64(1);
    }
  QByteArray bytes = "id,v,w\n";
  QStringList cells;
  for (int i = 1; i <= 1000; ++i) {
    const QByteArray v = i % 100 == 0 ? wide : QByteArray::number(i), w = i == 9 ? wide : QByteArray::number(i);
    bytes += QByteArray::number(i) + "," + v + "," + w + "\n";
    cells << QString::fromUtf8(QByteArray::number(i) + "|" + v + "|" + w);
  }
  add.addRow("comma, whole numbers beyond 64 bits in two columns, of 1000 rows")
      << bytes << QStringList{"id", "v", "w"} << QStringList{"int64", "object", "object"} << cells
      << QStringLiteral("f.csv: ") + note.arg("v", "lines 101, 201, 301, 401, 501, 601, 701, 801, 901, 1001") + "; " +
             note.arg("w", "line 10") + "."
      << qint64(1);
}

// One odd value among numbers of one form, at rows 4, 20,481 and 30,000 of 30,000 and at row 500 of 1,000, in a tab,
// comma (each value holding a comma quoted), pipe and semicolon file. bytes, columns, types, rows, warning, reads.
inline void comma_thousands_rows(TableRows& add) {
  add.add_file_read_columns();
  const auto millions = [](int i) { return comma_grouped(1000000 + qint64(i) * 1111); };
  const auto millions_cell = [](int i) { return QString::number(1000000 + qint64(i) * 1111); };
  const auto pointed = [millions](int i) { return millions(i) + ".25"; };
  const auto pointed_cell = [millions_cell](int i) { return millions_cell(i) + ".25"; };
  // "1,001" ... "999,999": a comma alone before three digits, which could as well be a decimal comma.
  const auto groups = [](int i) { return comma_grouped(1000 + qint64(i) * 37 % 998000); };
  const auto groups_cell = [](int i) { return QString::number(1000 + qint64(i) * 37 % 998000); };
  const auto wholes = [](int i) { return QByteArray::number(i % 1000); };
  const auto wholes_cell = [](int i) { return QString::number(i % 1000); };
  struct Case {
    const char* name;
    std::function<QByteArray(int)> value;
    std::function<QString(int)> cell;
    QByteArray odd;
    QString odd_cell;  // the odd value as read; "" where the column is text
    QString type;
    QString note = {};  // the note where the column is text; "" for the note naming a value of no number
  };
  const QString read_note =
      QStringLiteral("f.csv: the column \"v\" was read as numbers with a comma between thousands.");
  const QString text_note = QStringLiteral(
      "f.csv: the column \"v\" holds number values and other text (\"%1\") and was kept as text: line %2.");
  const QString long_note = QStringLiteral(
      "f.csv: the column \"v\" holds numbers with commas between thousands of more digits than a float keeps and "
      "than an exact decimal of 38 digits holds (\"%1\") and was kept as text so that every digit stays: line %2.");
  const QString beyond_note = QStringLiteral(
      "f.csv: the column \"v\" holds numbers beyond the range of a float (\"%1\") and was kept as text: line %2.");
  const QString zero_note = QStringLiteral(
      "f.csv: the column \"v\" holds whole numbers written with a leading zero (\"%1\") and was kept as text, as "
      "written: line %2.");
  const auto hundredths = [millions_cell](int i) { return millions_cell(i) + ".00"; };
  const QList<Case> cases{
      {"a million among commas before three digits", groups, groups_cell, "1,234,567", "1234567", "int64"},
      {"a million among whole numbers", wholes, wholes_cell, "1,234,567", "1234567", "int64"},
      {"a decimal point among millions", millions, millions_cell, "12,345.67", "12345.67", "float64"},
      {"a decimal point among commas before three digits", groups, groups_cell, "1,234.5", "1234.5", "float64"},
      {"a broken group among millions", millions, millions_cell, "1,23,4", "", "object"},
      {"four digits after a comma among millions", millions, millions_cell, "12,3456", "", "object"},
      {"a blank before a million among millions", millions, millions_cell, " 1,234,567", "1234567", "int64"},
      {"a blank after a million among commas before three digits", groups, groups_cell, "1,234,567 ", "1234567",
       "int64"},
      {"seventeen digits among millions", millions, millions_cell, "12,345,678,901,234,567", "12345678901234567",
       "int64"},
      {"a blank before a whole number among millions", millions, millions_cell, " 999", "999", "int64"},
      // More digits than a float keeps: an exact decimal of up to 38 digits, else text.
      {"seventeen digits among millions of a point", pointed, pointed_cell, "12,345,678,901,234,567",
       "12345678901234567.00", "decimal"},
      {"twenty-one digits among millions", millions, millions_cell, "123,456,789,012,345,678,901",
       "123456789012345678901", "decimal"},
      {"twenty digits among commas before three digits", groups, groups_cell, "12,345,678,901,234,567,890",
       "12345678901234567890", "decimal"},
      {"eighteen digits and a point among millions", millions, hundredths, "1,234,567,890,123,456.78",
       "1234567890123456.78", "decimal"},
      {"twenty-three plain digits among millions", millions, millions_cell, "12345678901234567890123",
       "12345678901234567890123", "decimal"},
      {"thirty-eight digits with a point among millions of a point", pointed, pointed_cell,
       "123,456,789,012,345,678,901,234,567,890,123,456.25", "123456789012345678901234567890123456.25", "decimal"},
      {"thirty-nine digits with a point among millions of a point", pointed, pointed_cell,
       "1,234,567,890,123,456,789,012,345,678,901,234,567.25", "", "object", long_note},
      {"a number beyond a float's range among millions", millions, millions_cell, "1e400", "", "object", beyond_note},
      // Whole numbers of more digits than a float keeps with blanks around them: by the number rule, trimmed.
      {"a blank before nineteen digits among millions", millions, millions_cell, " 1234567890123456789",
       "1234567890123456789", "int64"},
      {"a blank after nineteen digits among millions", millions, millions_cell, "1234567890123456789 ",
       "1234567890123456789", "int64"},
      {"a blank before twenty-three digits among millions", millions, millions_cell, " 12345678901234567890123",
       "12345678901234567890123", "decimal"},
      {"a blank before nineteen digits among millions of a point", pointed, pointed_cell, " 1234567890123456789",
       "1234567890123456789.00", "decimal"},
      // Whole numbers written with a leading zero are codes, of any length: the column as written.
      {"a leading zero before seventeen digits among millions", millions, millions_cell, "000012345678901234567", "",
       "object", zero_note},
      {"a leading zero before ten digits among millions", millions, millions_cell, "0001234567890", "", "object",
       zero_note},
  };
  struct Place {
    int rows, at;
  };
  const QList<Place> places{{30000, 4}, {30000, 20481}, {30000, 30000}, {1000, 500}};
  for (const char sep : {'\t', ',', '|', ';'}) {
    const char* sep_name = sep == '\t' ? "tab" : sep == ',' ? "comma, quoted" : sep == '|' ? "pipe" : "semicolon";
    const auto quoted = [sep](const QByteArray& v) { return sep == ',' && v.contains(',') ? '"' + v + '"' : v; };
    for (const Case& k : cases)
      for (const Place& p : places) {
        QStringList cells;
        const bool text = k.odd_cell.isEmpty();
        const QByteArray bytes = values_file(
            QByteArray("id") + sep + "v", sep, p.rows, [&](int i) { return quoted(k.value(i)); },
            [&](int i) {
              // A whole number in a float column is shown with its point.
              return text ? QString::fromUtf8(k.value(i)) : k.cell(i) + (k.type == "float64" ? ".0" : "");
            },
            {{p.at, quoted(k.odd)}}, cells);
        if (!text) cells[p.at - 1] = QStringLiteral("%1|%2").arg(p.at).arg(k.odd_cell);
        add.addRow("%s, %s, row %d of %d", sep_name, k.name, p.at, p.rows)
            << bytes << QStringList{"id", "v"} << QStringList{"int64", k.type} << cells
            << (text ? (k.note.isEmpty() ? text_note : k.note).arg(QString::fromUtf8(k.odd)).arg(p.at + 1) : read_note)
            << qint64(1);
      }
  }
  // A whole number of more digits than a float keeps, written with a leading zero, among decimal commas: a code, the
  // column as written.
  for (const char sep : {'\t', ';'})
    for (const Place& p : places) {
      QStringList cells;
      const QByteArray odd = "000012345678901234567";
      const QByteArray bytes = values_file(
          QByteArray("id") + sep + "v", sep, p.rows, [](int i) { return QByteArray::number(i) + ",5"; },
          [](int i) { return QString::number(i) + ",5"; }, {{p.at, odd}}, cells);
      add.addRow("%s, a leading zero before seventeen digits among decimal commas, row %d of %d",
                 sep == '\t' ? "tab" : "semicolon", p.at, p.rows)
          << bytes << QStringList{"id", "v"} << QStringList{"int64", "object"} << cells
          << zero_note.arg(QString::fromUtf8(odd)).arg(p.at + 1) << qint64(1);
    }
  comma_thousands_one_column_rows(add);
  comma_groups_one_column_rows(add);
  decimal_comma_one_column_rows(add);
  digit_pairs_rows(add);
  mixed_commas_rows(add);
  quoted_commas_rows(add);
  odd_comma_one_column_rows(add);
  wide_whole_rows(add);
  groups_beside_long_whole_rows(add);
}

}  // namespace tavrix_test::reader_tables
