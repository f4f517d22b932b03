// The Steps command on a real worksheet: what the steps dialog hands back is re-run from the loaded data, or
// reaches the reconfiguration for a new data source; detected commands are reviewed in the real dialog before
// they run.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "common/ws_fixture.h"
#include "common/ws_grid.h"
#include "common/ws_tab_driver.h"
#include "dialogs/steps_dialog.h"
#include "dialogs/ws_tab_dialog_forms.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

// One call of the reconfiguration observer, kept by value so that a test can compare the arguments
// after on_steps() has returned.
struct Reconfigure {
  ConnConfPtr conn_conf;
  SamplingSettings sampling_settings;
  std::shared_ptr<CloudNode> node;
  QList<Step> steps;
};

}  // namespace

// Every test starts from a fresh window. By default the steps dialog is a double: it records what
// it was given, asks `answer` for a review and passes that to the tab's own on_ok callback. A
// change of data source ends up in `reconfigured` through the observer. Tests of the real dialog
// first clear the double.
class TestWSTabSteps : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;

  // Filled by init() and closed by cleanup() around each test row, so no WSTab pointer may be kept
  // from one row to the next.
  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  tavrix_test::BoxRecorder boxes;
  QString dir;
  // What the steps dialog double hands back; none: Cancel.
  std::function<std::optional<StepsReview>(const QList<Step>&)> answer;
  // Recorded before `answer` is consulted, so it is filled even when the double acts as Cancel.
  QList<Step> dialog_saw;
  // -1 means the double was not called in this row.
  int dialog_tab_id = -1;
  QList<Reconfigure> reconfigured;

  WSTab* open_file(const QString& path) { return ws_fixture::open_file(*win, path); }
  bool settle(WSTab* tab) { return ws_fixture::settle(*win, tab); }

  // A worksheet on people.csv after a sort, a filter and a second filter.
  WSTab* worksheet_with_steps() {
    // The ages are chosen so that each step changes the result. Sorted they are dee 19, ann 25,
    // bob 31, cy 40; the first filter drops dee and the second drops cy, which leaves ann and bob.
    WSTab* tab = open_file(tavrix_test::write_file(dir, "people.csv", "name,age\nbob,31\nann,25\ncy,40\ndee,19\n"));
    if (!tab) return nullptr;
    // Each step has to settle before the next is started. Any failure gives nullptr, so callers
    // check the tab before using it.
    if (!ws_grid::sort_by(*tab, "age") || !settle(tab)) return nullptr;
    // With these two the step list has four entries: 0 load, 1 sort, 2 `col[age] > 20`, 3
    // `col[age] < 35`. The data rows below refer to steps by these positions, so adding or
    // reordering a step here shifts them all.
    for (const QString& filter : {QStringLiteral("col[age] > 20"), QStringLiteral("col[age] < 35")})
      if (!ws_grid::filter_by(*tab, filter) || !settle(tab)) return nullptr;
    return tab;
  }

  static QList<Step> steps(WSTab* tab) { return tab->wsm()->ws()->step_list(); }
  static QStringList names(WSTab* tab) { return ws_fixture::column(tab->wsm(), "name"); }
  static QStringList activity(WSTab* tab) {
    QStringList out;
    for (const auto& a : tab->wsm()->ws()->activity_log_list()) out << a.activity_text;
    return out;
  }
  // Steps are compared by their serialized form, parameters included. List order counts, so a
  // reordered list is a difference.
  static QList<QJsonObject> dicts(const QList<Step>& list) {
    QList<QJsonObject> out;
    for (const Step& s : list) out << s.to_dict();
    return out;
  }

 private slots:
  void initTestCase() {
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    fakes.install();
    BusyNotificationThread::set_wait_msec_for_tests(50);
    // Set once for the whole run. It captures this object and only appends; init() empties the
    // list, which lets a test read the size as the number of calls in its own row.
    WSWorkerLink::reconfigure_observer_for_tests = [this](const ConnConfPtr& cc, const SamplingSettings& ss,
                                                          const std::shared_ptr<CloudNode>& node,
                                                          const QList<Step>& kept) {
      reconfigured << Reconfigure{cc, ss, node, kept};
    };
    dir = tavrix_test::temp_dir(QStringLiteral("ws_tab_steps"));
  }

  // Runs before every data row too. The step_list double must be assigned after clear_dialogs(),
  // which would otherwise remove it and let the real modal dialog open.
  void init() {
    boxes.clear();
    reconfigured.clear();
    dialog_saw.clear();
    dialog_tab_id = -1;
    answer = {};
    QVERIFY(ws_fixture::start_window(starter, win));
    fakes.on.clear_dialogs();
    fakes.on.step_list = [this](QWidget*, const QList<Step>& original, int tab_id,
                                const std::function<void(const StepsReview&)>& on_ok) {
      dialog_saw = original;
      dialog_tab_id = tab_id;
      // Returning without calling on_ok is how the double cancels; an `answer` that yields nullopt
      // has the same effect. Otherwise on_ok runs before this call returns.
      if (!answer) return;
      if (const std::optional<StepsReview> r = answer(original)) on_ok(*r);
    };
  }

  void cleanup() { ws_fixture::close_window(starter, win); }

  // ---- the hand-back

  void hand_back_is_applied_data() {
    QTest::addColumn<QList<int>>("kept");     // positions of the worksheet's steps handed back
    QTest::addColumn<QString>("new_filter");  // replaces step 2's expression when given
    QTest::addColumn<bool>("change_made");
    QTest::addColumn<QStringList>("rows");  // names after the re-run
    // With change_made false the test compares with the names read before the command and returns
    // before it looks at `rows`.
    QTest::newRow("nothing changed") << QList<int>{0, 1, 2, 3} << "" << false << QStringList{"ann", "bob"};
    // Without `col[age] < 35` cy (40) comes back at the end of the sorted rows, while dee (19) is
    // still dropped by the first filter.
    QTest::newRow("second filter removed") << QList<int>{0, 1, 2} << "" << true << QStringList{"ann", "bob", "cy"};
    // The edited step 2 and the untouched step 3 together keep ages above 30 and below 35, which
    // only bob (31) meets.
    QTest::newRow("filter edited") << QList<int>{0, 1, 2, 3} << "col[age] > 30" << true << QStringList{"bob"};
    // The sort is gone as well, so the names return in file order, not by age.
    QTest::newRow("all but the loading step removed")
        << QList<int>{0} << "" << true << QStringList{"bob", "ann", "cy", "dee"};
  }
  void hand_back_is_applied() {
    QFETCH(QList<int>, kept);
    QFETCH(QString, new_filter);
    QFETCH(bool, change_made);
    QFETCH(QStringList, rows);
    WSTab* tab = worksheet_with_steps();
    QVERIFY(tab);
    const QList<QJsonObject> before = dicts(steps(tab));
    const QStringList names_before = names(tab);
    // The log already holds the lines of the setup steps; this length lets the test look only at
    // what the command adds.
    const int log_before = activity(tab).size();
    // The lambda refers to this test's locals. It must not be called once the test has returned,
    // and init() empties `answer` before the next row.
    answer = [&](const QList<Step>& original) -> std::optional<StepsReview> {
      StepsReview r;
      r.accepted = true;
      r.change_made = change_made;
      for (int k : kept) r.updated_step_list << original[k].clone();
      // Index 2 counts in the handed-back list, not the original one, so a row that gives
      // new_filter has to keep at least three steps with the first filter third.
      if (!new_filter.isEmpty()) r.updated_step_list[2].step_params.insert(StepParam::FILTER_EXPRESSION, new_filter);
      return r;
    };
    tab->on_steps();
    QVERIFY(settle(tab));
    QCOMPARE(dicts(dialog_saw), before);
    QCOMPARE(dialog_tab_id, tab->tab_id);
    // load_step_changed was left unset, so a hand-back of this kind must stay in the same tab.
    QVERIFY(reconfigured.isEmpty());
    const QStringList new_log = activity(tab).mid(log_before);
    // An accepted review without changes must not cause a re-run: same steps, same rows and no
    // line about new steps in the log.
    if (!change_made) {
      QCOMPARE(dicts(steps(tab)), before);
      QCOMPARE(names(tab), names_before);
      QVERIFY2(!new_log.contains("Steps changed, applying new steps again"), qPrintable(new_log.join('|')));
      return;
    }
    QVERIFY(new_log.contains("Steps changed, applying new steps again"));
    QCOMPARE(names(tab), rows);
    const QList<Step> after = steps(tab);
    // The re-run must neither duplicate steps nor lose the load step, which stays first.
    QCOMPARE(after.size(), kept.size());
    QCOMPARE(after.first().step_type, StepType::LOAD);
    if (!new_filter.isEmpty())
      QCOMPARE(after[2].step_params.value(StepParam::FILTER_EXPRESSION).toString(), new_filter);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  void new_data_source_reaches_the_reconfiguration_data() {
    QTest::addColumn<QList<int>>("kept");
    QTest::addColumn<bool>("own_settings");  // the dialog's settings equal the tab's
    // Keeps the load step and `col[age] > 20`. The sort and the second filter must not reach the
    // new tab.
    QTest::newRow("with removed steps") << QList<int>{0, 2} << false;
    // No steps remain after loading and the settings are unchanged, so the new source alone has to
    // be enough to trigger the reconfiguration.
    QTest::newRow("loading step only, same settings") << QList<int>{0} << true;
  }
  void new_data_source_reaches_the_reconfiguration() {
    QFETCH(QList<int>, kept);
    QFETCH(bool, own_settings);
    WSTab* tab = worksheet_with_steps();
    QVERIFY(tab);
    const QList<QJsonObject> before = dicts(steps(tab));
    const std::shared_ptr<CloudNode> node;  // stays local
    const auto new_source = std::make_shared<LocalFileConnConf>(
        tavrix_test::write_file(dir, "other.csv", "name,age\nzed,50\nyan,22\nxi,33\n"));
    // Id and name are read now because the command replaces the tab; nothing after on_steps() may
    // go through `tab`.
    const int old_id = tab->tab_id;
    const QString old_name = tab->tab_name();
    SamplingSettings chosen = tab->sampling_settings();
    if (!own_settings) chosen.sampling_technique = "RANDOM";
    answer = [&](const QList<Step>& original) -> std::optional<StepsReview> {
      StepsReview r;
      r.accepted = true;
      r.load_step_changed = true;
      r.load_step_new_node = node;
      r.sampling_settings = chosen;
      for (int k : kept) r.updated_step_list << original[k].clone();
      // The variant is made explicitly as ConnConfPtr, the type that value<ConnConfPtr>() asks for
      // further down, and not as a pointer to LocalFileConnConf.
      r.updated_step_list[0].step_params.insert(StepParam::CONN_CONF, QVariant::fromValue<ConnConfPtr>(new_source));
      return r;
    };
    tab->on_steps();
    // The tab is replaced: it is not waited for.
    QCOMPARE(reconfigured.size(), 1);
    const Reconfigure& rc = reconfigured.first();
    // Compares pointers: the very object put into the load step must arrive, not an equal copy.
    QVERIFY(rc.conn_conf == new_source);
    QVERIFY(rc.node == node);
    QVERIFY(rc.sampling_settings == chosen);
    // The load step is not passed along, since the new connection stands for it. For kept {0, 2}
    // the expected list is just the old step 2; for {0} it is empty.
    QList<QJsonObject> expected;
    for (int k : kept.mid(1)) expected << before[k];
    QCOMPARE(dicts(rc.steps), expected);
    // A tab on the new source with the kept steps takes the old tab's place and name.
    WSTab* replaced = ws_fixture::replacement_tab(*win, old_id, node);
    QVERIFY(replaced);
    // The old tab may be gone from the registry or still be listed as DELETED; both count as
    // replaced.
    QVERIFY(!win->tab_registry->get_tab(old_id) || win->tab_registry->get_tab(old_id)->state() == TabState::DELETED);
    QCOMPARE(replaced->tab_name(), old_name);
    // The replacement has a load step of its own in front, so the comparison starts at position 1.
    QCOMPARE(dicts(steps(replaced).mid(1)), expected);
    QCOMPARE(steps(replaced).first().step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>()->friendly_long_desc(),
             new_source->friendly_long_desc());
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  // ---- the real dialog

  void remove_step_in_the_dialog_reruns_the_rest() {
    WSTab* tab = worksheet_with_steps();
    QVERIFY(tab);
    fakes.on.clear_dialogs();
    // on_steps() blocks while the modal dialog is open, so the clicks have to be scheduled
    // beforehand; the dialog's own event loop then runs them.
    QTimer::singleShot(50, this, [] {
      auto* d = qobject_cast<StepsDialog*>(QApplication::activeModalWidget());
      QVERIFY(d);
      QCOMPARE(d->ui.stepsListWidget->count(), 4);
      // Select adds a row to the selection. Without clearing first, a row that was already
      // selected would be removed along with row 3.
      d->ui.stepsListWidget->clearSelection();
      d->ui.stepsListWidget->setCurrentRow(3, QItemSelectionModel::Select);
      d->ui.removeStep->click();
      d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    tab->on_steps();
    QVERIFY(settle(tab));
    QCOMPARE(steps(tab).size(), 3);
    QCOMPARE(names(tab), (QStringList{"ann", "bob", "cy"}));
    QVERIFY(activity(tab).contains("Steps changed, applying new steps again"));
  }

  void detected_steps_are_reviewed_before_they_run_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
  }
  void detected_steps_are_reviewed_before_they_run() {
    QFETCH(bool, accept);
    WSTab* tab = open_file(tavrix_test::write_file(dir, "dp.csv", "name,age\nbob,31\nann,25\n"));
    QVERIFY(tab);
    const QList<QJsonObject> before = dicts(steps(tab));
    fakes.on.clear_dialogs();
    // The code block travels as base64, which keeps its line breaks out of a text that holds one
    // step per line.
    const QString code = QString::fromLatin1(QByteArray("def keep(df):\n    return df\n").toBase64());
    const QString dp = "NOT_A_STEP {}\nRUN_CODE {\"CODE_BLOCK\": \"" + code + "\"}\n";
    // Copied out while the dialog is open and checked after it has closed, when its widgets may no
    // longer exist.
    bool errors_button = false;
    QString errors;
    QTimer::singleShot(50, this, [&] {
      auto* d = qobject_cast<StepsDialog*>(QApplication::activeModalWidget());
      QVERIFY(d);
      errors_button = d->ui.showDPErrorsPushButton->isVisible();
      errors = d->dp_errors;
      d->ui.buttonBox->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    WSTabTestAccess::handle_dp_file(*tab, dp);
    QVERIFY(settle(tab));
    QVERIFY(errors_button);
    QVERIFY2(errors.contains("Line 2: runs code; review it before applying"), qPrintable(errors));
    QVERIFY(errors.contains("Line 1"));
    const QList<Step> after = steps(tab);
    if (!accept) {
      QCOMPARE(dicts(after), before);
      return;
    }
    QCOMPARE(after.size(), before.size() + 1);
    QCOMPARE(after.last().step_type, StepType::RUN_CODE);
    QVERIFY(after.last().trusted);
    QVERIFY2(!after.last().failed(), qPrintable(after.last().failure));
  }
};

QTEST_MAIN(TestWSTabSteps)
#include "tst_ws_tab_steps.moc"
