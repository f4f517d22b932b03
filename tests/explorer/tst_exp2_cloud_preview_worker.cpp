// The Cloud Worker preview end to end: the manager's job asks a simulated worker, and the pane shows its answer.
#include <QDir>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>
#include <memory>
#include <optional>

#include "cloud/cloud_app_manager.h"
#include "core/common/sim_worker.h"
#include "explorer/exp2_cloud_preview_widget_mgr.h"
#include "explorer/exp2_preview_widget.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "settle_jobs.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/webs_client_manager.h"

using namespace tavrixcore;
using Opt = std::optional<qint64>;

namespace {

class FakeCloudManager : public CloudAppManager {
 public:
  QList<NodePtr> refreshed;
  void refresh_node_system_stat(const NodePtr& node) override { refreshed << node; }
};

// The first four arguments of one preview-ready event; the listener drops the fifth.
struct Ready {
  bool has_df = false;
  std::optional<QString> key;
  Opt sample_rows;
  Opt total_rows;
};

}  // namespace

class TestExp2CloudPreviewWorker : public QObject {
  Q_OBJECT

  tavrix_test::SimWorker worker;

 private slots:
  void initTestCase() {
    worker = tavrix_test::launch_local_worker(false);
    QVERIFY2(worker.ok(), qPrintable(worker.error));
  }
  void cleanupTestCase() {
    // Jobs come first: one still talking to the worker would lose its peer if the worker were
    // stopped before it finished.
    tavrix_test::settle_jobs();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  void previews_through_the_worker() {
    // The file is written under worker.home but asked for below as /home/ubuntu/data/people.csv,
    // the path by which the worker knows it.
    QDir().mkpath(worker.home + "/data");
    QFile f(worker.home + "/data/people.csv");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("id,name\n1,ann\n2,bo\n3,cy\n");
    f.close();

    // Declared before the manager that points to it, so it is destroyed after that manager; the
    // same holds for the pane's parent.
    FakeCloudManager cloud;
    QWidget holder;
    holder.show();
    auto* pane = new Exp2PreviewWidget(&holder);
    auto webs_client_mgr = std::make_shared<WebsClientManager>(worker.node);
    Exp2CloudPreviewWidgetMgr mgr(pane, webs_client_mgr, &cloud);
    QList<Ready> ready;
    mgr.events.connect_preview_ready(nullptr, [&](bool has_df, const std::optional<QString>& key, Opt s, Opt t, Opt) {
      ready.append({has_df, key, s, t});
    });

    auto conf = std::make_shared<NodeFileConnConf>("/home/ubuntu/data/people.csv");
    mgr.display_as_loading();
    QVERIFY(mgr.start_preview(conf, QString("data/people.csv")));
    // The sample size is written into the caller's own configuration by the time start_preview
    // returns. The file has fewer rows than that, so sampled and total rows are both 3, with the
    // header line not counted.
    QCOMPARE(conf->sample_size, Opt(1000));
    QVERIFY(tavrix_test::wait_until([&] { return !ready.isEmpty(); }, 30000));
    QCOMPARE(ready.size(), 1);
    QVERIFY(ready[0].has_df);
    QCOMPARE(ready[0].key, std::optional<QString>("data/people.csv"));
    QCOMPARE(ready[0].sample_rows, Opt(3));
    QCOMPARE(ready[0].total_rows, Opt(3));
    QVERIFY(pane->isVisible() && pane->ui->table_view->isVisible());
    QVERIFY(!pane->ui->loading_label->isVisible());
    QCOMPARE(pane->ui->table_view->model()->rowCount(), 3);
    // The worker's figures are refreshed for this worker (a slow run may see more than one refresh).
    QVERIFY(!cloud.refreshed.isEmpty());
    for (const auto& n : cloud.refreshed) QCOMPARE(n, worker.node);

    // A file that is not there: the worker's message in the pane.
    QVERIFY(mgr.start_preview(std::make_shared<NodeFileConnConf>("/home/ubuntu/data/none.csv"), QString("none")));
    // The first record stays in the list, so the second answer is the one that brings the size to
    // 2.
    QVERIFY(tavrix_test::wait_until([&] { return ready.size() == 2; }, 30000));
    QVERIFY(!ready[1].has_df);
    QVERIFY(pane->ui->text_edit->isVisible());
    QVERIFY2(pane->ui->text_edit->toPlainText().contains("none.csv"), qPrintable(pane->ui->text_edit->toPlainText()));
    webs_client_mgr->delete_();
  }
};

QTEST_MAIN(TestExp2CloudPreviewWorker)
#include "tst_exp2_cloud_preview_worker.moc"
