/*
 * Checks that a SELECT run through UserSql over an in-memory frame returns the right rows, types
 * and digits, and that statements outside that scope are refused or find nothing. Most tests are
 * table-driven: a data slot lists inputs with expected results, and its partner builds a frame,
 * calls UserSql::run and compares a result column as text. Two tests go the longer way, through a
 * worksheet that loads a CSV, runs the SQL as a base64 step and then replays its own step list.
 * Number handling takes up much of the rest, since results must stay exact up to 38 digits.
 */
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exact_decimal.h"
#include "tavrixcore/engine/user_sql.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

// User SQL runs over one frame in a database of its own that cannot reach files or other tables.

namespace {

// The rows are sorted by neither name nor age, so a test can tell kept order from sorted order,
// and one name is non-ASCII to exercise UTF-8 on the way in and out.
DataFramePtr people() { return DataFrame::read_csv_text(QString::fromUtf8("name,age\nbob,31\nann,25\nZoë,40\n")); }

// Reads the cells as display text in row order; a missing cell comes out as "", which the expected
// lists rely on.
QStringList column(const DataFramePtr& f, const QString& name) {
  QStringList out;
  const int c = f->column_index(name);
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->value_text(r, c);
  return out;
}

}  // namespace

// QtTest runs the private slots as tests and pairs a slot with the one of the same name plus
// _data, whose column names and types must match the QFETCH calls. Rename both slots together.
class TestUserSql : public QObject {
  Q_OBJECT
  QString secret_;

 private slots:
  // Runs once before the tests. The file really exists, so the file-reading queries in refusals()
  // cannot fail merely because the path is missing.
  void initTestCase() {
    secret_ = tavrix_test::write_file(tavrix_test::temp_dir("user_sql"), "secret.txt", "top secret\n");
  }

  void queries_over_the_frame_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("filter") << "t"
                            << "SELECT * FROM t WHERE age > 30" << QStringList{"bob", "Zoë"};
    QTest::newRow("non-ASCII literal") << "t" << QString::fromUtf8("SELECT name FROM t WHERE name = 'Zoë'")
                                       << QStringList{QString::fromUtf8("Zoë")};
    // There is no ORDER BY here: the result must follow the frame's own row order.
    QTest::newRow("order kept") << "people"
                                << "SELECT name FROM people" << QStringList{"bob", "ann", "Zoë"};
    // The table name is passed bare, and only the SQL text quotes it because of the space. Ages
    // 25, 31, 40 give ann, bob, Zoë.
    QTest::newRow("quoted table name") << "my table"
                                       << "SELECT name FROM \"my table\" ORDER BY age"
                                       << QStringList{"ann", "bob", "Zoë"};
  }
  void queries_over_the_frame() {
    QFETCH(QString, table);
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    const auto out = UserSql::run(*people(), table, sql);
    QCOMPARE(column(out, "name"), names);
  }

  // An exact decimal column goes in as DECIMAL when its texts are plain decimals that fit 38 digits, else as text.
  void exact_decimals_go_in_as_decimals_data() {
    QTest::addColumn<QStringList>("texts");  // "" = missing
    QTest::addColumn<QString>("type");       // "" = stays text
    // The longest fraction sets the scale for the whole column: 10 digits here, so -0.5 also gets
    // ten decimals.
    QTest::newRow("wide with scale") << QStringList{"12345678901234567890.1234567890", "-0.5", ""} << "DECIMAL(38,10)";
    QTest::newRow("whole numbers, leading zeros") << QStringList{"007", "-12"} << "DECIMAL(38,0)";
    QTest::newRow("only missing") << QStringList{""} << "DECIMAL(38,0)";
    // 28 digits before the point and 10 after make exactly 38; the next row has 29 + 10 = 39 and
    // must stay text.
    QTest::newRow("38 digits") << QStringList{"1234567890123456789012345678.0123456789"} << "DECIMAL(38,10)";
    QTest::newRow("39 digits") << QStringList{"12345678901234567890123456789.0123456789"} << "";
    QTest::newRow("exponent") << QStringList{"1E+3"} << "";
    QTest::newRow("no digits after the point") << QStringList{"12."} << "";
    QTest::newRow("no digits before the point") << QStringList{".5"} << "";
    QTest::newRow("infinity") << QStringList{"Infinity"} << "";
  }
  void exact_decimals_go_in_as_decimals() {
    QFETCH(QStringList, texts);
    QFETCH(QString, type);
    Column amount("amount", DType::OBJECT);
    amount.set_exact_decimal(true);
    // An empty test string stands for a missing value, so it is appended as null and not as empty
    // text.
    for (const QString& t : texts) t.isEmpty() ? amount.append_null() : amount.append_text(t);
    QCOMPARE(decimal_type_of(amount), type);
    // SQL reads it as its type: exact arithmetic on a decimal, the texts as they are otherwise.
    const auto out = UserSql::run(*DataFrame::from_columns({amount}), "t",
                                  "SELECT amount, typeof(amount) AS kind, amount || '' AS text FROM t");
    QCOMPARE(column(out, "kind").value(0), type.isEmpty() ? QString("VARCHAR") : type);
    QCOMPARE(out->column_exact_decimal(0), !type.isEmpty());
    // Compares the frame's rendering with the engine's own cast to text, not with the input,
    // because a decimal may be rewritten: 007 reads back as 7.
    QCOMPARE(column(out, "amount"), column(out, "text"));
    // A column that stayed text must come back character for character, such as 1E+3 or "12.".
    if (type.isEmpty()) QCOMPARE(column(out, "amount"), texts);
  }

  // The text of an unscaled integer of each size, at the 64-bit boundary and with zeros inside the low 19 digits.
  void decimal_texts_data() {
    QTest::addColumn<QString>("unscaled");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << "0" << 0 << "0";
    QTest::newRow("zero with a scale") << "0" << 4 << "0.0000";
    QTest::newRow("below one") << "5" << 1 << "0.5";
    QTest::newRow("negative below one") << "-5" << 3 << "-0.005";
    QTest::newRow("odd digit count") << "123456" << 2 << "1234.56";
    QTest::newRow("negative, zeros after the point") << "-100" << 2 << "-1.00";
    QTest::newRow("largest 64-bit") << "18446744073709551615" << 0 << "18446744073709551615";
    QTest::newRow("just above 64 bits") << "18446744073709551616" << 0 << "18446744073709551616";
    QTest::newRow("above 64 bits with a scale") << "18446744073709551616" << 19 << "1.8446744073709551616";
    // Split at 19 digits this is 10 and 0000000000000000007; without padding the low part its
    // zeros would vanish and leave 107.
    QTest::newRow("zeros inside the low digits") << "100000000000000000007" << 10 << "10000000000.0000000007";
    QTest::newRow("ten to the 37th") << "-10000000000000000000000000000000000000" << 0
                                     << "-10000000000000000000000000000000000000";
    QTest::newRow("38 nines") << QString(38, u'9') << 10 << QString(28, u'9') + "." + QString(10, u'9');
    QTest::newRow("38 nines, all after the point") << "-" + QString(38, u'9') << 38 << "-0." + QString(38, u'9');
  }
  void decimal_texts() {
    QFETCH(QString, unscaled);
    QFETCH(int, scale);
    QFETCH(QString, text);
    // Builds the 128-bit value digit by digit and applies the sign last. 38 nines stay below
    // 2^127, about 1.7e38, so nothing overflows.
    __int128 v = 0;
    for (QChar ch : unscaled)
      if (ch.isDigit()) v = v * 10 + ch.digitValue();
    if (unscaled.startsWith(u'-')) v = -v;
    char buf[48];
    // The function takes the end of the buffer and returns where the text starts, so the length is
    // end minus start and no terminator is needed. The longest row, "-0." plus 38 digits, takes 41
    // of the 48 chars.
    const char* at = decimal_chars(v, scale, buf + sizeof buf);
    QCOMPARE(QString::fromLatin1(at, static_cast<qsizetype>(buf + sizeof buf - at)), text);
  }

  void refusals_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::newRow("two statements") << "SELECT 1; SELECT 2"
                                    << "t";
    QTest::newRow("not a select") << "CREATE TABLE x AS SELECT 1"
                                  << "t";
    QTest::newRow("reads a file") << "SELECT * FROM read_text('%1')"
                                  << "t";
    QTest::newRow("reads a csv") << "SELECT * FROM read_csv('%1')"
                                 << "t";
    QTest::newRow("globs") << "SELECT * FROM glob('/etc/*')"
                           << "t";
    // The pattern matches w_other_1, which the test registers in the main engine, but not the
    // user's own table t, so zero rows proves the separation.
    QTest::newRow("another worksheet's tables") << "SELECT * FROM duckdb_tables() WHERE table_name LIKE 'w_%'"
                                                << "t";
    // The SQL itself is valid, leaving the blank name as the only ground for refusal.
    QTest::newRow("blank table name") << "SELECT 1"
                                      << "  ";
  }
  void refusals() {
    QFETCH(QString, sql);
    QFETCH(QString, table);
    // Another worksheet's data lives in the main engine; the user database never sees it.
    Engine::instance().register_frame(Engine::instance().thread_connection(), *people(), "w_other_1");
    // Only queries with a %1 marker get the path, since QString::arg warns when there is nothing
    // to replace.
    const QString text = sql.contains("%1") ? sql.arg(secret_) : sql;
    try {
      // Reaching the next line means the query was accepted, which is allowed for the catalogue
      // query alone; every other row must throw an Error.
      const auto out = UserSql::run(*people(), table, text);
      // A catalogue query may run, but finds nothing of the main engine.
      QVERIFY2(sql.contains("duckdb_tables"), qPrintable(text));
      QCOMPARE(out->row_count(), qint64(0));
    } catch (const Error& e) {
      // A refusal must not quote the file's contents in its message either.
      QVERIFY(!e.message().contains("top secret"));
    }
  }

  void code_block_is_base64() {
    QCOMPARE(UserSql::decode_code_block(QString::fromLatin1(QString::fromUtf8("SELECT 'é'").toUtf8().toBase64())),
             QString::fromUtf8("SELECT 'é'"));
    // The space is outside the base64 alphabet. Plain SQL must be rejected, not decoded into junk
    // by skipping such characters.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, UserSql::decode_code_block(QString("SELECT 1")));
  }

  void wide_integer_sums_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("type");  // the value type's label
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("noted");  // said to be computed in doubles
    QTest::newRow("sum past 2^63") << "SELECT sum(big) AS s FROM t"
                                   << "decimal" << QStringList{"36893488147419103233"} << false;
    // The type is chosen per column: group a needs 4 × 9223372036854775807 = 36893488147419103228,
    // so the 5 of group b becomes a decimal as well.
    QTest::newRow("sums by group, one past 2^63") << "SELECT k, sum(big) AS s FROM t GROUP BY k ORDER BY k"
                                                  << "decimal" << QStringList{"36893488147419103228", "5"} << false;
    QTest::newRow("sum within 64 bits") << "SELECT sum(big) AS s FROM t WHERE k = 'b'"
                                        << "int64" << QStringList{"5"} << false;
    // A sum over no rows is a single missing value, and the column still counts as int64.
    QTest::newRow("sum of nothing") << "SELECT sum(big) AS s FROM t WHERE false"
                                    << "int64" << QStringList{""} << false;
    // This is -(2^127 - 1), whose 39 digits exceed what a decimal holds, so it falls back to a
    // double with a note.
    QTest::newRow("39 digits") << "SELECT CAST('-170141183460469231731687303715884105727' AS HUGEINT) AS s"
                               << "float64" << QStringList{"-1.7014118346046923e+38"} << true;
  }
  // The engine's 128-bit integers keep every digit: as 64-bit integers where they fit, else as exact decimals
  // of up to 38 digits; only wider ones become doubles, and the step says so.
  void wide_integer_sums() {
    QFETCH(QString, sql);
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    QFETCH(bool, noted);
    const auto in = DataFrame::read_csv_text(QStringLiteral(
        "k,big\na,9223372036854775807\na,9223372036854775807\nb,5\na,9223372036854775807\na,9223372036854775807\n"));
    QStringList notes;
    const auto out = UserSql::run(*in, "t", sql, &notes);
    QCOMPARE(value_type_of(*out, out->column_index("s")).label(), type);
    QCOMPARE(column(out, "s"), values);
    QCOMPARE(notes.size(), noted ? 1 : 0);
    if (noted)
      QCOMPARE(notes.first(),
               QStringLiteral("SQL: integers of more than 38 digits were computed in doubles (about 16 significant "
                              "digits): 's'."));
  }
  // A worksheet's SQL step summing a 64-bit column past 2^63 gives the exact sum, and replays it.
  void worksheet_step_wide_sum() {
    QByteArray csv = "big\n";
    // 18279 × 9223372036854775807 = 168594017461668446976153, and the final row of
    // 5068647680774859589 brings the total to 168599086109349221835742. Those 24 digits are more
    // than a double can keep.
    for (int i = 0; i < 18279; ++i) csv += "9223372036854775807\n";
    csv += "5068647680774859589\n";
    const QString file = tavrix_test::write_file(tavrix_test::temp_dir("user_sql_sum"), "big.csv", csv);
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(file)).success);
    const QString code = QString::fromLatin1(QByteArray("SELECT sum(big) AS total FROM t").toBase64());
    Step sql(StepType::RUN_SQL, StepParams{{StepParam::CODE_BLOCK, code}, {StepParam::TABLE_NAME, QString("t")}});
    const auto res = wsm->run_step_list({sql}, false);
    QVERIFY2(res.value(0).success, qPrintable(res.value(0).msgs_text() + res.value(0).details));
    QCOMPARE(column(wsm->ws()->df(), "total"), QStringList{"168599086109349221835742"});
    QVERIFY(value_type_of(*wsm->ws()->df(), 0).decimal);
    // Replays the list held by the worksheet, not the local step. The frame now has only the
    // column total, so sum(big) can succeed only if the replay starts again from the loaded data.
    const auto again = wsm->run_step_list(wsm->ws()->step_list(), true);
    QVERIFY(again.last().success);
    QCOMPARE(column(wsm->ws()->df(), "total"), QStringList{"168599086109349221835742"});
    wsm->delete_();
  }

  // A worksheet runs the step and replays it.
  void worksheet_step() {
    const QString csv = tavrix_test::write_file(tavrix_test::temp_dir("user_sql_ws"), "p.csv",
                                                QString::fromUtf8("name,age\nbob,31\nann,25\nZoë,40\n").toUtf8());
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(csv)).success);
    const QString code =
        QString::fromLatin1(QString::fromUtf8("SELECT * FROM t WHERE name <> 'Zoë'").toUtf8().toBase64());
    // The step carries its SQL as base64 of UTF-8 bytes, so the ë in the filter has to survive the
    // decoding for Zoë to be dropped.
    Step sql(StepType::RUN_SQL, StepParams{{StepParam::CODE_BLOCK, code}, {StepParam::TABLE_NAME, QString("t")}});
    const auto res = wsm->run_step_list({sql}, false);
    QVERIFY2(res.value(0).success, qPrintable(res.value(0).msgs_text() + res.value(0).details));
    QCOMPARE(column(wsm->ws()->df(), "name"), QStringList({"bob", "ann"}));
    const auto again = wsm->run_step_list(wsm->ws()->step_list(), true);
    QVERIFY(again.last().success);
    QCOMPARE(wsm->ws()->df()->row_count(), qint64(2));
    wsm->delete_();
  }
};

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestUserSql)
#include "tst_user_sql.moc"
