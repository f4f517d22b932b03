/*
 * Checks how a local folder is listed as storage metadata: the top level for an empty path, one
 * sorted level, deeper levels, and an empty list where nothing can be read. The tests build small
 * trees in temporary folders and compare names, keys, sizes and load states.
 */
#include <QDir>
#include <QFile>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/util/local_file_meta_tree.h"

using namespace tavrixcore;

class TestLocalFileMetaTree : public QObject {
  Q_OBJECT
 private slots:
  void top_level_is_home_then_roots();
  void one_level_sorted_folders_first();
  void deeper_levels_and_utc();
  void unreadable_or_missing_folder_gives_empty_list();
};

namespace {

// QVERIFY returns from this helper only, so a failed open marks the test as failed but the caller
// carries on.
void touch(const QString& path, const QByteArray& data = "x") {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Keeps the order of the list, so comparing names checks the sorting as well as the content.
QStringList names(const QList<ObjectStorageMeta>& l) {
  QStringList out;
  for (const auto& m : l) out << m.name;
  return out;
}

}  // namespace

void TestLocalFileMetaTree::top_level_is_home_then_roots() {
  const auto top = LocalFileMetaTree().get_tree("");
  QVERIFY(top.size() >= 2);
  QCOMPARE(top[0].key, QDir::toNativeSeparators(QDir(CorePaths::home()).absolutePath()));
  QVERIFY(top[0].is_folder);
  // Home is listed without reading what is in it; the state tells this apart from an empty folder.
  QCOMPARE(top[0].children_loaded, StorageMetaChildrenLoadStatus::NOT_LOADED);
  QCOMPARE(top[1].key, QDir::toNativeSeparators(QDir::rootPath()));
}

void TestLocalFileMetaTree::one_level_sorted_folders_first() {
  const QString root = tavrix_test::temp_dir("tree1");
  QDir d(root);
  QVERIFY(d.mkpath("beta/inner") && d.mkpath("Alpha") && d.mkpath("item10") && d.mkpath("item9"));
  touch(root + "/z.txt");
  touch(root + "/a.csv", "12345");
  // The link's target does not exist, and the expected names below leave the link out.
  QVERIFY(QFile::link(root + "/nowhere", root + "/dangling"));
  const auto l = LocalFileMetaTree().get_tree(QDir::toNativeSeparators(root));
  // Names sort as text, not by number: "item10" comes before "item9" because "1" is less than "9".
  // Files follow all folders, so a.csv is at index 4.
  QCOMPARE(names(l), QStringList({"Alpha", "beta", "item10", "item9", "a.csv", "z.txt"}));
  QCOMPARE(l[4].key, QDir::toNativeSeparators(root + "/a.csv"));
  QCOMPARE(l[4].prefix, QDir::toNativeSeparators(QDir(root).absolutePath()));
  // "12345" is five bytes; a missing size would show up as -1.
  QCOMPARE(l[4].size.value_or(-1), 5);
  QVERIFY(!l[4].is_folder && l[1].is_folder && !l[1].size.has_value());
  QVERIFY(l[1].children.isEmpty());
  QVERIFY(l[4].last_modified.has_value());
  QCOMPARE(l[4].last_modified->timeSpec(), Qt::LocalTime);
}

void TestLocalFileMetaTree::deeper_levels_and_utc() {
  const QString root = tavrix_test::temp_dir("tree2");
  QVERIFY(QDir(root).mkpath("a/b/c"));
  touch(root + "/a/f.txt");
  // A depth of 1 loads one level below the listed one: "a" gets its children, but "b" stays empty
  // although it holds "c". The second argument switches times from local to UTC.
  const auto l = LocalFileMetaTree(1, true).get_tree(root);
  QCOMPARE(names(l), QStringList{"a"});
  QCOMPARE(l[0].children_loaded, StorageMetaChildrenLoadStatus::LOADED);
  QCOMPARE(names(l[0].children), QStringList({"b", "f.txt"}));
  QVERIFY(l[0].children[0].children.isEmpty());
  QCOMPARE(l[0].children_loaded, StorageMetaChildrenLoadStatus::LOADED);
  QCOMPARE(l[0].last_modified->timeSpec(), Qt::UTC);
}

void TestLocalFileMetaTree::unreadable_or_missing_folder_gives_empty_list() {
  const QString root = tavrix_test::temp_dir("tree3");
  QVERIFY(LocalFileMetaTree().get_tree(root + "/missing").isEmpty());
  touch(root + "/file.txt");
  QVERIFY(LocalFileMetaTree().get_tree(root + "/file.txt").isEmpty());
  QVERIFY(QDir(root).mkpath("locked"));
  touch(root + "/locked/secret.txt");
  QFile::setPermissions(root + "/locked", QFileDevice::Permissions());
  // An account such as root reads the folder whatever its permission bits say, so the case cannot
  // be set up there.
  if (QFileInfo(root + "/locked").isReadable()) QSKIP("running with rights that read any folder");
  QVERIFY(LocalFileMetaTree().get_tree(root + "/locked").isEmpty());
  // Gives the owner access again, so that the folder can be read and removed later.
  QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QTEST_GUILESS_MAIN(TestLocalFileMetaTree)
#include "tst_local_file_meta_tree.moc"
