/*
 * Runs ObjectStore against folders on disk that act as buckets, and checks opening, listing,
 * paging, uploads, folder creation, deletions and the choice of source keys. initTestCase has to
 * run first, because it points TAVRIX_SIM_ROOT at a temporary folder before a store is opened. The
 * cases share that root and stay apart by using bucket names of their own. They set up files
 * straight under bucket_path() and then look at them through the store, which reports failures in
 * an OPResult.
 */
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/object_store/object_store.h"

using namespace tavrixcore;

namespace {

S3ConnConf conf(const QString& bucket, const QString& key_id = QStringLiteral("AKIATEST"),
                const std::optional<QString>& endpoint = std::nullopt) {
  S3ConnConf c;
  c.s3_bucket = bucket;
  c.aws_access_key_id = key_id;
  c.aws_secret_access_key = QStringLiteral("secret");
  c.endpoint_url = endpoint;
  return c;
}

void put(const QString& path, const QByteArray& bytes) {
  // mkpath also makes the bucket folder itself, so the first put under bucket_path() brings the
  // bucket into being without the store. The QVERIFY below returns from put alone; the caller runs
  // on after a failure.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

class TestObjectStore : public QObject {
  Q_OBJECT

  QTemporaryDir root_;
  // A folder outside root_ that links in the guarded bucket point to; its file must be neither
  // listed nor deleted.
  QString outside_;

  std::shared_ptr<ObjectStore> store(const QString& bucket) {
    auto [s, r] = ObjectStore::open(conf(bucket));
    // QVERIFY cannot be used here, as it returns without a value, so a failed open ends the whole
    // run. A bucket whose folder does not exist yet still opens.
    if (!r.success) qFatal("cannot open %s", qPrintable(r.msg));
    return s;
  }

 private slots:
  void initTestCase() {
    QVERIFY(root_.isValid());
    qputenv("TAVRIX_SIM_ROOT", root_.path().toUtf8());
    outside_ = tavrix_test::temp_dir(QStringLiteral("outside-bucket"));
    put(outside_ + "/secret.txt", "do not list");
  }

  void open_refusals_data() {
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<QString>("key_id");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const int ok = int(OPResultErrorCode::NONE);
    QTest::newRow("folder store") << "data"
                                  << "AKIAX"
                                  << "" << ok << "";
    QTest::newRow("sim endpoint") << "data"
                                  << "AKIAX"
                                  << "sim://" << ok << "";
    QTest::newRow("https") << "data"
                           << "AKIAX"
                           << "https://s3.amazonaws.com" << int(OPResultErrorCode::NOT_SUPPORTED)
                           << "Only the local object storage simulation is available";
    QTest::newRow("http") << "data"
                          << "AKIAX"
                          << "http://127.0.0.1:9000" << int(OPResultErrorCode::NOT_SUPPORTED)
                          << "Only the local object storage simulation is available";
    QTest::newRow("denied key") << "data"
                                << "AKIADENIED01"
                                << "" << int(OPResultErrorCode::ACCESS_DENIED) << "Access denied to the bucket data";
    QTest::newRow("no key") << "data"
                            << ""
                            << "" << int(OPResultErrorCode::ACCESS_DENIED) << "No access key";
    QTest::newRow("bucket with dots up") << ".."
                                         << "AKIAX"
                                         << "" << int(OPResultErrorCode::INVALID_INPUT) << "Invalid bucket name: ..";
    QTest::newRow("bucket with a slash") << "a/../b"
                                         << "AKIAX"
                                         << "" << int(OPResultErrorCode::INVALID_INPUT) << "Invalid bucket name";
  }
  void open_refusals() {
    QFETCH(QString, bucket);
    QFETCH(QString, key_id);
    QFETCH(QString, endpoint);
    QFETCH(int, code);
    QFETCH(QString, text);
    // An empty endpoint cell means no endpoint at all, since a QString column cannot hold an empty
    // optional.
    auto [s, r] = ObjectStore::open(conf(bucket, key_id, endpoint.isEmpty() ? std::nullopt : std::optional(endpoint)));
    QCOMPARE(int(r.error_code), code);
    QCOMPARE(s != nullptr, code == int(OPResultErrorCode::NONE));
    QVERIFY2(text.isEmpty() || r.msg.startsWith(text), qPrintable(r.msg));
  }

  void missing_bucket_then_created_by_first_write() {
    auto s = store(QStringLiteral("fresh-bucket"));
    OPResult r;
    // Opening did not create the bucket: listing it yields no entries and NOT_FOUND, yet the same
    // store object accepts the write further down.
    QVERIFY(s->list_page({}, 10, std::nullopt, &r).entries.isEmpty());
    QCOMPARE(r.error_code, OPResultErrorCode::NOT_FOUND);
    QCOMPARE(r.msg, QStringLiteral("No such bucket: fresh-bucket"));
    s->list_keys({}, &r);
    QCOMPARE(r.msg, QStringLiteral("No such bucket: fresh-bucket"));

    const QString local = tavrix_test::write_file(tavrix_test::temp_dir("put"), "a.csv", "x\n1\n");
    QVERIFY(s->put_file(local, QStringLiteral("in/a.csv")).success);
    QVERIFY(s->bucket_exists());
    QCOMPARE(s->list_keys({}, &r), QStringList{"in/a.csv"});
    QVERIFY(r.success);
    // No temporary file is left beside the key.
    QCOMPARE(QDir(s->bucket_path() + "/in").entryList(QDir::Files | QDir::Hidden), QStringList{"a.csv"});
  }

  void refused_keys_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("parent") << "../other/x.csv";
    // a/.. cancels out and the second .. climbs above the bucket, so a look at the start of the
    // key alone would not catch it.
    QTest::newRow("parent inside") << "a/../../x.csv";
    // This path would end at the bucket's own root and not leave it, yet it is refused: a .. part
    // is not accepted even where it stays inside.
    QTest::newRow("parent at end") << "a/..";
    QTest::newRow("backslash") << "a\\b.csv";
    // The NUL is put in at run time, because a key read from a C string literal would end at it.
    QTest::newRow("nul") << QStringLiteral("a%1b.csv").arg(QChar(0));
    QTest::newRow("link to a folder out") << "out/secret.txt";
    QTest::newRow("link to a file out") << "secret-link.txt";
  }
  void refused_keys() {
    QFETCH(QString, key);
    auto s = store(QStringLiteral("guarded"));
    put(s->bucket_path() + "/ok.csv", "x\n1\n");
    // The rows share this bucket, so from the second row on the links are already there and
    // QFile::link just returns false. The put above must come first, as it creates the folder the
    // links live in.
    QFile::link(outside_, s->bucket_path() + "/out");
    QFile::link(outside_ + "/secret.txt", s->bucket_path() + "/secret-link.txt");
    QString err;
    QVERIFY(s->resolve(key, &err).isEmpty());
    QVERIFY2(err.startsWith(QStringLiteral("Invalid key ")), qPrintable(err));
    // The message spells a NUL as a backslash and a 0, so the expected key is changed the same way
    // before the search.
    QVERIFY2(err.contains(QString(key).replace(QChar(0), "\\0")), qPrintable(err));
    // Writes, folders and deletions refuse the same keys and leave the outside alone.
    QCOMPARE(s->create_folder(key).error_code, OPResultErrorCode::INVALID_INPUT);
    QCOMPARE(s->delete_keys({key}, true).error_code, OPResultErrorCode::INVALID_INPUT);
    QVERIFY(s->writable_path(key, &err).isEmpty());
    QVERIFY(QFile::exists(outside_ + "/secret.txt"));
    // Listings never show what links lead to outside the bucket.
    OPResult r;
    QCOMPARE(s->list_keys({}, &r), QStringList{"ok.csv"});
    QStringList names;
    for (const auto& m : s->list_page({}, 100, std::nullopt, &r).entries) names << m.name;
    QCOMPARE(names, QStringList{"ok.csv"});
  }

  void pages_without_gaps_or_repeats() {
    auto s = store(QStringLiteral("many-keys"));
    QDir().mkpath(s->bucket_path() + "/big");
    for (int i = 0; i < 2500; ++i) {
      // Padding to four digits makes name order equal number order: k0002 sorts before k0010,
      // whereas k2 would sort after k10.
      QFile f(s->bucket_path() + QStringLiteral("/big/k%1.csv").arg(i, 4, 10, QChar('0')));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // By name alone zz would sort after the k files, so the order expected below holds only if
    // folders are placed ahead of files.
    QDir().mkpath(s->bucket_path() + "/big/zz-folder");
    QDir().mkpath(s->bucket_path() + "/big/A-folder");
    QStringList seen;
    std::optional<QString> token;
    QList<int> sizes;
    do {
      OPResult r;
      const ListingPage page = s->list_page(QStringLiteral("big/"), 1000, token, &r);
      QVERIFY2(r.success, qPrintable(r.msg));
      sizes << int(page.entries.size());
      for (const auto& m : page.entries) seen << m.key;
      token = page.next_token;
    } while (token);
    // 2500 files and 2 folders make 2502 entries: two full pages and 502 left over. The extra
    // parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(sizes, (QList<int>{1000, 1000, 502}));
    QCOMPARE(seen.size(), 2502);
    QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 2502);
    // Folders first (by name, case aside), then the files by name.
    QCOMPARE(seen.mid(0, 3), (QStringList{"big/A-folder/", "big/zz-folder/", "big/k0000.csv"}));
    QCOMPARE(seen.last(), QStringLiteral("big/k2499.csv"));

    // A key added between pages neither hides nor repeats another.
    OPResult r;
    const ListingPage first = s->list_page(QStringLiteral("big/"), 1000, std::nullopt, &r);
    // The first page holds 2 folders and k0000 to k0997. The new name sorts inside that page, so a
    // token that merely counted 1000 entries would start the second page at k0997 again; it has to
    // mark a place in the order.
    QFile f(s->bucket_path() + "/big/k0001a.csv");
    QVERIFY(f.open(QIODevice::WriteOnly));
    const ListingPage second = s->list_page(QStringLiteral("big/"), 1000, first.next_token, &r);
    QCOMPARE(first.entries.last().key, QStringLiteral("big/k0997.csv"));
    QCOMPARE(second.entries.first().key, QStringLiteral("big/k0998.csv"));
  }

  void entry_fields_and_name_prefix() {
    auto s = store(QStringLiteral("fields"));
    put(s->bucket_path() + "/sales/2024/q1.csv", "a\n1\n");
    put(s->bucket_path() + "/sales/part-0.csv", "abc");
    put(s->bucket_path() + "/sales/other.csv", "a");
    OPResult r;
    // A page size of 0 sets no limit here: all three entries come back at once.
    const auto all = s->list_page(QStringLiteral("sales/"), 0, std::nullopt, &r).entries;
    QCOMPARE(all.size(), 3);
    QVERIFY(all[0].is_folder);
    QCOMPARE(all[0].name, QStringLiteral("2024"));
    QCOMPARE(all[0].key, QStringLiteral("sales/2024/"));
    QCOMPARE(all[0].prefix, QStringLiteral("sales/"));
    // A folder has no size, so the optional must be tested before it is dereferenced.
    QVERIFY(!all[0].size);
    QCOMPARE(all[2].key, QStringLiteral("sales/part-0.csv"));
    QCOMPARE(*all[2].size, qint64(3));
    QVERIFY(all[2].last_modified && all[2].last_modified->isValid());
    // A prefix that does not end with "/" filters the names of its last level, as S3 does.
    const auto parts = s->list_page(QStringLiteral("sales/part-"), 0, std::nullopt, &r).entries;
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts[0].key, QStringLiteral("sales/part-0.csv"));
    // list_keys walks down into sub-folders and returns files only, whereas list_page above showed
    // 2024 as a single folder entry.
    QCOMPARE(s->list_keys(QStringLiteral("sales/"), &r),
             (QStringList{"sales/2024/q1.csv", "sales/other.csv", "sales/part-0.csv"}));
  }

  void foreign_or_garbled_tokens_refused_data() {
    QTest::addColumn<QString>("token");
    QTest::newRow("garbled") << "%%not-a-token%%";
    // Valid Base64 whose content is not JSON, so a check of the encoding alone would let it
    // through.
    QTest::newRow("not json") << QString::fromLatin1(QByteArray("hello").toBase64(QByteArray::Base64UrlEncoding));
    // FOREIGN and OTHER_PREFIX are markers that the test swaps for real tokens, which can be had
    // only once the files exist.
    QTest::newRow("other bucket") << "FOREIGN";
    QTest::newRow("other prefix") << "OTHER_PREFIX";
  }
  void foreign_or_garbled_tokens_refused() {
    QFETCH(QString, token);
    auto s = store(QStringLiteral("tokens"));
    auto other = store(QStringLiteral("tokens-other"));
    // Three files against a page size of 1 leave more to list, so next_token is set and can be
    // dereferenced below.
    for (int i = 0; i < 3; ++i) {
      put(s->bucket_path() + QStringLiteral("/a/f%1.csv").arg(i), "x");
      put(s->bucket_path() + QStringLiteral("/b/f%1.csv").arg(i), "x");
      put(other->bucket_path() + QStringLiteral("/a/f%1.csv").arg(i), "x");
    }
    OPResult r;
    if (token == "FOREIGN") token = *other->list_page("a/", 1, std::nullopt, &r).next_token;
    if (token == "OTHER_PREFIX") token = *s->list_page("b/", 1, std::nullopt, &r).next_token;
    // A token is tied to its bucket and prefix, so a well-formed one from tokens-other or from b/
    // is refused for a/ just like a garbled one.
    const ListingPage p = s->list_page(QStringLiteral("a/"), 1, token, &r);
    QVERIFY(p.entries.isEmpty());
    QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
    QCOMPARE(r.msg, ListingPager::invalid_token_message());
  }

  void create_folder_cases_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ok");
    // On success this path must be a folder; on failure it must not exist, and an empty value
    // skips that check.
    QTest::addColumn<QString>("folder");
    QTest::newRow("at the root") << "new/" << true << "new";
    QTest::newRow("without slash") << "plain" << true << "plain";
    QTest::newRow("inside a folder") << "base/child/" << true << "base/child";
    QTest::newRow("existing") << "base/" << true << "base";
    // Only the last part of a key may be new. base/missing does not exist, so the call fails and
    // must not leave that folder behind.
    QTest::newRow("name holding a slash") << "base/missing/child/" << false << "base/missing";
    QTest::newRow("dots") << "base/../" << false << "";
    QTest::newRow("empty") << "/" << false << "";
    QTest::newRow("a file of that name") << "base/file.csv/" << false << "";
  }
  void create_folder_cases() {
    QFETCH(QString, key);
    QFETCH(bool, ok);
    QFETCH(QString, folder);
    auto s = store(QStringLiteral("folders"));
    // Creates both the bucket and base, which the rows for an existing folder, a child and a file
    // of that name depend on.
    put(s->bucket_path() + "/base/file.csv", "x");
    const OPResult r = s->create_folder(key);
    QVERIFY2(r.success == ok, qPrintable(r.msg));
    if (ok) QVERIFY(QFileInfo(s->bucket_path() + "/" + folder).isDir());
    if (!ok) {
      QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
      // The message may quote the key with or without its closing slash: base/missing/child/ and
      // base/missing/child are both accepted.
      QVERIFY2(r.msg.contains(key.isEmpty() ? key : key.left(key.size() - 1)) || r.msg.contains(key),
               qPrintable(r.msg));
      if (!folder.isEmpty()) QVERIFY(!QFileInfo::exists(s->bucket_path() + "/" + folder));
    }
  }

  void delete_keys_cases() {
    auto s = store(QStringLiteral("deletions"));
    put(s->bucket_path() + "/d/one.csv", "x");
    put(s->bucket_path() + "/d/sub/two.csv", "x");
    put(s->bucket_path() + "/keep.csv", "x");
    QFile::link(s->bucket_path() + "/keep.csv", s->bucket_path() + "/link.csv");
    // A folder without its sub-keys is refused, naming it, and nothing of the request is deleted.
    OPResult r = s->delete_keys({"keep.csv", "d/"}, false);
    QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
    QVERIFY2(r.msg.startsWith("d/ is a folder"), qPrintable(r.msg));
    // keep.csv came first in the refused request and is still there, so the whole list has to be
    // checked before anything is deleted.
    QVERIFY(QFile::exists(s->bucket_path() + "/keep.csv"));
    r = s->delete_keys({"missing.csv"}, false);
    QCOMPARE(r.error_code, OPResultErrorCode::NOT_FOUND);
    QVERIFY(r.msg.contains("s3://deletions/missing.csv"));
    QCOMPARE(s->delete_keys({""}, true).error_code, OPResultErrorCode::INVALID_INPUT);
    // A link is removed itself, never what it points to.
    QVERIFY(s->delete_keys({"link.csv"}, false).success);
    QVERIFY(QFile::exists(s->bucket_path() + "/keep.csv"));
    QVERIFY(s->delete_keys({"d/sub/two.csv"}, false).success);
    QVERIFY(s->delete_keys({"d/"}, true).success);
    QCOMPARE(s->list_keys({}, &r), QStringList{"keep.csv"});
  }

  void source_keys_expand_prefixes() {
    auto s = store(QStringLiteral("sources"));
    put(s->bucket_path() + "/run/part-0.csv", "a\n1\n");
    put(s->bucket_path() + "/run/part-1.csv", "a\n2\n");
    // Expanding run/ leaves out the zero-byte _SUCCESS and empty.csv as well as the dot file,
    // which does have content, so two of its five files remain.
    put(s->bucket_path() + "/run/_SUCCESS", "");
    put(s->bucket_path() + "/run/.part-0.csv.crc", "x");
    put(s->bucket_path() + "/run/empty.csv", "");
    put(s->bucket_path() + "/one.csv", "a\n1\n");
    S3ConnConf c = conf(QStringLiteral("sources"));
    OPResult r;
    c.s3_keys = QStringList{"run/"};
    QCOMPARE(s->source_keys(c, &r), (QStringList{"run/part-0.csv", "run/part-1.csv"}));
    c.s3_keys = QStringList{"run"};
    QCOMPARE(s->source_keys(c, &r), (QStringList{"run/part-0.csv", "run/part-1.csv"}));
    // A key given twice comes back once, so the same file is not taken as a source two times.
    c.s3_keys = QStringList{"one.csv", "run/part-1.csv", "one.csv"};
    QCOMPARE(s->source_keys(c, &r), (QStringList{"one.csv", "run/part-1.csv"}));
    c.s3_keys = QStringList{"nothing/"};
    QVERIFY(s->source_keys(c, &r).isEmpty());
    QCOMPARE(r.msg, QStringLiteral("No files under s3://sources/nothing/"));
    // The closing slash decides the wording: "nothing/" is reported as a prefix without files,
    // "nope.csv" as a missing key.
    c.s3_keys = QStringList{"nope.csv"};
    QVERIFY(s->source_keys(c, &r).isEmpty());
    QCOMPARE(r.msg, QStringLiteral("No such key: s3://sources/nope.csv"));
  }
};

QTEST_GUILESS_MAIN(TestObjectStore)
#include "tst_object_store.moc"
