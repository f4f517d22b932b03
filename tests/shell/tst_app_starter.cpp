/*
 * Runs the application's start-up steps against scratch folders, a zip built by the test and a
 * table of faked command outputs. The first tests unpack the supporting-files archive and check
 * which files are replaced, kept or refused, and whether the version marker is written. The later
 * ones feed theme probes with canned output and check the detected mode, the installed palettes
 * and the developer's palette print. AppStarter's library folder, line printer and command runner
 * are static, so initTestCase() points them at this object once, and init() empties the folders
 * and records they use before each test.
 */
#include <quazip.h>
#include <quazipfile.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtTest>

#include "foundation/app_def.h"
#include "shell/app_starter.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"

using Entries = QList<QPair<QString, QByteArray>>;

class TestAppStarter : public QObject {
  Q_OBJECT

 private:
  QString conf_dir() const { return QDir(tavrixcore::CorePaths::home()).filePath(AppDef::CONFIG_DIR); }
  // This file holds the version whose files were unpacked; its exact bytes decide whether the next
  // start unpacks again.
  QString marker() const { return QDir(conf_dir()).filePath(AppStarter::SUPPORTING_FILES_MARKER); }
  // Lies under the working directory, not the configuration folder, so reset_state() has to remove
  // both.
  QString samples() const { return QDir(tavrixcore::CoreDef::WORKING_DIR()).filePath(QStringLiteral("samples")); }
  // Set once in initTestCase() and shared with AppStarter::library_dir; reset_state() empties the
  // folder but keeps the path.
  QString lib_dir;

  // Writes the entries in list order, which failed_entry_is_retried() depends on. A failing
  // QVERIFY in here marks the test as failed but returns only from this helper.
  void write_zip(const Entries& entries) {
    QuaZip zip(QDir(lib_dir).filePath(AppStarter::SUPPORTING_FILES_ZIP));
    // mdCreate starts a new archive, so a second call in the same test replaces the first archive
    // instead of adding to it.
    QVERIFY(zip.open(QuaZip::mdCreate));
    for (const auto& [name, data] : entries) {
      QuaZipFile f(&zip);
      // The name is stored as given, which lets a test put parent steps and absolute paths into
      // the archive.
      QVERIFY(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
      f.write(data);
      f.close();
    }
    zip.close();
  }
  static void write_file(const QString& path, const QByteArray& data) {
    // QFile::open() does not create missing folders, and reset_state() leaves most of them absent.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  // A file that cannot be opened reads as "<missing>", so it never compares equal to an empty file
  // and the failure output says what happened.
  static QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  void reset_state() {
    QDir(conf_dir()).removeRecursively();
    QDir(tavrixcore::CoreDef::WORKING_DIR()).removeRecursively();
    QDir(lib_dir).removeRecursively();
    // Only the library folder is made again, because write_zip() needs it; the others stay absent
    // so that a test shows the start-up code creating them.
    QDir().mkpath(lib_dir);
  }
  // One snippet, one sample, one sample in a subfolder, and two junk entries that must not reach
  // the disk. Other tests insert or append to this list, so the order matters to them.
  static Entries good_archive() {
    return {{QStringLiteral("supporting_files/system_snippets/new_snippet_template.py"), "df = df\n"},
            {QStringLiteral("supporting_files/samples/cities.csv"), "city\nLisbon\n"},
            {QStringLiteral("supporting_files/samples/sub/deep.csv"), "a\n1\n"},
            {QStringLiteral("supporting_files/__MACOSX/samples/._cities.csv"), "junk"},
            {QStringLiteral("supporting_files/samples/.ds_store"), "junk"}};
  }

  // Fake external commands: "program arg..." -> output.
  QHash<QString, AppStarter::CommandOutput> commands;
  // Lines given to AppStarter::print_line since the last clear, in order.
  QStringList printed;
  // Keys of the commands asked for, including those that have no entry in the table.
  QStringList ran;

 private slots:
  void initTestCase() {
    lib_dir = tavrix_test::temp_dir(QStringLiteral("lib"));
    AppStarter::library_dir = lib_dir;
    // The hooks capture this object and stay installed for the whole run, so they must refer to
    // members and not to locals of a test.
    AppStarter::print_line = [this](const QString& line) { printed << line; };
    AppStarter::command_runner = [this](const QString& program, const QStringList& args) {
      // The arguments are joined with single spaces and without quotes, so "/bin/sh", "-c" and one
      // long argument give the same key as the flat text in the data rows. Trimming drops the
      // space left when there are no arguments.
      const QString key = (program + QLatin1Char(' ') + args.join(QLatin1Char(' '))).trimmed();
      ran << key;
      // A command without an entry is reported as not started, which is how the tests express a
      // missing program.
      return commands.value(key, AppStarter::CommandOutput{.started = false});
    };
  }

  void init() {
    reset_state();
    commands.clear();
    printed.clear();
    ran.clear();
  }

  // With no marker present the archive must be unpacked. The four files written first cover the
  // merge rules: a sample of the user's own survives, a sample with an archive name is
  // overwritten, user snippets are untouched, and a system snippet that the archive lacks is
  // removed.
  void first_run_creates_folders_and_unpacks() {
    write_zip(good_archive());
    write_file(QDir(samples()).filePath(QStringLiteral("mine.csv")), "kept");
    write_file(QDir(samples()).filePath(QStringLiteral("cities.csv")), "old");
    write_file(QDir(AppDef::USER_SNIPPET_PATH()).filePath(QStringLiteral("user.py")), "user");
    write_file(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("stale.py")), "stale");

    AppStarter::create_folders_and_save_supporting_files();

    QVERIFY(QFileInfo(tavrixcore::CoreDef::WORKING_DIR()).isDir());
    // The marker is the bare version text, with no line break after it.
    QCOMPARE(read_file(marker()), AppDef::APP_VERSION.toUtf8());
    QCOMPARE(read_file(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("new_snippet_template.py"))),
             QByteArray("df = df\n"));
    QVERIFY(!QFileInfo::exists(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("stale.py"))));
    QCOMPARE(read_file(QDir(samples()).filePath(QStringLiteral("cities.csv"))), QByteArray("city\nLisbon\n"));
    QCOMPARE(read_file(QDir(samples()).filePath(QStringLiteral("sub/deep.csv"))), QByteArray("a\n1\n"));
    QCOMPARE(read_file(QDir(samples()).filePath(QStringLiteral("mine.csv"))), QByteArray("kept"));
    QCOMPARE(read_file(QDir(AppDef::USER_SNIPPET_PATH()).filePath(QStringLiteral("user.py"))), QByteArray("user"));
    QVERIFY(!QFileInfo::exists(QDir(samples()).filePath(QStringLiteral(".ds_store"))));
    // Neither the junk folder nor the archive's own top folders may be left in the configuration
    // folder.
    QVERIFY(!QFileInfo::exists(QDir(conf_dir()).filePath(QStringLiteral("__MACOSX"))));
    QVERIFY(!QFileInfo::exists(QDir(conf_dir()).filePath(QStringLiteral("samples"))));
    QVERIFY(!QFileInfo::exists(QDir(conf_dir()).filePath(QStringLiteral("system_snippets"))));
  }

  void marker_decides_whether_to_unpack_data() {
    QTest::addColumn<QByteArray>("marker_text");
    QTest::addColumn<bool>("unpacks");
    QTest::newRow("current version") << AppDef::APP_VERSION.toUtf8() << false;
    // The marker is not trimmed before the comparison, so the same version followed by a line
    // break counts as different and unpacks again.
    QTest::newRow("current version with line break") << (AppDef::APP_VERSION + QLatin1Char('\n')).toUtf8() << true;
    QTest::newRow("older version") << QByteArray("1.0.0") << true;
  }
  void marker_decides_whether_to_unpack() {
    QFETCH(QByteArray, marker_text);
    QFETCH(bool, unpacks);
    write_zip(good_archive());
    // Also creates the configuration folder, so an existing folder alone does not stop the
    // unpacking.
    write_file(marker(), marker_text);
    write_file(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("stale.py")), "stale");
    AppStarter::create_folders_and_save_supporting_files();
    // The two checks mirror each other: unpacking brings cities.csv and removes stale.py, skipping
    // does neither.
    QCOMPARE(QFileInfo::exists(QDir(samples()).filePath(QStringLiteral("cities.csv"))), unpacks);
    QCOMPARE(QFileInfo::exists(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("stale.py"))), !unpacks);
    // The user snippet folder is expected in every row, also when the marker stops the unpacking.
    QVERIFY(QFileInfo(AppDef::USER_SNIPPET_PATH()).isDir());
  }

  // A missing archive must not settle the version: the next start tries again.
  void missing_archive_keeps_snippets_and_retries() {
    // init() has emptied the library folder, so the first call finds no zip.
    write_file(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("old.py")), "old");
    AppStarter::create_folders_and_save_supporting_files();
    QVERIFY(!QFileInfo::exists(marker()));
    QCOMPARE(read_file(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("old.py"))), QByteArray("old"));

    write_zip(good_archive());
    // The first call left no marker, so this one unpacks as on a first run and then settles the
    // version.
    AppStarter::create_folders_and_save_supporting_files();
    QCOMPARE(read_file(marker()), AppDef::APP_VERSION.toUtf8());
    QVERIFY(QFileInfo::exists(QDir(samples()).filePath(QStringLiteral("cities.csv"))));
  }

  // An archive without snippets must not wipe the snippets already there.
  void archive_without_snippets_keeps_old_snippets() {
    write_zip({{QStringLiteral("supporting_files/samples/cities.csv"), "city\n"}});
    write_file(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("old.py")), "old");
    AppStarter::create_folders_and_save_supporting_files();
    QCOMPARE(read_file(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("old.py"))), QByteArray("old"));
    // Unlike a missing archive, an archive that merely lacks snippets does settle the version.
    QCOMPARE(read_file(marker()), AppDef::APP_VERSION.toUtf8());
  }

  void unsafe_entries_are_refused_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("escape_target");  // relative to the home folder
    // One folder down and two up ends one level above the folder the name is resolved against; the
    // next row goes two down and three up, to the same level.
    QTest::newRow("parent steps") << QStringLiteral("supporting_files/../../evil.txt") << QStringLiteral("evil.txt");
    QTest::newRow("parent steps inside") << QStringLiteral("supporting_files/samples/../../../evil2.txt")
                                         << QStringLiteral("evil2.txt");
    QTest::newRow("absolute") << QStringLiteral("/tmp/tavrix_evil_abs.txt") << QString();
    // Once the "supporting_files/" prefix is cut off, the second slash makes the rest an absolute
    // path.
    QTest::newRow("absolute after prefix") << QStringLiteral("supporting_files//tmp/tavrix_evil_abs2.txt") << QString();
  }
  void unsafe_entries_are_refused() {
    QFETCH(QString, entry);
    QFETCH(QString, escape_target);
    // These two lie outside the folders that reset_state() removes, so a leftover from an earlier
    // run would fail the checks below.
    QFile::remove(QStringLiteral("/tmp/tavrix_evil_abs.txt"));
    QFile::remove(QStringLiteral("/tmp/tavrix_evil_abs2.txt"));
    Entries entries = good_archive();
    // Placed between good entries: cities.csv comes after it, so the final checks show that a
    // refused entry does not end the unpacking.
    entries.insert(1, {entry, "evil"});
    write_zip(entries);
    AppStarter::create_folders_and_save_supporting_files();
    // The absolute rows have no target under home. An empty name would resolve to the home folder
    // itself, which exists, and the check would fail.
    if (!escape_target.isEmpty())
      QVERIFY(!QFileInfo::exists(QDir(tavrixcore::CorePaths::home()).filePath(escape_target)));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/tavrix_evil_abs.txt")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/tavrix_evil_abs2.txt")));
    // The good entries are still unpacked.
    QVERIFY(QFileInfo::exists(QDir(samples()).filePath(QStringLiteral("cities.csv"))));
    QVERIFY(QFileInfo::exists(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("new_snippet_template.py"))));
  }

  // An entry that cannot be written is reported, the rest is unpacked, and the version stays unsettled so
  // the next start tries again.
  void failed_entry_is_retried() {
    Entries entries = good_archive();
    // "blocker" is unpacked as a file first, so the folder of the same name that the next entry
    // needs cannot be made.
    entries << qMakePair(QStringLiteral("supporting_files/samples/blocker"), QByteArray("file"))
            << qMakePair(QStringLiteral("supporting_files/samples/blocker/inside.csv"), QByteArray("x"));
    write_zip(entries);
    AppStarter::create_folders_and_save_supporting_files();
    QVERIFY(!QFileInfo::exists(marker()));
    QVERIFY(QFileInfo::exists(QDir(samples()).filePath(QStringLiteral("cities.csv"))));
    QVERIFY(QFileInfo::exists(QDir(AppDef::SYSTEM_SNIPPET_PATH()).filePath(QStringLiteral("new_snippet_template.py"))));

    // Replaces the archive with one that has no conflict; the second start must then write the
    // marker that the first one withheld.
    write_zip(good_archive());
    AppStarter::create_folders_and_save_supporting_files();
    QCOMPARE(read_file(marker()), AppDef::APP_VERSION.toUtf8());
  }

  void dark_mode_probes_data() {
    QTest::addColumn<QString>("os");
    QTest::addColumn<QString>("desktop");   // "<unset>" leaves XDG_CURRENT_DESKTOP out
    // The row is split at "=>", so neither the command nor its output may contain that text.
    QTest::addColumn<QStringList>("fake");  // "command=>exit=>stdout" rows
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QStringList>("lines");

    // These strings must equal the key built by the command runner letter for letter; otherwise
    // the probe finds no entry and the row tests a missing program instead.
    const QString gset = QStringLiteral("gsettings get org.gnome.desktop.interface gtk-theme");
    const QString kde1 =
        QStringLiteral("/bin/sh -c kreadconfig5 --file ~/.config/kdeglobals --group KDE --key LookAndFeelPackage");
    const QString kde2 =
        QStringLiteral("/bin/sh -c kreadconfig5 --file ~/.config/kdeglobals --group General --key ColorScheme");
    const QString mac = QStringLiteral("/bin/sh -c defaults read -g AppleInterfaceStyle");
    const QString dflt = QStringLiteral("No scheme detected, will default to dark mode");

    QTest::newRow("gnome dark") << "Linux"
                                << "GNOME" << QStringList{gset + "=>0=>'Adwaita-dark'\n"} << true
                                << QStringList{"Dark mode detected"};
    QTest::newRow("gnome light") << "Linux"
                                 << "GNOME" << QStringList{gset + "=>0=>'Adwaita'\n"} << false
                                 << QStringList{"Dark mode NOT detected"};
    // A successful call with no text counts as dark, unlike a theme name without "dark" in it.
    QTest::newRow("gnome empty output") << "Linux"
                                        << "ubuntu:GNOME" << QStringList{gset + "=>0=>"} << true
                                        << QStringList{"Dark mode detected"};
    QTest::newRow("unset desktop") << "linux"
                                   << "<unset>" << QStringList{gset + "=>0=>'Yaru'"} << false
                                   << QStringList{"Dark mode NOT detected"};
    // The desktop name is matched as a whole: "KDE:Plasma" goes to gsettings, while "KDE" and
    // "kde" take the KDE path.
    QTest::newRow("kde list is not kde") << "Linux"
                                         << "KDE:Plasma" << QStringList{gset + "=>0=>'Breeze'"} << false
                                         << QStringList{"Dark mode NOT detected"};
    QTest::newRow("gsettings missing") << "Linux"
                                       << "GNOME" << QStringList{} << true
                                       << QStringList{"Could not detect dark mode for Linux. ", dflt};
    // A failing exit code ends the same way as a program that cannot start: a message, then the
    // dark default.
    QTest::newRow("gsettings fails") << "Linux"
                                     << "GNOME" << QStringList{gset + "=>1=>"} << true
                                     << QStringList{"Could not detect dark mode for Linux. ", dflt};
    QTest::newRow("kde look dark") << "Linux"
                                   << "kde" << QStringList{kde1 + "=>0=>org.kde.breezedark.desktop\n"} << true
                                   << QStringList{"KDE detected", "KDE LookAndFeelPackage is defined"};
    // Once the look-and-feel package is defined it decides alone; the dark colour scheme changes
    // nothing and its line is not printed.
    QTest::newRow("kde look light wins over dark scheme")
        << "Linux"
        << "KDE" << QStringList{kde1 + "=>0=>org.kde.breeze.desktop", kde2 + "=>0=>BreezeDark"} << false
        << QStringList{"KDE detected", "KDE LookAndFeelPackage is defined"};
    // A lone line break counts as undefined, so the probe moves on to the colour scheme.
    QTest::newRow("kde scheme dark") << "Linux"
                                     << "KDE" << QStringList{kde1 + "=>0=>\n", kde2 + "=>0=>BreezeDark\n"} << true
                                     << QStringList{"KDE detected", "KDE ColorScheme is defined"};
    // The output "short" is also treated as undefined, and with an empty colour scheme the result
    // is the dark default.
    QTest::newRow("kde nothing defined") << "Linux"
                                         << "KDE" << QStringList{kde1 + "=>0=>short", kde2 + "=>0=>"} << true
                                         << QStringList{"KDE detected", dflt};
    QTest::newRow("kde tool missing") << "Linux"
                                      << "KDE" << QStringList{kde1 + "=>127=>"} << true
                                      << QStringList{"KDE detected", "Could not detect dark mode for Linux. ", dflt};
    QTest::newRow("mac dark") << "Darwin"
                              << "<unset>" << QStringList{mac + "=>0=>Dark\n"} << true << QStringList{};
    // The match on macOS is case-sensitive: "Dark" is dark, "dark" is light.
    QTest::newRow("mac lower-case dark") << "Darwin"
                                         << "<unset>" << QStringList{mac + "=>0=>dark\n"} << false << QStringList{};
    // Exit code 1 means light and prints nothing, while the next row, where the shell does not
    // start, gives light with a message. On Linux a failed probe falls back to dark.
    QTest::newRow("mac light") << "Darwin"
                               << "<unset>" << QStringList{mac + "=>1=>"} << false << QStringList{};
    QTest::newRow("mac no shell") << "Darwin"
                                  << "<unset>" << QStringList{} << false
                                  << QStringList{"Could not detect dark mode for MacOS. "};
    QTest::newRow("windows without registry here")
        << "Windows"
        << "<unset>" << QStringList{} << false << QStringList{"Could not detect dark mode for Windows. "};
    QTest::newRow("unknown system counts as windows")
        << "FreeBSD"
        << "<unset>" << QStringList{} << false << QStringList{"Could not detect dark mode for Windows. "};
  }
  void dark_mode_probes() {
    QFETCH(QString, os);
    QFETCH(QString, desktop);
    QFETCH(QStringList, fake);
    QFETCH(bool, dark);
    QFETCH(QStringList, lines);
    for (const QString& row : fake) {
      const QStringList parts = row.split(QStringLiteral("=>"));
      // split() keeps empty parts, so "cmd=>0=>" still gives three and parts[2] exists as an empty
      // text.
      commands.insert(parts[0], {.started = true, .exit_code = parts[1].toInt(), .std_out = parts[2].toUtf8()});
    }
    // An unset variable and an empty one are different states, so the row with "<unset>" removes
    // it.
    if (desktop == QStringLiteral("<unset>")) {
      qunsetenv("XDG_CURRENT_DESKTOP");
    } else {
      qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
    }
    // os_name is static. It is put back right after _detect_os() and before the first check,
    // because a failing check leaves the function and later tests would see the fake system.
    const auto saved_os = AppStarter::os_name;
    AppStarter::os_name = [os] { return os; };
    AppStarter starter(qApp);
    starter._detect_os();
    AppStarter::os_name = saved_os;
    // Exactly one flag may be set, also for a system name that is not known.
    QCOMPARE(int(starter.is_windows) + int(starter.is_mac) + int(starter.is_linux), 1);
    QCOMPARE(starter.detect_dark_mode(), dark);
    // The sizes are compared first, which keeps printed[i] in range. Only the start of each line
    // is compared, so text that follows an error message may vary.
    QCOMPARE(printed.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) QVERIFY2(printed[i].startsWith(lines[i]), qPrintable(printed[i]));
    qunsetenv("XDG_CURRENT_DESKTOP");
  }

  // Without _detect_os() no system flag is set, so the answer is light and the command runner is
  // not called.
  void no_system_flag_runs_no_probe() {
    AppStarter starter(qApp);
    QCOMPARE(starter.detect_dark_mode(), false);
    QVERIFY(ran.isEmpty());
  }

  void palettes_switch_and_come_back() {
    AppStarter starter(qApp);
    // The flag is set by hand, so the Linux probe runs whatever system the test is on.
    starter.is_linux = true;
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    commands.insert(QStringLiteral("gsettings get org.gnome.desktop.interface gtk-theme"),
                    {.started = true, .exit_code = 0, .std_out = "'Adwaita'"});
    const QPalette start_palette = QApplication::palette();
    QCOMPARE(starter._set_theme(), false);
    // A light start records the current palette for the way back; the dark palette is not built
    // until it is needed.
    QVERIFY(starter.light_palette.has_value());
    QVERIFY(!starter.dark_palette.has_value());

    starter.set_dark_theme();
    QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Link), QColor(53, 134, 255));
    // ButtonText differs by group: black when inactive, white when disabled. The palette print
    // test relies on the same difference.
    QCOMPARE(QApplication::palette().color(QPalette::Inactive, QPalette::ButtonText), QColor(0, 0, 0));
    QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(255, 255, 255));
    QCOMPARE(QApplication::palette().color(QPalette::PlaceholderText), QColor(95, 95, 95));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QToolTip")));

    starter.set_light_theme();
    // The palette recorded by _set_theme() comes back whole, and the style sheet of the dark theme
    // is taken off again.
    QCOMPARE(QApplication::palette(), start_palette);
    QVERIFY(qApp->styleSheet().isEmpty());
    qunsetenv("XDG_CURRENT_DESKTOP");
  }

  void dark_start_then_light_uses_fixed_palette() {
    AppStarter starter(qApp);
    // Here no _set_theme() call has recorded the start palette, so going back to light must give
    // these fixed colours.
    starter.set_dark_theme();
    starter.set_light_theme();
    QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Base), QColor(236, 236, 236));
    QCOMPARE(QApplication::palette().color(QPalette::Inactive, QPalette::Link), QColor(0, 0, 255));
  }

  // The developer's palette print: one line per role, four (Active, Disabled, Inactive, Current) for a role that
  // differs by group; named after the detected mode, not the installed palette.
  void palette_print() {
    AppStarter starter(qApp);
    starter.set_dark_theme();
    // Drops whatever set_dark_theme() may have printed, so that the count below covers the palette
    // print alone.
    printed.clear();
    starter._print_palette();
    // A role that differs by group takes four lines instead of one, three more than the rest; with
    // four such roles that makes 12 extra lines.
    QCOMPARE(printed.size(), int(QPalette::NColorRoles) + 4 * 3);  // ButtonText, Base, Highlight, Link by group
    for (const QString& line : std::as_const(printed))
      QVERIFY2(line.startsWith(QStringLiteral("self.light_palette.setColor(QPalette.Color")), qPrintable(line));
    QVERIFY(printed.contains(QStringLiteral(
        "self.light_palette.setColor(QPalette.ColorRole.Window, QColor(50, 50, 50))  # generated code")));
    const QString by_group = QStringLiteral("  # generated code - changes by color group!");
    // The Current lines repeat the Active colour, so three groups supply the four lines.
    QCOMPARE(printed.filter(QStringLiteral("ColorRole.ButtonText")),
             (QStringList{"self.light_palette.setColor(QPalette.ColorGroup.Active, QPalette.ColorRole.ButtonText, "
                          "QColor(255, 255, 255))" +
                              by_group,
                          "self.light_palette.setColor(QPalette.ColorGroup.Disabled, QPalette.ColorRole.ButtonText, "
                          "QColor(255, 255, 255))" +
                              by_group,
                          "self.light_palette.setColor(QPalette.ColorGroup.Inactive, QPalette.ColorRole.ButtonText, "
                          "QColor(0, 0, 0))" +
                              by_group,
                          "self.light_palette.setColor(QPalette.ColorGroup.Current, QPalette.ColorRole.ButtonText, "
                          "QColor(255, 255, 255))" +
                              by_group}));
    // A colour that differs only in alpha counts as the same.
    QPalette p = QApplication::palette();
    // Same red, green and blue as the other groups but alpha 10; a comparison that included alpha
    // would split Window into four lines.
    p.setColor(QPalette::Inactive, QPalette::Window, QColor(50, 50, 50, 10));
    QApplication::setPalette(p);
    printed.clear();
    starter._print_palette();
    // The comma in the search text keeps WindowText out of the match.
    QCOMPARE(printed.filter(QStringLiteral("ColorRole.Window,")).size(), 1);
    // The palette and style sheet belong to the application object, which later tests share.
    starter.set_light_theme();
  }
};

QTEST_MAIN(TestAppStarter)
#include "tst_app_starter.moc"
