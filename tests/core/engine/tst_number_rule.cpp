#include <QtTest>

#include <QProcess>
#include <QRandomGenerator>
#include <charconv>
#include <thread>

#include "core/common/number_rule_cases.h"
#include "support/test_support.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/util/number_text.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

Q_DECLARE_METATYPE(number_rule::Note)

namespace {

QString write_file(const QString& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir + QLatin1Char('/') + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write fixture");
  f.write(bytes);
  return path;
}

DataFramePtr read(const QString& path, QString* warning = nullptr, TableHandlePtr* table = nullptr) {
  auto& eng = Engine::instance();
  auto out = FileReader::read(eng.thread_connection(), path, eng.new_table_name(QStringLiteral("t")), {});
  if (warning) *warning = out.warning;
  if (table) *table = out.table;
  return DataFrame::from_table(out.table);
}

QStringList column_texts(const DataFramePtr& f, int col) {
  QStringList out;
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->value_text(r, col);
  return out;
}

QString file_tag() {
  return QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-zA-Z0-9]"), "_");
}

// A JSON number as the grammar has it: a case whose every value is one goes through the JSON reader as numbers.
bool json_numbers(const QStringList& values) {
  static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
  return std::all_of(values.begin(), values.end(), [](const QString& v) { return re.match(v).hasMatch(); });
}

// A workbook written by openpyxl with a column "id" and a column "v" of number cells whose <v> holds each of
// `values` as written (or a text cell for a value of `texts`).
QString numbers_workbook(const QString& path, const QStringList& values, const QStringList& texts = {}) {
  QProcess p;
  p.start("/usr/bin/python3",
          QStringList{"-c",
                      "import sys, re, zipfile, openpyxl\n"
                      "path, n, vals = sys.argv[1], int(sys.argv[2]), sys.argv[3:]\n"
                      "wb = openpyxl.Workbook(); ws = wb.active; ws.append(['id', 'v'])\n"
                      "for i, v in enumerate(vals): ws.append([i + 1, 'NUM:' + v if i < n else v])\n"
                      "wb.save(path)\n"
                      "z = zipfile.ZipFile(path); parts = {k: z.read(k) for k in z.namelist()}; z.close()\n"
                      "for k in parts:\n"
                      "    if k.startswith('xl/worksheets/'):\n"
                      "        x = parts[k].decode()\n"
                      "        x = re.sub(r'<c r=\"(\\w+)\" t=\"inlineStr\"><is><t>NUM:([^<]*)</t></is></c>',\n"
                      "                   r'<c r=\"\\1\" t=\"n\"><v>\\2</v></c>', x)\n"
                      "        parts[k] = x.encode()\n"
                      "z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)\n"
                      "for k, b in parts.items(): z.writestr(k, b)\n"
                      "z.close()\n",
                      path, QString::number(values.size())} +
              values + texts);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return path;
}

QString shortest(double d) {
  char buf[40];
  return QString::fromLatin1(buf, std::to_chars(buf, buf + sizeof buf, d).ptr - buf);
}

}  // namespace

class TestNumberRule : public QObject {
  Q_OBJECT
  QString dir_;

  static void add_columns() {
    QTest::addColumn<char>("mark");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<number_rule::Note>("note");
    QTest::addColumn<QString>("beyond");
  }
  static void add_row(const number_rule::Case& c) {
    QTest::newRow(qPrintable(c.name)) << c.mark << c.values << c.type << c.texts << c.note
                                      << number_rule::beyond_value(c);
  }
  // The sentence a reader says of the column "v" for `note`; `long_words` is the reader's own for LONG.
  static QString expected_note(number_rule::Note note, const QString& beyond, const QString& long_words) {
    switch (note) {
      case number_rule::Note::LONG:
        return QStringLiteral("the column \"v\" ") + long_words;
      case number_rule::Note::BEYOND:
        return QStringLiteral(
                   "the column \"v\" holds numbers beyond the range of a float (\"%1\") and was kept as text")
            .arg(beyond);
      case number_rule::Note::DECIMAL_COMMA:
        return QStringLiteral("the column \"v\" was read as numbers written with a decimal comma");
      default:
        return {};
    }
  }

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("number_rule")); }

  // The rule on single texts: what is a float, an exact decimal, a whole number, text.
  void kinds_of_texts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<char>("mark");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("plain");
    using K = NumberText::Kind;
    QTest::newRow("%.17g") << "0.80794078973649375" << '.' << int(K::FLOAT) << "0.80794078973649375";
    QTest::newRow("%.17g with an exponent")
        << "8.0500292374538011e-08" << '.' << int(K::FLOAT) << "0.000000080500292374538011";
    QTest::newRow("one digit more") << "0.807940789736493751" << '.' << int(K::DECIMAL) << "0.807940789736493751";
    QTest::newRow("trailing zeros count")
        << "0.10000000000000000000" << '.' << int(K::DECIMAL) << "0.10000000000000000000";
    QTest::newRow("whole, a double's") << "9007199254740992" << '.' << int(K::WHOLE) << "9007199254740992";
    QTest::newRow("whole, past a double") << "9007199254740993" << '.' << int(K::WHOLE_INEXACT) << "9007199254740993";
    QTest::newRow("whole beyond 64 bits")
        << "-9999999999999999999" << '.' << int(K::WIDE_WHOLE) << "-9999999999999999999";
    QTest::newRow("39 whole digits") << QString(39, '9') << '.' << int(K::LONG) << "";
    QTest::newRow("1e400") << "1e400" << '.' << int(K::BEYOND) << "";
    QTest::newRow("1e-400") << "1e-400" << '.' << int(K::BEYOND) << "";
    QTest::newRow("below a float's precision") << "2.5e-324" << '.' << int(K::BEYOND) << "";
    QTest::newRow("the least float") << "5e-324" << '.' << int(K::FLOAT) << "";
    QTest::newRow("a float of lesser precision") << "1.5e-320" << '.' << int(K::FLOAT) << "";
    QTest::newRow("zero far below one") << "0e-400" << '.' << int(K::FLOAT) << "";
    QTest::newRow("inf") << "-Infinity" << '.' << int(K::SPECIAL) << "";
    QTest::newRow("hexadecimal") << "0x1F" << '.' << int(K::TEXT) << "";
    QTest::newRow("binary") << "0b101" << '.' << int(K::TEXT) << "";
    QTest::newRow("Arabic-Indic digits") << "١٢" << '.' << int(K::TEXT) << "";
    QTest::newRow("full-width digits") << "１２" << '.' << int(K::TEXT) << "";
    QTest::newRow("Devanagari digits") << "१२" << '.' << int(K::TEXT) << "";
    QTest::newRow("decimal comma") << "-98765432109876543,21" << ',' << int(K::DECIMAL) << "-98765432109876543.21";
    QTest::newRow("dots between thousands") << "1.234.567,5" << ',' << int(K::FLOAT) << "1234567.5";
    QTest::newRow("a dot out of step") << "1.23,5" << ',' << int(K::TEXT) << "";
    QTest::newRow("exponent to positional") << "-1.50e3" << '.' << int(K::FLOAT) << "-1500";
    QTest::newRow("blanks around") << " +007 " << '.' << int(K::WHOLE) << "7";
  }
  void kinds_of_texts() {
    QFETCH(QString, text);
    QFETCH(char, mark);
    QFETCH(int, kind);
    QFETCH(QString, plain);
    QCOMPARE(int(NumberText::of(text, mark).kind), kind);
    QCOMPARE(QString::fromStdString(NumberText::plain(text.toStdString(), mark)), plain);
  }

  // The table through the delimited reader: the column's type, every value's text and the note.
  void csv_columns_data() {
    add_columns();
    for (const auto& c : number_rule::cases()) add_row(c);
  }
  void csv_columns() {
    QFETCH(char, mark);
    QFETCH(QStringList, values);
    QFETCH(QString, type);
    QFETCH(QStringList, texts);
    QFETCH(number_rule::Note, note);
    QFETCH(QString, beyond);
    const char sep = mark == ',' ? ';' : ',';
    QByteArray bytes = QByteArray("id") + sep + "v\n";
    for (int i = 0; i < values.size(); ++i) bytes += QByteArray::number(i + 1) + sep + values[i].toUtf8() + '\n';
    QString warning;
    auto f = read(write_file(dir_, file_tag() + ".csv", bytes), &warning);
    QCOMPARE(f->value_type_names(), (QStringList{"int64", type}));
    QCOMPARE(column_texts(f, 1), texts);
    const QString said = expected_note(
        note, beyond,
        "holds numbers of more digits than a float keeps that no exact decimal of up to 38 digits holds, and was "
        "kept as text so that every digit stays");
    // A CSV note names the line of a number beyond a float's range.
    const QString line =
        note == number_rule::Note::BEYOND ? QStringLiteral(": line %1").arg(values.indexOf(beyond) + 2) : QString();
    if (said.isEmpty())
      QCOMPARE(warning, QString());
    else
      QCOMPARE(warning, file_tag() + ".csv: " + said + line + ".");
  }

  // The same table through the JSON reader, numbers written as JSON numbers.
  void json_columns_data() {
    add_columns();
    for (const auto& c : number_rule::cases())
      if (c.mark == '.' && json_numbers(c.values)) add_row(c);
  }
  void json_columns() {
    QFETCH(QStringList, values);
    QFETCH(QString, type);
    QFETCH(QStringList, texts);
    QFETCH(number_rule::Note, note);
    QFETCH(QString, beyond);
    QStringList records;
    for (int i = 0; i < values.size(); ++i)
      records << QStringLiteral("{\"id\": %1, \"v\": %2}").arg(i + 1).arg(values[i]);
    QString warning;
    auto f = read(write_file(dir_, file_tag() + ".json", ("[" + records.join(", ") + "]").toUtf8()), &warning);
    QCOMPARE(f->value_type_names(), (QStringList{"int64", type}));
    QCOMPARE(column_texts(f, 1), texts);
    const QString said = expected_note(
        note, beyond,
        "holds numbers of more digits than a float keeps that no exact decimal of up to 38 digits holds, and was "
        "kept as text so that every digit stays");
    if (said.isEmpty())
      QCOMPARE(warning, QString());
    else
      QVERIFY2(warning.contains(said), qPrintable(warning));
  }

  // The same table through a workbook written by openpyxl whose number cells' XML holds the texts' digits (as a
  // spreadsheet or the xlsx export writes them; openpyxl itself writes a float's 16 digits).
  void workbook_columns_data() {
    add_columns();
    for (const auto& c : number_rule::cases())
      if (c.mark == '.' && json_numbers(c.values)) add_row(c);
  }
  void workbook_columns() {
    QFETCH(QStringList, values);
    QFETCH(QString, type);
    QFETCH(QStringList, texts);
    const QString path = numbers_workbook(dir_ + "/" + file_tag() + ".xlsx", values);
    if (path.isEmpty()) QSKIP("python3-openpyxl is not installed");
    auto f = read(path);
    QCOMPARE(f->value_type_names(), (QStringList{"int64", type}));
    QCOMPARE(column_texts(f, 1), texts);
  }

  // A workbook cell keeps the digits its XML holds in a column that also holds text, as the xlsx export writes
  // them.
  void workbook_number_cells_beside_text() {
    const QString path = numbers_workbook(dir_ + "/beside_text.xlsx",
                                          {"62199764704233900.00000000", "62199764704233900", "1.5", "7"}, {"x"});
    if (path.isEmpty()) QSKIP("python3-openpyxl is not installed");
    auto f = read(path);
    QCOMPARE(f->value_type_names(), (QStringList{"int64", "object"}));
    QCOMPARE(column_texts(f, 1), (QStringList{"62199764704233900.00000000", "62199764704233900", "1.5", "7", "x"}));
  }

  // The xlsx export and a reopening keep every digit of an exact decimal column: the export writes the values a
  // spreadsheet's double holds as number cells (62199764704233900.00000000) and the others as text.
  void xlsx_export_round_trip() {
    QByteArray bytes = "id,amount\n";
    QStringList amounts;
    for (int i = 0; i < 2000; ++i) {
      const QString amount = i % 7 ? QStringLiteral("62199764704233%1.25000000").arg(i % 1000, 3, 10, QLatin1Char('0'))
                                   : QStringLiteral("62199764704233900.00000000");
      bytes += QByteArray::number(i) + ',' + amount.toLatin1() + '\n';
      amounts << amount;
    }
    auto f = read(write_file(dir_, "ledger.csv", bytes));
    QCOMPARE(f->value_type_names(), (QStringList{"int64", "decimal"}));
    QCOMPARE(column_texts(f, 1), amounts);
    const QString path = dir_ + "/ledger.xlsx";
    XlsxExport::write_xlsx(*f, path);
    QCOMPARE(column_texts(read(path), 1), amounts);
  }

  // 300 p-values written by printf's %.17g, every 30th below 1e-7 so that it takes an exponent: a float column
  // that sorts as numbers and computes in a formula.
  void printf_p_values_are_floats() {
    QRandomGenerator rng(122);
    QByteArray bytes = "id,p\n";
    QStringList texts;
    QList<double> values;
    for (int i = 0; i < 300; ++i) {
      double p = rng.generateDouble();
      if (i % 30 == 0) p *= 1e-7;
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", p);
      bytes += QByteArray::number(i) + ',' + buf + '\n';
      values << p;
      texts << shortest(p);
    }
    QVERIFY(bytes.contains("e-08"));
    QString warning;
    TableHandlePtr table;
    auto f = read(write_file(dir_, "p_values.csv", bytes), &warning, &table);
    QCOMPARE(f->value_type_names(), (QStringList{"int64", "float64"}));
    QCOMPARE(column_texts(f, 1), texts);
    QCOMPARE(warning, QString());
    auto& eng = Engine::instance();
    const Step formula(StepType::RUN_FORMULA, StepParams{{StepParam::NEW_COLUMN_NAME, QString("root")},
                                                         {StepParam::FORMULA_EXPRESSION, QString("SQRT(col[p])")}});
    auto out = DataFrame::from_table(StepRunner::run(eng.thread_connection(), table, formula, eng.new_table_name("f")));
    QCOMPARE(out->value_type_names().last(), QString("float64"));
    QCOMPARE(out->value_text(1, 2), shortest(std::sqrt(values[1])));
  }

  // A text below a float's range far down a file beside zeros, past the parts the text is scanned in.
  void a_late_value_below_a_floats_range() {
    QByteArray bytes = "id,v\n";
    for (int i = 0; i < 300000; ++i) bytes += QByteArray::number(i) + (i % 10 ? ",0.5\n" : ",0\n");
    bytes += "300000,1e-400\n";
    QString warning;
    auto f = read(write_file(dir_, "tiny.csv", bytes), &warning);
    QCOMPARE(f->value_type_names(), (QStringList{"int64", "object"}));
    QCOMPARE(f->value_text(300000, 1), QString("1e-400"));
    QCOMPARE(f->value_text(1, 1), QString("0.5"));
    QCOMPARE(warning,
             QString("tiny.csv: the column \"v\" holds numbers beyond the range of a float (\"1e-400\") and was "
                     "kept as text: line 300002."));
  }

  // The rule's engine functions serve the connections of other threads, where loads run.
  void the_rule_serves_every_connection() {
    const QString path = write_file(dir_, "thread.csv", "id,v\n1,0.80794078973649375\n2,9999999999999999.99\n");
    QStringList types;
    std::thread t([&] {
      try {
        types = read(path)->value_type_names();
      } catch (const std::exception& e) {
        types = QStringList{QString::fromUtf8(e.what())};
      }
    });
    t.join();
    QCOMPARE(types, (QStringList{"int64", "decimal"}));
  }

  // A column's kind is decided from all its values: a decimal far down a file of floats makes it exact, and
  // the floats keep their digits.
  void a_late_decimal_types_the_whole_column() {
    QByteArray bytes = "id,v\n";
    for (int i = 0; i < 30000; ++i) bytes += QByteArray::number(i) + ",0.5\n";
    bytes += "30000,9999999999999999.99\n";
    auto f = read(write_file(dir_, "late.csv", bytes));
    QCOMPARE(f->value_type_names(), (QStringList{"int64", "decimal"}));
    QCOMPARE(f->value_text(0, 1), QString("0.50"));
    QCOMPARE(f->value_text(30000, 1), QString("9999999999999999.99"));
  }
};

QTEST_GUILESS_MAIN(TestNumberRule)
#include "tst_number_rule.moc"
