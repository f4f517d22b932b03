/*
 * Checks how connection configurations are built, stored and described. A configuration is created
 * through its class descriptor or constructor, written with to_json(), and read back by
 * ConnConfFactory into a new object that is compared with the first. Secrets must leave the object
 * only in protected form, and input that cannot be understood must end in an exception. The slots
 * build their own objects and need no order; the global secret store is the state they share.
 */
#include <QJsonDocument>
#include <QtTest>

#include "tavrixcore/api_base/conn_conf_class_factory.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

// Goes through to_json(), so the text holds secrets as they would be stored, not as the object
// keeps them in memory.
QString text_of(const ConnConf& c) {
  return QString::fromUtf8(QJsonDocument(c.to_json()).toJson(QJsonDocument::Compact));
}

// Passes a string and not a JSON object, so the factory's text parsing is part of the round trip.
ConnConfPtr through_text(const ConnConf& c) { return ConnConfFactory::create_or_get(QVariant(text_of(c))); }

}  // namespace

class TestConnConf : public QObject {
  Q_OBJECT
 private slots:
  void every_kind_round_trips_with_secrets_protected_data();
  void every_kind_round_trips_with_secrets_protected();
  void clear_secret_stored_earlier_is_still_read();
  void factory_accepts_stored_forms_and_refuses_others();
  void class_factory_describes_fields();
  void keyword_construction_and_credentials();
  void equality_names_the_source();
  void descriptions();
  void eng_conf_json();
};

// One row per kind in all_tvx_conns(), so a newly added kind is covered without a change here. The
// kind travels as an int, which needs no metatype declaration for the enum.
void TestConnConf::every_kind_round_trips_with_secrets_protected_data() {
  QTest::addColumn<int>("kind");
  for (TVXConn k : all_tvx_conns()) QTest::newRow(qPrintable(to_string(k))) << static_cast<int>(k);
}

// Gives each field a value made of its own name and the kind's number, so "host" of kind 2 would
// hold "host-value-2". A value that lands in the wrong field on reading then shows up as a
// difference.
void TestConnConf::every_kind_round_trips_with_secrets_protected() {
  QFETCH(int, kind);
  const auto k = static_cast<TVXConn>(kind);
  const ConnConfClass& cls = ConnConfClassFactory::get_conn_conf_class(k);
  ConnConfPtr c = cls.create();
  QCOMPARE(c->conn_type, k);
  c->sampling_method = QStringLiteral("RANDOM");
  c->sample_size = 5000;
  c->sample_size_app = 500;
  c->ws_uuid = QStringLiteral("ws-%1").arg(kind);
  QStringList secrets;
  for (const QString& f : c->field_names()) {
    // Not set here, but still part of the field comparison at the end, with the values a new
    // object gives them.
    if (f == QLatin1String("columns") || f == QLatin1String("row_count")) continue;
    // The port is also read as a number, through port_number(), so it gets digits instead of the
    // general text.
    if (f == QLatin1String("port")) {
      c->set_field(f, QStringLiteral("6000"));
    } else if (f == QLatin1String("s3_keys")) {
      c->set_field(f, QStringList{QStringLiteral("a/b.csv"), QStringLiteral("c.parquet")});
    } else {
      const QString v = QStringLiteral("%1-value-%2").arg(f).arg(kind);
      c->set_field(f, v);
      // Collects the clear values that must not turn up in the stored text.
      if (c->secret_field_names().contains(f)) secrets << v;
    }
  }
  const QString text = text_of(*c);
  // Two separate demands: no clear value appears anywhere in the text, and each secret field holds
  // something the store recognises as protected. A secret that was merely dropped would pass the
  // first but not the second.
  for (const QString& s : secrets) QVERIFY2(!text.contains(s), qPrintable(text));
  for (const QString& f : c->secret_field_names()) QVERIFY(SecretStore::is_protected(c->to_json().value(f).toString()));

  const ConnConfPtr back = through_text(*c);
  QCOMPARE(back->type_name(), c->type_name());
  QCOMPARE(back->conn_type, k);
  // Sampling is compared member by member because operator== leaves it out, as
  // equality_names_the_source() shows.
  QCOMPARE(back->sampling_method, c->sampling_method);
  QCOMPARE(back->sample_size, c->sample_size);
  QCOMPARE(back->sample_size_app, c->sample_size_app);
  QCOMPARE(back->ws_uuid, c->ws_uuid);
  // Includes the secret fields, so this also proves that the protected values can be read back to
  // the original text.
  for (const QString& f : c->field_names()) QCOMPARE(back->field(f), c->field(f));
  QVERIFY(*back == *c);
}

void TestConnConf::clear_secret_stored_earlier_is_still_read() {
  // The password has no protection prefix, as in data stored in clear. It must be taken as it
  // stands, and writing the object again must protect it.
  const QJsonObject stored{{"conn_type", "POSTGRESQL"}, {"host", "h"}, {"password", "plain-old"}};
  const auto c = std::dynamic_pointer_cast<RelationalConnConf>(ConnConfFactory::from_json(stored));
  QVERIFY(c);
  QCOMPARE(c->password, QStringLiteral("plain-old"));
  QVERIFY(!text_of(*c).contains(QStringLiteral("plain-old")));
  // A protected value that cannot be read is left empty and noted as a secret to enter again.
  QJsonObject broken = c->to_json();
  // The prefix declares the value protected, but what follows is not something the store wrote, so
  // reading it has to fail.
  broken.insert("password", SecretStore::PREFIX + QStringLiteral("AAAA"));
  // The second argument says whose secret it is. The note is put together from field and owner:
  // "password" and "connection 'pg'" give "password of connection 'pg'".
  const auto back =
      std::dynamic_pointer_cast<RelationalConnConf>(ConnConfFactory::from_json(broken, "connection 'pg'"));
  QVERIFY(back->password.isEmpty());
  QVERIFY(secret_store_glbl().unreadable_secrets().contains("password of connection 'pg'"));
}

void TestConnConf::factory_accepts_stored_forms_and_refuses_others() {
  auto local = std::make_shared<LocalFileConnConf>(QStringLiteral("/x/y.csv"));
  // An existing configuration comes back as the same object, so the pointers are compared. The map
  // and JSON forms below make new objects that are only equal.
  QCOMPARE(ConnConfFactory::create_or_get(QVariant::fromValue(ConnConfPtr(local))).get(), local.get());
  QVERIFY(*ConnConfFactory::create_or_get(local->to_json().toVariantMap()) == *local);
  QVERIFY(*ConnConfFactory::create_or_get(QVariant(local->to_json())) == *local);
  // conn_type by value and by lower-case name, as older stores wrote it.
  QCOMPARE(ConnConfFactory::from_json({{"conn_type", 4}})->type_name(), QStringLiteral("S3ConnConf"));
  QCOMPARE(ConnConfFactory::from_json({{"conn_type", "sqlite"}})->conn_type, TVXConn::SQLITE);
  // Refusal means an exception, never a null result: for an empty variant, a plain number, a null
  // pointer, a missing or unknown conn_type, and a sample size that is not a number.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, ConnConfFactory::create_or_get(QVariant()));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, ConnConfFactory::create_or_get(QVariant(42)));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, ConnConfFactory::create_or_get(QVariant::fromValue(ConnConfPtr())));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, ConnConfFactory::from_json({{"host", "h"}}));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, ConnConfFactory::from_json({{"conn_type", "MONGO"}}));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError,
                           ConnConfFactory::from_json({{"conn_type", "S3"}, {"sample_size", "many"}}));
}

void TestConnConf::class_factory_describes_fields() {
  for (TVXConn k : all_tvx_conns()) {
    const ConnConfClass& cls = ConnConfClassFactory::get_conn_conf_class(k);
    const auto sql = cls.field_desc(QStringLiteral("sql_query"));
    // Every kind describes sql_query, even those that take no query, but none shows it among the
    // automatic fields.
    QVERIFY2(sql && sql->ui_map() && !sql->ui_map()->auto_display, qPrintable(to_string(k)));
    // The code below reads ui_map() of each field without testing it, which is sound only because
    // every field has one.
    for (const FieldDesc& f : cls.fields()) QVERIFY2(f.ui_map().has_value(), qPrintable(f.name));
  }
  const ConnConfClass& pg = ConnConfClassFactory::get_conn_conf_class(TVXConn::POSTGRESQL);
  QStringList shown;
  for (const FieldDesc& f : pg.fields())
    if (f.ui_map()->auto_display) shown << f.name;
  // The order counts as well as the names: it is the order of fields(). The query field is absent
  // because its auto_display is off.
  QCOMPARE(shown, (QStringList{"host", "port", "database", "user", "password", "schema"}));
  QCOMPARE(pg.field_desc("port")->ui_map()->default_value, QStringLiteral("5432"));
  QVERIFY(pg.field_desc("password")->ui_map()->is_password);
  QVERIFY(pg.field_desc("host")->ui_map()->is_required);
  QVERIFY(!pg.field_desc("password")->ui_map()->is_required);
  QCOMPARE(ConnConfClassFactory::get_conn_conf_class(TVXConn::REDSHIFT).field_desc("port")->ui_map()->default_value,
           QStringLiteral("5439"));
  QCOMPARE(ConnConfClassFactory::get_conn_conf_class(TVXConn::SQLITE).fields().first().name,
           QStringLiteral("database_file"));
  // 99 is no kind. The function returns a reference and so has no empty result to give; it has to
  // throw.
  QVERIFY_THROWS_EXCEPTION(NotSupportedError, ConnConfClassFactory::get_conn_conf_class(static_cast<TVXConn>(99)));
}

void TestConnConf::keyword_construction_and_credentials() {
  // create() sets fields by keyword, from text: port "3307" is later read as the number 3307. A
  // keyword that the kind does not know is refused.
  const ConnConfClass& mysql = ConnConfClassFactory::get_conn_conf_class(TVXConn::MYSQL);
  const auto c = std::dynamic_pointer_cast<RelationalConnConf>(
      mysql.create({{"sql_query", "sql_query"}, {"host", " db "}, {"port", "3307"}, {"user", "u"}}));
  QVERIFY(c);
  QCOMPARE(c->host, QStringLiteral(" db "));  // as typed
  QCOMPARE(c->port_number(), std::optional<int>(3307));
  QCOMPARE(c->sql_query, QStringLiteral("sql_query"));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, mysql.create({{"nonsense", "x"}}));
  // Kinds without a query take the dialogs' sql_query keyword.
  QVERIFY(ConnConfClassFactory::get_conn_conf_class(TVXConn::S3).create({{"sql_query", "sql_query"}}));

  // The credentials go into a copy. The original keeps its empty password, so they do not get into
  // the stored configuration.
  const ConnConfPtr with = c->copy_with_credentials({{"user", "admin"}, {"password", "pw"}});
  QCOMPARE(std::dynamic_pointer_cast<RelationalConnConf>(with)->password, QStringLiteral("pw"));
  QCOMPARE(c->password, QString());
  // An account's credentials go only where the kind has them.
  S3ConnConf s3;
  const QVariantMap account{{"aws_access_key_id", "AKIA1"}, {"aws_secret_access_key", "sk"}, {"aws_profile", "dev"}};
  const auto s3_with = std::dynamic_pointer_cast<S3ConnConf>(s3.copy_with_credentials(account));
  QCOMPARE(s3_with->aws_secret_access_key, QStringLiteral("sk"));
  QVERIFY(s3.aws_secret_access_key.isEmpty());
  LocalFileConnConf file(QStringLiteral("/d/a.csv"));
  // Unlike create(), copy_with_credentials() skips keys that the kind does not have, so one
  // account map can be offered to any kind.
  QVERIFY(*file.copy_with_credentials(account) == file);
}

void TestConnConf::equality_names_the_source() {
  LocalFileConnConf a(QStringLiteral("/d/a.csv"), QStringLiteral("TOP"), 10);
  LocalFileConnConf b(QStringLiteral("/d/a.csv"), QStringLiteral("ALL"));
  QVERIFY(a == b);  // sampling does not change the source
  NodeFileConnConf n(QStringLiteral("/d/a.csv"));
  // The same path on another kind is another source: one file is local, the other lies on the
  // worker.
  QVERIFY(!(a == n));
  // A clone shares no state with its original: changing the copy's path must leave a.file_path
  // alone.
  const ConnConfPtr copy = a.clone();
  std::dynamic_pointer_cast<LocalFileConnConf>(copy)->file_path = QStringLiteral("/other");
  QCOMPARE(a.file_path, QStringLiteral("/d/a.csv"));
  InMemoryConnConf m1(QStringLiteral("ws"));
  InMemoryConnConf m2(QStringLiteral("ws"));
  QVERIFY(m1 == m2);
  // Even setting a null frame makes m2 differ from m1, so equality follows the replacement and not
  // just the name. A clone keeps that identity and stays equal.
  m2.set_df(nullptr);  // a replaced frame is another source
  QVERIFY(!(m1 == m2));
  QVERIFY(*m2.clone() == m2);
}

void TestConnConf::descriptions() {
  QCOMPARE(LocalFileConnConf(QStringLiteral("/d/sales.csv")).friendly_desc(), QStringLiteral("sales.csv"));
  QCOMPARE(LocalFileConnConf(QStringLiteral("/d/sales.csv")).friendly_long_desc(), QStringLiteral("/d/sales.csv"));
  QCOMPARE(NodeFileConnConf(QStringLiteral("/home/ubuntu/x.csv")).friendly_desc(),
           QStringLiteral("Cloud Worker: x.csv"));
  QCOMPARE(InMemoryConnConf().friendly_desc(), QStringLiteral("In-memory data"));
  RelationalConnConf pg(TVXConn::POSTGRESQL);
  pg.database = QStringLiteral("sales");
  pg.password = QStringLiteral("topsecret");
  pg.sql_query = QStringLiteral("SELECT 1");
  // The short form is the kind's display name and the database. The long form adds the query but
  // must never show the password.
  QCOMPARE(pg.friendly_desc(), QStringLiteral("PostgreSQL: sales"));
  QVERIFY(pg.friendly_long_desc().contains(QStringLiteral("SELECT 1")));
  QVERIFY(!pg.friendly_long_desc().contains(QStringLiteral("topsecret")));
  S3ConnConf s3;
  s3.s3_bucket = QStringLiteral("b");
  s3.aws_secret_access_key = QStringLiteral("topsecret");
  s3.default_prefix = QStringLiteral("raw/");
  // Bucket "b" and prefix "raw/" are joined by one slash. The exact comparison also rules out the
  // secret key set above.
  QCOMPARE(s3.friendly_desc(), QStringLiteral("s3://b/raw/"));
  // The constructor itself refuses a kind that is not relational, so such an object cannot exist
  // with the wrong kind.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, RelationalConnConf(TVXConn::S3));
}

void TestConnConf::eng_conf_json() {
  EngConf e;
  e.eng_type = TVXEng::RAPIDS_DASK;
  e.sampling_method = QStringLiteral("TOP");
  e.sample_size_app = 10;
  QCOMPARE(EngConf::from_json(e.to_json()), e);
  // Missing keys fall back to the defaults, while an engine name that is present but unknown is
  // refused.
  QCOMPARE(EngConf::from_json({}), EngConf());
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, EngConf::from_json({{"eng_type", "TURBO"}}));
}

QTEST_GUILESS_MAIN(TestConnConf)
#include "tst_conn_conf.moc"
