/*
 * Checks the small helpers for paths, numbers, names, SQL messages, local files, the operating
 * system, cancelling and early writeback. Table-driven tests take their rows from the slot with
 * the same name plus "_data"; the others run a fixed sequence in which later checks build on
 * earlier ones. File tests work in temporary folders and fill them through one shared writer, then
 * look at the disk as well as at the result or exception.
 */
#include <QDir>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/cancel_token.h"
#include "tavrixcore/util/file_path_util.h"
#include "tavrixcore/util/local_file.h"
#include "tavrixcore/util/number_util.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/util/python_module_name_validator.h"
#include "tavrixcore/util/safe_write.h"
#include "tavrixcore/util/sql_util.h"

using namespace tavrixcore;

namespace {
// Creates the parent folders first, so callers can name nested paths directly. A failed open
// returns from this helper only, not from the calling test.
void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}
}  // namespace

class TestUtil : public QObject {
  Q_OBJECT
 private slots:
  void has_extension_data();
  void has_extension();
  void round_readable_data();
  void round_readable();
  void clean_module_name_data();
  void clean_module_name();
  void replace_table_name_data();
  void replace_table_name();
  void engine_reason_data();
  void engine_reason();
  void can_app_open_data();
  void can_app_open();
  void is_zip_file_data();
  void is_zip_file();
  void create_folder_data();
  void create_folder();
  void delete_keys();
  void delete_keys_refusals_data();
  void delete_keys_refusals();
  void delete_keys_never_follows_links();
  void open_file();
  void current_user_name();
  void cancel_token();
  void early_writeback_leaves_the_writers_bytes();
};

// The rows fix the rule: look only at the part after the last separator of either kind, take its
// last dot, which must not be the first character, and require 1 to 10 characters after it. So
// ".bashrc" has no extension, but ".config.json" has one.
void TestUtil::has_extension_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("expected");
  QTest::newRow("csv") << "/data/file.csv" << true;
  QTest::newRow("relative") << "file.tvxw" << true;
  QTest::newRow("windows separators") << R"(C:\data\file.xlsx)" << true;
  QTest::newRow("dot in folder only") << "/data.d/file" << false;
  QTest::newRow("dot in windows folder only") << R"(C:\data.d\file)" << false;
  QTest::newRow("no dot") << "/data/README" << false;
  QTest::newRow("hidden file") << "/home/u/.bashrc" << false;
  QTest::newRow("hidden with extension") << "/home/u/.config.json" << true;
  QTest::newRow("trailing dot") << "file." << false;
  QTest::newRow("10 chars") << "f.abcdefghij" << true;
  QTest::newRow("11 chars") << "f.abcdefghijk" << false;
  QTest::newRow("trailing separator") << "/data/file.csv/" << false;
  QTest::newRow("dots only") << ".." << false;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("double extension") << "a.tar.gz" << true;
}

void TestUtil::has_extension() {
  QFETCH(QString, path);
  QFETCH(bool, expected);
  QCOMPARE(FilePathUtil::has_extension(path), expected);
}

// Two leading digits are kept and ties go away from zero. 1250 is 12.5 hundreds and becomes 1300,
// while 1249 becomes 1200. For 996 the 99.6 tens round to 100 tens, so the result gains a digit:
// 1000.
void TestUtil::round_readable_data() {
  QTest::addColumn<qint64>("in");
  QTest::addColumn<qint64>("out");
  QTest::newRow("example") << qint64(1234567) << qint64(1200000);
  QTest::newRow("tie rounds up") << qint64(1250) << qint64(1300);
  QTest::newRow("just below tie") << qint64(1249) << qint64(1200);
  QTest::newRow("carry to new digit") << qint64(996) << qint64(1000);
  QTest::newRow("carry big") << qint64(99500000) << qint64(100000000);
  QTest::newRow("two digits unchanged") << qint64(99) << qint64(99);
  QTest::newRow("one digit") << qint64(7) << qint64(7);
  QTest::newRow("zero") << qint64(0) << qint64(0);
  QTest::newRow("three digits") << qint64(155) << qint64(160);
  QTest::newRow("negative") << qint64(-1234567) << qint64(-1200000);
  QTest::newRow("negative tie away from zero") << qint64(-1250) << qint64(-1300);
  QTest::newRow("max") << std::numeric_limits<qint64>::max() << qint64(9200000000000000000LL);
  // The magnitude of the smallest qint64 does not fit in a qint64, so negating it before rounding
  // would overflow. The rounded value itself fits.
  QTest::newRow("min") << std::numeric_limits<qint64>::min() << qint64(-9200000000000000000LL);
}

void TestUtil::round_readable() {
  QFETCH(qint64, in);
  QFETCH(qint64, out);
  QCOMPARE(NumberUtil::round_int_to_readable_number(in), out);
  // A missing number counts as 0.
  QCOMPARE(NumberUtil::round_int_to_readable_number(std::nullopt), qint64(0));
}

// The expected names are lower case, with each run of other characters turned into one underscore
// and leading digits and underscores removed. "2024 report" thus ends as "report". A Python
// keyword gets an underscore at its end, and a name with nothing left becomes the fallback.
void TestUtil::clean_module_name_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("expected");
  QTest::newRow("plain") << "sales"
                         << "sales";
  QTest::newRow("upper and blanks") << "My Sales Report"
                                    << "my_sales_report";
  QTest::newRow("run of symbols") << "a -- b!!c"
                                  << "a_b_c";
  QTest::newRow("leading digits") << "2024 report"
                                  << "report";
  QTest::newRow("leading underscores and digits") << "__1_x"
                                                  << "x";
  QTest::newRow("trailing symbol kept as underscore") << "data!"
                                                      << "data_";
  // Only ASCII letters are kept, so "ü" becomes an underscore although it is a letter.
  QTest::newRow("unicode letters") << QStringLiteral("Zürich Daten") << "z_rich_daten";
  QTest::newRow("keyword") << "import"
                           << "import_";
  // The keyword check has to look at the lower-cased name: "None" is a keyword but "none" is not,
  // while "Lambda" turns into one.
  QTest::newRow("keyword after lower-casing is not one") << "None"
                                                         << "none";
  QTest::newRow("keyword lambda") << "Lambda"
                                  << "lambda_";
  QTest::newRow("empty") << ""
                         << "code_export";
  QTest::newRow("only symbols") << "!!!"
                                << "code_export";
  QTest::newRow("only digits") << "123"
                               << "code_export";
}

void TestUtil::clean_module_name() {
  QFETCH(QString, name);
  QFETCH(QString, expected);
  QCOMPARE(PythonModuleNameValidator::get_clean_module_name(name, "code_export"), expected);
}

// An internal name is "w_", eight lower-case hex digits, "_v" or "_t", then a number. Quotes and a
// "memory.main." prefix around it are replaced along with it, but a column that follows stays:
// w_0a1b2c3d_v2.amount becomes orders.amount.
void TestUtil::replace_table_name_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("bare") << "Table with name w_0a1b2c3d_v3 does not exist!"
                        << "Table with name orders does not exist!";
  QTest::newRow("quoted") << R"(Binder Error: "w_0a1b2c3d_v12"."x" not found)"
                          << R"(Binder Error: orders."x" not found)";
  QTest::newRow("qualified") << "in memory.main.w_0a1b2c3d_v1 here"
                             << "in orders here";
  QTest::newRow("quoted qualified") << R"(at "memory"."main"."w_0a1b2c3d_t7")"
                                    << "at orders";
  QTest::newRow("column binding") << "Candidate bindings: w_0a1b2c3d_v2.amount"
                                  << "Candidate bindings: orders.amount";
  QTest::newRow("several") << "w_00000000_v1 join w_ffffffff_t2"
                           << "orders join orders";
  QTest::newRow("not internal: upper hex") << "w_0A1B2C3D_v1"
                                           << "w_0A1B2C3D_v1";
  QTest::newRow("not internal: short id") << "w_0a1b_v1"
                                          << "w_0a1b_v1";
  // The name must start at a word boundary; a match in the middle of a longer word would damage
  // other identifiers.
  QTest::newRow("not internal: inside a word") << "xw_0a1b2c3d_v1"
                                               << "xw_0a1b2c3d_v1";
  QTest::newRow("user table untouched") << "Table orders_2024 missing"
                                        << "Table orders_2024 missing";
  QTest::newRow("empty") << ""
                         << "";
}

// Two things happen to a message: lines that quote the query or the file's content are cut, and
// paths in the temporary folder are replaced by ones that mean something to the user.
void TestUtil::engine_reason_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");  // "TMP" stands for the temporary folder
  QTest::newRow("quoted query") << "Binder Error: Referenced column \"x\" not found in FROM clause!\n"
                                   "Candidate bindings: \"a\"\n\nLINE 1: SELECT x FROM t\n               ^"
                                << "Binder Error: Referenced column \"x\" not found in FROM clause!";
  QTest::newRow("after the exception's class")
      << "Error: Conversion Error: Could not convert string 'n' to INT32\n\nLINE 1: SELECT CAST(name AS INTEGER)"
      << "Error: Conversion Error: Could not convert string 'n' to INT32";
  // The second line repeats a row of the user's file, so the message must end before it.
  QTest::newRow("file lines") << "Invalid Input Error: CSV Error on Line: 3\nOriginal Line: secret,42\nPossible fixes"
                              << "Invalid Input Error: CSV Error on Line: 3";
  QTest::newRow("temporary path") << "Invalid Input Error: Footer length error in file 'TMP/wsfile_Ab12/rows.parquet'"
                                  << "Invalid Input Error: Footer length error in file '/data/w.tvxw'";
  // The cut comes after the engine's own line, not after the first line break: the leading message
  // and the "IO Error" line both stay, and only "more" is dropped.
  QTest::newRow("own message first") << "Error: Cannot read /data/w.tvxw: the saved rows are damaged\n"
                                        "IO Error: Could not read TMP/wsfile_x/rows.parquet\nmore"
                                     << "Error: Cannot read /data/w.tvxw: the saved rows are damaged\n"
                                        "IO Error: Could not read /data/w.tvxw";
  // A subfolder is shortened to the temporary folder itself, not replaced by the user's file,
  // because the message is about the folder's space. Compare the next row, where a file inside it
  // does become /data/w.tvxw.
  QTest::newRow("a folder without room") << "No temporary copy can be written to the folder TMP/run_x1: No space left "
                                            "on device."
                                         << "No temporary copy can be written to the folder TMP: No space left on "
                                            "device.";
  // The colon after the path is not part of it and must survive the replacement.
  QTest::newRow("a file, then punctuation") << "IO Error: Could not write TMP/frame_1.tvxf: No space left on device"
                                            << "IO Error: Could not write /data/w.tvxw: No space left on device";
  QTest::newRow("the folder itself") << "No temporary copy can be written to the folder TMP: No space left on device."
                                     << "No temporary copy can be written to the folder TMP: No space left on device.";
  QTest::newRow("not the engine's: lines kept") << "Filter error at 5: unknown column\ncol[x] > 1\n    ^"
                                                << "Filter error at 5: unknown column\ncol[x] > 1\n    ^";
  QTest::newRow("not the engine's: query cut") << "Could not run\nLINE 1: SELECT 1"
                                               << "Could not run";
}

void TestUtil::engine_reason() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  const QString tmp = CorePaths::temp_folder();
  // The input holds the temporary folder as configured, while the expected text holds it cleaned
  // and with native separators, the form in which it is shown.
  QCOMPARE(SQLUtil::engine_reason(QString(text).replace("TMP", tmp), "/data/w.tvxw"),
           QString(expected).replace("TMP", QDir::toNativeSeparators(QDir::cleanPath(tmp))));
}

void TestUtil::replace_table_name() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(SQLUtil::replace_table_name(text, "orders"), expected);
  // The replacement is literal, whatever it holds.
  QCOMPARE(SQLUtil::replace_table_name("x w_0a1b2c3d_v1", R"(a\1$0&)"), QStringLiteral(R"(x a\1$0&)"));
  QVERIFY(SQLUtil::is_internal_table_name("w_0a1b2c3d_v1"));
  // The number after "_v" is required, so a name that stops there is not internal.
  QVERIFY(!SQLUtil::is_internal_table_name("w_0a1b2c3d_v"));
}

// The file's content plays no part, as each created file holds just "x". The row's "create" flag
// decides whether the file exists, since a supported suffix alone is not enough.
void TestUtil::can_app_open_data() {
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<bool>("create");
  QTest::addColumn<bool>("expected");
  QTest::newRow("csv") << "a.csv" << true << true;
  QTest::newRow("CSV upper") << "A.CSV" << true << true;
  QTest::newRow("parquet") << "a.parquet" << true << true;
  QTest::newRow("jsonl") << "a.jsonl" << true << true;
  QTest::newRow("worksheet") << "a.tvxw" << true << true;
  // The worksheet suffix is matched by case, unlike "CSV" above.
  QTest::newRow("worksheet upper") << "a.TVXW" << true << false;
  QTest::newRow("pdf") << "a.pdf" << true << false;
  QTest::newRow("no suffix") << "csv" << true << false;
  QTest::newRow("missing") << "missing.csv" << false << false;
  QTest::newRow("folder named csv") << "folder.csv/" << false << false;
}

void TestUtil::can_app_open() {
  QFETCH(QString, file_name);
  QFETCH(bool, create);
  QFETCH(bool, expected);
  const QString dir = tavrix_test::temp_dir("can_open");
  QString path = dir + "/" + file_name;
  if (create) write_file(path, "x");
  // A trailing slash in the row asks for a folder, which must be refused even though its name ends
  // in ".csv".
  if (file_name.endsWith('/')) QDir().mkpath(path);
  QCOMPARE(LocalFile::can_app_open(path), expected);
}

// Only the four bytes "PK", 3, 4 at the start count. The marker of an archive without entries is
// refused, and files shorter than four bytes must give false without an error.
void TestUtil::is_zip_file_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("expected");
  QTest::newRow("zip") << QByteArray("PK\x03\x04rest", 8) << true;
  QTest::newRow("empty zip marker") << QByteArray("PK\x05\x06", 4) << false;
  QTest::newRow("text") << QByteArray("a,b\n1,2\n") << false;
  QTest::newRow("too short") << QByteArray("PK") << false;
  QTest::newRow("empty") << QByteArray() << false;
}

void TestUtil::is_zip_file() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, expected);
  const QString path = tavrix_test::temp_dir("zip") + "/f.bin";
  write_file(path, bytes);
  QCOMPARE(LocalFile::is_zip_file(path), expected);
  // A missing file is answered with false, not with an exception.
  QVERIFY(!LocalFile::is_zip_file(path + ".missing"));
}

void TestUtil::create_folder_data() {
  QTest::addColumn<QString>("rel");
  QTest::addColumn<QString>("error");  // "" = success
  QTest::newRow("nested") << "a/b/c"
                          << "";
  // A folder that is already there counts as success, so callers need not check first.
  QTest::newRow("existing") << "."
                            << "";
  // Seen from the test folder this path leads one level above it: "a/.." cancels out and the
  // second ".." leaves.
  QTest::newRow("dot-dot") << "a/../../escape"
                           << "ValueError";
  // The backslash counts as a separator on Linux too, where the system itself would take it as
  // part of a name.
  QTest::newRow("backslash dot-dot") << R"(a\..\x)"
                                     << "ValueError";
  QTest::newRow("over a file") << "file"
                               << "Error";
}

void TestUtil::create_folder() {
  QFETCH(QString, rel);
  QFETCH(QString, error);
  const QString dir = tavrix_test::temp_dir("mk");
  write_file(dir + "/file", "x");
  const QString path = dir + "/" + rel;
  if (error.isEmpty()) {
    QVERIFY(LocalFile::create_folder(path).success);
    QVERIFY(QFileInfo(path).isDir());
    return;
  }
  // The rows expect different error types, so the exception is caught and its type name compared;
  // a macro for one fixed class could not tell them apart.
  try {
    LocalFile::create_folder(path);
    QFAIL("no error");
  } catch (const Error& e) {
    QCOMPARE(e.type_name(), error);
  }
  // Refusing is not enough: nothing may have been created next to the test folder either.
  QVERIFY(!QFileInfo::exists(QFileInfo(dir).absolutePath() + "/escape"));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, LocalFile::create_folder(""));
}

// The second argument allows folders. Without it a folder key is refused and its content stays;
// with it the whole tree goes, nested files included.
void TestUtil::delete_keys() {
  const QString dir = tavrix_test::temp_dir("del");
  write_file(dir + "/a.txt", "a");
  write_file(dir + "/b.txt", "b");
  write_file(dir + "/sub/inner/c.txt", "c");
  QVERIFY(LocalFile::delete_keys({dir + "/a.txt", dir + "/b.txt"}, false).success);
  QVERIFY(!QFileInfo::exists(dir + "/a.txt") && !QFileInfo::exists(dir + "/b.txt"));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, LocalFile::delete_keys({dir + "/sub"}, false));
  QVERIFY(QFileInfo::exists(dir + "/sub/inner/c.txt"));
  QVERIFY(LocalFile::delete_keys({dir + "/sub"}, true).success);
  QVERIFY(!QFileInfo::exists(dir + "/sub"));
  // The first failure stops the run and is thrown, never reported as success.
  write_file(dir + "/d.txt", "d");
  QVERIFY_THROWS_EXCEPTION(Error, LocalFile::delete_keys({dir + "/missing.txt", dir + "/d.txt"}, false));
  QVERIFY(QFileInfo::exists(dir + "/d.txt"));
}

// Each of these keys must be refused even with folder deletion allowed. A key of blanks is treated
// like an empty one, and ".." is refused wherever it stands in the path.
void TestUtil::delete_keys_refusals_data() {
  QTest::addColumn<QString>("key");
  QTest::newRow("empty") << "";
  QTest::newRow("blank") << "  ";
  QTest::newRow("dot-dot") << "x/../y";
  QTest::newRow("root") << "/";
}

void TestUtil::delete_keys_refusals() {
  QFETCH(QString, key);
  const QString dir = tavrix_test::temp_dir("refuse");
  write_file(dir + "/keep.txt", "k");
  // Checked before anything is deleted, so a good key before a bad one survives.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, LocalFile::delete_keys({dir + "/keep.txt", key}, true));
  QVERIFY(QFileInfo::exists(dir + "/keep.txt") || key == "/");
}

void TestUtil::delete_keys_never_follows_links() {
  const QString dir = tavrix_test::temp_dir("links");
  write_file(dir + "/target/precious.txt", "p");
  QVERIFY(QFile::link(dir + "/target", dir + "/link"));
  QVERIFY(LocalFile::delete_keys({dir + "/link"}, true).success);
  // Asks about the link itself; a plain existence check would follow it to the target. The
  // target's file must survive although folder deletion is allowed.
  QVERIFY(!QFileInfo(dir + "/link").isSymLink());
  QVERIFY(QFileInfo::exists(dir + "/target/precious.txt"));
}

// A missing file and an empty path must both throw, so the caller learns of it instead of seeing
// nothing open.
void TestUtil::open_file() {
  QVERIFY_THROWS_EXCEPTION(Error, OSHelper::open_file(tavrix_test::temp_dir("open") + "/missing.csv"));
  QVERIFY_THROWS_EXCEPTION(Error, OSHelper::open_file(""));
  // The path stays a single argument, so neither the blank nor the "-rf" in its name splits it or
  // turns into an option of its own.
  const auto [program, args] = OSHelper::opener_command("/tmp/-rf x.csv");
  QCOMPARE(program, QStringLiteral("xdg-open"));
  QCOMPARE(args, QStringList{"/tmp/-rf x.csv"});
  // Holds on Linux only, as does the opener name above.
  QVERIFY(OSHelper::is_linux() && !OSHelper::is_windows() && !OSHelper::is_mac());
}

void TestUtil::current_user_name() {
  // This comparison must come before the assignment below: with a configured name, that name wins
  // over the account's. The setting is global and stays in place for the slots that run after this
  // one.
  QCOMPARE(OSHelper::get_current_user_name(), CoreConf::os_user_name());
  core_conf_glbl().current_username = QStringLiteral("analyst");
  QCOMPARE(OSHelper::get_current_user_name(), QStringLiteral("analyst"));
}

void TestUtil::cancel_token() {
  CancelToken token;
  QVERIFY(!token.is_cancelled());
  // Must do nothing while the token is not cancelled; an exception here would fail the test.
  token.throw_if_cancelled();
  token.cancel();
  QVERIFY_THROWS_EXCEPTION(CancelledError, token.throw_if_cancelled("Loading"));
  // A thread asked to stop counts as cancelled for work running on it.
  CancelToken fresh;
  std::atomic<bool> seen{false};
  // The token "fresh" is never cancelled itself, so the loop can end only if is_cancelled() also
  // looks at the interruption flag of the thread it is called on.
  std::unique_ptr<QThread> t(QThread::create([&] {
    while (!fresh.is_cancelled()) QThread::msleep(1);
    seen = true;
  }));
  t->start();
  // Has to follow start(), because Qt ignores an interruption request for a thread that is not
  // running.
  t->requestInterruption();
  QVERIFY(t->wait(10000));
  QVERIFY(seen.load());
}

// The file another writer truncates and fills while the writeback runs holds exactly what it wrote; a folder that
// cannot hold the file is left to that writer to report.
void TestUtil::early_writeback_leaves_the_writers_bytes() {
  const QString dir = tavrix_test::temp_dir("early_writeback");
  const QString tmp = dir + "/.out.tmp";
  QByteArray expected;
  {
    // The block sets the lifetime: the writer closes first, then the writeback ends, and only
    // after that is the file read back.
    SafeWrite::EarlyWriteback early(tmp);
    // The constructor creates the file itself, before the writer opens it.
    QVERIFY(QFileInfo::exists(tmp));
    QFile writer(tmp);
    QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Twenty pieces of 256 KiB make 5 MiB, each filled with its own letter from "a" to "t", so a
    // lost, moved or overwritten piece changes the result. The flush hands each piece to the
    // system, and the pause leaves time for the writeback to run in between.
    for (int i = 0; i < 20; ++i) {
      const QByteArray piece(256 * 1024, static_cast<char>('a' + i));
      QCOMPARE(writer.write(piece), piece.size());
      QVERIFY(writer.flush());
      expected += piece;
      QThread::msleep(3);
    }
  }
  QFile back(tmp);
  QVERIFY(back.open(QIODevice::ReadOnly));
  QVERIFY(back.readAll() == expected);
  { SafeWrite::EarlyWriteback nowhere(dir + "/missing/.out.tmp"); }
  // The writeback neither throws for a missing folder nor creates it.
  QVERIFY(!QFileInfo::exists(dir + "/missing"));
}

QTEST_GUILESS_MAIN(TestUtil)
#include "tst_util.moc"
