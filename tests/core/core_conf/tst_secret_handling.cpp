/*
 * Checks that secrets never land in clear text in the log, the settings file, the connection store
 * or worksheet steps, and that values whose key is lost read as empty instead of blocking
 * everything around them. The slots run in one process and share the global secret store,
 * settings, log file and stored connections, so whatever one slot leaves behind is still there for
 * the next. The first slot therefore needs a home without a key file. Most tests write through the
 * public classes and then search the raw bytes on disk, because reading back through the same
 * classes would show the clear value again.
 */
#include <sys/stat.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkProxyFactory>
#include <QUrl>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/api_base/conn_conf_class_factory.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/local_region.h"
#include "tavrixcore/cloud_def/local_store_connection_provider.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_conf/secret_fields.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/wsm/ws_file.h"

using namespace tavrixcore;

namespace {

// Fills the fields a stored connection must have (the store checks them), keeping the others.
ConnConfPtr storable(ConnConfPtr c) {
  // The object is changed in place and the same pointer is returned, so a caller that keeps its
  // own pointer sees the filled fields too.
  for (const FieldDesc& f : ConnConfClassFactory::get_conn_conf_class(c->conn_type).fields()) {
    const auto ui = f.ui_map();
    // Values already set are skipped, so a secret placed in the object by a test survives and can
    // be searched for later.
    if (!ui || !ui->is_required || !c->field(f.name).toString().isEmpty()) continue;
    // A required empty field named host would become xhost. The port gets digits because xport is
    // not a number.
    c->set_field(f.name, f.name == QLatin1String("port") ? QStringLiteral("5432") : QStringLiteral("x") + f.name);
  }
  return c;
}

// A file that cannot be opened reads as empty bytes, the same as an empty file. Code that parses
// the result then starts from an empty document.
QByteArray read_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file and makes its parent folder first, as the target may not exist yet. A
// failed open marks the test as failed but returns from this helper only, so the caller still goes
// on.
void write_bytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Keeps the nine permission bits and drops the file type, so a regular file with mode 0100600
// gives 0600. A failed stat gives -1, which equals no real mode, so a missing file fails the
// comparison.
int mode_of(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Every form of a secret a reader of the bytes could recover it from.
QList<QByteArray> forms(const QString& secret) {
  // For a&b this gives a&b, a%26b and YSZi. The base64 form is that of the whole secret alone, not
  // of a longer text containing it.
  return {secret.toUtf8(), QUrl::toPercentEncoding(secret), secret.toUtf8().toBase64()};
}

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name without the ending, which then runs once per row.
class TestSecretHandling : public QObject {
  Q_OBJECT
 private slots:
  // Runs first: the key file does not exist yet in this home.
  void lost_key_keeps_values_and_opens_what_it_can();
  void secrets_never_reach_the_log_data();
  void secrets_never_reach_the_log();
  void every_secret_field_is_protected_in_every_store();
  void extra_options_secrets_are_protected();
  void clear_values_are_protected_when_saved_again();
  void readable_key_file_is_tightened();
  void private_folders_and_log_file();
};

// Puts values sealed by a second store into a connection file, a settings file and a worksheet,
// then expects each reader to deliver all but the secret. The key file is looked for again along
// the way, since a read must not create one.
void TestSecretHandling::lost_key_keeps_values_and_opens_what_it_can() {
  // Values protected with a key that is gone: this home has no key file.
  SecretStore old(tavrix_test::temp_dir("old_key") + "/secret.key");
  const QString home = CorePaths::config_home();
  // Guards the starting condition: it fails at once if something has already made a key in this
  // home.
  QVERIFY(!QFile::exists(secret_store_glbl().key_path()));
  const QString pw_stored = old.protect("db-password-1");
  const QJsonObject secret_conn{{"conn_type", "POSTGRESQL"}, {"host", "db"}, {"user", "u"}, {"password", pw_stored}};
  const QJsonObject plain_conn{{"conn_type", "POSTGRESQL"}, {"host", "db2"}, {"user", "u"}};
  const QJsonArray entries{QJsonObject{{"uuid", "1"}, {"name", "Secret DB"}, {"conn_conf", secret_conn}},
                           QJsonObject{{"uuid", "2"}, {"name", "Open DB"}, {"conn_conf", plain_conn}}};
  LocalStoreConnectionProvider provider(std::make_shared<LocalRegion>());
  // Written straight to disk instead of through create, so the text sealed with the other key goes
  // in unchanged.
  write_bytes(provider.store_path(), QJsonDocument(QJsonObject{{"connections", entries}}).toJson());
  write_bytes(home + "/core.conf",
              "[network]\nproxy_host = proxy.example.org\nproxy_port = 3128\nproxy_user = alice\n"
              "proxy_pwd = " +
                  old.protect("proxy-pw-1").toUtf8() + "\n");
  // The file was changed behind the settings object, so its values have to be read again before
  // anything below can see them.
  core_conf_glbl().reload();

  // Both places must be named, the connection by its display name and field and the setting by its
  // key, so one unreadable value does not hide the other.
  const QString msg = secret_store_glbl().check_stored_secrets();
  QVERIFY2(msg.contains("was lost") && msg.contains("password of connection 'Secret DB'") && msg.contains("proxy_pwd"),
           qPrintable(msg));
  QVERIFY(!QFile::exists(secret_store_glbl().key_path()));  // checking never creates a key

  const auto list = provider.get_conn_list(DefinedConnectionType::DATA_CONNECTION);
  QCOMPARE(list.size(), 3);  // local files, both stored connections
  // Local files take index 0, so index 1 is the first stored entry, Secret DB. Its host must
  // survive although its password does not.
  const auto secret = std::dynamic_pointer_cast<RelationalConnConf>(list.at(1)->conn_conf);
  QCOMPARE(secret->host, QStringLiteral("db"));
  QVERIFY(secret->password.isEmpty());

  core_conf_glbl().apply_proxy_settings(false);
  // The query goes through the application-wide proxy factory, so it sees what network code would
  // get. If the list were empty, value(0) would give a default proxy with no host and the
  // comparison would fail without a crash.
  const auto proxy = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl("https://example.com/")));
  QCOMPARE(proxy.value(0).hostName(), QStringLiteral("proxy.example.org"));
  QVERIFY(proxy.value(0).user().isEmpty());  // never a user with a password that could not be read

  // A worksheet step with protected values (as stored in a worksheet file) still reads.
  Step step(StepType::LOAD,
            StepParams{{StepParam::CONN_CONF,
                        QVariant::fromValue(ConnConfPtr(std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL)))}});
  QJsonObject d = step.to_dict();
  QString text = QString::fromUtf8(QJsonDocument(d).toJson());
  // The empty password is swapped for sealed text after serialising, so the step itself never
  // holds it. The match relies on the indented JSON layout, with one blank after the colon.
  text.replace("\"password\": \"\"", "\"password\": \"" + old.protect("ws-password-1") + "\"");
  const Step back = Step::from_dict(QJsonDocument::fromJson(text.toUtf8()).object());
  // A missing parameter gives a null pointer here, which the check below catches before it touches
  // the password.
  const auto c = std::dynamic_pointer_cast<RelationalConnConf>(
      back.step_params.value_or(StepParam::CONN_CONF, {}).value<ConnConfPtr>());
  QVERIFY(c && c->password.isEmpty());

  // A whole worksheet file signed with the lost key opens: the protected field reads empty, its code steps
  // stay untrusted, and checking the signature makes no new key.
  Step sql(StepType::RUN_SQL, StepParams{{StepParam::CODE_BLOCK, QStringLiteral("U0VMRUNUIDE=")},
                                         {StepParam::TABLE_NAME, QStringLiteral("t")}});
  // These exact bytes are both signed and stored as steps.json. Serialising a second time for
  // either use could change the layout and spoil the signature.
  const QByteArray steps_json =
      QJsonDocument(QJsonArray{QJsonDocument::fromJson(text.toUtf8()).object(), sql.to_dict()}).toJson();
  // The signature is a correct HMAC-SHA256 under the old store's signing key, so it is the lost
  // key, not a malformed manifest, that leaves the code step untrusted.
  const QJsonObject manifest{
      {"format", "tavrix-worksheet"},
      {"format_version", 1},
      {"ws_uuid", "lost-1"},
      {"include_data", false},
      {"data", QJsonValue()},
      {"signature",
       QString::fromLatin1(
           QMessageAuthenticationCode::hash(steps_json, old.signing_key(), QCryptographicHash::Sha256).toHex())}};
  const QString ws_path = tavrix_test::temp_dir("lost_ws") + "/old" + CoreDef::APP_FILE_TYPE;
  tavrix_test::write_zip(ws_path, {{"manifest.json", QJsonDocument(manifest).toJson()},
                                   {"steps.json", steps_json},
                                   {"sampling.json", QJsonDocument(SamplingSettings().to_json()).toJson()},
                                   {"activity.json", "[]"}});
  const auto rr = WsFile::read(ws_path, "t_lost", false);
  // Neither step may be dropped: index 0 is the load step with the sealed password and index 1 the
  // SQL step.
  QCOMPARE(rr.content.steps.size(), 2);
  const auto ws_conn = std::dynamic_pointer_cast<RelationalConnConf>(
      rr.content.steps[0].step_params.value_or(StepParam::CONN_CONF, {}).value<ConnConfPtr>());
  QVERIFY(ws_conn && ws_conn->password.isEmpty());
  QVERIFY(!rr.content.steps[1].trusted);
  QVERIFY(!QFile::exists(secret_store_glbl().key_path()));

  // The stored values are kept as they were.
  QVERIFY(read_bytes(provider.store_path()).contains(pw_stored.toUtf8()));
  // The log says it once.
  QCOMPARE(QString::fromUtf8(read_bytes(CorePaths::log_path())).count("was lost"), 1);
}

// Builds 36 rows: twelve message shapes, each sent along three paths to the log.
void TestSecretHandling::secrets_never_reach_the_log_data() {
  QTest::addColumn<QString>("secret");
  QTest::addColumn<QString>("message");  // %1 = the secret
  QTest::addColumn<bool>("known");       // passed through the secret store first
  QTest::addColumn<QString>("path");     // logger, exception, op_result
  // The first nine rows have to be masked by the text around the secret. In the last three nothing
  // around the value marks it as secret, so masking depends on the store having seen the value
  // before.
  const QList<std::tuple<const char*, QString, QString, bool>> forms_rows = {
      {"password=", "Pw-1a/b+c=9", "connect password=%1 host=h", false},
      {"PWD quoted", "Pw-2xyz9", "PWD: '%1'", false},
      {"aws key json", "Aws-3Secr/et+Key", "{\"aws_secret_access_key\": \"%1\"}", false},
      {"escaped json token", "Tok-4abcdef", "body {\\\"token\\\":\\\"%1\\\"}", false},
      {"credentials", "Cred-5abcdef", "Credentials=%1;x=1", false},
      {"secret key any case", "Sec-6abcdef", "SECRET_KEY = %1", false},
      {"url user-info", "Url-7abcdef", "postgres://bob:%1@db.example.org:5432/x", false},
      {"authorization", "Auth-8abcdefgh", "Authorization: Basic %1", false},
      {"bearer", "Bear-9abcdefgh", "sent Bearer %1 to host", false},
      {"known value url-encoded", "Kn 10/ab+c&d", "q=%1", true},
      {"known value json-escaped", "Kn\"11\\abc", "{\"note\": \"%1\"}", true},
      {"known value base64", "Known-12-abc", "blob %1", true},
  };
  for (const auto& [name, secret, message, known] : forms_rows) {
    for (const char* path : {"logger", "exception", "op_result"}) {
      // Pattern rows get a per-path value; known rows are registered once and their encoded forms logged.
      const QString value = known ? secret : secret + "-" + path;
      // Only the message gets the encoded text; the secret column keeps the clear value so the
      // test can look for every form of it. As an example, Kn 10/ab+c&d is logged as
      // Kn%2010%2Fab%2Bc%26d.
      QString shown = value;
      if (QString(name) == "known value url-encoded") shown = QString::fromLatin1(QUrl::toPercentEncoding(value));
      if (QString(name) == "known value json-escaped") shown = "Kn\\\"11\\\\abc";
      if (QString(name) == "known value base64") shown = QString::fromLatin1(value.toUtf8().toBase64());
      // The message is filled by a single arg call, so percent signs inside the inserted value are
      // not taken for further place markers.
      QTest::newRow(qPrintable(QStringLiteral("%1 / %2").arg(name, path)))
          << value << QString(message).arg(shown) << known << QString(path);
    }
  }
}

// The log file grows from row to row and is searched as a whole each time. The suffix added to
// pattern values, as in Bear-9abcdefgh-logger, ties a hit to the path that wrote it.
void TestSecretHandling::secrets_never_reach_the_log() {
  QFETCH(QString, secret);
  QFETCH(QString, message);
  QFETCH(bool, known);
  QFETCH(QString, path);
  // The returned text is dropped on purpose: the call is made so that the store has met the value
  // before it is logged.
  if (known) secret_store_glbl().protect(secret);
  Logger& log = log_manager_glbl().get_logger();
  if (path == "logger") {
    log.warning("Trying " + message);
  } else if (path == "exception") {
    try {
      // The secret sits in both the message and the details, so a logger that masks only one of
      // them fails the row.
      throw InvalidInputError("Could not connect: " + message, "details: " + message);
    } catch (...) {
      // The exception is not passed along, so its text can be picked up only while this handler is
      // active.
      log.error("Connection failed", true);
    }
  } else {
    try {
      throw Error("Refused: " + message);
    } catch (...) {
      // Built inside the handler for the same reason: exc_info asks for the exception being
      // handled, and there is none after the block.
      const OPResult r({.msg = QStringLiteral("Could not load"), .exc_info = true});
      log.error(r.msgs_text() + "\n" + r.details);
    }
    // Covers details handed over as plain text, with no exception involved.
    log.error(OPResult::fail("Failed", "details " + message).details);
  }
  const QByteArray bytes = read_bytes(CorePaths::log_path());
  QVERIFY(bytes.contains("***"));
  // On failure the message shows which form was found: raw, percent-encoded or base64.
  for (const QByteArray& f : forms(secret)) QVERIFY2(!bytes.contains(f), f.constData());
}

// Asks each record for its own secret field names instead of listing them here, so a newly marked
// field is checked as well. Such a field needs a value in the test data, because a search for
// empty bytes always matches and fails the check.
void TestSecretHandling::every_secret_field_is_protected_in_every_store() {
  // Each record kind's secret fields, as the record itself marks them.
  struct Kind {
    QString name;
    QVariantMap record;
    // These are field names; the clear value for each one is looked up in the record.
    QStringList secrets;
  };
  QList<Kind> kinds;
  const AWSCloudAuth aws("AKIAEXAMPLE1", "aws-secret-key-1", std::nullopt, "aws-session-token-1");
  kinds.append({"aws account", aws.to_dict(), aws.secret_field_names()});
  S3ConnConf s3;
  s3.aws_secret_access_key = "s3-secret-key-1";
  s3.aws_session_token = "s3-session-token-1";
  s3.s3_bucket = "bucket";
  kinds.append({"s3", s3.to_json().toVariantMap(), s3.secret_field_names()});
  // Puts clear text back whatever to_json did to these two fields. The settings store then has to
  // do the protecting, and the search below looks for the real secrets.
  kinds.last().record["aws_secret_access_key"] = s3.aws_secret_access_key;
  kinds.last().record["aws_session_token"] = *s3.aws_session_token;
  K8sConfig k8s("http://localhost:1", "a@b.c", QStringLiteral("refresh-token-1"));
  QVERIFY(secret_fields::is_secret_field("refresh_token") && secret_fields::is_secret_field("access_token") &&
          secret_fields::is_secret_field("api_token") && secret_fields::is_secret_field("predict_api_token"));
  // Pins the counts so that the loops over these names cannot pass by having nothing to check.
  QCOMPARE(aws.secret_field_names().size(), 2);  // the secret key and the session token
  QCOMPARE(s3.secret_field_names().size(), 2);

  // Settings store: records in a JSON list.
  QList<QVariantMap> accounts;
  for (const auto& k : kinds) accounts << k.record;
  // Assigning is enough to save: the file is read a few lines down with no explicit save call.
  core_conf_glbl().cloud_config_list = accounts;
  core_conf_glbl().k8s_config_list = {k8s.to_map()};
  core_conf_glbl().network__proxy_pwd = QStringLiteral("proxy-password-2");
  const QByteArray conf = read_bytes(CorePaths::config_home() + "/core.conf");
  for (const auto& k : kinds)
    for (const QString& f : k.secrets)
      QVERIFY2(!conf.contains(k.record.value(f).toString().toUtf8()), qPrintable(k.name + " " + f));
  for (const char* s : {"refresh-token-1", "proxy-password-2"}) QVERIFY2(!conf.contains(s), s);
  // The key id is not a secret and must stay readable, which also proves that the records reached
  // the file.
  QVERIFY(conf.contains("AKIAEXAMPLE1"));

  // Connection store and worksheet steps: every relational kind and S3.
  LocalStoreConnectionProvider provider(std::make_shared<LocalRegion>());
  QList<ConnConfPtr> confs{std::make_shared<S3ConnConf>(s3)};
  for (TVXConn kind :
       {TVXConn::POSTGRESQL, TVXConn::MYSQL, TVXConn::REDSHIFT, TVXConn::COCKROACHDB, TVXConn::SNOWFLAKE}) {
    auto r = std::make_shared<RelationalConnConf>(kind);
    // The value carries the kind's name, so a leaked value printed on failure tells which
    // connection it came from.
    for (const QString& f : r->secret_field_names()) r->set_field(f, "rel-secret-" + to_string(kind));
    QVERIFY2(!r->secret_field_names().isEmpty(), qPrintable(to_string(kind)));
    confs << r;
  }
  QList<QJsonObject> steps;
  for (const auto& c : confs) {
    // The same object is filled, stored and then put into a step, so both outputs are searched for
    // the same clear values.
    QVERIFY(provider.create(c->friendly_desc(), storable(c), std::nullopt, true).second.success);
    steps << Step(StepType::LOAD, StepParams{{StepParam::CONN_CONF, QVariant::fromValue(c)}}).to_dict();
  }
  const QByteArray store = read_bytes(provider.store_path());
  QByteArray step_bytes;
  for (const auto& s : steps) step_bytes += QJsonDocument(s).toJson();
  for (const auto& c : confs) {
    for (const QString& f : c->secret_field_names()) {
      const QByteArray clear = c->field(f).toString().toUtf8();
      QVERIFY2(!store.contains(clear), clear.constData());
      QVERIFY2(!step_bytes.contains(clear), clear.constData());
    }
  }
}

// Covers secrets inside one free-text field of key=value parts split by semicolons, where only
// some parts are secret and the rest must stay readable.
void TestSecretHandling::extra_options_secrets_are_protected() {
  auto r = std::make_shared<RelationalConnConf>(TVXConn::SNOWFLAKE);
  QVERIFY(r->field_names().contains("extra_options"));
  r->extra_options = "warehouse=wh1;Password=opt-pass-77; api_token = opt-token-88 ;role=analyst";
  const QJsonObject o = r->to_json();
  const QByteArray bytes = QJsonDocument(o).toJson();
  for (const char* s : {"opt-pass-77", "opt-token-88"}) QVERIFY2(!bytes.contains(s), s);
  QVERIFY(bytes.contains("warehouse=wh1") && bytes.contains("role=analyst"));
  const auto back = std::dynamic_pointer_cast<RelationalConnConf>(ConnConfFactory::from_json(o));
  // The key is recognised in any case, as with Password. The blanks around the value opt-token-88
  // are lost on the way, while those around its key stay.
  QCOMPARE(back->extra_options,
           QStringLiteral("warehouse=wh1;Password=opt-pass-77; api_token =opt-token-88;role=analyst"));
}

void TestSecretHandling::clear_values_are_protected_when_saved_again() {
  const QString conf = CorePaths::config_home() + "/core.conf";
  // A doubled percent sign in this file stands for one, so old%%clear-pw is read as old%clear-pw.
  write_bytes(
      conf,
      "[network]\nproxy_pwd = old%%clear-pw\n[cloud]\nconfig_list = [{\"aws_session_token\": \"old-session-tok\"}]\n");
  core_conf_glbl().reload();
  QCOMPARE(core_conf_glbl().network__proxy_pwd.get(), std::optional<QString>("old%clear-pw"));  // still read
  // An unrelated setting is changed on purpose: saving it must rewrite the clear values elsewhere
  // in the file in protected form.
  core_conf_glbl().cloud__preview_saas = true;                                                  // any save
  const QByteArray bytes = read_bytes(conf);
  QVERIFY(!bytes.contains("old%%clear-pw") && !bytes.contains("old-session-tok"));
  // Reads the rewritten file, so the comparison proves that the protected form opens to the same
  // password.
  core_conf_glbl().reload();
  QCOMPARE(core_conf_glbl().network__proxy_pwd.get(), std::optional<QString>("old%clear-pw"));

  LocalStoreConnectionProvider provider(std::make_shared<LocalRegion>());
  QJsonObject legacy{{"uuid", "L"},
                     {"name", "Legacy"},
                     {"conn_conf", QJsonObject{{"conn_type", "MYSQL"}, {"host", "h"}, {"password", "legacy-pw-9"}}}};
  // Connections stored by earlier slots are kept and the old-style entry is added behind them. A
  // missing file simply gives an empty list.
  QJsonObject doc = QJsonDocument::fromJson(read_bytes(provider.store_path())).object();
  QJsonArray arr = doc.value("connections").toArray();
  arr.append(legacy);
  doc.insert("connections", arr);
  write_bytes(provider.store_path(), QJsonDocument(doc).toJson());
  QCOMPARE(std::dynamic_pointer_cast<RelationalConnConf>(provider.get_conn("L").first->conn_conf)->password,
           QStringLiteral("legacy-pw-9"));
  // Adding a different connection has to rewrite the old entry as well, without changing the
  // password it reads back as.
  QVERIFY(provider.create("Other", storable(std::make_shared<RelationalConnConf>(TVXConn::MYSQL)), std::nullopt, true)
              .second.success);
  QVERIFY(!read_bytes(provider.store_path()).contains("legacy-pw-9"));
  QCOMPARE(std::dynamic_pointer_cast<RelationalConnConf>(provider.get_conn("L").first->conn_conf)->password,
           QStringLiteral("legacy-pw-9"));
}

// A key file that others can read is still used, but its mode is narrowed and the log mentions it.
void TestSecretHandling::readable_key_file_is_tightened() {
  const QString path = tavrix_test::temp_dir("open_key") + "/secret.key";
  const QString stored = SecretStore(path).protect("tight-1");
  QVERIFY(QFile::setPermissions(
      path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  QCOMPARE(mode_of(path), 0644);
  // A new object has to load the key from the file, while the one that made it could still hold it
  // in memory.
  SecretStore again(path);
  // Comes before the mode check so that the key has been read by then. It also shows that the key
  // was kept, not replaced.
  QCOMPARE(again.reveal(stored), QStringLiteral("tight-1"));
  QCOMPARE(mode_of(path), 0600);
  QVERIFY(read_bytes(CorePaths::log_path()).contains("made private"));
}

void TestSecretHandling::private_folders_and_log_file() {
  // Writing a line makes sure the log file exists before its mode is read.
  log_manager_glbl().get_logger().info("mode check");
  QCOMPARE(mode_of(CorePaths::log_path()), 0600);
  QCOMPARE(mode_of(CorePaths::logs_dir()), 0700);
  QCOMPARE(mode_of(CorePaths::temp_folder()), 0700);
  const QString spill = CorePaths::engine_spill_dir();
  // The parent folder must already be private before the spill folder itself is made below.
  QCOMPARE(mode_of(QFileInfo(spill).path()), 0700);
  QVERIFY(CorePaths::make_private_dir(spill));
  QCOMPARE(mode_of(spill), 0700);
}

QTEST_GUILESS_MAIN(TestSecretHandling)
#include "tst_secret_handling.moc"
