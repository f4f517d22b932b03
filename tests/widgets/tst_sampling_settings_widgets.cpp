/*
 * Drives the sampling panel, the advanced sampling dialog and the value picker through simulated
 * input, then compares the controls with the data behind them. Case tables name a starting record,
 * which make_record() builds, and list actions as short strings, which the test bodies replay with
 * type_into() and pick(). The panel and the dialog both edit the shared record they are given in
 * place. The panel's Advanced button must therefore keep the dialog's edits away from the caller's
 * record, and on OK the panel switches to a different record.
 */
#include <QApplication>
#include <QMessageBox>
#include <QtTest>
#include <memory>

#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "widgets/advanced_settings_dialog.h"
#include "widgets/pick_any_value_dialog.h"
#include "widgets/sampling_settings_widget.h"

using tavrixcore::SamplingSettings;
using tavrixcore::TVXEng;
using Record = std::shared_ptr<SamplingSettings>;

// Checked at compile time: a dialog that stops deriving from TVXDialog breaks the build instead of
// failing a test.
static_assert(std::is_base_of_v<TVXDialog, AdvancedSettingsDialog>);
static_assert(std::is_base_of_v<TVXDialog, PickAnyValueDialog>);

namespace {

// Stands for "no value" in the qint64 columns, where a real row count is never negative. opt(-1)
// gives an empty optional and opt(10000) gives 10000, so the tables can be compared with the
// record's optional fields.
constexpr qint64 NONE = -1;

std::optional<qint64> opt(qint64 v) { return v == NONE ? std::nullopt : std::optional<qint64>(v); }

// Named starting records of the case tables.
Record make_record(const QString& name) {
  if (name == "default") return std::make_shared<SamplingSettings>();
  if (name == "core default") return std::make_shared<SamplingSettings>(SamplingSettings::create_default_instance());
  // A previewed source: 1,000,000 rows, 10,000 of them read into the app.
  auto r = std::make_shared<SamplingSettings>(1000000, 10000, std::nullopt, 48000000);
  // With 10,000 of 1,000,000 rows the record stands at 1%, the percentage that the untouched
  // "sized" cases expect.
  r->sampling_technique = SamplingSettings::TOP;
  if (name == "sized") return r;
  if (name == "sized 37%") {
    r->change_with_percentage(37);
    return r;
  }
  if (name == "sized lower-case top") {
    r->sampling_technique = QStringLiteral("top");
    return r;
  }
  if (name == "sized unknown technique") {
    r->sampling_technique = QStringLiteral("Sideways");
    return r;
  }
  if (name == "sized spark") {
    // Writing the engine field directly bypasses the dialog's engine rule, so the run-on-cloud
    // flag stays false. Cases starting here can tell a stored engine from one picked in the
    // dialog.
    r->engine = TVXEng::SPARK;
    return r;
  }
  if (name == "worker 50,000 spark") {
    // More than the app's 10,000 rows, so the panel has a worker count worth describing. "worker
    // same as app" below is the opposite case.
    r->sample_size_node = 50000;
    r->engine = TVXEng::SPARK;
    return r;
  }
  if (name == "worker same as app") {
    r->sample_size_node = 10000;
    r->engine = TVXEng::DASK;
    return r;
  }
  if (name == "worker 500 unknown total") {
    // Starts from an empty record so that the total stays unknown. "All" on the worker then has no
    // number to turn into, and the percentage stays at the default 100 although 2,000 rows are
    // set.
    auto u = std::make_shared<SamplingSettings>();
    u->sampling_technique = SamplingSettings::TOP;
    u->sample_size_app = 2000;
    u->sample_size_node = 500;
    return u;
  }
  if (name == "sized 0%") {
    // Changes the percentage alone and leaves the 10,000 rows in place. Setting the dialog's spin
    // box to 0 does not store a zero, as the "spin:0" case shows, so this state has to be written
    // directly.
    r->sample_size_app_percentage = 0;
    return r;
  }
  // Aborts the run, so a mistyped name in a table cannot pass as some other record. It does not
  // return, which is why no value follows.
  qFatal("unknown record %s", qPrintable(name));
}

// Replaces the old content by selecting it first, then sends one key at a time, so change handlers
// also run on the partial texts: "1500" passes through 1, 15 and 150. On a spin box selectAll()
// leaves out any prefix or suffix. A combo box must be editable, because the keys go to its line
// edit and lineEdit() is null otherwise.
void type_into(QWidget* w, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) spin->selectAll();
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    combo->lineEdit()->selectAll();
    w = combo->lineEdit();
  }
  QTest::keyClicks(w, text);
}

// The text must match an entry exactly, including case. On a miss QVERIFY2 records the failure and
// returns from this helper, not from the test that called it. Picking the entry that is already
// current emits no index change.
void pick(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  QVERIFY2(index >= 0, qPrintable(text));
  combo->setCurrentIndex(index);
}

}  // namespace

// Qt Test calls the private slots one after another and runs a test once per row of the slot with
// the same name plus _data. Each table must therefore add its columns under the names and types
// that QFETCH asks for.
class TestSamplingSettingsWidgets : public QObject {
  Q_OBJECT
 private slots:
  void new_panel_lists_techniques_and_starts_hidden();
  void panel_edits_record_data();
  void panel_edits_record();
  void panel_refresh_does_not_feed_back();
  void panel_initialize_null_changes_nothing();
  void panel_advanced_ok_replaces_record_data();
  void panel_advanced_ok_replaces_record();
  void dialog_builds_from_record_data();
  void dialog_builds_from_record();
  void dialog_edits_record_data();
  void dialog_edits_record();
  void dialog_typing_shows_counts_digit_by_digit();
  void dialog_help_shows_tooltip();
  void pick_any_value_data();
  void pick_any_value();
};

void TestSamplingSettingsWidgets::new_panel_lists_techniques_and_starts_hidden() {
  QWidget parent;
  SamplingSettingsWidget panel(&parent);
  QComboBox* combo = panel.ui.sampling_technique_combobox;
  QCOMPARE(combo->count(), 4);
  const QStringList texts{"All", "Top", "Random", "Bottom"};
  // The item data is upper case, but the record stores the visible text: picking the entry with
  // data "TOP" must leave "Top" in the record.
  const QStringList data{"ALL", "TOP", "RANDOM", "BOTTOM"};
  for (int i = 0; i < 4; ++i) {
    QCOMPARE(combo->itemText(i), texts.at(i));
    QCOMPARE(combo->itemData(i).toString(), data.at(i));
  }
  // The parent is never shown, so isVisible() would stay false even after display(). isHidden()
  // reads the panel's own state instead.
  QVERIFY(panel.isHidden());
  // A default record has no row count, so this text comes from the form and does not mean that
  // 10,000 rows were chosen.
  QCOMPARE(panel.ui.read_rows_app_line_edit->text(), QStringLiteral("10,000"));
  QCOMPARE(panel.get_selected_sampling_settings()->sampling_technique, std::optional<QString>("All"));
  panel.display();
  QVERIFY(!panel.isHidden());
}

// The percentage column is the record's value and the spin column is what the box shows. They part
// when the share is below one percent: the record then holds 0 while the box shows 1.
void TestSamplingSettingsWidgets::panel_edits_record_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QStringList>("actions");  // pick:<technique> | type:<text> | spin:<typed digits>
  QTest::addColumn<QString>("technique");
  QTest::addColumn<qint64>("app");
  QTest::addColumn<int>("percentage");
  QTest::addColumn<QString>("edit_text");
  QTest::addColumn<bool>("edit_enabled");
  QTest::addColumn<int>("spin");
  QTest::addColumn<QString>("description");

  // No sizes are known, so the app count stays empty at 100%. The rows edit is disabled, as it is
  // whenever the technique is All.
  QTest::newRow("default record reads all")
      << "default" << QStringList{} << "All" << NONE << 100 << "10,000" << false << 100 << "";
  QTest::newRow("core default reads top 100,000")
      << "core default" << QStringList{} << "Top" << qint64(100000) << 100 << "100,000" << true << 100 << "";
  // The panel ignores case and also rewrites the record's "top" as "Top". The dialog treats the
  // same record differently, see dialog_builds_from_record_data.
  QTest::newRow("lower-case technique selects Top")
      << "sized lower-case top" << QStringList{} << "Top" << qint64(10000) << 1 << "10,000" << true << 1 << "";
  // Falling back to All is a real edit and not just a display matter: the record goes from 10,000
  // rows at 1% to 1,000,000 rows at 100%.
  QTest::newRow("unknown technique falls to the shown All")
      << "sized unknown technique" << QStringList{} << "All" << qint64(1000000) << 100 << "1,000,000" << false << 100
      << "";
  // 1,500 of 1,000,000 rows is 0.15%, so the record holds 0 while the spin box shows 1.
  QTest::newRow("typed digits land one by one")
      << "sized" << QStringList{"type:1500"} << "Top" << qint64(1500) << 0 << "1,500" << true << 1 << "";
  QTest::newRow("typed comma is dropped")
      << "sized" << QStringList{"type:12,345"} << "Top" << qint64(12345) << 1 << "12,345" << true << 1 << "";
  // Commas are removed wherever they stand, not checked as thousands separators: "1,2,3" reads as
  // 123.
  QTest::newRow("commas anywhere") << "sized" << QStringList{"type:1,2,3"} << "Top" << qint64(123) << 0 << "123" << true
                                   << 1 << "";
  // The record keeps 12, the last text that could be read as a number, and the edit is left as
  // typed instead of being regrouped.
  QTest::newRow("letter after digits is ignored")
      << "sized" << QStringList{"type:12a"} << "Top" << qint64(12) << 0 << "12a" << true << 1 << "";
  // Without commas nothing is left, and empty input is not taken as zero: the record keeps its
  // 10,000 rows and no message appears.
  QTest::newRow("only commas change nothing")
      << "sized" << QStringList{"type:,,"} << "Top" << qint64(10000) << 1 << ",," << true << 1 << "";
  // The zero stays in the edit but is not stored. The message goes into the label that otherwise
  // describes the advanced settings.
  QTest::newRow("zero rows refused with a message") << "sized" << QStringList{"type:0"} << "Top" << qint64(10000) << 1
                                                    << "0" << true << 1 << SamplingSettingsWidget::ZERO_ROWS_MSG;
  QTest::newRow("a valid count after zero clears the message")
      << "sized" << QStringList{"type:0", "type:7"} << "Top" << qint64(7) << 0 << "7" << true << 1 << "";
  QTest::newRow("percentage 25") << "sized" << QStringList{"spin:25"} << "Top" << qint64(250000) << 25 << "250,000"
                                 << true << 25 << "";
  QTest::newRow("All from 37%: 100% and every row")
      << "sized 37%" << QStringList{"pick:All"} << "All" << qint64(1000000) << 100 << "1,000,000" << false << 100 << "";
  // Choosing All overwrote the 37%, and going back to Top does not restore it. The visible
  // difference is that the rows edit is enabled again.
  QTest::newRow("Top after All only changes the technique")
      << "sized 37%" << QStringList{"pick:All", "pick:Top"} << "Top" << qint64(1000000) << 100 << "1,000,000" << true
      << 100 << "";
  QTest::newRow("Random then rows") << "sized" << QStringList{"pick:Random", "type:50000"} << "Random" << qint64(50000)
                                    << 5 << "50,000" << true << 5 << "";
  QTest::newRow("Bottom") << "sized" << QStringList{"pick:Bottom"} << "Bottom" << qint64(10000) << 1 << "10,000" << true
                          << 1 << "";
  QTest::newRow("engine alone described")
      << "sized spark" << QStringList{} << "Top" << qint64(10000) << 1 << "10,000" << true << 1 << "{ Engine : SPARK }";
  // The worker count is written without separators in this label, while the dialog's combo box
  // shows the same number as "50,000".
  QTest::newRow("worker rows and engine described")
      << "worker 50,000 spark" << QStringList{} << "Top" << qint64(10000) << 1 << "10,000" << true << 1
      << "{ Read Rows in Node: 50000, Engine : SPARK }";
  QTest::newRow("worker rows equal to app are not described")
      << "worker same as app" << QStringList{} << "Top" << qint64(10000) << 1 << "10,000" << true << 1
      << "{ Engine : DASK }";
  // Typing passes through 6, 60, 600 and 6,000, all below the worker's 50,000, and ends at 60,000.
  // The worker part must then drop out of the description, so the label has to follow row edits
  // too.
  QTest::newRow("worker rows fall below typed app rows")
      << "worker 50,000 spark" << QStringList{"type:60000"} << "Top" << qint64(60000) << 6 << "60,000" << true << 6
      << "{ Engine : SPARK }";
}

void TestSamplingSettingsWidgets::panel_edits_record() {
  QFETCH(QString, start);
  QFETCH(QStringList, actions);
  QFETCH(QString, technique);
  QFETCH(qint64, app);
  QFETCH(int, percentage);
  QFETCH(QString, edit_text);
  QFETCH(bool, edit_enabled);
  QFETCH(int, spin);
  QFETCH(QString, description);

  QWidget parent;
  Record record = make_record(start);
  SamplingSettingsWidget panel(&parent, record);
  panel.display();
  for (const QString& action : actions) {
    // Takes everything after the first colon, so "type:12,345" gives "12,345" with its comma
    // intact.
    const QString arg = action.section(':', 1);
    if (action.startsWith("pick:")) pick(panel.ui.sampling_technique_combobox, arg);
    if (action.startsWith("type:")) type_into(panel.ui.read_rows_app_line_edit, arg);
    if (action.startsWith("spin:")) type_into(panel.ui.read_percentage_app_spin_box, arg);
  }
  // Edited in place: the caller's handle sees every change.
  QCOMPARE(panel.get_selected_sampling_settings(), record);
  QCOMPARE(record->sampling_technique, std::optional<QString>(technique));
  QCOMPARE(record->sample_size_app, opt(app));
  QCOMPARE(record->sample_size_app_percentage, percentage);
  QCOMPARE(panel.ui.read_rows_app_line_edit->text(), edit_text);
  QCOMPARE(panel.ui.read_rows_app_line_edit->isEnabled(), edit_enabled);
  QCOMPARE(panel.ui.read_percentage_app_spin_box->value(), spin);
  QCOMPARE(panel.ui.selected_advanced_settings_description_label->text(), description);
}

// If the refresh emitted textChanged, the panel's own formatted text would come back as though it
// had been typed, and rows and percentage could start driving each other.
void TestSamplingSettingsWidgets::panel_refresh_does_not_feed_back() {
  QWidget parent;
  Record record = make_record("sized");
  SamplingSettingsWidget panel(&parent, record);
  int row_changes = 0;
  int spin_changes = 0;
  connect(panel.ui.read_rows_app_line_edit, &QLineEdit::textChanged, this, [&] { ++row_changes; });
  connect(panel.ui.read_percentage_app_spin_box, &QSpinBox::valueChanged, this, [&] { ++spin_changes; });
  // Set in one step on purpose for the count below: typing "25" would also pass through 2 and
  // report a second change.
  panel.ui.read_percentage_app_spin_box->setValue(25);
  // The refresh rewrote the rows edit without a signal; the spin box changed once, by the user.
  QCOMPARE(spin_changes, 1);
  QCOMPARE(row_changes, 0);
  QCOMPARE(panel.ui.read_rows_app_line_edit->text(), QStringLiteral("250,000"));
  QCOMPARE(record->sample_size_app, std::optional<qint64>(250000));
}

void TestSamplingSettingsWidgets::panel_initialize_null_changes_nothing() {
  QWidget parent;
  SamplingSettingsWidget panel(&parent);
  Record before = panel.get_selected_sampling_settings();
  // A null record is ignored altogether: the panel neither shows itself nor lets go of the record
  // it already has.
  panel.initialize(nullptr);
  QVERIFY(panel.isHidden());
  QCOMPARE(panel.get_selected_sampling_settings(), before);

  // Without any record the controls act on nothing.
  SamplingSettingsWidget inert(&parent, nullptr);
  // Passing null explicitly leaves the panel without a record, whereas leaving the argument out
  // gives it one of its own.
  type_into(inert.ui.read_rows_app_line_edit, "55");
  // Must not open the dialog. Nothing here would close it, so a modal dialog would hang the test.
  QTest::mouseClick(inert.ui.advanced_settings_push_button, Qt::LeftButton);
  QVERIFY(!inert.get_selected_sampling_settings());
  Record later = make_record("sized");
  // A later record brings the panel to life: it takes over the same handle and shows itself
  // without a call to display().
  inert.initialize(later);
  QCOMPARE(inert.get_selected_sampling_settings(), later);
  QVERIFY(!inert.isHidden());
}

void TestSamplingSettingsWidgets::panel_advanced_ok_replaces_record_data() {
  QTest::addColumn<bool>("accept");
  QTest::newRow("OK adopts the dialog's record") << true;
  QTest::newRow("Cancel keeps everything") << false;
}

void TestSamplingSettingsWidgets::panel_advanced_ok_replaces_record() {
  QFETCH(bool, accept);
  QWidget parent;
  Record record = make_record("sized");
  // A copy by value, because comparing the handle with itself later could not reveal an edit made
  // in place.
  const SamplingSettings before = *record;
  SamplingSettingsWidget panel(&parent, record);
  panel.display();
  bool seen = false;
  // Must be queued before the click below. That click does not return until the modal dialog
  // closes, so the steps inside have to run from the dialog's own event loop.
  QTimer::singleShot(0, this, [&] {
    auto* dialog = qobject_cast<AdvancedSettingsDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    seen = true;
    pick(dialog->ui.engine_combo_box, "SPARK");
    type_into(dialog->ui.read_rows_node_combo, "50000");
    // Closing the dialog here ends its event loop and lets the click that opened it return.
    QTest::mouseClick(dialog->ui.button_box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                      Qt::LeftButton);
  });
  QTest::mouseClick(panel.ui.advanced_settings_push_button, Qt::LeftButton);
  // Guards against a click that opens nothing. The timer would then not have run in time, and the
  // checks inside it would be skipped silently.
  QVERIFY(seen);
  // The caller's record never sees the dialog's edits.
  QCOMPARE(*record, before);
  Record now = panel.get_selected_sampling_settings();
  if (!accept) {
    QCOMPARE(now, record);
    QCOMPARE(panel.ui.selected_advanced_settings_description_label->text(), QString());
    return;
  }
  // After OK the panel works on a different object, so a caller that kept its old handle must ask
  // get_selected_sampling_settings() again.
  QVERIFY(now != record);
  QCOMPARE(now->engine, std::optional<TVXEng>(TVXEng::SPARK));
  QCOMPARE(now->sample_size_node, std::optional<qint64>(50000));
  // No step ticked this box; it follows from picking SPARK in the dialog.
  QVERIFY(now->run_steps_only_on_cloud);
  QCOMPARE(panel.ui.selected_advanced_settings_description_label->text(),
           QStringLiteral("{ Read Rows in Node: 50000, Engine : SPARK }"));
}

void TestSamplingSettingsWidgets::dialog_builds_from_record_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("technique");
  QTest::addColumn<QString>("engine");
  QTest::addColumn<QString>("app_text");
  QTest::addColumn<QString>("node_text");
  QTest::addColumn<bool>("cloud");
  QTest::addColumn<QString>("total");
  QTest::addColumn<QString>("size");
  // The size is 48,000,000 bytes divided by 1,048,576, about 45.8, shown as 46 MB. No worker count
  // is stored, which the worker box shows as "All".
  QTest::newRow("sized source") << "sized"
                                << "Top"
                                << "Auto"
                                << "10,000"
                                << "All" << false << "~1,000,000"
                                << "46 MB";
  // Opening the dialog does not apply the engine rule. Otherwise the box would show ticked for
  // SPARK and the stored choice would be lost.
  QTest::newRow("stored SPARK keeps its stored unticked box") << "sized spark"
                                                              << "Top"
                                                              << "SPARK"
                                                              << "10,000"
                                                              << "All" << false << "~1,000,000"
                                                              << "46 MB";
  // The combo box shows All, yet the record must still hold "top" and its 10,000 rows afterwards,
  // so the mismatch is not written back on opening.
  QTest::newRow("technique differing in case is not shown") << "sized lower-case top"
                                                            << "All"
                                                            << "Auto"
                                                            << "10,000"
                                                            << "All" << false << "~1,000,000"
                                                            << "46 MB";
  // The dialog's form starts at "100,000" where the panel's starts at "10,000", so the two show
  // different texts for the same empty record.
  QTest::newRow("no sizes keep the form's texts") << "default"
                                                  << "All"
                                                  << "Auto"
                                                  << "100,000"
                                                  << "All" << false << "Unknown"
                                                  << "";
  QTest::newRow("worker rows shown grouped") << "worker 50,000 spark"
                                             << "Top"
                                             << "SPARK"
                                             << "10,000"
                                             << "50,000" << false << "~1,000,000"
                                             << "46 MB";
}

void TestSamplingSettingsWidgets::dialog_builds_from_record() {
  QFETCH(QString, start);
  QFETCH(QString, technique);
  QFETCH(QString, engine);
  QFETCH(QString, app_text);
  QFETCH(QString, node_text);
  QFETCH(bool, cloud);
  QFETCH(QString, total);
  QFETCH(QString, size);
  Record record = make_record(start);
  const SamplingSettings before = *record;
  AdvancedSettingsDialog dialog(nullptr, record);
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Advanced Sampling"));
  QCOMPARE(dialog.ui.sampling_technique_combobox->currentText(), technique);
  QCOMPARE(dialog.ui.engine_combo_box->currentText(), engine);
  QCOMPARE(dialog.ui.read_rows_app_line_edit->text(), app_text);
  QCOMPARE(dialog.ui.read_rows_node_combo->currentText(), node_text);
  QCOMPARE(dialog.ui.run_steps_only_on_cloud_checkbox->isChecked(), cloud);
  // Matching from the end of the opening tag to the closing one pins the whole value, so a longer
  // number that merely ends in the expected digits fails. With an empty size it demands an empty
  // span.
  QVERIFY(dialog.ui.estimated_total_rows_label->text().contains(">" + total + "</span>"));
  QVERIFY(dialog.ui.file_size_label->text().contains(">" + size + "</span>"));
  QCOMPARE(dialog.ui.engine_combo_box->count(), 6);
  QCOMPARE(dialog.ui.engine_combo_box->itemText(5), QStringLiteral("RAPIDS+DASK (Parallel GPU)"));
  // The items carry the enum value as an int, so the choice does not depend on the label's
  // wording.
  QCOMPARE(dialog.ui.engine_combo_box->itemData(5).toInt(), int(TVXEng::RAPIDS_DASK));
  // Opening changes nothing that the techniques' rules do not already hold.
  QCOMPARE(*record, before);
}

void TestSamplingSettingsWidgets::dialog_edits_record_data() {
  QTest::addColumn<QString>("start");
  // pick:<technique> | engine:<text> | app:<typed> | node:<typed> | node_all | spin:<value> | cloud:<0|1> | ok | cancel
  QTest::addColumn<QStringList>("actions");
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QString>("technique");
  QTest::addColumn<qint64>("app");
  QTest::addColumn<qint64>("node");
  QTest::addColumn<int>("percentage");
  // Held as a plain int and cast back to TVXEng for the comparison.
  QTest::addColumn<int>("engine");
  QTest::addColumn<bool>("cloud");
  QTest::addColumn<QString>("warning");

  const int AUTO = int(TVXEng::AUTO);
  QTest::newRow("OK without edits") << "sized" << QStringList{"ok"} << true << "Top" << qint64(10000) << NONE << 1
                                    << AUTO << false << "";
  QTest::newRow("SPARK ticks run-on-cloud") << "sized" << QStringList{"engine:SPARK", "ok"} << true << "Top"
                                            << qint64(10000) << NONE << 1 << int(TVXEng::SPARK) << true << "";
  // The rule acts when the engine changes, not at OK, so unticking the box afterwards is
  // respected.
  QTest::newRow("the box may be unticked after the engine rule")
      << "sized" << QStringList{"engine:RAPIDS (GPU)", "cloud:0", "ok"} << true << "Top" << qint64(10000) << NONE << 1
      << int(TVXEng::RAPIDS) << false << "";
  // The stored box is unticked, so it is ticked first; without that step the expected false would
  // prove nothing about Pandas.
  QTest::newRow("Pandas unticks") << "sized spark" << QStringList{"cloud:1", "engine:Pandas", "ok"} << true << "Top"
                                  << qint64(10000) << NONE << 1 << int(TVXEng::PANDAS) << false << "";
  QTest::newRow("DASK") << "sized" << QStringList{"engine:DASK", "ok"} << true << "Top" << qint64(10000) << NONE << 1
                        << int(TVXEng::DASK) << true << "";
  QTest::newRow("rows in app typed") << "sized" << QStringList{"app:250,000", "ok"} << true << "Top" << qint64(250000)
                                     << NONE << 25 << AUTO << false << "";
  QTest::newRow("percentage") << "sized" << QStringList{"spin:40", "ok"} << true << "Top" << qint64(400000) << NONE
                              << 40 << AUTO << false << "";
  QTest::newRow("technique All") << "sized" << QStringList{"pick:All", "ok"} << true << "All" << qint64(1000000) << NONE
                                 << 100 << AUTO << false << "";
  QTest::newRow("technique Bottom") << "sized" << QStringList{"pick:Bottom", "ok"} << true << "Bottom" << qint64(10000)
                                    << NONE << 1 << AUTO << false << "";
  QTest::newRow("rows on worker typed") << "sized" << QStringList{"node:750,000", "ok"} << true << "Top"
                                        << qint64(10000) << qint64(750000) << 1 << AUTO << false << "";
  // The total is known, so "All" becomes the number 1,000,000. The engine was stored and not
  // picked here, so the box stays unticked although it is SPARK.
  QTest::newRow("All on worker reads the known total")
      << "worker 50,000 spark" << QStringList{"node_all", "ok"} << true << "Top" << qint64(10000) << qint64(1000000)
      << 1 << int(TVXEng::SPARK) << false << "";
  // With no total the worker count is cleared, and an empty count means every row.
  QTest::newRow("All on worker with unknown total is every row")
      << "worker 500 unknown total" << QStringList{"node_all", "ok"} << true << "Top" << qint64(2000) << NONE << 100
      << AUTO << false << "";
  QTest::newRow("text on worker means every row")
      << "worker 500 unknown total" << QStringList{"node:lots", "ok"} << true << "Top" << qint64(2000) << NONE << 100
      << AUTO << false << "";
  // The record keeps 1% and 10,000 rows, so the refused zero is found in the control and not in
  // the stored data.
  QTest::newRow("zero percentage refused at OK")
      << "sized" << QStringList{"spin:0", "ok"} << false << "Top" << qint64(10000) << NONE << 1 << AUTO << false
      << AdvancedSettingsDialog::ZERO_PERCENTAGE_MSG;
  QTest::newRow("stored zero percentage refused at OK")
      << "sized 0%" << QStringList{"ok"} << false << "Top" << qint64(10000) << NONE << 0 << AUTO << false
      << AdvancedSettingsDialog::ZERO_PERCENTAGE_MSG;
  QTest::newRow("zero rows in app refused at OK")
      << "sized" << QStringList{"app:0", "ok"} << false << "Top" << qint64(10000) << NONE << 1 << AUTO << false
      << AdvancedSettingsDialog::ZERO_ROWS_APP_MSG;
  QTest::newRow("zero rows on worker refused at OK")
      << "sized" << QStringList{"node:0", "ok"} << false << "Top" << qint64(10000) << NONE << 1 << AUTO << false
      << AdvancedSettingsDialog::ZERO_ROWS_NODE_MSG;
  // A refused OK leaves the dialog usable, and the second OK succeeds with 20,000 rows, which is
  // 2%. The warning column still holds the message from the first attempt.
  QTest::newRow("fixed after a refusal") << "sized" << QStringList{"app:0", "ok", "app:20,000", "ok"} << true << "Top"
                                         << qint64(20000) << NONE << 2 << AUTO << false
                                         << AdvancedSettingsDialog::ZERO_ROWS_APP_MSG;
  // Cancel does not roll back: the record has SPARK, 30,000 rows and 3%. Run-on-cloud is still
  // false, although the same engine followed by OK gives true. Callers that need Cancel to undo
  // must hand in a copy, as the panel's own test expects.
  QTest::newRow("cancel after edits keeps them in the given copy")
      << "sized" << QStringList{"engine:SPARK", "app:30000", "cancel"} << false << "Top" << qint64(30000) << NONE << 3
      << int(TVXEng::SPARK) << false << "";
}

void TestSamplingSettingsWidgets::dialog_edits_record() {
  QFETCH(QString, start);
  QFETCH(QStringList, actions);
  QFETCH(bool, accepted);
  QFETCH(QString, technique);
  QFETCH(qint64, app);
  QFETCH(qint64, node);
  QFETCH(int, percentage);
  QFETCH(int, engine);
  QFETCH(bool, cloud);
  QFETCH(QString, warning);

  // Created before the actions so that it is in place when OK raises a warning.
  tavrix_test::BoxRecorder boxes;
  Record record = make_record(start);
  AdvancedSettingsDialog dialog(nullptr, record);
  // Shown without a nested event loop, so the actions can simply run one after another in this
  // function.
  dialog.show();
  for (const QString& action : actions) {
    const QString arg = action.section(':', 1);
    if (action.startsWith("pick:")) pick(dialog.ui.sampling_technique_combobox, arg);
    if (action.startsWith("engine:")) pick(dialog.ui.engine_combo_box, arg);
    if (action.startsWith("app:")) type_into(dialog.ui.read_rows_app_line_edit, arg);
    if (action.startsWith("node:")) type_into(dialog.ui.read_rows_node_combo, arg);
    if (action == "node_all") pick(dialog.ui.read_rows_node_combo, "All");
    // Set in one step, so no partial number is seen on the way to 40 or 0.
    if (action.startsWith("spin:")) dialog.ui.read_percentage_app_spin_box->setValue(arg.toInt());
    if (action.startsWith("cloud:")) dialog.ui.run_steps_only_on_cloud_checkbox->setChecked(arg == "1");
    if (action == "ok") QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    if (action == "cancel") QTest::mouseClick(dialog.ui.button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  }
  // The result is Rejected both after Cancel and while the dialog is still open after a refused
  // OK, so false covers the two outcomes.
  QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
  // value(0) yields an empty string when no box appeared, so a missing warning fails the
  // comparison instead of reading past the end of the list.
  if (warning.isEmpty())
    QVERIFY(boxes.texts().isEmpty());
  else
    QCOMPARE(boxes.texts().value(0), warning);
  // On a refusal or Cancel the record passed in is examined instead, which shows what the edits
  // left behind.
  Record result = accepted ? dialog.selected_sampling_settings() : record;
  QCOMPARE(result, record);
  QCOMPARE(result->sampling_technique, std::optional<QString>(technique));
  QCOMPARE(result->sample_size_app, opt(app));
  QCOMPARE(result->sample_size_node, opt(node));
  QCOMPARE(result->sample_size_app_percentage, percentage);
  QCOMPARE(result->engine, std::optional<TVXEng>(TVXEng(engine)));
  QCOMPARE(result->run_steps_only_on_cloud, cloud);
}

void TestSamplingSettingsWidgets::dialog_typing_shows_counts_digit_by_digit() {
  Record record = make_record("sized");
  AdvancedSettingsDialog dialog(nullptr, record);
  QList<std::optional<qint64>> seen;
  // Slots run in the order they were connected. The dialog connects its own handler while being
  // built, so the record already holds the new count when this one reads it.
  connect(dialog.ui.read_rows_app_line_edit, &QLineEdit::textChanged, this, [&] { seen << record->sample_size_app; });
  type_into(dialog.ui.read_rows_app_line_edit, "1500");
  // Exactly four entries: regrouping the text to "1,500" must not emit a further change.
  QCOMPARE(seen, (QList<std::optional<qint64>>{1, 15, 150, 1500}));
  QCOMPARE(dialog.ui.read_rows_app_line_edit->text(), QStringLiteral("1,500"));
  // Clearing the field changes nothing in the record.
  dialog.ui.read_rows_app_line_edit->clear();
  QCOMPARE(record->sample_size_app, std::optional<qint64>(1500));
}

void TestSamplingSettingsWidgets::dialog_help_shows_tooltip() {
  tavrix_test::BoxRecorder boxes;
  Record record = make_record("sized");
  const SamplingSettings before = *record;
  AdvancedSettingsDialog dialog(nullptr, record);
  QTest::mouseClick(dialog.ui.run_steps_only_on_cloud_help_button, Qt::LeftButton);
  QCOMPARE(boxes.titles(), QStringList{"Help"});
  // Compares the opening words alone, so the rest of the help text can be reworded freely.
  QVERIFY(boxes.texts().value(0).startsWith("Normally, steps run both on the app"));
  QCOMPARE(*record, before);
}

void TestSamplingSettingsWidgets::pick_any_value_data() {
  QTest::addColumn<QStringList>("texts");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QList<int>>("ticked_rows");
  QTest::addColumn<QString>("expected_title");
  QTest::addColumn<QStringList>("picked");
  QTest::newRow("empty list") << QStringList{} << "" << QList<int>{} << "Pick Values" << QStringList{};
  // Rows 2 and 0 are ticked in that order, but the result follows the list: "c" from row 0, then
  // "b" from row 2.
  QTest::newRow("row order, not tick order")
      << QStringList{"c", "a", "b"} << "Pick columns" << QList<int>{2, 0} << "Pick columns" << QStringList{"c", "b"};
  // Picks are counted by row and not by text, so two ticked "x" rows give two entries.
  QTest::newRow("equal texts count twice")
      << QStringList{"x", "x", "y"} << "" << QList<int>{0, 1} << "Pick Values" << QStringList{"x", "x"};
  QTest::newRow("nothing ticked") << QStringList{"a", "b"} << "T" << QList<int>{} << "T" << QStringList{};
}

void TestSamplingSettingsWidgets::pick_any_value() {
  QFETCH(QStringList, texts);
  QFETCH(QString, title);
  QFETCH(QList<int>, ticked_rows);
  QFETCH(QString, expected_title);
  QFETCH(QStringList, picked);
  // An empty title cell is passed as no title, which selects the default "Pick Values".
  PickAnyValueDialog dialog(nullptr, texts, title.isEmpty() ? std::nullopt : std::optional<QString>(title));
  QCOMPARE(dialog.windowTitle(), expected_title);
  QCOMPARE(dialog.ui.listWidget->count(), texts.size());
  for (int row = 0; row < texts.size(); ++row) {
    QListWidgetItem* item = dialog.ui.listWidget->item(row);
    QCOMPARE(item->text(), texts.at(row));
    QCOMPARE(item->checkState(), Qt::Unchecked);
    // The whole set of flags is compared, so an item that could be edited or dragged would fail as
    // well.
    QCOMPARE(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
  }
  for (int row : ticked_rows) dialog.ui.listWidget->item(row)->setCheckState(Qt::Checked);
  QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(dialog.get_selected_items(), picked);
}

// Widgets need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestSamplingSettingsWidgets)
#include "tst_sampling_settings_widgets.moc"
