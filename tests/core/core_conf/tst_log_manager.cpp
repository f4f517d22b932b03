#include <fcntl.h>
#include <unistd.h>
#include <QRegularExpression>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Instrumented builds run several times slower; a quadratic pass over a megabyte still takes far longer.
constexpr qint64 LINEAR_LIMIT_MS = 1000;
#else
constexpr qint64 LINEAR_LIMIT_MS = 100;
#endif

using namespace tavrixcore;

namespace {

QString read_text(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Captures what the process writes to standard error while alive.
class StderrCapture {
 public:
  explicit StderrCapture(const QString& path) : path_(path) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrCapture() { restore(); }
  QString text() {
    restore();
    return read_text(path_);
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  QString path_;
  int saved_ = -1;
};

}  // namespace

class TestLogManager : public QObject {
  Q_OBJECT
 private slots:
  void global_level_comes_from_core_conf();
  void default_path_is_below_home();
  void removed_log_is_started_afresh();
  void line_format_and_levels();
  void redaction_data();
  void redaction();
  void redaction_is_linear_data();
  void redaction_is_linear();
  void exc_info_appends_exception_redacted();
  void rotation_keeps_backups();
  void write_failure_prints_one_line_and_carries_on();
  void concurrent_lines_stay_whole();
};

void TestLogManager::global_level_comes_from_core_conf() {
  // Runs first: the global log reads the level when it is first used.
  QFile conf(CorePaths::config_home() + "/core.conf");
  QVERIFY(conf.open(QIODevice::WriteOnly));
  conf.write("[logging]\ndebug_mode = True\n");
  conf.close();
  QCOMPARE(log_manager_glbl().level(), LogManager::Level::DEBUG);
  log_manager_glbl().set_debug_mode(false);
}

void TestLogManager::removed_log_is_started_afresh() {
  const QString path = tavrix_test::temp_dir("removed") + "/t.log";
  LogManager mgr(path);
  mgr.get_logger().info("before");
  QVERIFY(QFile::remove(path));
  mgr.get_logger().info("after");
  const QString text = read_text(path);
  QVERIFY(text.contains("after"));
  QVERIFY(!text.contains("before"));
  // Rotated by another writer: renamed away and a new file in its place.
  QVERIFY(QFile::rename(path, path + ".1"));
  LogManager other(path);
  other.get_logger().info("other");
  mgr.get_logger().info("again");
  QVERIFY(read_text(path).contains("again"));
  QVERIFY(!read_text(path + ".1").contains("again"));
}

void TestLogManager::default_path_is_below_home() {
  QCOMPARE(log_manager_glbl().log_path(), QDir(CorePaths::home()).filePath(".tavrix/logs/tavrix.log"));
  log_manager_glbl().get_logger().info("hello from the test");
  QVERIFY(read_text(CorePaths::log_path()).contains("hello from the test"));
}

void TestLogManager::line_format_and_levels() {
  const QString path = tavrix_test::temp_dir("format") + "/sub/t.log";
  LogManager mgr(path);
  mgr.set_debug_mode(false);
  Logger& log = mgr.get_logger();
  log.debug("hidden");
  log.info("shown info");
  log.warning("shown warning");
  log.error("shown error");
  mgr.set_debug_mode(true);
  log.debug("shown debug");
  const QStringList lines = read_text(path).split('\n', Qt::SkipEmptyParts);
  QCOMPARE(lines.size(), 4);
  static const QRegularExpression re(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} (DEBUG|INFO|WARNING|ERROR) \[\d+\] (.*)$)");
  const QStringList levels{"INFO", "WARNING", "ERROR", "DEBUG"};
  for (int i = 0; i < lines.size(); ++i) {
    const auto m = re.match(lines.at(i));
    QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
    QCOMPARE(m.captured(1), levels.at(i));
    QVERIFY(m.captured(2).startsWith("shown"));
  }
}

void TestLogManager::redaction_data() {
  QTest::addColumn<QStringList>("secrets");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("expected_tail");
  QTest::newRow("one") << QStringList{"s3cr3t"} << "password=s3cr3t;"
                       << "password=***;";
  QTest::newRow("repeated") << QStringList{"tok-123"} << "tok-123 tok-123"
                            << "*** ***";
  QTest::newRow("overlapping, longest first") << QStringList{"abcdef", "abcdefghi"} << "x abcdefghi y abcdef"
                                              << "x *** y ***";
  QTest::newRow("regex characters literal") << QStringList{"a.b*c+d"} << "a.b*c+d axbbcxd"
                                            << "*** axbbcxd";
  QTest::newRow("very short values stay readable") << QStringList{"tok"} << "tok tok"
                                                   << "tok tok";
  QTest::newRow("empty secret ignored") << QStringList{""} << "nothing hidden"
                                        << "nothing hidden";
  QTest::newRow("unicode") << QStringList{QStringLiteral("pässwörd")} << QStringLiteral("pw pässwörd.") << "pw ***.";
  QTest::newRow("JSON-escaped slashes") << QStringList{"ab/cd/ef"} << R"({"note": "ab\/cd\/ef"})"
                                        << R"({"note": "***"})";
  QTest::newRow("URL-encoded, lowercase hex") << QStringList{"ab/cd+ef"} << "q=ab%2fcd%2bef&x=1"
                                              << "q=***&x=1";
  QTest::newRow("URL-encoded, mixed hex") << QStringList{"ab/cd+ef"} << "q=ab%2Fcd%2bef&x=1"
                                          << "q=***&x=1";
  QTest::newRow("-p of a command line") << QStringList{} << "mysql -uadmin -pS3cr3tPw -h db -P3306 shop"
                                        << "mysql -uadmin -p*** -h db -P3306 shop";
  QTest::newRow("-p with a port stays") << QStringList{} << "ssh -p2222 host"
                                        << "ssh -p2222 host";
  QTest::newRow("user:pass@host without a scheme")
      << QStringList{} << "connecting admin:Hunter2x@db.example.com:5432/shop"
      << "connecting admin:***@db.example.com:5432/shop";
  QTest::newRow("user:pass@host quoted") << QStringList{} << "host='me:pw9@10.0.0.1'"
                                         << "host='me:***@10.0.0.1'";
  QTest::newRow("X-Amz-Signature") << QStringList{}
                                   << "GET https://b.s3.amazonaws.com/k?X-Amz-Credential=AKIA%2F&X-Amz-Signature="
                                      "4f3a9c0d2e&X-Amz-Expires=60"
                                   << "GET https://b.s3.amazonaws.com/k?X-Amz-Credential=***&X-Amz-Signature=***&X-"
                                      "Amz-Expires=60";
}

void TestLogManager::redaction() {
  QFETCH(QStringList, secrets);
  QFETCH(QString, message);
  QFETCH(QString, expected_tail);
  const QString path = tavrix_test::temp_dir("redaction") + "/t.log";
  LogManager mgr(path);
  for (const QString& s : secrets) mgr.add_redaction(s);
  mgr.get_logger().warning(message);
  const QString line = read_text(path).trimmed();
  QVERIFY2(line.endsWith("] " + expected_tail), qPrintable(line));
  for (const QString& s : secrets)
    if (s.size() >= LogManager::MIN_REDACTED_LENGTH) QVERIFY(!line.contains(s));
}

namespace {

QString repeated(const QString& unit, qsizetype size) {
  QString out;
  out.reserve(size + unit.size());
  while (out.size() < size) out += unit;
  return out;
}

QString letters_and_digits(qsizetype size) {
  QString out;
  out.reserve(size);
  for (qsizetype i = 0; i < size; ++i) out += QChar(i % 7 == 3 ? QChar('0' + int(i % 10)) : QChar('a' + int(i % 26)));
  return out;
}

}  // namespace

void TestLogManager::redaction_is_linear_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("secret");
  const QString word = letters_and_digits(200 * 1024);
  QTest::newRow("200 KB word of letters and digits") << word + " password=Pw-hidden-1"
                                                     << "Pw-hidden-1";
  QTest::newRow("word then key") << word + "=1 token: Tk-hidden-2"
                                 << "Tk-hidden-2";
  QByteArray raw;
  for (int i = 0; i < 150 * 1024; ++i) raw += char((i * 131 + i / 7) % 256);
  const QString b64 = QString::fromLatin1(raw.toBase64());
  QTest::newRow("200 KB base64 reply")
      << QStringLiteral(R"({"type":"GetDFReply","payload":"%1","password":"Pw-hidden-3"})").arg(b64) << "Pw-hidden-3";
  QTest::newRow("1 MB JSON string")
      << QStringLiteral(R"({"data":"%1","api_key":"Key-hidden-4"})").arg(repeated("ab+c1.d-e:f9 ", 1024 * 1024))
      << "Key-hidden-4";
  QTest::newRow("1 MB JSON string, escaped quotes")
      << QStringLiteral(R"({"data":"%1","secret":"Sec-hidden-5"})").arg(repeated(R"(x\"y:z@)", 1024 * 1024))
      << "Sec-hidden-5";
  QTest::newRow("1 MB of a=b pairs") << repeated("a=b&", 1024 * 1024) + "password=Pw-hidden-6"
                                     << "Pw-hidden-6";
  QTest::newRow("1 MB of a=b pairs, spaces") << repeated("a=b ", 1024 * 1024) + "secret=Sec-hidden-7"
                                             << "Sec-hidden-7";
  QTest::newRow("1 MB of scheme-like words") << repeated("a+b.c-d", 1024 * 1024) + " https://me:Url-hidden-8@host/"
                                             << "Url-hidden-8";
  QTest::newRow("1 MB of user:pass-like text") << repeated("=a:b", 1024 * 1024) + " =me:Bare-hidden-9@host"
                                               << "Bare-hidden-9";
}

void TestLogManager::redaction_is_linear() {
  QFETCH(QString, text);
  QFETCH(QString, secret);
  const qint64 start = tavrix_test::thread_cpu_ms();
  const QString out = LogManager::redact_patterns(text);
  const qint64 ms = tavrix_test::thread_cpu_ms() - start;
  QVERIFY2(ms < LINEAR_LIMIT_MS, qPrintable(QStringLiteral("%1 ms").arg(ms)));
  QVERIFY(!out.contains(secret));
  QVERIFY(out.contains(QLatin1String("***")));
}

void TestLogManager::exc_info_appends_exception_redacted() {
  const QString path = tavrix_test::temp_dir("exc") + "/t.log";
  LogManager mgr(path);
  mgr.add_redaction("hunter2");
  try {
    throw InvalidInputError("bad password hunter2", "detail line with hunter2");
  } catch (...) {
    mgr.get_logger().error("Sign-in failed", true);
  }
  mgr.get_logger().error("outside a catch", true);
  const QString text = read_text(path);
  QVERIFY(text.contains("Sign-in failed\nValueError: bad password ***\ndetail line with ***\n"));
  QVERIFY(!text.contains("hunter2"));
  QVERIFY(text.trimmed().endsWith("outside a catch"));
}

void TestLogManager::rotation_keeps_backups() {
  const QString dir = tavrix_test::temp_dir("rotation");
  const QString path = dir + "/t.log";
  LogManager mgr(path, 1000, 3);
  const QString chunk(90, 'x');
  for (int i = 0; i < 100; ++i) mgr.get_logger().info(QStringLiteral("%1 %2").arg(i, 3, 10, QChar('0')).arg(chunk));
  QCOMPARE(QDir(dir).entryList(QDir::Files), (QStringList{"t.log", "t.log.1", "t.log.2", "t.log.3"}));
  for (const QString& f : QDir(dir).entryList(QDir::Files)) {
    QVERIFY(QFileInfo(dir + "/" + f).size() <= 1000);
    QVERIFY(read_text(dir + "/" + f).endsWith('\n'));
  }
  // The newest lines are in the live file, older ones in .1, and lines run on without a gap.
  QVERIFY(read_text(path).contains("] 099 "));
  const QString last_of_1 = read_text(path + ".1").trimmed().split('\n').last();
  const QString first_of_live = read_text(path).split('\n').first();
  const int n1 = last_of_1.section("] ", 1).left(3).toInt();
  const int n0 = first_of_live.section("] ", 1).left(3).toInt();
  QCOMPARE(n0, n1 + 1);
}

void TestLogManager::write_failure_prints_one_line_and_carries_on() {
  const QString dir = tavrix_test::temp_dir("failure");
  QFile blocker(dir + "/not_a_folder");
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  LogManager mgr(dir + "/not_a_folder/t.log");
  QString err;
  {
    StderrCapture cap(dir + "/stderr.txt");
    mgr.get_logger().info("first");
    mgr.get_logger().error("second");
    err = cap.text();
  }
  QCOMPARE(err.count("Could not write the log: "), 1);
  QVERIFY(err.startsWith("Could not write the log: "));
  QVERIFY(err.endsWith('\n'));
}

void TestLogManager::concurrent_lines_stay_whole() {
  const QString path = tavrix_test::temp_dir("threads") + "/t.log";
  LogManager mgr(path);
  QList<QThread*> threads;
  for (int t = 0; t < 4; ++t) {
    threads.append(QThread::create([&mgr, t] {
      for (int i = 0; i < 250; ++i) mgr.get_logger().info(QStringLiteral("t%1 line %2 end").arg(t).arg(i));
    }));
    threads.last()->start();
  }
  for (QThread* th : threads) {
    QVERIFY(th->wait(30000));
    delete th;
  }
  const QStringList lines = read_text(path).split('\n', Qt::SkipEmptyParts);
  QCOMPARE(lines.size(), 1000);
  for (const QString& l : lines) QVERIFY2(l.endsWith(" end") && l.count(" INFO ") == 1, qPrintable(l));
}

QTEST_GUILESS_MAIN(TestLogManager)
#include "tst_log_manager.moc"
