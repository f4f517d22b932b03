/*
 * Checks the table of connection kinds: their fixed numbers, names, display names, extensions and
 * icons, and the ways to look a kind up. Three lookups differ in how much they accept.
 * TVXConn_from_string takes the exact member name, TVXConn_from_value also takes lower case and
 * numbers, and TVXConnNames::get_name_with_str matches loosely and returns a display name. Invalid
 * input to the first two throws, while the last returns no value.
 */
#include <QtTest>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_conn.h"

using namespace tavrixcore;

// Needed for the TVXConn columns in the tables below.
Q_DECLARE_METATYPE(tavrixcore::TVXConn)

class TestTVXConn : public QObject {
  Q_OBJECT
 private slots:
  void from_value_data();
  void from_value();
  void from_value_rejects_data();
  void from_value_rejects();
  void from_string_is_exact();
  void kinds_table_data();
  void kinds_table();
  void every_kind_round_trips();
  void name_with_str_data();
  void name_with_str();
  void icon_outside_enumeration_throws();
};

void TestTVXConn::from_value_data() {
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<TVXConn>("expected");
  QTest::newRow("member name") << QVariant("POSTGRESQL") << TVXConn::POSTGRESQL;
  QTest::newRow("lower name") << QVariant("postgresql") << TVXConn::POSTGRESQL;
  QTest::newRow("underscore name") << QVariant("LOCAL_FILE") << TVXConn::LOCAL_FILE;
  QTest::newRow("lower underscore") << QVariant("custom_db") << TVXConn::CUSTOM_DB;
  QTest::newRow("int") << QVariant(11) << TVXConn::MYSQL;
  QTest::newRow("int64") << QVariant(qint64(4)) << TVXConn::S3;
  // JSON numbers arrive as double. 29.0 is a whole number and is accepted, while 10.5 is rejected
  // below and not cut down to 10, which is POSTGRESQL.
  QTest::newRow("json number") << QVariant(29.0) << TVXConn::CUSTOM_DB;
  // Digits in a text are read as the kind's number, so "14" gives SQLITE.
  QTest::newRow("int as text") << QVariant("14") << TVXConn::SQLITE;
  QTest::newRow("padded") << QVariant(" HIVE ") << TVXConn::HIVE;
}

void TestTVXConn::from_value() {
  QFETCH(QVariant, value);
  QFETCH(TVXConn, expected);
  QCOMPARE(TVXConn_from_value(value), expected);
}

void TestTVXConn::from_value_rejects_data() {
  QTest::addColumn<QVariant>("value");
  // The numbers have gaps: S3 is 4 and no kind has 5, so a range check alone would let this value
  // through.
  QTest::newRow("gap value") << QVariant(5);
  QTest::newRow("zero") << QVariant(0);
  QTest::newRow("negative") << QVariant(-10);
  QTest::newRow("fraction") << QVariant(10.5);
  // A name has to be wholly upper or wholly lower case. Both of those spellings of this name are
  // accepted above; a mixture is not.
  QTest::newRow("mixed case") << QVariant("PostgreSQL");
  QTest::newRow("display name") << QVariant("Local Files");
  QTest::newRow("unknown") << QVariant("MONGODB");
  QTest::newRow("empty") << QVariant("");
  QTest::newRow("null") << QVariant();
  // A bool converts to the number 1, which is LOCAL_FILE, so it has to be refused by its type
  // before any conversion.
  QTest::newRow("bool") << QVariant(true);
}

void TestTVXConn::from_value_rejects() {
  QFETCH(QVariant, value);
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, TVXConn_from_value(value));
  // The variant without exceptions must refuse exactly the same rows, by returning no value.
  QVERIFY(!TVXConn_try_from_value(value).has_value());
}

void TestTVXConn::from_string_is_exact() {
  QCOMPARE(TVXConn_from_string("MSSQL"), TVXConn::MSSQL);
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, TVXConn_from_string("mssql"));
  // 18 is the number of MSSQL, yet this function takes names only. The same text would be read as
  // a number by TVXConn_from_value.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, TVXConn_from_string("18"));
}

void TestTVXConn::kinds_table_data() {
  QTest::addColumn<TVXConn>("kind");
  // The numbers are written out so that reordering the members, or inserting one without a fixed
  // value, fails here.
  QTest::addColumn<int>("value");
  QTest::addColumn<bool>("relational");
  QTest::addColumn<QString>("extension");
  QTest::addColumn<QString>("display");
  QTest::newRow("LOCAL_FILE") << TVXConn::LOCAL_FILE << 1 << false << ""
                              << "Local Files";
  QTest::newRow("NODE_FILE") << TVXConn::NODE_FILE << 2 << false << ""
                             << "Cloud Worker Files";
  QTest::newRow("IN_MEMORY") << TVXConn::IN_MEMORY << 3 << false << ""
                             << "In-Memory Data";
  QTest::newRow("S3") << TVXConn::S3 << 4 << false << ""
                      << "S3";
  // Relational and extension are separate properties: this kind is relational but needs no
  // extension, while SNOWFLAKE is both.
  QTest::newRow("POSTGRESQL") << TVXConn::POSTGRESQL << 10 << true << ""
                              << "PostgreSQL";
  QTest::newRow("SNOWFLAKE") << TVXConn::SNOWFLAKE << 12 << true << "snowflake"
                             << "Snowflake";
  QTest::newRow("REDSHIFT") << TVXConn::REDSHIFT << 13 << true << ""
                            << "Redshift";
  QTest::newRow("MSSQL") << TVXConn::MSSQL << 18 << true << "mssql"
                         << "MS SQL Server";
  QTest::newRow("COCKROACHDB") << TVXConn::COCKROACHDB << 22 << true << ""
                               << "CockroachDB";
  QTest::newRow("HANA") << TVXConn::HANA << 23 << true << "hana"
                        << "SAP HANA";
  QTest::newRow("DB2") << TVXConn::DB2 << 26 << true << "db2"
                       << "Db2";
  QTest::newRow("CUSTOM_DB") << TVXConn::CUSTOM_DB << 29 << true << ""
                             << "Custom Database";
}

void TestTVXConn::kinds_table() {
  QFETCH(TVXConn, kind);
  QFETCH(int, value);
  QFETCH(bool, relational);
  QFETCH(QString, extension);
  QFETCH(QString, display);
  QCOMPARE(static_cast<int>(kind), value);
  QCOMPARE(is_relational(kind), relational);
  // A kind counts as an extension exactly when it has an extension name, so the two functions must
  // agree.
  QCOMPARE(is_extension(kind), !extension.isEmpty());
  QCOMPARE(extension_name(kind), extension);
  QCOMPARE(TVXConnNames::get_name(kind), display);
  // The path follows from the member name: LOCAL_FILE gives :/rc/img/conn_types/local_file.png.
  // Only the path is compared; the image is not opened.
  QCOMPARE(TVXConnIcons::get_icon_path(kind), ":/rc/img/conn_types/" + to_string(kind).toLower() + ".png");
}

void TestTVXConn::every_kind_round_trips() {
  // A new kind has to be counted here and in the two set sizes below.
  QCOMPARE(all_tvx_conns().size(), 24);
  QSet<QString> names, displays;
  for (TVXConn k : all_tvx_conns()) {
    QCOMPARE(TVXConn_from_value(to_string(k)), k);
    QCOMPARE(TVXConn_from_value(lower_name(k)), k);
    // The number must lead back to the same kind, along with the upper-case and lower-case names
    // tested just above.
    QCOMPARE(TVXConn_from_value(static_cast<int>(k)), k);
    QCOMPARE(TVXConnNames::get_name_with_str(to_string(k)), std::optional<QString>(TVXConnNames::get_name(k)));
    names.insert(to_string(k));
    displays.insert(TVXConnNames::get_name(k));
  }
  // The sets drop duplicates, so 24 entries prove that no two kinds share a name or, in the next
  // check, a display name.
  QCOMPARE(names.size(), 24);
  QCOMPARE(displays.size(), 24);
}

void TestTVXConn::name_with_str_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");  // null = none
  QTest::newRow("extension lower") << "oracle"
                                   << "Oracle";
  QTest::newRow("extension upper") << "MSSQL"
                                   << "MS SQL Server";
  QTest::newRow("kind with underscore") << "local_file"
                                        << "Local Files";
  // This is the member name LOCAL_FILE with a blank for the underscore. It differs from the
  // display name "Local Files", which is what comes back.
  QTest::newRow("kind with blank") << "Local File"
                                   << "Local Files";
  // Dash, blank and underscore are treated alike, and so is case: the three spellings of this name
  // give the same result.
  QTest::newRow("geo-db") << "geo-db"
                          << "Geo DB";
  QTest::newRow("geo db") << "geo db"
                          << "Geo DB";
  QTest::newRow("GEO_DB") << "GEO_DB"
                          << "Geo DB";
  QTest::newRow("display name") << "sap hana"
                                << "SAP HANA";
  QTest::newRow("unknown") << "mongodb" << QString();
  QTest::newRow("empty") << "" << QString();
  // Nothing is left of this text apart from separators, and that must not match a kind.
  QTest::newRow("dashes only") << "--" << QString();
}

void TestTVXConn::name_with_str() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  const auto got = TVXConnNames::get_name_with_str(text);
  if (expected.isNull())
    QVERIFY(!got.has_value());
  else
    QCOMPARE(got.value_or("<none>"), expected);
}

void TestTVXConn::icon_outside_enumeration_throws() {
  // The casts make values that are no member: 5 lies in a gap and 99 above CUSTOM_DB, which is 29.
  // These functions throw NotSupportedError, not the InvalidInputError of the parsers.
  QVERIFY_THROWS_EXCEPTION(NotSupportedError, TVXConnIcons::get_icon_path(static_cast<TVXConn>(5)));
  QVERIFY_THROWS_EXCEPTION(NotSupportedError, TVXConnNames::get_name(static_cast<TVXConn>(99)));
}

QTEST_GUILESS_MAIN(TestTVXConn)
#include "tst_tvx_conn.moc"
