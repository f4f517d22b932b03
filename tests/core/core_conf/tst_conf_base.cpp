/*
 * Runs ConfBase and its typed ConfValue members against real INI files in temporary folders.
 * TestConf redirects the folder hooks of the base class; a test then writes a file by hand and
 * reads it through the object, or assigns values and looks at the bytes on disk or at a second
 * object on the same folder. The program is also its own victim in the kill test: started with the
 * variable named by kSaveLoopEnv, main enters an endless save loop and runs no tests.
 */
#include <QProcess>
#include <QtTest>
#include <cmath>

#include "support/test_support.h"
#include "tavrixcore/core_conf/conf_base.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"

using namespace tavrixcore;

namespace {

// A settings file in a folder of the test's choosing.
class TestConf : public ConfBase {
 public:
  // Without a default_dir there is no file to copy, so a missing settings file leaves the defaults
  // given to the members below.
  explicit TestConf(QString dir, QString name = QStringLiteral("test.conf"), QString default_dir = {})
      : dir_(std::move(dir)), name_(std::move(name)), default_dir_(std::move(default_dir)) {}
  QString get_conf_file_name() const override { return name_; }
  QString get_default_config_dir() const override { return default_dir_; }

  // The members cover the value types under test. The last argument is what get() returns when the
  // file holds no usable value for that section and key.
  ConfValue<bool> flag{this, "s", "flag", true};
  ConfValue<int> count{this, "s", "count", 7};
  ConfValue<qint64> big{this, "s", "big", -1};
  ConfValue<double> ratio{this, "s", "ratio", 0.5};
  ConfValue<QString> text{this, "s", "text", "dflt"};
  ConfValue<std::optional<QString>> opt{this, "s", "opt", std::nullopt};
  // Stored under the key "engine", not under the member's name. Its default is not none, so it can
  // show the difference between a missing key and one stored empty.
  ConfValue<std::optional<QString>> opt_with_default{this, "s", "engine", QStringLiteral("docker")};
  ConfValue<QStringList> list{this, "s", "list", QStringList{"a"}};
  // Filled by _on_value_saved with entries such as "s/count", one for each successful save; a
  // failed save must add none.
  QStringList saved_keys;

 protected:
  // Keeps the object in the test's folder and away from the application's own settings.
  QString conf_dir() const override { return dir_; }
  void _on_value_saved(const QString& section, const QString& key) override { saved_keys.append(section + "/" + key); }

 private:
  // Declared after the ConfValue members and so initialised after them. A ConfValue that read the
  // file in its constructor would ask conf_dir() for a string that does not exist yet; this order
  // relies on loading at first use.
  QString dir_, name_, default_dir_;
};

void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A file that cannot be opened reads as empty bytes, just like an empty file.
QByteArray read_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The variable's value is the folder the child saves into; main looks at it before doing anything
// else.
constexpr const char* kSaveLoopEnv = "TAVRIX_TEST_SAVE_LOOP_DIR";

// Child mode: saves big documents in a loop until killed.
int save_loop(const QString& dir) {
  TestConf conf(dir);
  // Ten such values make a document of about two million characters, so a save takes long enough
  // for a kill to land inside it.
  const QString filler(200000, QLatin1Char('x'));
  for (int i = 1;; ++i) {
    // This is the live document in memory; the changes reach the disk together, in the one _save()
    // below.
    IniDocument& doc = conf.config();
    for (int k = 0; k < 10; ++k) doc.set("bulk", QStringLiteral("k%1").arg(k), filler);
    // Set after the bulk values and in a section of its own, so a file cut short would lack it.
    doc.set("end", "generation", QString::number(i));
    conf._save();
    // The marker appears only after the first complete save. The parent waits for it, so there is
    // always a document to check after the kill.
    if (i == 1) {
      QFile ready(QDir(dir).filePath("ready"));
      (void)ready.open(QIODevice::WriteOnly);
    }
  }
}

}  // namespace

class TestConfBase : public QObject {
  Q_OBJECT
 private slots:
  void get_converts_data();
  void get_converts();
  void get_throws_config_error_data();
  void get_throws_config_error();
  void conf_value_falls_back_to_default_data();
  void conf_value_falls_back_to_default();
  void conf_value_round_trip();
  void percent_rule_on_read_only();
  void save_is_private_and_keeps_other_lines();
  void lazy_load_and_default_copy();
  void unreadable_file_is_never_overwritten();
  void failed_save_keeps_memory_and_disk();
  void save_is_atomic_when_killed_mid_write();
  void concurrent_writers_lose_nothing();
};

void TestConfBase::get_converts_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QVariant>("expected");
  QTest::newRow("True") << "True"
                        << "bool" << QVariant(true);
  QTest::newRow("false lower") << "false"
                               << "bool" << QVariant(false);
  QTest::newRow("1") << "1"
                     << "bool" << QVariant(true);
  QTest::newRow("0") << "0"
                     << "bool" << QVariant(false);
  QTest::newRow("YES") << "YES"
                       << "bool" << QVariant(true);
  QTest::newRow("no") << "no"
                      << "bool" << QVariant(false);
  QTest::newRow("int") << "42"
                       << "int" << QVariant(42);
  QTest::newRow("negative int") << "-3"
                                << "int" << QVariant(-3);
  // Blanks around the number are ignored.
  QTest::newRow("int padded") << " 5 "
                              << "int" << QVariant(5);
  // Beyond the 32-bit limit of 2147483647; the same text read as int has to fail, as the "int
  // overflow" row below shows.
  QTest::newRow("int64") << "9000000000"
                         << "int64" << QVariant(qint64(9000000000));
  QTest::newRow("double") << "2.5"
                          << "double" << QVariant(2.5);
  QTest::newRow("double exp") << "1e-3"
                              << "double" << QVariant(0.001);
  QTest::newRow("double from int") << "3"
                                   << "double" << QVariant(3.0);
  QTest::newRow("text") << "a b"
                        << "text" << QVariant("a b");
  // A doubled percent sign reads as one, so "%%s" becomes "%s".
  QTest::newRow("text percent") << "100%% sure %%s"
                                << "text" << QVariant("100% sure %s");
  // A single percent sign is no error and stays as it is.
  QTest::newRow("text single percent kept") << "50%"
                                            << "text" << QVariant("50%");
}

// Turns the type name of a data row into the matching _get call. _get has no default to fall back
// on, so its ConfigError passes through to the caller.
static QVariant get_as(const ConfBase& conf, const QString& type) {
  if (type == "bool") return conf._get<bool>("s", "k");
  if (type == "int") return conf._get<int>("s", "k");
  if (type == "int64") return conf._get<qint64>("s", "k");
  if (type == "double") return conf._get<double>("s", "k");
  return conf._get<QString>("s", "k");
}

void TestConfBase::get_converts() {
  QFETCH(QString, stored);
  QFETCH(QString, type);
  QFETCH(QVariant, expected);
  const QString dir = tavrix_test::temp_dir("get_converts");
  write_file(dir + "/test.conf", ("[s]\nk = " + stored + "\n").toUtf8());
  TestConf conf(dir);
  QCOMPARE(get_as(conf, type), expected);
}

void TestConfBase::get_throws_config_error_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("type");
  QTest::newRow("missing section") << "[t]\nk = 1\n"
                                   << "int";
  QTest::newRow("missing key") << "[s]\nm = 1\n"
                               << "text";
  QTest::newRow("bool from word") << "[s]\nk = maybe\n"
                                  << "bool";
  // A whole number written with a decimal point is still refused as int; nothing is rounded or
  // cut.
  QTest::newRow("int from float") << "[s]\nk = 3.0\n"
                                  << "int";
  QTest::newRow("int from text") << "[s]\nk = ten\n"
                                 << "int";
  QTest::newRow("int overflow") << "[s]\nk = 9000000000\n"
                                << "int";
  QTest::newRow("int empty") << "[s]\nk =\n"
                             << "int";
  QTest::newRow("double from text") << "[s]\nk = 1,5\n"
                                    << "double";
  // The key stands before the first section header, so it belongs to no section and [s] is empty.
  QTest::newRow("key outside section is not read") << "k = 1\n[s]\n"
                                                   << "int";
}

void TestConfBase::get_throws_config_error() {
  QFETCH(QString, file);
  QFETCH(QString, type);
  const QString dir = tavrix_test::temp_dir("get_throws");
  write_file(dir + "/test.conf", file.toUtf8());
  TestConf conf(dir);
  try {
    get_as(conf, type);
    QFAIL("no ConfigError");
  } catch (const ConfigError& e) {
    // A missing section, a missing key and a value that does not convert must look alike to the
    // caller: same type name, and the key quoted in the message.
    QCOMPARE(e.type_name(), QStringLiteral("KeyError"));
    QVERIFY(e.message().contains("'k'"));
  }
}

void TestConfBase::conf_value_falls_back_to_default_data() {
  QTest::addColumn<QString>("file");
  // A null string means that no file is written, while the empty string in the next row gives an
  // existing empty file; the test tells them apart with isNull().
  QTest::newRow("no file") << QString();
  QTest::newRow("empty file") << "";
  QTest::newRow("other section only") << "[other]\nflag = False\n";
  // Each value is wrong for its own type: 7.5 is no int, and a list of numbers is no list of
  // texts.
  QTest::newRow("malformed values") << "[s]\nflag = perhaps\ncount = 7.5\nbig = x\nratio = half\nlist = [1, 2]\n";
  QTest::newRow("garbage lines") << "]]]\n[s\nflag\n= 3\n";
}

void TestConfBase::conf_value_falls_back_to_default() {
  QFETCH(QString, file);
  const QString dir = tavrix_test::temp_dir("fallbacks");
  if (!file.isNull()) write_file(dir + "/test.conf", file.toUtf8());
  TestConf conf(dir);
  // ConfValue answers with its default where _get would throw for the same file.
  QCOMPARE(conf.flag.get(), true);
  QCOMPARE(conf.count.get(), 7);
  QCOMPARE(conf.big.get(), qint64(-1));
  QCOMPARE(conf.ratio.get(), 0.5);
  QCOMPARE(conf.text.get(), QStringLiteral("dflt"));
  QCOMPARE(conf.opt.get(), std::optional<QString>());
  QCOMPARE(conf.opt_with_default.get(), std::optional<QString>("docker"));
  QCOMPARE(conf.list.get(), QStringList{"a"});
  // Reading never writes.
  QCOMPARE(QFileInfo::exists(dir + "/test.conf"), !file.isNull());
}

void TestConfBase::conf_value_round_trip() {
  const QString dir = tavrix_test::temp_dir("round_trip");
  {
    TestConf conf(dir);
    conf.flag = false;
    conf.count = -12;
    // Two to the power of 40 does not fit in 32 bits, so a narrowing on the way to the file or
    // back would show.
    conf.big = qint64(1) << 40;
    // 0.1 has no exact binary form; the exact comparison below holds only if enough digits are
    // written.
    conf.ratio = 0.1;
    // The equals sign, quotes, semicolon and brackets have a meaning in INI files, and the ü needs
    // two bytes in UTF-8; the text must survive all of that.
    conf.text = QStringLiteral("Zürich = \"quoted\"; [x]");
    conf.opt = QStringLiteral("some");
    conf.opt_with_default = std::nullopt;  // stored empty: reads as none, not as the default
    // A comma inside an item, an empty item and a quote would be lost by simply joining with
    // commas.
    conf.list = QStringList{"x, y", "", "z\"q"};
    QCOMPARE(conf.saved_keys.size(), 8);
  }
  // The first object is gone by now, so these values can come only from the disk.
  TestConf again(dir);
  QCOMPARE(again.flag.get(), false);
  QCOMPARE(again.count.get(), -12);
  QCOMPARE(again.big.get(), qint64(1) << 40);
  QCOMPARE(again.ratio.get(), 0.1);
  QCOMPARE(again.text.get(), QStringLiteral("Zürich = \"quoted\"; [x]"));
  QCOMPARE(again.opt.get(), std::optional<QString>("some"));
  QCOMPARE(again.opt_with_default.get(), std::optional<QString>());
  QCOMPARE(again.list.get(), (QStringList{"x, y", "", "z\"q"}));
  QCOMPARE(again._get<QString>("s", "flag"), QStringLiteral("False"));
  // After reset() the key counts as not set and the default 7 is back, not the stored -12.
  again.count.reset();
  QCOMPARE(again.count.get(), 7);
  QVERIFY(!again.count.is_set());
}

void TestConfBase::percent_rule_on_read_only() {
  const QString dir = tavrix_test::temp_dir("percent");
  TestConf conf(dir);
  // The text is stored as assigned and halved on reading, so get() does not return what was
  // assigned: "%%h" goes in and "%h" comes out. Whoever needs a literal "%%" has to store four
  // signs.
  conf.text = QStringLiteral("ProxyCommand nc -x h:%%p %%h");
  QCOMPARE(conf.text.get(), QStringLiteral("ProxyCommand nc -x h:%p %h"));
  QVERIFY(read_file(dir + "/test.conf").contains("nc -x h:%%p %%h"));
  // JSON-stored lists are verbatim.
  conf.list = QStringList{"100%%"};
  QCOMPARE(conf.list.get(), QStringList{"100%%"});
}

void TestConfBase::save_is_private_and_keeps_other_lines() {
  const QString dir = tavrix_test::temp_dir("private");
  const QString path = dir + "/test.conf";
  write_file(path, "# keep me\n[s]\ncount = 1\nnonsense line\n[mine]\nx = y\n");
  // Starts with read access for group and others, which the save has to take away.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
  TestConf conf(dir);
  conf.count = 2;
  // Owner, group and other bits only (the "user" bits mirror the owner's for the running user).
  QCOMPARE(int(QFile::permissions(path)) & 0x7077, int(QFile::ReadOwner | QFile::WriteOwner));
  const QString text = QString::fromUtf8(read_file(path));
  // Only the value of count changes. The comment and the line that does not parse stay in place,
  // and the save puts an empty line before [mine].
  QCOMPARE(text, QStringLiteral("# keep me\n[s]\ncount = 2\nnonsense line\n\n[mine]\nx = y\n"));
  // The unparsed line is kept in the file but still reported.
  QVERIFY(!conf.load_problems().isEmpty());
  // No temporary file left beside it.
  QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"test.conf"});
}

void TestConfBase::lazy_load_and_default_copy() {
  const QString dir = tavrix_test::temp_dir("lazy/work");
  const QString defaults = tavrix_test::temp_dir("lazy/defaults");
  write_file(defaults + "/test.conf", "[s]\ncount = 99\n");
  TestConf conf(dir, "test.conf", defaults);
  QVERIFY(!QFileInfo::exists(dir + "/test.conf"));  // the constructor reads nothing
  // The first read copies the default file into the working folder, because no working file exists
  // yet.
  QCOMPARE(conf.count.get(), 99);
  QCOMPARE(read_file(dir + "/test.conf"), QByteArray("[s]\ncount = 99\n"));
  // The working copy is used from now on, not the default.
  write_file(defaults + "/test.conf", "[s]\ncount = 1\n");
  // Forces a new read from disk; with the default now at 1, the 99 proves that the working copy
  // was read.
  conf.reload();
  QCOMPARE(conf.count.get(), 99);
  QCOMPARE(conf.conf_file_path(), dir + "/test.conf");
}

void TestConfBase::unreadable_file_is_never_overwritten() {
  const QString dir = tavrix_test::temp_dir("unreadable");
  // The byte e9 is é in Latin-1, but followed by a line end it is not valid UTF-8.
  const QByteArray latin1 = "[s]\ncount = 3\ntext = caf\xe9\n";
  write_file(dir + "/test.conf", latin1);
  TestConf conf(dir);
  QCOMPARE(conf.count.get(), 7);  // not read
  QVERIFY(conf.load_problems().join(" ").contains("not UTF-8"));
  // What is in memory lacks the file's content, so saving it would wipe out the user's lines; the
  // assignment has to throw.
  QVERIFY_THROWS_EXCEPTION(Error, conf.count = 4);
  QCOMPARE(read_file(dir + "/test.conf"), latin1);
}

void TestConfBase::failed_save_keeps_memory_and_disk() {
  const QString dir = tavrix_test::temp_dir("failed_save");
  TestConf conf(dir);
  conf.count = 1;
  // A folder where the save's temporary file would go makes every save fail, even for root.
  const QString blocker = tavrix_test::temp_dir("failed_save_blocker");
  write_file(blocker + "/file", "x");
  // "file" is a regular file, so no folder can be created beneath it.
  TestConf blocked(blocker + "/file/sub");
  QVERIFY_THROWS_EXCEPTION(Error, blocked.count = 5);
  // The failed assignment must not stay in memory either: get() gives the default and not 5, and
  // no save is announced.
  QCOMPARE(blocked.count.get(), 7);
  QVERIFY(blocked.saved_keys.isEmpty());
  // A file replaced by a folder: the commit cannot rename over it.
  const QString dir2 = tavrix_test::temp_dir("failed_save2");
  // The inner folder keeps test.conf from being empty, so it cannot simply be replaced.
  QDir().mkpath(dir2 + "/test.conf/inner");
  TestConf conf2(dir2);
  QVERIFY_THROWS_EXCEPTION(Error, conf2.count = 5);
  QCOMPARE(conf2.count.get(), 7);
  QVERIFY(QFileInfo(dir2 + "/test.conf").isDir());
}

void TestConfBase::save_is_atomic_when_killed_mid_write() {
  const QString dir = tavrix_test::temp_dir("atomic");
  const QString path = dir + "/test.conf";
  for (int round = 0; round < 6; ++round) {
    // A marker left by the previous round would let the parent go on before the new child has
    // saved.
    QFile::remove(dir + "/ready");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSaveLoopEnv, dir);
    child.setProcessEnvironment(env);
    // Starts this same program; the variable in its environment is what sends it into save_loop().
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY(tavrix_test::wait_until([&] { return QFileInfo::exists(dir + "/ready"); }, 30000));
    // The waits run from 5 to 40 ms in steps of 7.
    QTest::qWait(5 + round * 7);  // a later moment of the save loop each round
    // On Unix this is SIGKILL, so the child gets no chance to finish or tidy up its save.
    child.kill();
    // The file is read only after the child has ended, so no save is still running behind the
    // check.
    QVERIFY(child.waitForFinished(10000));
    // Whatever moment the kill hit, the file is a whole document of some generation.
    const IniDocument doc = IniDocument::parse(QString::fromUtf8(read_file(path)));
    QVERIFY(doc.parse_errors().isEmpty());
    QVERIFY(doc.value("end", "generation").has_value());
    // The sizes are checked as well as the count, since a cut value would still be a valid line.
    QCOMPARE(doc.keys("bulk").size(), 10);
    for (const QString& k : doc.keys("bulk")) QCOMPARE(doc.value("bulk", k)->size(), 200000);
  }
}

void TestConfBase::concurrent_writers_lose_nothing() {
  const QString dir = tavrix_test::temp_dir("concurrent");
  TestConf conf(dir);
  QList<QThread*> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads share one object, and t is copied because the loop variable changes while they
    // run. Four threads with 20 distinct keys each make 80.
    threads.append(QThread::create([&conf, t] {
      for (int i = 0; i < 20; ++i) conf._save_value("c", QStringLiteral("t%1_%2").arg(t).arg(i), "v");
    }));
    threads.last()->start();
  }
  for (QThread* th : threads) {
    QVERIFY(th->wait(30000));
    delete th;
  }
  // A second object counts the keys from disk, so a save that overwrote another thread's entry
  // would show as fewer than 80.
  TestConf again(dir);
  QCOMPARE(again.config_copy().keys("c").size(), 80);
}

// Written by hand because the child of the kill test has to branch off before the test run starts.
// save_loop() does not return; the child ends only when it is killed.
int main(int argc, char** argv) {
  const QString loop_dir = qEnvironmentVariable(kSaveLoopEnv);
  if (!loop_dir.isEmpty()) return save_loop(loop_dir);
  QCoreApplication app(argc, argv);
  TestConfBase tc;
  return QTest::qExec(&tc, argc, argv);
}

#include "tst_conf_base.moc"
