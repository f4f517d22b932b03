// The sampling choice of a source page: which record the editor shows for each call, that the manager keeps no
// settings of its own (the editor's record, user edits included, is what the page reads back), and when the
// editor is visible.
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "foundation/app_state.h"
#include "settle_jobs.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "widgets/sampling_settings_widget.h"

using namespace tavrixcore;

using Num = std::optional<qint64>;
Q_DECLARE_METATYPE(Num)

namespace {

// Types a row count into the editor as a user would.
void type_rows(SamplingSettingsWidget& editor, const QString& rows) {
  QLineEdit* edit = editor.ui.read_rows_app_line_edit;
  edit->clear();
  QTest::keyClicks(edit, rows);
}

std::shared_ptr<SamplingSettings> top_record() {
  auto s = std::make_shared<SamplingSettings>(Num(1000), Num(500), Num(700), Num(4096));
  s->sampling_technique = SamplingSettings::TOP;
  return s;
}

}  // namespace

class TestExp2SamplingChoice : public QObject {
  Q_OBJECT

  QWidget panel;

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void initTestCase() { panel.show(); }
  void construction_hides_editor();
  void show_data();
  void show();
  void edits_survive_hide();
  void before_any_show_the_editors_own_record();
  void show_default_after_edits();
};

void TestExp2SamplingChoice::construction_hides_editor() {
  auto* editor = new SamplingSettingsWidget(&panel);
  editor->show();
  QVERIFY(editor->isVisible());
  Exp2SamplingSettingsWidgetMgr mgr(editor);
  QVERIFY(!editor->isVisible());
  QCOMPARE(mgr.sampling_settings_widget.data(), editor);
  QCOMPARE(mgr.session_state, &session_state_glbl());
  // A second manager over the same editor, as when a page rebuilds its managers, hides it again.
  mgr.show_default();
  Exp2SamplingSettingsWidgetMgr again(editor);
  QVERIFY(!editor->isVisible());
  delete editor;
}

void TestExp2SamplingChoice::show_data() {
  QTest::addColumn<bool>("given_record");
  QTest::addColumn<Num>("sample_rows");
  QTest::addColumn<Num>("total_rows");
  QTest::addColumn<Num>("total_bytes");

  QTest::newRow("no arguments") << false << Num() << Num() << Num();
  QTest::newRow("a preview's figures") << false << Num(200) << Num(5000) << Num(123456);
  QTest::newRow("a source above the default") << false << Num(1000) << Num(250000) << Num(9999999);
  QTest::newRow("rows without a total") << false << Num(200) << Num() << Num();
  QTest::newRow("a record and figures") << true << Num(200) << Num(5000) << Num(123456);
  QTest::newRow("a record alone") << true << Num() << Num() << Num();
}

// Without a record, the default sampling with the source's totals: the rows a preview read never limit a load
// and the technique shown for an earlier source is not kept. With a record, that record itself, unchanged, and the
// figures are ignored. The editor shows either way.
void TestExp2SamplingChoice::show() {
  QFETCH(bool, given_record);
  QFETCH(Num, sample_rows);
  QFETCH(Num, total_rows);
  QFETCH(Num, total_bytes);
  SamplingSettingsWidget editor(&panel);
  // The technique an earlier source was shown with.
  editor.ui.sampling_technique_combobox->setCurrentText(SamplingSettings::BOTTOM);
  Exp2SamplingSettingsWidgetMgr mgr(&editor);
  const auto before = mgr.get_selected_sampling_settings();
  const auto record = given_record ? top_record() : nullptr;
  const SamplingSettings record_copy = record ? *record : SamplingSettings();

  mgr.show(record, sample_rows, total_rows, total_bytes);
  QVERIFY(editor.isVisible());
  const auto shown = mgr.get_selected_sampling_settings();
  QCOMPARE(shown, editor.get_selected_sampling_settings());
  QVERIFY(shown != before);
  if (given_record) {
    QCOMPARE(shown, record);
    QVERIFY(*shown == record_copy);
    QCOMPARE(editor.ui.sampling_technique_combobox->currentText(), SamplingSettings::TOP);
  } else {
    const qint64 app = CoreDef::DEFAULT_SAMPLE_SIZE_APP;
    QCOMPARE(shown->sampling_technique, std::optional<QString>(SamplingSettings::TOP));
    QCOMPARE(editor.ui.sampling_technique_combobox->currentText(), SamplingSettings::TOP);
    QCOMPARE(shown->sample_size_app, Num(app));
    QCOMPARE(shown->sample_size_node, Num());
    QCOMPARE(shown->total_rows, total_rows);
    QCOMPARE(shown->total_size_in_bytes, total_bytes);
    QCOMPARE(shown->sample_size_app_percentage, total_rows && app < *total_rows ? int(100 * app / *total_rows) : 100);
  }
}

// hide keeps the record shown last with the user's edits, and the page reads that very record.
void TestExp2SamplingChoice::edits_survive_hide() {
  SamplingSettingsWidget editor(&panel);
  Exp2SamplingSettingsWidgetMgr mgr(&editor);
  const auto record = top_record();
  mgr.show(record);
  type_rows(editor, "250");
  mgr.hide();
  QVERIFY(!editor.isVisible());
  const auto chosen = mgr.get_selected_sampling_settings();
  QCOMPARE(chosen, record);
  QCOMPARE(chosen->sample_size_app, Num(250));
  QCOMPARE(editor.ui.read_rows_app_line_edit->text(), QString("250"));
}

void TestExp2SamplingChoice::before_any_show_the_editors_own_record() {
  SamplingSettingsWidget editor(&panel);
  const auto own = editor.get_selected_sampling_settings();
  Exp2SamplingSettingsWidgetMgr mgr(&editor);
  QVERIFY(mgr.get_selected_sampling_settings());
  QCOMPARE(mgr.get_selected_sampling_settings(), own);
}

// Every show_default starts over from the library's default, whatever the user typed since.
void TestExp2SamplingChoice::show_default_after_edits() {
  SamplingSettingsWidget editor(&panel);
  Exp2SamplingSettingsWidgetMgr mgr(&editor);
  const SamplingSettings defaults = SamplingSettings::create_default_instance();
  mgr.show_default();
  const auto first = mgr.get_selected_sampling_settings();
  QVERIFY(editor.isVisible());
  QCOMPARE(first->sample_size_app, defaults.sample_size_app);
  type_rows(editor, "42");
  QCOMPARE(first->sample_size_app, Num(42));

  mgr.hide();
  mgr.show_default();
  const auto second = mgr.get_selected_sampling_settings();
  QVERIFY(second != first);
  QVERIFY(editor.isVisible());
  QCOMPARE(second->sample_size_app, Num(CoreDef::DEFAULT_SAMPLE_SIZE_APP));
  QCOMPARE(second->sampling_technique, defaults.sampling_technique);
  QCOMPARE(editor.ui.sampling_technique_combobox->currentText(), *defaults.sampling_technique);
  QVERIFY(editor.ui.read_rows_app_line_edit->text() != QString("42"));
  QCOMPARE(first->sample_size_app, Num(42));  // the edited record is left as it was
}

QTEST_MAIN(TestExp2SamplingChoice)
#include "tst_exp2_sampling_choice.moc"
