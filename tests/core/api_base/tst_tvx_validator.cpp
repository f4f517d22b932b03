/*
 * Runs TVXValidator::validate over a table of connection settings. Each row names a connection
 * kind, its fields and the field that must be refused. The test body turns the kind into its enum
 * value, lets the factory build the configuration from the fields, and compares the field and
 * error text that come back with the row.
 */
#include <QtTest>

#include "tavrixcore/api_base/conn_conf_class_factory.h"
#include "tavrixcore/api_base/tvx_validator.h"

using namespace tavrixcore;

class TestTVXValidator : public QObject {
  Q_OBJECT
 private slots:
  void validate_data();
  void validate();
};

void TestTVXValidator::validate_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QVariantMap>("fields");
  QTest::addColumn<QString>("bad_field");  // "" = valid
  // Passes as it stands, so a refusal in a row built from it can be put down to the one key that
  // row changes.
  const QVariantMap pg{{"host", "db"}, {"port", "5432"}, {"database", "sales"}, {"user", "u"}};
  // Takes the map by value: insert replaces the key in a copy, and the shared base stays intact
  // for the next row.
  auto with = [](QVariantMap m, const QString& k, const QVariant& v) {
    m.insert(k, v);
    return m;
  };
  QTest::newRow("postgres ok") << "POSTGRESQL" << pg << "";
  QTest::newRow("empty host") << "POSTGRESQL" << with(pg, "host", "") << "host";
  QTest::newRow("blank host counts as a value") << "POSTGRESQL" << with(pg, "host", " ") << "";
  QTest::newRow("port text") << "POSTGRESQL" << with(pg, "port", "54a") << "port";
  // Ports arrive as text and are tested at the edges of the range: 0 and 65536 are refused, 65535
  // passes.
  QTest::newRow("port zero") << "POSTGRESQL" << with(pg, "port", "0") << "port";
  QTest::newRow("port too big") << "POSTGRESQL" << with(pg, "port", "65536") << "port";
  QTest::newRow("port max") << "POSTGRESQL" << with(pg, "port", "65535") << "";
  QTest::newRow("port empty") << "POSTGRESQL" << with(pg, "port", "") << "port";
  QTest::newRow("no password is fine") << "POSTGRESQL" << with(pg, "password", "") << "";
  QTest::newRow("sqlite needs a file") << "SQLITE" << QVariantMap{{"database_file", ""}} << "database_file";
  QTest::newRow("sqlite ok") << "SQLITE" << QVariantMap{{"database_file", "/home/ubuntu/a.db"}} << "";
  // Required fields depend on the kind: this map has neither a database nor a port and must still
  // pass.
  QTest::newRow("trino without database") << "TRINO" << QVariantMap{{"host", "h"}, {"user", "u"}} << "";
  const QVariantMap s3{{"aws_access_key_id", "AKIA"}, {"aws_secret_access_key", "k"}, {"s3_bucket", "my-bucket.1"}};
  QTest::newRow("s3 ok") << "S3" << s3 << "";
  QTest::newRow("bucket upper case") << "S3" << with(s3, "s3_bucket", "MyBucket") << "s3_bucket";
  // S3 bucket names have 3 to 63 characters, so 2 here and 64 in the next row lie just outside.
  QTest::newRow("bucket too short") << "S3" << with(s3, "s3_bucket", "ab") << "s3_bucket";
  QTest::newRow("bucket too long") << "S3" << with(s3, "s3_bucket", QString(64, 'a')) << "s3_bucket";
  QTest::newRow("bucket underscore") << "S3" << with(s3, "s3_bucket", "my_bucket") << "s3_bucket";
  QTest::newRow("no secret key") << "S3" << with(s3, "aws_secret_access_key", "") << "aws_secret_access_key";
  QTest::newRow("endpoint https") << "S3" << with(s3, "endpoint_url", "https://minio.local:9000") << "";
  QTest::newRow("endpoint of the simulation") << "S3" << with(s3, "endpoint_url", "sim://") << "";
  QTest::newRow("endpoint ftp") << "S3" << with(s3, "endpoint_url", "ftp://minio.local") << "endpoint_url";
  QTest::newRow("endpoint no host") << "S3" << with(s3, "endpoint_url", "http://") << "endpoint_url";
  QTest::newRow("endpoint words") << "S3" << with(s3, "endpoint_url", "minio") << "endpoint_url";
  QTest::newRow("worker file needs a path") << "NODE_FILE" << QVariantMap{{"file_path", ""}} << "file_path";
  // The same empty path that NODE_FILE refuses above is accepted for this kind.
  QTest::newRow("local files as a whole") << "LOCAL_FILE" << QVariantMap{{"file_path", ""}} << "";
}

void TestTVXValidator::validate() {
  QFETCH(QString, kind);
  QFETCH(QVariantMap, fields);
  QFETCH(QString, bad_field);
  const ConnConfPtr c = ConnConfClassFactory::get_conn_conf_class(TVXConn_from_string(kind)).create(fields);
  const auto [field, error] = TVXValidator::validate(*c);
  // For a valid row the error text decides; the field is used just to make the failure message
  // readable.
  if (bad_field.isEmpty()) {
    QVERIFY2(error.isEmpty(), qPrintable(field + ": " + error));
  } else {
    QCOMPARE(field, bad_field);
    QVERIFY(!error.isEmpty());
  }
}

QTEST_GUILESS_MAIN(TestTVXValidator)
#include "tst_tvx_validator.moc"
