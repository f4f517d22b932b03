/*
 * Runs AppConf against a real settings file: defaults, unreadable values, round trips, and which
 * setters rewrite the file. init() deletes the file before each test, so no test depends on
 * another. To see whether a setter saved, add_marker() changes the file behind the object's back
 * and marker_present() tells whether that text survived. Stored values are read back through a
 * second AppConf, so that they come from the file and not from the first object's memory.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <memory>

#include "foundation/app_conf.h"
#include "tavrixcore/core_def/core_def.h"

namespace {

// Asks AppConf itself for the path, so the helpers and the settings object work on the same file.
QString conf_path() { return AppConf().conf_file_path(); }

// A failed QVERIFY returns only from this helper: the test is marked as failed, but its caller
// runs on. The file is closed, and so flushed, when f goes out of scope, before the caller creates
// its AppConf.
void write_file(const QString& text) {
  QFile f(conf_path());
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

// A file that cannot be opened reads as empty text, so marker_present() is false for a missing
// file as well as for a rewritten one.
QString read_file() {
  QFile f(conf_path());
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Appends a line the settings object does not know about: it survives only while the file is not rewritten.
void add_marker() {
  // The tests call a getter or setter on their AppConf before this, so its settings are already in
  // memory when the marker arrives. An object that loaded the marker from the file could write it
  // back.
  QFile f(conf_path());
  QVERIFY(f.open(QIODevice::Append));
  f.write("\n[marker]\nuntouched = yes\n");
}

bool marker_present() { return read_file().contains(QLatin1String("untouched")); }

}  // namespace

class TestAppConf : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void defaults_without_file();
  void defaults_with_empty_file();
  void unreadable_values_fall_back_data();
  void unreadable_values_fall_back();
  void stored_values_are_read();
  void date_times_round_trip();
  void setters_create_missing_sections();
  void write_of_unchanged_region_key_is_skipped();
  void empty_region_key_is_written_but_reads_none();
  void none_experiment_key_while_empty_writes_nothing();
  void confirmation_switch_always_writes();
  void failed_save_reaches_caller();
};

// Qt Test calls this before every test function and again before every data row. The result is
// ignored because the file is often not there.
void TestAppConf::init() { QFile::remove(conf_path()); }

void TestAppConf::defaults_without_file() {
  AppConf conf;
  QCOMPARE(conf.get_conf_file_name(), QStringLiteral("app.conf"));
  QVERIFY(QFileInfo::exists(conf.get_default_config_dir() + "/libtavrixapp.so"));
  QCOMPARE(conf.help__development_mode(), false);
  // This setting has three states: nullopt means that no choice is stored, which differs from a
  // stored false.
  QCOMPARE(conf.display_welcome_dialog(), std::nullopt);
  QCOMPARE(conf.gpt__max_words(), 250);
  QCOMPARE(conf.gpt__advanced_on(), false);
  QCOMPARE(conf.last_check_dates__tutorial(), std::nullopt);
  QCOMPARE(conf.last_check_dates__node_version(), std::nullopt);
  QCOMPARE(conf.confirmation_settings__warn_for_unsaved_while_closing(), true);
  QCOMPARE(conf.confirmation_settings__remind_how_k8s_terminal_works(), true);
  QCOMPARE(conf.cloud__last_region_key(), std::nullopt);
  QCOMPARE(conf.cloud__last_used_experiment_service_key(), QString());
  QCOMPARE(conf.preview__view_preview_features(), false);
  QCOMPARE(conf.network__proxy_host(), std::nullopt);
  QVERIFY(!QFile::exists(conf_path()));  // reading never creates the file
}

// Here the file exists but holds no section, so each lookup must cope with a missing section and
// give the same default as with no file.
void TestAppConf::defaults_with_empty_file() {
  write_file(QString());
  AppConf conf;
  QCOMPARE(conf.gpt__max_words(), 250);
  QCOMPARE(conf.confirmation_settings__warn_for_unsaved_while_closing(), true);
  QCOMPARE(conf.cloud__last_region_key(), std::nullopt);
  QCOMPARE(conf.last_check_dates__tutorial(), std::nullopt);
}

// Each row holds the whole file text, a short word that picks the getter in the test below, and
// the expected value as text, where "none" stands for nullopt.
void TestAppConf::unreadable_values_fall_back_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("setting");
  QTest::addColumn<QString>("expected");
  QTest::newRow("max_words not a number") << "[gpt]\nmax_words = many\n"
                                          << "max_words"
                                          << "250";
  // A fraction is not cut down to 12; the whole value is dropped and the default 250 used.
  QTest::newRow("max_words fractional") << "[gpt]\nmax_words = 12.5\n"
                                        << "max_words"
                                        << "250";
  // The key counts only within its own section, so the readable 9 under [general] is ignored.
  QTest::newRow("max_words in wrong section") << "[general]\nmax_words = 9\n"
                                              << "max_words"
                                              << "250";
  QTest::newRow("tutorial not a number") << "[last_check_dates]\ntutorial = yesterday\n"
                                         << "tutorial"
                                         << "none";
  QTest::newRow("boolean unreadable") << "[confirmation_settings]\nwarn_for_unsaved_while_closing = perhaps\n"
                                      << "warn"
                                      << "true";
  // The number 2 is not taken as true; like any unreadable word here it gives the default.
  QTest::newRow("development mode unreadable") << "[help]\ndevelopment_mode = 2\n"
                                               << "dev"
                                               << "false";
  QTest::newRow("welcome unreadable") << "[general]\ndisplay_welcome_dialog = x\n"
                                      << "welcome"
                                      << "none";
  QTest::newRow("preview unreadable") << "[preview]\nview_preview_features = sure\n"
                                      << "preview"
                                      << "false";
  // One bad line ahead of the first section must not spoil the rest: 40 is still read, not the
  // default 250.
  QTest::newRow("garbage line before section") << "garbage\n[gpt]\nmax_words = 40\n"
                                               << "max_words"
                                               << "40";
}

void TestAppConf::unreadable_values_fall_back() {
  QFETCH(QString, file);
  QFETCH(QString, setting);
  QFETCH(QString, expected);
  write_file(file);
  AppConf conf;
  // Stays empty if the row's word matches no branch below, so a mistyped word fails the comparison
  // instead of passing silently.
  QString got;
  if (setting == "max_words") got = QString::number(conf.gpt__max_words());
  if (setting == "tutorial")
    got = conf.last_check_dates__tutorial() ? conf.last_check_dates__tutorial()->toString() : "none";
  if (setting == "warn") got = conf.confirmation_settings__warn_for_unsaved_while_closing() ? "true" : "false";
  if (setting == "dev") got = conf.help__development_mode() ? "true" : "false";
  if (setting == "welcome")
    got = conf.display_welcome_dialog() ? (*conf.display_welcome_dialog() ? "true" : "false") : "none";
  if (setting == "preview") got = conf.preview__view_preview_features() ? "true" : "false";
  QCOMPARE(got, expected);
}

// The file mixes spellings of a boolean on purpose: True, true and yes must all read as true. The
// region key contains a colon, which has to stay part of the value.
void TestAppConf::stored_values_are_read() {
  write_file(
      "[help]\ndevelopment_mode = True\n"
      "[general]\ndisplay_welcome_dialog = False\n"
      "[gpt]\nmax_words = 40\nadvanced_on = true\n"
      "[confirmation_settings]\nwarn_for_unsaved_while_closing = False\n"
      "[cloud]\nlast_region_key = AWS:us-east-1\nlast_used_experiment_service_key = exp-1\n"
      "[preview]\nview_preview_features = yes\n"
      "[network]\nproxy_host = proxy.local\n");
  AppConf conf;
  QCOMPARE(conf.help__development_mode(), true);
  QCOMPARE(conf.display_welcome_dialog(), std::optional<bool>(false));
  QCOMPARE(conf.gpt__max_words(), 40);
  QCOMPARE(conf.gpt__advanced_on(), true);
  // The default here is true, so false proves that the stored value was used.
  QCOMPARE(conf.confirmation_settings__warn_for_unsaved_while_closing(), false);
  QCOMPARE(conf.cloud__last_region_key(), std::optional<QString>("AWS:us-east-1"));
  QCOMPARE(conf.cloud__last_used_experiment_service_key(), QStringLiteral("exp-1"));
  QCOMPARE(conf.preview__view_preview_features(), true);
  QCOMPARE(conf.network__proxy_host(), std::optional<QString>("proxy.local"));
}

void TestAppConf::date_times_round_trip() {
  write_file("[last_check_dates]\ntutorial = 1700000000\nnode_version = 1700000000.25\n");
  {
    AppConf conf;
    QCOMPARE(conf.last_check_dates__tutorial(),
             std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1700000000, Qt::LocalTime)));
    // The fraction counts as part of a second: 1700000000.25 s becomes 1700000000250 ms.
    QCOMPARE(conf.last_check_dates__node_version()->toMSecsSinceEpoch(), 1700000000250LL);
    QCOMPARE(conf.last_check_dates__node_version()->timeSpec(), Qt::LocalTime);
  }
  // The current time usually has milliseconds, so the equality checks after rereading hold only if
  // the file keeps the fraction of the second.
  const QDateTime now = QDateTime::currentDateTime();
  {
    AppConf conf;
    conf.set_last_check_dates__tutorial(now);
    conf.set_last_check_dates__node_version(now.addDays(-3));
  }
  AppConf reread;
  QCOMPARE(reread.last_check_dates__tutorial(), std::optional<QDateTime>(now));
  QCOMPARE(reread.last_check_dates__node_version(), std::optional<QDateTime>(now.addDays(-3)));
  // An invalid date has no time to store, so the setter must throw.
  QVERIFY_THROWS_EXCEPTION(tavrixcore::Error, reread.set_last_check_dates__tutorial(QDateTime()));
}

// The file starts with [cloud] alone, so both setters have to add their section. The region key
// must survive these saves.
void TestAppConf::setters_create_missing_sections() {
  write_file("[cloud]\nlast_region_key = local\n");
  {
    AppConf conf;
    conf.set_display_welcome_dialog(true);
    // False is also the default for this setting, yet it must be written out, as the raw value
    // "False" shows below.
    conf.set_gpt__advanced_on(false);
  }
  AppConf reread;
  // raw_value() shows the text as stored: booleans are written with a capital letter, a spelling
  // the getter must read back.
  QCOMPARE(reread.raw_value("general", "display_welcome_dialog"), std::optional<QString>("True"));
  QCOMPARE(reread.raw_value("gpt", "advanced_on"), std::optional<QString>("False"));
  QCOMPARE(reread.display_welcome_dialog(), std::optional<bool>(true));
  QCOMPARE(reread.cloud__last_region_key(), std::optional<QString>("local"));
}

void TestAppConf::write_of_unchanged_region_key_is_skipped() {
  AppConf conf;
  conf.set_cloud__last_region_key("AWS:eu-west-1");
  add_marker();
  // The value is the same as before, so nothing is saved and the marker stays. The next call
  // brings a new value, saves the settings from memory and thereby drops the marker.
  conf.set_cloud__last_region_key("AWS:eu-west-1");
  QVERIFY(marker_present());
  conf.set_cloud__last_region_key("local");
  QVERIFY(!marker_present());
  QCOMPARE(AppConf().cloud__last_region_key(), std::optional<QString>("local"));
}

void TestAppConf::empty_region_key_is_written_but_reads_none() {
  write_file("[cloud]\n");
  AppConf conf;
  QCOMPARE(conf.cloud__last_region_key(), std::nullopt);
  add_marker();
  // The getter already reports none, but storing empty text still counts as a change and rewrites
  // the file. Afterwards the key exists with an empty value, which the getter again reports as
  // none.
  conf.set_cloud__last_region_key(QString());
  QVERIFY(!marker_present());
  AppConf reread;
  QCOMPARE(reread.raw_value("cloud", "last_region_key"), std::optional<QString>(""));
  QCOMPARE(reread.cloud__last_region_key(), std::nullopt);
}

void TestAppConf::none_experiment_key_while_empty_writes_nothing() {
  write_file("[cloud]\n");
  AppConf conf;
  QCOMPARE(conf.cloud__last_used_experiment_service_key(), QString());
  add_marker();
  // Unlike the region key, this setting reads as empty text when absent, so both nullopt and an
  // empty string equal the present value and neither call may save.
  conf.set_cloud__last_used_experiment_service_key(std::nullopt);
  conf.set_cloud__last_used_experiment_service_key(QString());
  QVERIFY(marker_present());
  QCOMPARE(conf.cloud__last_used_experiment_service_key(), QString());
  conf.set_cloud__last_used_experiment_service_key(QStringLiteral("exp-2"));
  QVERIFY(!marker_present());
  QCOMPARE(AppConf().cloud__last_used_experiment_service_key(), QStringLiteral("exp-2"));
  // Setting none afterwards stores empty text.
  conf.set_cloud__last_used_experiment_service_key(std::nullopt);
  QCOMPARE(AppConf().raw_value("cloud", "last_used_experiment_service_key"), std::optional<QString>(""));
}

// The second call passes the value that is already stored, and still the marker must vanish: this
// setter does not compare before it saves.
void TestAppConf::confirmation_switch_always_writes() {
  AppConf conf;
  conf.set_confirmation_settings__warn_for_unsaved_while_closing(true);
  add_marker();
  conf.set_confirmation_settings__warn_for_unsaved_while_closing(true);
  QVERIFY(!marker_present());
  conf.set_confirmation_settings__remind_how_k8s_terminal_works(false);
  AppConf reread;
  QCOMPARE(reread.confirmation_settings__warn_for_unsaved_while_closing(), true);
  QCOMPARE(reread.confirmation_settings__remind_how_k8s_terminal_works(), false);
  QCOMPARE(reread.raw_value("confirmation_settings", "remind_how_k8s_terminal_works"), std::optional<QString>("False"));
}

void TestAppConf::failed_save_reaches_caller() {
  // A folder where the file should be: no one, not even the superuser, can write the file there.
  QVERIFY(QDir().mkpath(conf_path()));
  AppConf conf;
  // Reading must cope with the folder too and give the default; only saving is expected to fail.
  QCOMPARE(conf.gpt__advanced_on(), false);
  bool threw = false;
  try {
    conf.set_gpt__advanced_on(true);
  } catch (const std::exception&) {
    threw = true;
  }
  // The folder is removed before threw is checked, because a failed QVERIFY leaves the function. A
  // folder left behind would disturb the following tests, since QFile::remove() in init() cannot
  // delete it.
  QVERIFY(QDir(conf_path()).removeRecursively());
  QVERIFY(threw);
}

QTEST_GUILESS_MAIN(TestAppConf)
#include "tst_app_conf.moc"
