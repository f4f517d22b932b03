/*
 * Tests SecretStore on its own: protect turns text into enc:v1: plus base64, and reveal turns it
 * back or throws Error when the text or the key is not right. Most tests use a key file in their
 * own temporary folder, so they do not affect each other; the exceptions use the global store or
 * the shared log. A second store on the same path is often made to show that the result depends on
 * the key file and not on memory.
 */
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class TestSecretStore : public QObject {
  Q_OBJECT
 private slots:
  void round_trip_data();
  void round_trip();
  void same_plain_gives_different_texts();
  void key_file_is_private_and_reused();
  void tampering_is_detected_data();
  void tampering_is_detected();
  void another_key_cannot_reveal();
  void clear_text_legacy_values_pass_through_data();
  void clear_text_legacy_values_pass_through();
  void damaged_key_is_refused_not_replaced();
  void concurrent_first_use_agrees_on_one_key();
  void signing_key_is_separate_and_stable();
  void revealed_secrets_are_redacted_in_the_log();
};

void TestSecretStore::round_trip_data() {
  QTest::addColumn<QString>("plain");
  QTest::newRow("empty") << "";
  // Even empty text must give a protected value that opens to empty again.
  QTest::newRow("short") << "a";
  QTest::newRow("password") << "p@ss w0rd%%;=";
  QTest::newRow("unicode") << QStringLiteral("Grüße ✓ 密码");
  // Text that already starts with the prefix must be protected like any other. Taking it as
  // already done would make reveal fail or return something else.
  QTest::newRow("looks protected") << "enc:v1:AAAA";
  QTest::newRow("long") << QString(100000, QChar('z'));
  QTest::newRow("line breaks") << "line1\nline2\r\n";
}

void TestSecretStore::round_trip() {
  QFETCH(QString, plain);
  // The keys folder is not made here, so the store has to create it together with the key.
  SecretStore store(tavrix_test::temp_dir("rt") + "/keys/secret.key");
  const QString stored = store.protect(plain);
  QVERIFY(SecretStore::is_protected(stored));
  QVERIFY(stored.startsWith("enc:v1:"));
  // Very short texts are left out because a single letter can turn up in base64 by chance, and
  // empty text is contained in everything.
  if (plain.size() >= 4) QVERIFY(!stored.contains(plain));
  QCOMPARE(store.reveal(stored), plain);
  // A new store on the same key file reads it as well.
  SecretStore again(store.key_path());
  QCOMPARE(again.reveal(stored), plain);
}

// Each call must use fresh random input; otherwise equal stored texts would show that two secrets
// are the same.
void TestSecretStore::same_plain_gives_different_texts() {
  SecretStore store(tavrix_test::temp_dir("nonce") + "/secret.key");
  QVERIFY(store.protect("same") != store.protect("same"));
}

void TestSecretStore::key_file_is_private_and_reused() {
  // Makes sure the key file exists before its path, size and mode are checked.
  const QString stored = secret_store_glbl().protect("x");
  const QString path = CorePaths::config_home() + "/keys/secret.key";
  QCOMPARE(secret_store_glbl().key_path(), path);
  QCOMPARE(QFileInfo(path).size(), 32);
  // The mask keeps the owner, group and other bits and drops the ones Qt reports for the current
  // user. Owner read and write give 0x6000; a key readable by the group would give 0x6040 and
  // fail.
  QCOMPARE(int(QFile::permissions(path)) & 0x7077, int(QFile::ReadOwner | QFile::WriteOwner));
  QCOMPARE(int(QFile::permissions(QFileInfo(path).absolutePath())) & 0x7077,
           int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QByteArray key = read_file(path);
  // With no path given, the store has to find the same default file, open the value and leave the
  // key bytes alone.
  SecretStore other;
  QCOMPARE(other.reveal(stored), QStringLiteral("x"));
  QCOMPARE(read_file(path), key);
  // No temporary key files left behind.
  QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"secret.key"});
}

void TestSecretStore::tampering_is_detected_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("nonce byte") << "nonce";
  QTest::newRow("ciphertext byte") << "cipher";
  QTest::newRow("tag byte") << "tag";
  QTest::newRow("truncated") << "truncate";
  QTest::newRow("extended") << "extend";
  QTest::newRow("too short") << "short";
  QTest::newRow("not base64") << "garbage";
  QTest::newRow("nothing after prefix") << "empty";
}

void TestSecretStore::tampering_is_detected() {
  QFETCH(QString, how);
  SecretStore store(tavrix_test::temp_dir("tamper") + "/secret.key");
  const QString stored = store.protect("the secret value");
  // Skips the seven characters of enc:v1: to get the raw bytes. Byte 0 lies in the nonce, byte 14
  // in the ciphertext and the last byte in the tag.
  QByteArray blob = QByteArray::fromBase64(stored.mid(7).toLatin1());
  QString bad;
  // Flipping a bit always changes the byte, while writing a fixed value could happen to match what
  // was there.
  if (how == "nonce") blob[0] = char(blob[0] ^ 1);
  if (how == "cipher") blob[14] = char(blob[14] ^ 0x80);
  if (how == "tag") blob[blob.size() - 1] = char(blob[blob.size() - 1] ^ 1);
  if (how == "truncate") blob.chop(1);
  if (how == "extend") blob.append('\0');
  if (how == "short") blob = blob.left(20);
  bad = "enc:v1:" + QString::fromLatin1(blob.toBase64());
  // These two rows replace the rebuilt text, since neither can be made by editing the decoded
  // bytes.
  if (how == "garbage") bad = "enc:v1:!!not*base64!!";
  if (how == "empty") bad = "enc:v1:";
  // Caught by hand because the message matters too: it must say that reading failed without giving
  // away the secret.
  try {
    store.reveal(bad);
    QFAIL("a changed value was revealed");
  } catch (const Error& e) {
    QVERIFY(e.message().contains("could not be read"));
    QVERIFY(!e.message().contains("the secret value"));
  }
}

void TestSecretStore::another_key_cannot_reveal() {
  SecretStore a(tavrix_test::temp_dir("key_a") + "/secret.key");
  // Nothing has been protected with this store, so its folder has no key file when it is asked to
  // open the other store's value.
  SecretStore b(tavrix_test::temp_dir("key_b") + "/secret.key");
  QVERIFY_THROWS_EXCEPTION(Error, b.reveal(a.protect("mine")));
}

void TestSecretStore::clear_text_legacy_values_pass_through_data() {
  QTest::addColumn<QString>("stored");
  QTest::newRow("plain") << "old password";
  QTest::newRow("empty") << "";
  // Only the exact prefix at the very start marks a protected value; another version number or a
  // leading blank makes it plain text.
  QTest::newRow("other prefix") << "enc:v2:abc";
  QTest::newRow("prefix not at start") << " enc:v1:abc";
}

void TestSecretStore::clear_text_legacy_values_pass_through() {
  QFETCH(QString, stored);
  SecretStore store(tavrix_test::temp_dir("legacy") + "/secret.key");
  QVERIFY(!SecretStore::is_protected(stored));
  QCOMPARE(store.reveal(stored), stored);
  // Reading a clear value creates no key.
  QVERIFY(!QFileInfo::exists(store.key_path()));
}

void TestSecretStore::damaged_key_is_refused_not_replaced() {
  const QString dir = tavrix_test::temp_dir("damaged");
  SecretStore store(dir + "/secret.key");
  const QString stored = store.protect("v");
  QFile f(dir + "/secret.key");
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("short");
  // Closed by hand so the five bytes are on disk before the next store reads them in place of a
  // 32-byte key.
  f.close();
  SecretStore after(dir + "/secret.key");
  QVERIFY_THROWS_EXCEPTION(Error, after.reveal(stored));
  // Protecting must fail as well: making a new key here would overwrite the file and leave older
  // values unreadable for good.
  QVERIFY_THROWS_EXCEPTION(Error, after.protect("new"));
  QCOMPARE(read_file(dir + "/secret.key"), QByteArray("short"));
}

// Each of the eight threads has its own store, so they can agree on one key only through the file,
// which none of them finds at the start.
void TestSecretStore::concurrent_first_use_agrees_on_one_key() {
  const QString path = tavrix_test::temp_dir("race") + "/keys/secret.key";
  // Sized in advance, so each thread writes only its own element and the list never has to grow
  // while they run.
  QList<QString> results(8);
  QList<QThread*> threads;
  for (int i = 0; i < 8; ++i) {
    threads.append(QThread::create([&results, path, i] {
      SecretStore s(path);
      results[i] = s.protect(QString::number(i));
    }));
  }
  // Started only after all are created, so that their first uses overlap as much as possible.
  for (QThread* t : threads) t->start();
  for (QThread* t : threads) {
    QVERIFY(t->wait(30000));
    delete t;
  }
  SecretStore reader(path);
  // If two threads had kept different keys, at least one of these values would not open with the
  // key left in the file.
  for (int i = 0; i < 8; ++i) QCOMPARE(reader.reveal(results.at(i)), QString::number(i));
}

void TestSecretStore::signing_key_is_separate_and_stable() {
  const QString path = tavrix_test::temp_dir("sign") + "/secret.key";
  SecretStore a(path);
  const QByteArray sign = a.signing_key();
  QCOMPARE(sign.size(), 32);
  // The signing key must not be the raw content of the key file, yet a second store on that file
  // has to arrive at the same one.
  QVERIFY(sign != read_file(path));
  SecretStore b(path);
  QCOMPARE(b.signing_key(), sign);
  SecretStore c(tavrix_test::temp_dir("sign2") + "/secret.key");
  QVERIFY(c.signing_key() != sign);
}

void TestSecretStore::revealed_secrets_are_redacted_in_the_log() {
  SecretStore writer(tavrix_test::temp_dir("redact_w") + "/secret.key");
  // Whatever passes through the store in clear never reaches the log.
  const QString stored = writer.protect("tok-3141592653");
  SecretStore reader(writer.key_path());
  const QString plain = reader.reveal(stored);
  // The value is written as ordinary words, not as key=value, after it has passed through both
  // stores.
  log_manager_glbl().get_logger().info("token is " + plain);
  QFile f(CorePaths::log_path());
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QString log = QString::fromUtf8(f.readAll());
  // Just the value is replaced; the words around it stay.
  QVERIFY(log.contains("token is ***"));
  QVERIFY(!log.contains("tok-3141592653"));
}

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secret_store.moc"
