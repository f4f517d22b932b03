/*
 * Checks that a column's kind (number, text, exact decimal and so on) comes out the same whichever
 * way it is asked. Columns come from engine tables, from query results copied into memory, or are
 * built by hand, and value_type_of, ValueType::of_name and the value_type_is functions are
 * compared on them. A slot ending in _data fills the rows that the slot of the same name then runs
 * through, once per row. The class holds no state, but frames made through the engine share one
 * Engine instance.
 */
#include <QtTest>

#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_type.h"

using namespace tavrixcore;
using engine::Engine;

Q_DECLARE_METATYPE(tavrixcore::DType)

namespace {

// An engine table of one column of `sql_type` holding `literals`.
DataFramePtr engine_frame(const QString& sql_type, const QStringList& literals) {
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  QStringList rows;
  // Each literal gets its own cast, so a NULL row carries the type too: with DOUBLE, a NULL in
  // second place becomes (1, NULL::DOUBLE). Literals enter the SQL as they stand, so text and
  // dates must bring their own quotes.
  for (qsizetype i = 0; i < literals.size(); ++i)
    rows << QStringLiteral("(%1, %2::%3)").arg(i).arg(literals[i], sql_type);
  // The row number fills both the label and the position column; v is the one data column, which
  // is why the tests read column 0.
  const auto table = eng.create_table_as(
      con, eng.new_table_name(QStringLiteral("kind")),
      QStringLiteral("SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, v FROM (VALUES %1) t(i, v)")
          .arg(rows.join(QStringLiteral(", "))));
  return DataFrame::from_table(table);
}

}  // namespace

class TestValueType : public QObject {
  Q_OBJECT

 private slots:
  // Each kind of column as the frame's types tell it: an exact decimal is a number (with its precision and scale
  // where the engine knows them) while its stored dtype name stays "object" for files and the wire.
  void kinds_data() {
    QTest::addColumn<QString>("sql_type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("dtype_name");
    QTest::addColumn<QString>("value_type_name");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("text");
    QTest::addColumn<int>("precision");
    // Columns that are not decimals expect precision 0 and scale -1, so the scale 0 of
    // DECIMAL(18,0) still means a known scale.
    QTest::addColumn<int>("scale");
    QTest::newRow("DECIMAL(20,2)") << "DECIMAL(20,2)"
                                   << "'1234.50'"
                                   << "object"
                                   << "decimal" << true << false << 20 << 2;
    QTest::newRow("DECIMAL(38,10)") << "DECIMAL(38,10)"
                                    << "'1234567890123456789012345.0000000001'"
                                    << "object"
                                    << "decimal" << true << false << 38 << 10;
    QTest::newRow("DECIMAL(18,0)") << "DECIMAL(18,0)"
                                   << "'999999999999999999'"
                                   << "object"
                                   << "decimal" << true << false << 18 << 0;
    QTest::newRow("DOUBLE") << "DOUBLE"
                            << "1.5"
                            << "float64"
                            << "float64" << true << false << 0 << -1;
    QTest::newRow("BIGINT") << "BIGINT"
                            << "7"
                            << "int64"
                            << "int64" << true << false << 0 << -1;
    // Text that looks like a number stays text: the column's type decides, not what its values
    // hold.
    QTest::newRow("VARCHAR") << "VARCHAR"
                             << "'1.50'"
                             << "object"
                             << "object" << false << true << 0 << -1;
    QTest::newRow("BOOLEAN") << "BOOLEAN"
                             << "true"
                             << "bool"
                             << "bool" << false << false << 0 << -1;
    QTest::newRow("DATE") << "DATE"
                          << "'2024-01-02'"
                          << "datetime64[ns]"
                          << "datetime64[ns]" << false << false << 0 << -1;
  }
  void kinds() {
    QFETCH(QString, sql_type);
    QFETCH(QString, literal);
    QFETCH(QString, dtype_name);
    QFETCH(QString, value_type_name);
    QFETCH(bool, number);
    QFETCH(bool, text);
    QFETCH(int, precision);
    QFETCH(int, scale);
    const auto df = engine_frame(sql_type, {literal, QStringLiteral("NULL")});
    const ValueType t = value_type_of(*df, 0);
    QCOMPARE(df->dtype_name(0), dtype_name);
    QCOMPARE(df->value_type_name(0), value_type_name);
    QCOMPARE(t.name(), value_type_name);
    QCOMPARE(t.is_number(), number);
    QCOMPARE(t.is_text(), text);
    QCOMPARE(t.precision, precision);
    QCOMPARE(t.scale, scale);
    // Asking by name alone has to agree with asking the column. For a decimal this needs the value
    // type name "decimal", since its dtype name "object" reads as text.
    QCOMPARE(value_type_is_number(value_type_name), number);
    QCOMPARE(value_type_is_text(value_type_name), text);
    QCOMPARE(ValueType::of_name(value_type_name).is_number(), number);

    // An in-memory copy of the rows keeps the kind; a column built from scaled integers knows its scale.
    engine::QueryResult r =
        Engine::instance().thread_connection().query(QStringLiteral("SELECT %1::%2 AS v").arg(literal, sql_type));
    const auto mem = engine::result_to_frame(r);
    QCOMPARE(value_type_of(*mem, 0).is_number(), number);
    QCOMPARE(value_type_of(mem->column(0)).is_number(), number);
    QCOMPARE(mem->value_type_name(0), value_type_name);
  }

  void scaled_decimals_know_their_scale() {
    // The integers are the values times 10 to the power of the scale: 12345 at scale 2 is 123.45
    // and -5 is -0.05.
    const Column c = Column::scaled_decimals(QStringLiteral("amount"), {12345, -5}, 2, {});
    QVERIFY(value_type_of(c).decimal);
    QCOMPARE(value_type_of(c).scale, 2);
    const auto df = DataFrame::from_columns({c});
    QVERIFY(value_type_of(*df, 0).is_number());
    QCOMPARE(value_type_of(*df, 0).scale, 2);
    QCOMPARE(df->dtype_name(0), QStringLiteral("object"));
    QCOMPARE(df->value_text(0, 0), QStringLiteral("123.45"));
  }

  // A figure for the eye reads an exact decimal as the double nearest it (Python's float(Decimal(text))), from its
  // digits or its scaled integers alike.
  void decimals_read_as_the_nearest_double() {
    // An OBJECT column holds text, and double_at reads it as a number only once set_exact_decimal
    // has marked it. The plain column at the end lacks the mark and gives 0.0 for "1.5".
    Column text(QStringLiteral("t"), DType::OBJECT);
    text.set_exact_decimal(true);
    for (const char* v : {"12345678901234567.81", "-0.1", "1234567890123456789012345.0000000001", "0.30"})
      text.append_text(std::string_view(v));
    // Plain == is used because QCOMPARE on doubles allows a small relative error. Doubles near
    // 1.2e16 lie 2 apart, so the value ending in 567.81 falls between 566 and 568 and must give
    // 568.
    QVERIFY(text.double_at(0) == 12345678901234568.0);
    QVERIFY(text.double_at(1) == -0.1);
    QVERIFY(text.double_at(2) == 1.2345678901234568e+24);
    QVERIFY(text.double_at(3) == 0.3);
    const Column scaled = Column::scaled_decimals(QStringLiteral("s"), {-10, 30, 123456789012345678LL}, 2, {});
    QVERIFY(scaled.double_at(0) == -0.1);
    QVERIFY(scaled.double_at(1) == 0.3);
    // The exact value is 1234567890123456.78. Doubles of this size lie 0.25 apart, so it and the
    // literal ending in .8 both land on .75.
    QVERIFY(scaled.double_at(2) == 1234567890123456.8);
    Column plain(QStringLiteral("p"), DType::OBJECT);
    plain.append_text(std::string_view("1.5"));
    QVERIFY(plain.double_at(0) == 0.0);  // text is no number
  }

  void names() {
    QCOMPARE(ValueType::of_name(QStringLiteral("datetime64[ns, UTC]")).dtype, DType::DATETIME);
    QVERIFY(!value_type_is_number(QStringLiteral("datetime64[ns, UTC]")));
    QVERIFY(value_type_is_number(QStringLiteral("uint64")));
    QVERIFY(value_type_is_text(QStringLiteral("category")));
    QVERIFY(!value_type_is_number(QStringLiteral("Float64")));  // names are the frame's own spelling
    QVERIFY(!value_type_is_number(QStringLiteral("no such type")));
  }

  // What each value type name is, as every feature that decides a column's kind asks it ("nbfitdBk": number,
  // bool, float, integer, text, date, duration, a known name).
  void kinds_of_names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kinds");
    QTest::newRow("int64") << "int64"
                           << "n--i---k";
    QTest::newRow("uint8") << "uint8"
                           << "n--i---k";
    QTest::newRow("float32") << "float32"
                             << "n-f----k";
    // An exact decimal is a number but neither float nor integer, so code that branches on those
    // two has to handle it apart.
    QTest::newRow("exact decimal") << "decimal"
                                   << "n------k";
    QTest::newRow("bool") << "bool"
                          << "-b-----k";
    QTest::newRow("object") << "object"
                            << "----t--k";
    QTest::newRow("category") << "category"
                              << "----t--k";
    QTest::newRow("datetime") << "datetime64[ns]"
                              << "-----d-k";
    QTest::newRow("datetime with a zone") << "datetime64[ns, UTC]"
                                          << "-----d-k";
    QTest::newRow("timedelta") << "timedelta64[ns]"
                               << "------Dk";
    // of_name still returns a ValueType for a name that of_known_name does not recognise, and it
    // reads as text. The missing k is all that separates it from "object" here.
    QTest::newRow("nullable Int64") << "Int64"
                                    << "----t---";
    QTest::newRow("nullable boolean") << "boolean"
                                      << "----t---";
  }
  void kinds_of_names() {
    QFETCH(QString, name);
    QFETCH(QString, kinds);
    const ValueType t = ValueType::of_name(name);
    const auto bit = [](bool b, char c) { return b ? QChar::fromLatin1(c) : QLatin1Char('-'); };
    // Letters are added in the fixed order of the expected string, so a mismatch shows which
    // answers differ: uint8 gives n, i and k as "n--i---k".
    QString got;
    got += bit(t.is_number(), 'n');
    got += bit(t.is_bool(), 'b');
    got += bit(t.is_float(), 'f');
    got += bit(t.is_integer(), 'i');
    got += bit(t.is_text(), 't');
    got += bit(t.is_date(), 'd');
    got += bit(t.is_duration(), 'D');
    got += bit(ValueType::of_known_name(name).has_value(), 'k');
    QCOMPARE(got, kinds);
    QCOMPARE(value_type_is_number(name), t.is_number());
    QCOMPARE(value_type_is_bool(name), t.is_bool());
    QCOMPARE(value_type_is_date(name), t.is_date());
  }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestValueType)
#include "tst_value_type.moc"
