// The worksheet tab's feature units on their own, each driven through a fake host in place of the tab: the quick
// filters over a real worksheet, the commands that need a Cloud Worker, and the rebuild on a new worker process.
#include <QJsonObject>
#include <QMessageBox>
#include <QScopeGuard>
#include <QtTest>

#include "common/ws_fixture.h"
#include "foundation/signal_registry.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/fake_ws_feature_host.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/ws_deploy_commands.h"
#include "worksheet/ws_model_commands.h"
#include "worksheet/ws_quick_sort_filter.h"
#include "worksheet/ws_worker_link.h"

using namespace tavrixcore;
using tavrix_test::FakeWSFeatureHost;

namespace {

// Sort steps written "column+" (ascending) or "column-".
QList<Step> sorts(const QStringList& specs) {
  QList<Step> out;
  for (const QString& spec : specs) out << ws_fixture::sort_step(spec.chopped(1), spec.endsWith('+'));
  return out;
}

QList<QJsonObject> forms(const QList<Step>& steps) {
  QList<QJsonObject> out;
  for (const Step& s : steps) out << s.to_dict();
  return out;
}

}  // namespace

class TestWSFeatureUnits : public QObject {
  Q_OBJECT
  QString csv_;
  tavrix_test::FakeWSServices services_;
  tavrix_test::BoxRecorder boxes_{QMessageBox::Ok};

  // A host whose worksheet holds people.csv (name, age: bob 31, ann 25, cid 40).
  std::unique_ptr<FakeWSFeatureHost> loaded_host() {
    auto host = std::make_unique<FakeWSFeatureHost>();
    host->source = std::make_shared<LocalFileConnConf>(csv_);
    const OPResult r = host->manager->load(host->source);
    if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text()));
    host->run_steps = true;
    return host;
  }

 private slots:
  void initTestCase() {
    csv_ = ws_fixture::write_people_csv(tavrix_test::temp_dir("units"));
    services_.on.verify_wn_is_active = [] { return true; };
    services_.install();
  }
  void init() { boxes_.clear(); }

  // The cell pop-up's filters act on the clicked cell, then forget it; without a cell of the current data they
  // add no step and keep the click.
  void cell_filter_data() {
    QTest::addColumn<QString>("column");  // empty: no clicked cell
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("names");  // empty: no step
    QTest::newRow("keep the value") << "name" << QVariant("ann") << "==" << QStringList{"ann"};
    QTest::newRow("remove the value") << "name" << QVariant("ann") << "!=" << QStringList{"bob", "cid"};
    QTest::newRow("below a number") << "age" << QVariant(31) << "<" << QStringList{"ann"};
    QTest::newRow("no clicked cell") << "" << QVariant("ann") << "==" << QStringList{};
    QTest::newRow("column gone from the data") << "height" << QVariant(3) << "==" << QStringList{};
  }
  void cell_filter() {
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, op);
    QFETCH(QStringList, names);
    auto host = loaded_host();
    if (!column.isEmpty()) host->clicked_column = column;
    host->clicked_value = value;
    WSQuickSortFilter unit(*host);
    unit.quick_filter(op);
    if (names.isEmpty()) {
      QVERIFY(host->steps.isEmpty());
      QCOMPARE(host->clicked_column.value_or(QString()), column);
      QCOMPARE(host->clicked_value, value);
      return;
    }
    QCOMPARE(host->steps.size(), 1);
    QCOMPARE(host->steps.first().step_type, StepType::RUN_FILTER);
    QCOMPARE(ws_fixture::column(host->manager, "name"), names);
    QVERIFY(!host->clicked_column);
  }

  // The histogram's filters read their own side of the chosen bar over the histogram's column.
  void hist_filter_data() {
    QTest::addColumn<bool>("high");
    QTest::addColumn<QString>("hist_column");
    QTest::addColumn<bool>("has_view");
    QTest::addColumn<QStringList>("names");  // empty: no step
    QTest::newRow("above the bar") << false << "age" << true << QStringList{"bob", "cid"};
    QTest::newRow("below the bar") << true << "age" << true << QStringList{"ann"};
    QTest::newRow("no histogram column") << false << "" << true << QStringList{};
    QTest::newRow("no view") << true << "age" << false << QStringList{};
  }
  void hist_filter() {
    QFETCH(bool, high);
    QFETCH(QString, hist_column);
    QFETCH(bool, has_view);
    QFETCH(QStringList, names);
    auto host = loaded_host();
    host->hist_column = hist_column;
    if (has_view) {
      host->hist_low = std::pair<QString, QVariant>(">", 30.0);
      host->hist_high = std::pair<QString, QVariant>("<", 30.0);
    }
    WSQuickSortFilter unit(*host);
    high ? unit.on_filter_hist_high() : unit.on_filter_hist_low();
    QCOMPARE(host->steps.size(), names.isEmpty() ? 0 : 1);
    if (!names.isEmpty()) QCOMPARE(ws_fixture::column(host->manager, "name"), names);
    QVERIFY2(boxes_.boxes.isEmpty(), qPrintable(boxes_.texts().join('|')));
  }

  // Without a worker the model, predict and deploy commands only offer the move to one, and what they hand over
  // runs on the replacing tab's units: there (still without a worker) it offers the move again. A busy or
  // closed tab is refused before anything is asked.
  void commands_without_a_worker_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("offered");
    QTest::newRow("model") << "model" << true << false << true;
    QTest::newRow("predict") << "predict" << true << false << true;
    QTest::newRow("deploy") << "deploy" << true << false << true;
    QTest::newRow("model on a closed tab") << "model" << true << true << false;
    QTest::newRow("predict on a busy tab") << "predict" << false << false << false;
    QTest::newRow("deploy on a busy tab") << "deploy" << false << false << false;
  }
  void commands_without_a_worker() {
    QFETCH(QString, command);
    QFETCH(bool, ready);
    QFETCH(bool, closed);
    QFETCH(bool, offered);
    const auto run = [&command](FakeWSFeatureHost& host) {
      if (command == "model") host.models->on_model();
      if (command == "predict") host.models->on_predict();
      if (command == "deploy") host.deploys->on_ws_deploy();
    };
    auto host = loaded_host();
    host->ready = ready;
    host->closed = closed;
    WSModelCommands models(*host);
    WSDeployCommands deploys(*host);
    host->models = &models;
    host->deploys = &deploys;
    run(*host);
    QCOMPARE(host->offered_moves.size(), offered ? 1 : 0);
    QCOMPARE(host->busy_refusals, ready ? 0 : 1);
    QVERIFY(host->jobs.isEmpty() && host->ws_jobs.isEmpty() && host->steps.isEmpty());
    QVERIFY(!models.building_model);
    QVERIFY2(boxes_.boxes.isEmpty(), qPrintable(boxes_.texts().join('|')));
    if (!offered) return;

    auto replacing = loaded_host();
    replacing->id = 2;
    WSModelCommands replacing_models(*replacing);
    WSDeployCommands replacing_deploys(*replacing);
    replacing->models = &replacing_models;
    replacing->deploys = &replacing_deploys;
    host->offered_moves.first()(*replacing);
    QCOMPARE(host->offered_moves.size(), 1);
    QCOMPARE(replacing->offered_moves.size(), 1);
  }

  // A lost worker process: the worksheet is rebuilt in a new tab with its whole list (a pending replay stands for
  // it) and the steps the worker never took; the list stays pending here, and the tab counts as being rebuilt
  // until its own replacement has loaded.
  void rebuild_on_new_worker_process_data() {
    // The worksheet records one step, a sort by name.
    QTest::addColumn<QStringList>("pending");  // empty: none pending
    QTest::addColumn<QStringList>("unsent");
    QTest::addColumn<bool>("unsent_reset");
    QTest::addColumn<QStringList>("replayed");
    QTest::newRow("recorded steps") << QStringList{} << QStringList{} << false << QStringList{"name+"};
    QTest::newRow("steps the worker never took")
        << QStringList{} << QStringList{"age-"} << false << QStringList{"name+", "age-"};
    QTest::newRow("never taken steps replacing the recorded")
        << QStringList{} << QStringList{"age-"} << true << QStringList{"age-"};
    QTest::newRow("a pending replay with steps never taken")
        << QStringList{"age-", "name+"} << QStringList{"age+"} << false << QStringList{"age-", "name+", "age+"};
  }
  void rebuild_on_new_worker_process() {
    QFETCH(QStringList, pending);
    QFETCH(QStringList, unsent);
    QFETCH(bool, unsent_reset);
    QFETCH(QStringList, replayed);
    auto host = loaded_host();
    host->manager->run_step_list({ws_fixture::sort_step("name")}, false);
    host->worker = std::make_shared<CloudNode>();
    static int next_id = 40;
    host->id = ++next_id;
    if (!pending.isEmpty()) host->pending = sorts(pending);
    host->unsent = sorts(unsent);
    host->unsent_reset = unsent_reset;
    SignalRegistry hub;
    host->hub = &hub;
    QList<Step> requested;
    ConnConfPtr requested_source;
    WSWorkerLink::reconfigure_observer_for_tests = [&](const ConnConfPtr& c, const SamplingSettings&,
                                                       const std::shared_ptr<CloudNode>&, const QList<Step>& s) {
      requested_source = c;
      requested = s;
    };
    const auto reset_observer = qScopeGuard([] { WSWorkerLink::reconfigure_observer_for_tests = {}; });
    WSWorkerLink link(*host);

    link.rebuild_on_new_worker_process();
    QCOMPARE(forms(requested), forms(sorts(replayed)));
    QVERIFY(requested_source && *requested_source == *host->source);
    QVERIFY(host->pending);
    QCOMPARE(forms(*host->pending), forms(sorts(replayed)));
    QVERIFY(host->unsent.isEmpty());
    QCOMPARE(host->ws_jobs.size(), 1);
    QVERIFY(WSWorkerLink::is_rebuilding(host->id));

    // Another tab's replacement changes nothing here; this one's loaded replacement ends the rebuild, quietly.
    hub.on_replace_datasheet_tab_finished(host->id + 1000, 7, true, false);
    QVERIFY(WSWorkerLink::is_rebuilding(host->id));
    hub.on_replace_datasheet_tab_finished(host->id, 7, true, false);
    QVERIFY(!WSWorkerLink::is_rebuilding(host->id));
    QVERIFY(host->quiet_clean_up);
  }

  // A closed tab or a local worksheet has no worker process to rebuild.
  void no_rebuild_without_a_worker_or_after_closing_data() {
    QTest::addColumn<bool>("worker");
    QTest::addColumn<bool>("closed");
    QTest::newRow("local worksheet") << false << false;
    QTest::newRow("closed tab") << true << true;
  }
  void no_rebuild_without_a_worker_or_after_closing() {
    QFETCH(bool, worker);
    QFETCH(bool, closed);
    auto host = loaded_host();
    host->id = closed ? 61 : 62;
    if (worker) host->worker = std::make_shared<CloudNode>();
    host->closed = closed;
    host->unsent = {ws_fixture::sort_step("age")};
    WSWorkerLink link(*host);
    link.rebuild_on_new_worker_process();
    QVERIFY(host->ws_jobs.isEmpty());
    QVERIFY(!host->pending);
    QCOMPARE(host->unsent.size(), 1);
    QVERIFY(!WSWorkerLink::is_rebuilding(host->id));
  }
};

QTEST_MAIN(TestWSFeatureUnits)
#include "tst_ws_feature_units.moc"
