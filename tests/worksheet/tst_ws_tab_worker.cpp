// The worksheet tab on a simulated Cloud Worker, driven as the user would: moved there with its upload, steps
// that run only on the worker coming back to the grid, exports written there, the worker process ended when
// the tab closes, and the question a worksheet file asks about its original source.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QtTest>
#include <csignal>

#include "common/worker_fixture.h"
#include "common/ws_fixture.h"
#include "common/ws_grid.h"
#include "common/ws_save.h"
#include "common/ws_tab_driver.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "models/tvxtm.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/full_disk.h"
#include "support/tab_manager_test_access.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tabs/test_code_thread.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/tvx_status_bar.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/export_data_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_core.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

namespace {

// Something accepts connections on the local port.
bool listened_on(int port) {
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, quint16(port));
  return probe.waitForConnected(2000);
}

}  // namespace

class TestWSTabWorker : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;

  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  tavrix_test::BoxRecorder boxes{QMessageBox::No};
  QString dir;
  std::shared_ptr<CloudNode> node;
  QString node_home;

  WSTab* current() const { return qobject_cast<WSTab*>(win->tab_registry->get_current_tab()); }

  WSTab* open_file(const QString& path) { return ws_fixture::open_file(*win, path); }
  bool settle(WSTab* tab) { return ws_fixture::settle(*win, tab); }

  WSTab* moved_to_worker(const QByteArray& csv_bytes, const QString& name = QStringLiteral("people.csv"),
                         std::shared_ptr<CloudNode> worker = {}) {
    if (!worker) worker = node;
    const QString csv = tavrix_test::write_file(dir, name, csv_bytes);
    WSTab* local = open_file(csv);
    if (!local) return nullptr;
    const int old_id = local->tab_id;
    // The new tab on the worker has a higher id than every tab before it.
    const int newest = win->tab_registry->tab_list.isEmpty() ? 0 : win->tab_registry->tab_list.last()->tab_id;
    local->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(csv),
                                       std::make_shared<const SamplingSettings>(), worker, true);
    WSTab* moved = ws_fixture::replacement_tab(*win, old_id, worker);
    if (moved && moved->tab_id <= newest && !tavrix_test::wait_until([&] {
          moved = ws_fixture::replacement_tab(*win, old_id, worker);
          return moved && moved->tab_id > newest;
        }))
      return nullptr;
    return moved;
  }

  QStringList grid_column(WSTab* tab, int col) {
    QStringList out;
    for (int r = 0; r < tab->grid_model->rowCount(); ++r)
      out << tab->grid_model->data(tab->grid_model->index(r, col)).toString();
    return out;
  }

  // A file as an older version wrote it: the manifest names no worker.
  static bool without_worker_record(const QString& file) {
    const QString script = QStringLiteral(
        "import json, sys, zipfile\n"
        "src = sys.argv[1]\n"
        "entries = [(i, zipfile.ZipFile(src).read(i.filename)) for i in zipfile.ZipFile(src).infolist()]\n"
        "with zipfile.ZipFile(src, 'w') as z:\n"
        "  for info, data in entries:\n"
        "    if info.filename == 'manifest.json':\n"
        "      m = json.loads(data)\n"
        "      if 'worker' not in m: sys.exit(3)\n"
        "      del m['worker']\n"
        "      data = json.dumps(m).encode()\n"
        "    z.writestr(info, data)\n");
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file}) == 0;
  }

  // Saves a sorted worksheet of the worker to a file without its rows and closes its tab.
  QString saved_from_worker(const std::shared_ptr<CloudNode>& worker, const QString& file_name,
                            bool include_data = false) {
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\ncid,40\n", "people.csv", worker);
    if (!tab) return {};
    Step sort = ws_fixture::sort_step("name");
    sort.run_on_node = true;
    if (!WSTabTestAccess::run_step(*tab, sort) || !settle(tab)) return {};
    const QString file = dir + "/" + file_name;
    if (!ws_fixture::save_as_through_dialog(win.get(), *tab, file, include_data) || !settle(tab) ||
        !QFile::exists(file))
      return {};
    const int closed = tab->tab_id;
    win->tab_registry->delete_tab(tab);
    if (!tavrix_test::wait_until(
            [&] {
              Tab* old = win->tab_registry->get_tab(closed);
              return !old || old->state() == TabState::DELETED;
            },
            10000))
      return {};
    QTest::qWait(200);
    return file;
  }

  WSTab* live_tab_on(const std::shared_ptr<CloudNode>& worker) {
    WSTab* found = nullptr;
    for (Tab* t : win->tab_registry->tab_list) {
      auto* w = qobject_cast<WSTab*>(t);
      if (w && w->state() != TabState::DELETED && w->wsm()->node() == worker && w->ready() && w->wsm()->ws() &&
          !w->replacing_current_tab_id)
        found = w;
    }
    return found;
  }

  QStringList activity(WSTab* tab) {
    QStringList out;
    for (const auto& a : tab->wsm()->ws()->activity_log_list()) out << a.activity_text;
    return out;
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    fakes.install();
    BusyNotificationThread::set_wait_msec_for_tests(50);
    dir = tavrix_test::temp_dir(QStringLiteral("ws_worker"));
    node = ws_fixture::launch_worker();
    QVERIFY(node);
    node_home = ws_fixture::node_home(node);
  }
  void cleanupTestCase() { QVERIFY(ws_fixture::stop_all_workers()); }

  void init() {
    boxes.clear();
    boxes.answers.clear();
    QVERIFY(ws_fixture::start_window(starter, win));
  }

  void cleanup() { ws_fixture::close_window(starter, win); }

  // Two quick sorts in a row by their keys: the header's selection holds after the worker's step, so the second
  // sort orders by the same column the other way (as on a local sheet), and the list holds that sort alone.
  void two_quick_sorts_in_a_row_on_a_worker_sheet() {
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\ncid,40\n");
    QVERIFY(tab);
    QVERIFY(settle(tab));
    boxes.clear();
    QVERIFY(ws_grid::sort_by(*tab, "age"));
    QVERIFY(settle(tab));
    QCOMPARE(grid_column(tab, 0), (QStringList{"ann", "bob", "cid"}));
    QCOMPARE(tab->get_selected_columns(false), QStringList{"age"});
    // The second key press alone, the column still selected.
    QVERIFY(ws_grid::press(*tab, QStringLiteral("Ctrl+Up")));
    QVERIFY(ws_grid::wait_for_last_step(*tab, [](const Step& last) {
      return last.step_type == StepType::SORT &&
             last.step_params.value(StepParam::ASCENDING_LIST).toList().value(0) == QVariant(false);
    }));
    QVERIFY(settle(tab));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    const QList<Step> steps = tab->wsm()->ws()->step_list();
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps.last().step_params.value(StepParam::COLUMN_LIST).toStringList(), QStringList{"age"});
    QCOMPARE(grid_column(tab, 0), (QStringList{"cid", "bob", "ann"}));
    QCOMPARE(tab->get_selected_columns(false), QStringList{"age"});
    // With the selection ended, a quick sort is refused and recorded nowhere.
    tab->clear_selection();
    QVERIFY(ws_grid::press(*tab, QStringLiteral("Ctrl+Down")));
    QVERIFY(settle(tab));
    QCOMPARE(boxes.texts(), QStringList{"Please select column(s) to sort."});
    QCOMPARE(tab->wsm()->ws()->step_list().size(), 2);
    QCOMPARE(grid_column(tab, 0), (QStringList{"cid", "bob", "ann"}));
  }

  // Sort by age, then by name (which replaces it), Ctrl+Z: the worker's rows and the step list are those of the
  // sort by age again, not the loaded order; Ctrl+Y gives the sort by name back.
  void undo_after_a_replacing_sort_on_a_worker_sheet() {
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,40\ncid,25\n");
    QVERIFY(tab);
    QVERIFY(settle(tab));
    boxes.clear();
    const auto sorts = [&] {
      QStringList out;
      for (const Step& s : tab->wsm()->ws()->steps_without_load_step()) out << s.get_friendly_name();
      return out;
    };
    QVERIFY(ws_grid::sort_by(*tab, "age"));
    QVERIFY(settle(tab));
    QVERIFY(ws_grid::sort_by(*tab, "name"));
    QVERIFY(settle(tab));
    QCOMPARE(grid_column(tab, 0), (QStringList{"ann", "bob", "cid"}));
    QCOMPARE(sorts(), QStringList{"Sort by name (ascending)"});
    QVERIFY(ws_grid::press(*tab, QStringLiteral("Ctrl+Z")));
    QVERIFY(tavrix_test::wait_until([&] { return sorts() == QStringList{"Sort by age (ascending)"}; }));
    QVERIFY(settle(tab));
    QCOMPARE(grid_column(tab, 0), (QStringList{"cid", "bob", "ann"}));
    QVERIFY(ws_grid::press(*tab, QStringLiteral("Ctrl+Y")));
    QVERIFY(tavrix_test::wait_until([&] { return sorts() == QStringList{"Sort by name (ascending)"}; }));
    QVERIFY(settle(tab));
    QCOMPARE(grid_column(tab, 0), (QStringList{"ann", "bob", "cid"}));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  // The sheet's last sort replaced an earlier one; then it moves to a worker: Ctrl+Z there gives back the rows of
  // the sort it replaced, and Ctrl+Y the last sort again.
  void undo_of_a_replaced_sort_after_the_sheet_moves_to_a_worker() {
    const QString csv = tavrix_test::write_file(dir, "chain.csv", "id,b\n1,30\n2,10\n3,20\n");
    WSTab* local = open_file(csv);
    QVERIFY(local);
    QVERIFY(settle(local));
    QVERIFY(ws_grid::sort_by(*local, "b"));
    QVERIFY(settle(local));
    QVERIFY(ws_grid::sort_by(*local, "id", false));
    QVERIFY(settle(local));
    QCOMPARE(grid_column(local, 0), (QStringList{"3", "2", "1"}));
    boxes.clear();
    const int old_id = local->tab_id;
    const int newest = win->tab_registry->tab_list.last()->tab_id;
    local->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(csv),
                                       std::make_shared<const SamplingSettings>(), node, true);
    WSTab* moved = nullptr;
    QVERIFY(tavrix_test::wait_until([&] {
      moved = ws_fixture::replacement_tab(*win, old_id, node);
      return moved && moved->tab_id > newest;
    }));
    QVERIFY(settle(moved));
    const auto sorts = [&] {
      QStringList out;
      for (const Step& s : moved->wsm()->ws()->steps_without_load_step()) out << s.get_friendly_name();
      return out;
    };
    QCOMPARE(sorts(), QStringList{"Sort by id (descending)"});
    QCOMPARE(grid_column(moved, 0), (QStringList{"3", "2", "1"}));
    QVERIFY(ws_grid::press(*moved, QStringLiteral("Ctrl+Z")));
    QVERIFY(tavrix_test::wait_until([&] { return sorts() == QStringList{"Sort by b (ascending)"}; }));
    QVERIFY(settle(moved));
    QCOMPARE(grid_column(moved, 0), (QStringList{"2", "3", "1"}));
    QVERIFY(ws_grid::press(*moved, QStringLiteral("Ctrl+Y")));
    QVERIFY(tavrix_test::wait_until([&] { return sorts() == QStringList{"Sort by id (descending)"}; }));
    QVERIFY(settle(moved));
    QCOMPARE(grid_column(moved, 0), (QStringList{"3", "2", "1"}));
    QVERIFY2(!boxes.texts().join('|').contains("rror"), qPrintable(boxes.texts().join('|')));
  }

  // On a worker sheet too, a step that reads the rows' order keeps the sort it saw when a new sort comes: its
  // values stay with their rows (by id) and the rows take the new order.
  void a_later_sort_keeps_the_order_a_worker_step_read_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("polynomial interpolation, then a sort on b") << "interpolation";
    QTest::newRow("Python step, then a sort on b") << "python";
  }
  void a_later_sort_keeps_the_order_a_worker_step_read() {
    QFETCH(QString, step);
    if (!QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
    QByteArray text = "id,a,b,x\n";
    for (int i = 0; i < 12; ++i) {
      const QByteArray x = i == 3 || i == 7 || i == 8 ? QByteArray() : QByteArray::number(i * i % 17);
      text += QByteArray::number(i + 1) + "," + QByteArray::number(i * 5 % 12) + "," + QByteArray::number(i * 7 % 12) +
              "," + x + "\n";
    }
    WSTab* tab = moved_to_worker(text, "order_kept.csv");
    QVERIFY(tab);
    QVERIFY(settle(tab));
    boxes.clear();
    QVERIFY(ws_grid::sort_by(*tab, "a"));
    QVERIFY(settle(tab));
    QStringList made;
    if (step == "interpolation") {
      made = {"x"};
      fakes.on.verify_wn_is_active = [] { return true; };
      const auto reset = qScopeGuard([&] { fakes.on.verify_wn_is_active = {}; });
      for (ColViewStat& c : tab->wsm()->ws()->col_view_stat_list()) {
        c.is_selected = c.col_name == "x";
        c.select_order = c.is_selected ? 0 : -1;
      }
      ws_fixture::on_next_dialog<QInputDialog>(this, [](QInputDialog* d) {
        d->setTextValue("Polynomial interpolation (needs to be sorted in natural order)");
        d->accept();
      });
      tab->on_handle_missing();
    } else {
      made = {"c", "r"};
      const QString code = "def f(df):\n    df['c'] = df['x'].cumsum()\n    df['r'] = range(len(df))\n    return df\n";
      QVERIFY(WSTabTestAccess::run_step(
          *tab, Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, QString::fromLatin1(code.toUtf8().toBase64())},
                                          {StepParam::CODE_BLOCK_IS_ENCODED, true}})));
    }
    QVERIFY2(ws_grid::wait_for_last_step(*tab, [](const Step& last) { return last.step_type != StepType::SORT; }),
             qPrintable(boxes.texts().join('|')));
    QVERIFY(settle(tab));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    const auto by_id = [&] {
      QMap<QString, QStringList> out;
      const QStringList ids = ws_fixture::column(tab->wsm(), "id");
      for (const QString& m : made) {
        const QStringList values = ws_fixture::column(tab->wsm(), m);
        for (qsizetype i = 0; i < ids.size(); ++i) out[ids[i]] << values[i];
      }
      return out;
    };
    const auto before = by_id();
    QCOMPARE(before.size(), 12);
    if (step == "interpolation") QVERIFY(!before.value("4").value(0).isEmpty());  // the gaps are filled
    QVERIFY(ws_grid::sort_by(*tab, "b"));
    QVERIFY(settle(tab));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    QCOMPARE(tab->wsm()->ws()->step_list().size(), 4);
    QCOMPARE(ws_fixture::column(tab->wsm(), "b"),
             (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    QCOMPARE(by_id(), before);
  }

  // A code or query step edited into an error on a worker sheet (the Steps dialog replays the list there): the
  // worker marks it with the reason, and the step list here shows the mark; the steps after it still run.
  void a_failed_worker_step_comes_back_marked_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("reason");
    QTest::newRow("Python syntax error") << int(StepType::RUN_CODE) << "def f(df):\n    return df[\n"
                                         << "SyntaxError";
    QTest::newRow("SQL unknown column") << int(StepType::RUN_SQL) << "SELECT nope FROM t"
                                        << "nope";
  }
  void a_failed_worker_step_comes_back_marked() {
    QFETCH(int, type);
    QFETCH(QString, bad);
    QFETCH(QString, reason);
    if (!QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,40\ncid,25\n");
    QVERIFY(tab);
    QVERIFY(settle(tab));
    const auto code_step = [&](const QString& code) { return ws_fixture::code_step(StepType(type), code); };
    const QString good = type == int(StepType::RUN_SQL) ? "SELECT *, age * 2 AS x FROM t"
                                                        : "def f(df):\n    df['x'] = df['age'] * 2\n    return df\n";
    QVERIFY(WSTabTestAccess::run_step(*tab, code_step(good)));
    QVERIFY(ws_grid::wait_for_last_step(*tab, [&](const Step& last) { return last.step_type == StepType(type); }));
    QVERIFY(settle(tab));
    boxes.clear();
    QVERIFY(tab->replay_step_list({code_step(bad), ws_fixture::sort_step("name")}));
    QVERIFY(ws_grid::wait_for_last_step(*tab, [](const Step& last) { return last.step_type == StepType::SORT; }));
    QVERIFY(settle(tab));
    const QList<Step> steps = tab->wsm()->ws()->steps_without_load_step();
    QCOMPARE(steps.size(), 2);
    QVERIFY2(steps.first().failed(), "the failed step carries no mark");
    QVERIFY2(steps.first().failure.contains(reason, Qt::CaseInsensitive), qPrintable(steps.first().failure));
    QVERIFY(!steps.last().failed());
    QCOMPARE(ws_fixture::column(tab->wsm(), "name"), (QStringList{"ann", "bob", "cid"}));
    QVERIFY(!boxes.texts().isEmpty());  // the replay's box names the failure
  }

  // A step that runs only on the worker: the tab waits for the worker, fetches its sample and shows it.
  void worker_only_step_comes_back_to_the_grid() {
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\ncid,40\n");
    QVERIFY(tab);
    QVERIFY(boxes.titles().contains("Upload completed"));
    QVERIFY(boxes.texts().join('|').contains("New file location on Cloud Worker: /home/ubuntu/uploads/people.csv"));
    QVERIFY(QFile::exists(node_home + "/uploads/people.csv"));
    boxes.clear();
    Step sort = ws_fixture::sort_step("name");
    sort.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, sort));
    QVERIFY(settle(tab));
    QCOMPARE(grid_column(tab, 0), (QStringList{"ann", "bob", "cid"}));
    QCOMPARE(activity(tab).last(), QStringLiteral("Finished running step on Cloud Worker"));
    QCOMPARE(tab->wsm()->ws()->step_list().size(), 2);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  // A step the worker takes a while over shows the worker's busy note over the grid until it is done.
  void a_slow_worker_step_shows_the_busy_note() {
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\ncid,40\n");
    QVERIFY(tab);
    QVERIFY(settle(tab));
    const QString faults = SimEnv::root() + QStringLiteral("/faults.json");
    auto clear = qScopeGuard([&] { QFile::remove(faults); });
    {
      QFile f(faults);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(QJsonDocument(QJsonObject{{"slow_requests_ms", QJsonObject{{"RunStepsRequest", 2000}}}}).toJson());
    }
    QLabel* busy = tab->ui->tab_is_busy_label;
    QVERIFY(!busy->isVisible());
    QVERIFY(WSTabTestAccess::run_step(*tab, ws_fixture::sort_step("name")));
    QVERIFY2(tavrix_test::wait_until([&] { return busy->isVisible(); }, 1800), "no busy note while the worker works");
    QCOMPARE(busy->text(), WSTabCore::WORKER_STEPS_BUSY_MSG);
    QVERIFY(settle(tab));
    QVERIFY(tavrix_test::wait_until([&] { return !busy->isVisible(); }, 10000));
    QCOMPARE(grid_column(tab, 0), (QStringList{"ann", "bob", "cid"}));
  }

  // A step the worker refuses comes back as an issue of the poll, in one pop-up.
  void worker_issues_are_shown_once() {
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\n");
    QVERIFY(tab);
    boxes.clear();
    Step bad = ws_fixture::sort_step("no_such_column");
    bad.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, bad));
    QVERIFY(settle(tab));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains("Cloud Worker had the below issues."), qPrintable(boxes.texts().first()));
    QVERIFY2(boxes.texts().first().contains("Could not run step: Sort by no_such_column"),
             qPrintable(boxes.texts().first()));
    QCOMPARE(grid_column(tab, 0), (QStringList{"bob", "ann"}));
  }

  // An export to a worker file is reported when the file is complete: its success in the status bar with the
  // worker's own text (no box to hold the other tabs), a failure at once in a box naming the file.
  void export_to_a_worker_file_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("written");
    QTest::newRow("written") << "/home/ubuntu/out/people.csv" << true;
    QTest::newRow("failing write") << "/home/ubuntu/uploads/people.csv/x.csv" << false;
  }
  void export_to_a_worker_file() {
    QFETCH(QString, path);
    QFETCH(bool, written);
    WSTab* tab = moved_to_worker("name,age\nbob,31\n");
    QVERIFY(tab);
    boxes.clear();
    QString at_report;
    qint64 size_at_report = -1;
    const auto c = connect(tab->core.get(), &WSTabCore::export_finished, this, [&] {
      size_at_report = QFileInfo(node_home + "/out/people.csv").size();
      at_report = win->statusbar->currentMessage();
    });
    WSTabTestAccess::save_dialog_ok(*tab, std::make_shared<NodeFileConnConf>(path), nullptr, false, false);
    QCOMPARE(win->statusbar->currentMessage(), QStringLiteral("Communicating with the Cloud Worker to export data.."));
    QVERIFY(settle(tab));
    disconnect(c);
    if (written) {
      QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
      QVERIFY2(win->statusbar->currentMessage().contains("Data export completed successfully"),
               qPrintable(win->statusbar->currentMessage()));
      QVERIFY2(win->statusbar->currentMessage().contains("Exported data to /home/ubuntu/out/people.csv"),
               qPrintable(win->statusbar->currentMessage()));
      QVERIFY(!win->statusbar->currentMessage().contains("Accepted"));
      QCOMPARE(size_at_report, QFileInfo(node_home + "/out/people.csv").size());
      QVERIFY(size_at_report > 0);
    } else {
      QCOMPARE(boxes.texts().size(), 1);
      QVERIFY2(boxes.texts().first().contains(path), qPrintable(boxes.texts().first()));
      QVERIFY(!boxes.texts().first().contains("Accepted"));
    }
  }

  // A save to a worker whose disk is full is not done: the failure shows at once, its first line naming the
  // cause and the file, and the tab keeps its mark and its autosave. With room again the save is done only once
  // the file is on the worker. An export to the full disk fails the same way.
  void a_save_to_a_full_worker_disk_keeps_the_unsaved_work() {
    tavrix_test::FullDisk disk(node_home + "/saves", 256);
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\n", "full.csv");
    QVERIFY(tab);
    Step sort = ws_fixture::sort_step("name");
    sort.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, sort));
    QVERIFY(settle(tab));
    QVERIFY(tab->has_changes());
    const QString autosave = tab->core->get_autosave_path();
    QVERIFY(QFile::exists(autosave));
    const auto title = [&] { return win->tab_holder->tabText(win->tab_holder->indexOf(tab->tab_widget)); };
    QCOMPARE(title(), tab->tab_name() + " *");
    QVERIFY(disk.fill());
    boxes.clear();
    const QString file = QStringLiteral("/home/ubuntu/saves/s") + CoreDef::APP_FILE_TYPE;
    WSTabTestAccess::save_dialog_ok(*tab, std::make_shared<NodeFileConnConf>(file), nullptr, true, true);
    QVERIFY(settle(tab));
    QCOMPARE(boxes.texts().size(), 1);
    // The first line names the cause and the file.
    const QString first = boxes.texts().first().section('\n', 0, 0);
    QVERIFY2(first.contains("No space left on device") && first.contains(file), qPrintable(boxes.texts().first()));
    QVERIFY(tab->has_changes());
    QCOMPARE(title(), tab->tab_name() + " *");
    QVERIFY(QFile::exists(autosave));
    QVERIFY(!QFile::exists(node_home + "/saves/s" + CoreDef::APP_FILE_TYPE));

    boxes.clear();
    WSTabTestAccess::save_dialog_ok(*tab, std::make_shared<NodeFileConnConf>("/home/ubuntu/saves/s.csv"), nullptr,
                                    false, false);
    QVERIFY(settle(tab));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains("No space left on device") &&
                 boxes.texts().first().contains("/home/ubuntu/saves/s.csv"),
             qPrintable(boxes.texts().first()));

    disk.free_up();
    boxes.clear();
    bool written_at_report = false;
    const auto c = connect(tab->core.get(), &WSTabCore::save_finished, this, [&](const OPResult& r) {
      written_at_report = r.success && QFileInfo(node_home + "/saves/s" + CoreDef::APP_FILE_TYPE).size() > 0;
    });
    WSTabTestAccess::save_dialog_ok(*tab, std::make_shared<NodeFileConnConf>(file), nullptr, true, true);
    QVERIFY(settle(tab));
    disconnect(c);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    QVERIFY(written_at_report);
    QVERIFY(!tab->has_changes());
    QVERIFY(!QFile::exists(autosave));
    QCOMPARE(tab->tab_name(), QStringLiteral("s"));
    QCOMPARE(title(), QStringLiteral("s"));
  }

  // Closing the tab ends its worker process; when that cannot be done the user is told.
  void closing_ends_the_worker_process_data() {
    QTest::addColumn<bool>("process_gone_first");
    QTest::newRow("process ended") << false;
    QTest::newRow("process already gone") << true;
  }
  void closing_ends_the_worker_process() {
    QFETCH(bool, process_gone_first);
    WSTab* tab = moved_to_worker("name,age\nbob,31\n");
    QVERIFY(tab);
    boxes.clear();
    QVERIFY(api_manager_glbl().refresh_node(node).success);
    const int worker_id = tab->wsm()->webs_client()->worker_id();
    const auto [pid, mem] = node->get_worker_stat(worker_id);
    QVERIFY(pid.has_value());
    if (process_gone_first) QVERIFY(api_manager_glbl().kill_worker(node, worker_id).success);
    // After the clean-up, whatever it found, the worker's figures are asked for afresh.
    QList<std::shared_ptr<CloudNode>> refreshed;
    fakes.on.refresh_node_system_stat = [&](const std::shared_ptr<CloudNode>& n) { refreshed << n; };
    auto unset = qScopeGuard([&] { fakes.on.refresh_node_system_stat = {}; });
    win->tab_registry->delete_tab(tab);
    QVERIFY(tavrix_test::wait_until([&] { return ws_fixture::gone(*pid); }, 10000));
    QVERIFY(tavrix_test::wait_until([&] { return !refreshed.isEmpty(); }, 10000));
    QCOMPARE(refreshed.first()->instance_id(), node->instance_id());
    if (process_gone_first) {
      QVERIFY(tavrix_test::wait_until([&] { return !boxes.texts().isEmpty(); }, 10000));
      QVERIFY2(boxes.texts().first().contains("Could not clean up node after worksheet is closed"),
               qPrintable(boxes.texts().first()));
    } else {
      QTest::qWait(200);
      QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    }
  }

  // A worksheet whose worker process was ended is rebuilt on the same worker with its steps, told once; the
  // process is found gone by the next command or, without one, by the heartbeat.
  void ended_worker_process_is_re_created_data() {
    QTest::addColumn<bool>("by_command");
    QTest::newRow("next command") << true;
    QTest::newRow("heartbeat") << false;
  }
  void ended_worker_process_is_re_created() {
    QFETCH(bool, by_command);
    WSWorkerLink::heart_beat_msec_for_tests = by_command ? 60000 : 200;
    auto reset = qScopeGuard([] { WSWorkerLink::heart_beat_msec_for_tests = 0; });
    // A worker of its own: what another case told about the shared one does not silence this one.
    const std::shared_ptr<CloudNode> worker = ws_fixture::launch_worker();
    QVERIFY(worker);
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\ncid,40\n", "people.csv", worker);
    QVERIFY(tab);
    const QString name = tab->tab_name();
    Step sort = ws_fixture::sort_step("name");
    sort.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, sort));
    QVERIFY(settle(tab));
    boxes.clear();
    QVERIFY(api_manager_glbl().refresh_node(worker).success);
    const int worker_id = tab->wsm()->webs_client()->worker_id();
    const auto [pid, mem] = worker->get_worker_stat(worker_id);
    QVERIFY(pid.has_value());
    QCOMPARE(::kill(pid_t(*pid), SIGKILL), 0);
    QVERIFY(tavrix_test::wait_until([&] { return ws_fixture::gone(*pid); }, 10000));
    const int old_id = tab->tab_id;
    if (by_command) {
      Step again = ws_fixture::sort_step("age", false);
      again.run_on_node = true;
      QVERIFY(WSTabTestAccess::run_step(*tab, again));
    }
    WSTab* rebuilt = ws_fixture::replacement_tab(*win, old_id, worker);
    QVERIFY2(rebuilt, qPrintable(boxes.texts().join('|')));
    QVERIFY(ws_fixture::tab_removed(*win, old_id, 10000));
    QTest::qWait(300);
    QCOMPARE(boxes.titles().count(WSWorkerLink::WORKER_PROCESS_GONE_TITLE), 1);
    QVERIFY2(boxes.texts().join('|').contains(name + " worksheet lost its worker process"),
             qPrintable(boxes.texts().join('|')));
    for (const QString& t : boxes.texts()) {
      QVERIFY2(!t.contains("Could not clean up node"), qPrintable(t));
      QVERIFY2(!t.contains("does not know this worker process"), qPrintable(t));
    }
    QCOMPARE(rebuilt->tab_name(), name);
    QVERIFY(rebuilt->wsm()->webs_client()->worker_id() != worker_id);
    const QList<Step> steps = rebuilt->wsm()->ws()->step_list();
    QCOMPARE(steps.size(), by_command ? 3 : 2);
    QCOMPARE(grid_column(rebuilt, 0),
             by_command ? (QStringList{"cid", "bob", "ann"}) : (QStringList{"ann", "bob", "cid"}));
  }

  // A replay step the new worker process refuses for another cause than a lost process (here: a file the code
  // step needs is gone meanwhile): the recorded list stays whole, the user is asked once, and Retry applies it.
  void a_refused_replay_keeps_its_steps() {
    const std::shared_ptr<CloudNode> worker = ws_fixture::launch_worker();
    QVERIFY(worker);
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\ncid,40\n", "people.csv", worker);
    QVERIFY(tab);
    const QString needed = dir + "/replay_needs.txt";
    QVERIFY(tavrix_test::write_file(dir, "replay_needs.txt", "x") == needed);
    const QByteArray code = "import os\n\ndef needs_file(df):\n    if not os.path.exists(" + QByteArray("'") +
                            needed.toUtf8() +
                            "'):\n        raise ValueError('replay_needs.txt is missing')\n"
                            "    return df[df['age'] > 26]\n";
    Step coded(StepType::RUN_CODE, StepParams{{StepParam::CODE_BLOCK, QString::fromLatin1(code.toBase64())},
                                              {StepParam::CODE_BLOCK_IS_ENCODED, true}});
    coded.trusted = true;
    QList<Step> typed{ws_fixture::sort_step("name"), coded,
                      Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, "col[age] != 40"}})};
    for (Step& st : typed) {
      st.run_on_node = true;
      QVERIFY(WSTabTestAccess::run_step(*tab, st));
      QVERIFY(settle(tab));
    }
    QCOMPARE(tab->wsm()->ws()->step_list().size(), 4);
    QCOMPARE(grid_column(tab, 0), QStringList{"bob"});
    // The file goes, then the worksheet's process: its rebuild replays the list, and the code step fails.
    QVERIFY(QFile::remove(needed));
    QVERIFY(api_manager_glbl().refresh_node(worker).success);
    const auto [pid, mem] = worker->get_worker_stat(tab->wsm()->webs_client()->worker_id());
    QVERIFY(pid.has_value());
    QCOMPARE(::kill(pid_t(*pid), SIGKILL), 0);
    QVERIFY(tavrix_test::wait_until([&] { return ws_fixture::gone(*pid); }, 10000));
    boxes.clear();
    int asked = 0;
    boxes.decide = [&](QMessageBox& box) {
      if (box.windowTitle() == WSWorkerLink::REPLAY_REFUSED_TITLE && ++asked == 1) {
        // The user puts the file back and retries.
        tavrix_test::write_file(dir, "replay_needs.txt", "x");
        return QMessageBox::Retry;
      }
      return QMessageBox::No;
    };
    auto restore = qScopeGuard([this] { boxes.decide = {}; });
    const int old_id = tab->tab_id;
    Step again = ws_fixture::sort_step("age", false);
    again.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, again));
    WSTab* rebuilt = ws_fixture::replacement_tab(*win, old_id, worker);
    QVERIFY2(rebuilt, qPrintable(boxes.texts().join('|')));
    QVERIFY2(
        tavrix_test::wait_until(
            [&] { return asked == 1 && rebuilt->ready() && !WSTabTestAccess::rebuilding(*rebuilt) && settle(rebuilt); },
            30000),
        qPrintable(boxes.texts().join('|')));
    QCOMPARE(boxes.titles().count(WSWorkerLink::REPLAY_REFUSED_TITLE), 1);
    const QString refused = boxes.texts().at(boxes.titles().indexOf(WSWorkerLink::REPLAY_REFUSED_TITLE));
    QVERIFY2(refused.contains("replay_needs.txt is missing"), qPrintable(refused));
    QVERIFY2(refused.contains("Every step stays recorded"), qPrintable(refused));
    for (const QString& t : boxes.texts()) QVERIFY2(!t.contains("Could not run steps on Cloud Worker"), qPrintable(t));
    // The whole list: the load, the three typed steps and the sort the loss caught.
    const QList<Step> steps = rebuilt->wsm()->ws()->step_list();
    QCOMPARE(steps.size(), 5);
    QCOMPARE(steps.at(2).step_type, StepType::RUN_CODE);
    QCOMPARE(grid_column(rebuilt, 0), QStringList{"bob"});
    QVERIFY(rebuilt->has_changes());
  }

  // A worker step stopped from the busy note, while the worker runs it (endless Python) or before it answered
  // that it takes it (a slow worker): the sheet's worker process (and its Python) ends, and the sheet is rebuilt
  // on a new process with the steps before it, its rows, its unsaved mark and a working Save.
  void a_stopped_worker_step_is_not_applied_data() {
    QTest::addColumn<bool>("endless_python");
    QTest::newRow("endless Python") << true;
    QTest::newRow("slow to take the step") << false;
  }
  void a_stopped_worker_step_is_not_applied() {
    QFETCH(bool, endless_python);
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\ncid,40\n", "endless.csv");
    QVERIFY(tab);
    Step sort = ws_fixture::sort_step("name");
    sort.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, sort));
    QVERIFY(settle(tab));
    const qint64 rows = tab->wsm()->ws()->row_count();
    QCOMPARE(rows, 3);
    QVERIFY(tab->has_changes());
    const QString name = tab->tab_name();
    boxes.clear();
    QVERIFY(api_manager_glbl().refresh_node(node).success);
    const int worker_id = tab->wsm()->webs_client()->worker_id();
    const auto [pid, mem] = node->get_worker_stat(worker_id);
    QVERIFY(pid.has_value());
    const QString faults = SimEnv::root() + QStringLiteral("/faults.json");
    auto clear = qScopeGuard([&] { QFile::remove(faults); });
    Step stopped = ws_fixture::sort_step("age");
    // The step's Python names itself: the worker may hold other Python processes, started ahead for later use.
    const QString marker = dir + "/endless_step.pid";
    QFile::remove(marker);
    if (endless_python) {
      const QByteArray code = tavrix_test::endless_code_naming_its_pid(marker).toUtf8() + "    return df\n";
      stopped = Step(StepType::RUN_CODE, StepParams{{StepParam::CODE_BLOCK, QString::fromLatin1(code.toBase64())},
                                                    {StepParam::CODE_BLOCK_IS_ENCODED, true}});
    } else {
      QFile f(faults);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(QJsonDocument(QJsonObject{{"slow_requests_ms", QJsonObject{{"RunStepsRequest", 120000}}}}).toJson());
    }
    stopped.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, stopped));
    QPushButton* stop = tab->ui->stop_steps_button;
    QVERIFY2(tavrix_test::wait_until([&] { return stop->isVisible(); }, 20000), "the busy note offers no Stop");
    qint64 python = 0;
    if (endless_python)
      QVERIFY2(tavrix_test::wait_until(
                   [&] {
                     python = tavrix_test::read_pid(marker);
                     return python > 0;
                   },
                   30000),
               "the worker runs no Python");
    const int old_id = tab->tab_id;
    stop->click();
    // The new worker process answers at once.
    QFile::remove(faults);
    // Ended at once, not after the worker's answer.
    QVERIFY(tavrix_test::wait_until([&] { return ws_fixture::gone(*pid) && (!python || ws_fixture::gone(python)); },
                                    20000));
    WSTab* rebuilt = ws_fixture::replacement_tab(*win, old_id, node);
    QVERIFY2(rebuilt, qPrintable(boxes.texts().join('|')));
    QVERIFY(ws_fixture::tab_removed(*win, old_id, 20000));
    // A stop is no loss: one note in the worksheet's activity, and no box.
    QVERIFY(tavrix_test::wait_until(
        [&] { return activity(rebuilt).join('|').contains(WSTabCore::WORKER_STEPS_STOPPED_MSG); }, 20000));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    QVERIFY2(boxes.titles().isEmpty(), qPrintable(boxes.titles().join('|')));
    QCOMPARE(rebuilt->tab_name(), name);
    QVERIFY(rebuilt->wsm()->webs_client()->worker_id() != worker_id);
    QStringList kinds;
    for (const Step& s : rebuilt->wsm()->ws()->step_list()) kinds << to_string(s.step_type);
    QCOMPARE(kinds, (QStringList{to_string(StepType::LOAD), to_string(StepType::SORT)}));
    QCOMPARE(rebuilt->wsm()->ws()->step_list().last().step_params.value(StepParam::COLUMN_LIST).toStringList(),
             QStringList{"name"});
    QCOMPARE(rebuilt->wsm()->ws()->row_count(), rows);
    QCOMPARE(grid_column(rebuilt, 0), (QStringList{"ann", "bob", "cid"}));
    QVERIFY(rebuilt->has_changes());
    const int index = win->tab_holder->indexOf(rebuilt->tab_widget);
    QCOMPARE(win->tab_holder->tabText(index), name + " *");
    const QString file = dir + "/endless" + CoreDef::APP_FILE_TYPE;
    QFile::remove(file);
    QVERIFY(ws_fixture::save_as_through_dialog(win.get(), *rebuilt, file, false));
    QVERIFY(settle(rebuilt));
    QVERIFY(QFile::exists(file));
    QVERIFY(!rebuilt->has_changes());
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  // A code test stopped on a worker sheet leaves no Python running there; the sheet's worker process stays.
  void a_stopped_worker_test_ends_its_python() {
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\n", "tested.csv");
    QVERIFY(tab);
    QVERIFY(settle(tab));
    QVERIFY(api_manager_glbl().refresh_node(node).success);
    const auto [pid, mem] = node->get_worker_stat(tab->wsm()->webs_client()->worker_id());
    QVERIFY(pid.has_value());
    // The test's Python names itself: the worker may hold other Python processes, started ahead for later use.
    const QString marker = dir + "/endless_test.pid";
    QFile::remove(marker);
    const QString code = tavrix_test::endless_code_naming_its_pid(marker);
    auto job = std::make_unique<TestCodeThread>(tab, tab->wsm(), QStringLiteral("TOP"), 10, code, true, false);
    auto finish = qScopeGuard([&] {
      job->request_stop();
      job->wait();
    });
    job->start();
    qint64 python = 0;
    QVERIFY2(tavrix_test::wait_until(
                 [&] {
                   python = tavrix_test::read_pid(marker);
                   return python > 0;
                 },
                 30000),
             "the worker runs no Python");
    job->request_stop();
    QVERIFY(job->wait(30000));
    QCOMPARE(job->op_result.error_code, OPResultErrorCode::CANCELLED);
    QVERIFY(tavrix_test::wait_until([&] { return ws_fixture::gone(python); }, 10000));
    QVERIFY(!ws_fixture::gone(*pid));
  }

  // The worker's service ended under two worksheets: one "Working offline" box for the worker; once it is
  // resumed both are rebuilt there with their steps, under one "Worker process ended" box.
  void worksheets_reconnect_after_the_service_is_resumed() {
    WSWorkerLink::heart_beat_msec_for_tests = 100;
    auto reset = qScopeGuard([] { WSWorkerLink::heart_beat_msec_for_tests = 0; });
    const std::shared_ptr<CloudNode> worker = ws_fixture::launch_worker();
    QVERIFY(worker);
    WSTab* first = moved_to_worker("name,age\nbob,31\nann,25\n", "people.csv", worker);
    QVERIFY(first);
    WSTab* second = moved_to_worker("name,age\ncid,40\ndan,19\n", "others.csv", worker);
    QVERIFY(second);
    Step sort = ws_fixture::sort_step("age");
    sort.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*second, sort));
    QVERIFY(settle(second));
    const QList<int> old_ids{first->tab_id, second->tab_id};
    boxes.clear();
    const QString node_dir = api_manager_glbl().cloud_manager().node_dir(worker);
    const auto node = SimNodeLauncher::status(node_dir);
    const qint64 pid = node.pid;
    const int ws_port = node.ws_port;
    QVERIFY(pid > 0);
    QCOMPARE(::kill(-pid_t(pid), SIGKILL), 0);
    QVERIFY(tavrix_test::wait_until([&] { return ws_fixture::gone(pid); }, 10000));
    // As a user would meet it: the worksheets' connections have seen the service go.
    QVERIFY(tavrix_test::wait_until(
        [&] { return !first->wsm()->webs_client()->is_open() && !second->wsm()->webs_client()->is_open(); }, 10000));
    {
      // A command on a worksheet of the stopped service.
      Step probe = ws_fixture::sort_step("name");
      probe.run_on_node = true;
      QVERIFY(WSTabTestAccess::run_step(*first, probe));
      QVERIFY(settle(first));
      // The step's box says that the service stopped and how the worksheets come back, unless another process
      // (another test's server) took the stopped service's port meanwhile: then nothing here can be stopped.
      if (!boxes.texts().join('|').contains(Notifier::WORKER_SERVICE_STOPPED_MSG) && listened_on(ws_port))
        QSKIP("another process listens on the stopped service's port");
      QVERIFY2(boxes.texts().join('|').contains(Notifier::WORKER_SERVICE_STOPPED_MSG),
               qPrintable(boxes.texts().join('|')));
      // The heart beat's "Working offline" box may already have come during the command: it is kept.
      boxes.boxes.removeIf([](const tavrix_test::ShownBox& b) { return b.title != QLatin1String("Working offline"); });
    }
    QVERIFY(tavrix_test::wait_until(
        [&] { return first->worker_link().heart_beat_warned_user && second->worker_link().heart_beat_warned_user; },
        20000));
    QCOMPARE(boxes.titles(), QStringList{"Working offline"});
    const auto region = worker->region();
    api_manager_glbl().start_node(region, nullptr, worker->instance_id(), false, false);
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(region, nullptr, worker->instance_id(), {}, {}, false));
    QList<WSTab*> rebuilt;
    QVERIFY2(tavrix_test::wait_until(
                 [&] {
                   rebuilt.clear();
                   for (Tab* t : win->tab_registry->tab_list) {
                     auto* w = qobject_cast<WSTab*>(t);
                     if (w && !old_ids.contains(w->tab_id) && w->state() != TabState::DELETED && w->ready() &&
                         w->wsm()->node() == worker && w->wsm()->ws() && !w->replacing_current_tab_id)
                       rebuilt << w;
                   }
                   return rebuilt.size() == 2;
                 },
                 30000),
             qPrintable(boxes.titles().join('|') + " / " + boxes.texts().join('|')));
    for (WSTab* w : rebuilt) QVERIFY(settle(w));
    QTest::qWait(300);
    QVERIFY2(boxes.titles() == (QStringList{"Working offline", WSWorkerLink::WORKER_PROCESS_GONE_TITLE}),
             qPrintable(boxes.titles().join('|') + " / " + boxes.texts().join('|')));
    QStringList firsts;
    for (WSTab* w : rebuilt)
      firsts << grid_column(w, 0).join(',') + QStringLiteral(" (%1 steps)").arg(w->wsm()->ws()->step_list().size());
    firsts.sort();
    QCOMPARE(firsts, (QStringList{"bob,ann (1 steps)", "dan,cid (2 steps)"}));
  }

  // The worker process is lost again while the rebuilt worksheet replays its steps: every rebuild replays the
  // whole list, and the last one shows every step, the unsaved mark and the filtered rows.
  void losses_during_the_replay_keep_every_step_data() {
    QTest::addColumn<int>("losses");
    QTest::addColumn<int>("after_requests");  // how many requests each worker process of the worker serves
    QTest::newRow("one loss") << 1 << 5;
    QTest::newRow("a second loss early in the replay") << 2 << 2;
    QTest::newRow("a second loss late in the replay") << 2 << 5;
    QTest::newRow("two losses during replays") << 3 << 5;
  }
  void losses_during_the_replay_keep_every_step() {
    QFETCH(int, losses);
    QFETCH(int, after_requests);
    const std::shared_ptr<CloudNode> worker = ws_fixture::launch_worker();
    QVERIFY(worker);
    QByteArray csv = "name,age\n";
    for (int i = 0; i < 40; ++i) csv += "p" + QByteArray::number(i) + "," + QByteArray::number(i) + "\n";
    WSTab* tab = moved_to_worker(csv, "t40.csv", worker);
    QVERIFY(tab);
    const QString name = tab->tab_name();
    QList<Step> typed{ws_fixture::sort_step("age", false),
                      Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, "col[age] > 9"}}),
                      Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, "col[age] < 31"}})};
    for (Step& s : typed) {
      s.run_on_node = true;
      QVERIFY(WSTabTestAccess::run_step(*tab, s));
      QVERIFY(settle(tab));
    }
    QCOMPARE(tab->wsm()->ws()->step_list().size(), 4);
    // Every worker process of this worker is dropped after its first requests: the next step loses the
    // process, and so does each replay until the fault is cleared at the rebuild that is to get through.
    const QString faults = SimEnv::root() + QStringLiteral("/faults.json");
    auto clear = qScopeGuard([&] {
      QFile::remove(faults);
      WSWorkerLink::reconfigure_observer_for_tests = nullptr;
    });
    const auto write_faults = [&] {
      QFile f(faults);
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
      f.write(QJsonDocument(
                  QJsonObject{{"drop_worker_after_requests", QJsonObject{{worker->instance_id(), after_requests}}}})
                  .toJson());
      return true;
    };
    QVERIFY(write_faults());
    int rebuilds = 0;
    QList<int> replayed;
    const auto live_tabs = [&] {
      QList<QPointer<WSTab>> live;
      for (Tab* t : win->tab_registry->tab_list) {
        auto* w = qobject_cast<WSTab*>(t);
        if (w && w->state() != TabState::DELETED && w->wsm()->node() == worker) live << w;
      }
      return live;
    };
    // Commands given while the worksheet is lost or rebuilt: a step is refused with a word, undo and redo too.
    // The later presses reach only a worksheet still in its rebuild: on the one that is back, undo is the user's.
    Step late(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, "col[age] != 11"}});
    late.run_on_node = true;
    int refused = 0;
    const auto press_undo_redo = [&] {
      for (const QPointer<WSTab>& w : live_tabs()) {
        if (!w || !WSTabTestAccess::rebuilding(*w)) continue;
        w->on_undo();
        if (w) w->on_redo();
      }
    };
    // Destroyed before the locals the presses reach: a press still pending when the test ends is dropped.
    QObject presses;
    WSWorkerLink::reconfigure_observer_for_tests = [&](const ConnConfPtr&, const SamplingSettings&,
                                                       const std::shared_ptr<CloudNode>&, const QList<Step>& steps) {
      replayed << int(steps.size());
      if (++rebuilds == losses) QFile::remove(faults);
      for (const QPointer<WSTab>& w : live_tabs())
        if (w && !WSTabTestAccess::run_step(*w, late)) ++refused;
      press_undo_redo();
      for (int ms : {20, 60, 150, 400}) QTimer::singleShot(ms, &presses, press_undo_redo);
    };
    boxes.clear();
    Step more(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, "col[age] != 20"}});
    more.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, more));
    WSTab* last = nullptr;
    QVERIFY2(tavrix_test::wait_until(
                 [&] {
                   QList<WSTab*> live;
                   for (Tab* t : win->tab_registry->tab_list) {
                     auto* w = qobject_cast<WSTab*>(t);
                     if (w && w->state() != TabState::DELETED && w->wsm()->node() == worker) live << w;
                   }
                   last = live.size() == 1 && rebuilds >= losses && live.first()->ready() &&
                                  !WSTabTestAccess::rebuilding(*live.first())
                              ? live.first()
                              : nullptr;
                   return last && settle(last);
                 },
                 30000),
             qPrintable(boxes.texts().join('|')));
    QTest::qWait(300);
    QCOMPARE(rebuilds, losses);
    QVERIFY(last->state() != TabState::DELETED);
    QCOMPARE(last->tab_name(), name);
    // Each rebuild was handed the whole list: the three typed steps and the one the loss caught.
    QCOMPARE(replayed, QList<int>(losses, 4));
    QStringList kinds;
    for (const Step& s : last->wsm()->ws()->step_list()) kinds << to_string(s.step_type);
    QCOMPARE(kinds.size(), 5);
    QCOMPARE(last->wsm()->ws()->step_list().last().step_params.value(StepParam::FILTER_EXPRESSION).toString(),
             QStringLiteral("col[age] != 20"));
    QVERIFY(last->has_changes());
    // Ages 10..30 without 20.
    QCOMPARE(last->wsm()->ws()->df()->row_count(), 20);
    QCOMPARE(last->grid_model->rowCount(), 20);
    QVERIFY(refused >= losses);
    QVERIFY2(boxes.texts().join('|').contains(WSTabCore::REBUILDING_MSG), qPrintable(boxes.texts().join('|')));
  }

  // The worker process is lost after it took a step but before its state reached the worksheet's list (the
  // state poll is slow, the process is killed meanwhile): the rebuild applies that step too.
  void a_step_taken_before_the_loss_is_replayed() {
    const std::shared_ptr<CloudNode> worker = ws_fixture::launch_worker();
    QVERIFY(worker);
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\ncid,40\n", "people.csv", worker);
    QVERIFY(tab);
    QVERIFY(settle(tab));
    const QString faults = SimEnv::root() + QStringLiteral("/faults.json");
    auto clear = qScopeGuard([&] { QFile::remove(faults); });
    {
      QFile f(faults);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(QJsonDocument(QJsonObject{{"slow_requests_ms", QJsonObject{{"GetWSStateRequest", 4000}}}}).toJson());
    }
    QVERIFY(api_manager_glbl().refresh_node(worker).success);
    const auto [pid, mem] = worker->get_worker_stat(tab->wsm()->webs_client()->worker_id());
    QVERIFY(pid.has_value());
    const int old_id = tab->tab_id;
    Step filter(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, "col[age] > 26"}});
    filter.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, filter));
    // The worker has taken the step and sleeps over the state request.
    QTest::qWait(1500);
    QFile::remove(faults);
    QCOMPARE(::kill(pid_t(*pid), SIGKILL), 0);
    WSTab* rebuilt = ws_fixture::replacement_tab(*win, old_id, worker);
    QVERIFY2(rebuilt, qPrintable(boxes.texts().join('|')));
    QVERIFY2(tavrix_test::wait_until(
                 [&] { return rebuilt->ready() && !WSTabTestAccess::rebuilding(*rebuilt) && settle(rebuilt); }, 30000),
             qPrintable(boxes.texts().join('|')));
    const QList<Step> steps = rebuilt->wsm()->ws()->step_list();
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps.last().step_params.value(StepParam::FILTER_EXPRESSION).toString(), QStringLiteral("col[age] > 26"));
    QCOMPARE(grid_column(rebuilt, 0), (QStringList{"bob", "cid"}));
  }

  // One worker drop (every worker process dropped after two requests, one filter typed): one message, no box
  // from the replacements that could not load, no clean-up box for processes already gone, and one tab at the
  // end with every step.
  void one_drop_one_message() {
    const std::shared_ptr<CloudNode> worker = ws_fixture::launch_worker();
    QVERIFY(worker);
    QByteArray csv = "name,age\n";
    for (int i = 0; i < 200; ++i) csv += "p" + QByteArray::number(i) + "," + QByteArray::number(i) + "\n";
    WSTab* tab = moved_to_worker(csv, "t10k.csv", worker);
    QVERIFY(tab);
    QVERIFY(settle(tab));
    const QString name = tab->tab_name();
    const QString faults = SimEnv::root() + QStringLiteral("/faults.json");
    auto clear = qScopeGuard([&] {
      QFile::remove(faults);
      WSWorkerLink::reconfigure_observer_for_tests = nullptr;
    });
    {
      QFile f(faults);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(
          QJsonDocument(QJsonObject{{"drop_worker_after_requests", QJsonObject{{worker->instance_id(), 2}}}}).toJson());
    }
    int rebuilds = 0;
    WSWorkerLink::reconfigure_observer_for_tests = [&](const ConnConfPtr&, const SamplingSettings&,
                                                       const std::shared_ptr<CloudNode>&, const QList<Step>&) {
      if (++rebuilds == 2) QFile::remove(faults);
    };
    const auto live_tabs = [&] {
      QList<WSTab*> live;
      for (Tab* t : win->tab_registry->tab_list) {
        auto* w = qobject_cast<WSTab*>(t);
        if (w && w->state() != TabState::DELETED && w->wsm()->node() == worker) live << w;
      }
      return live;
    };
    boxes.clear();
    Step filter(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, "col[age] > 149"}});
    filter.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, filter));
    WSTab* last = nullptr;
    QVERIFY2(tavrix_test::wait_until(
                 [&] {
                   const QList<WSTab*> live = live_tabs();
                   last = live.size() == 1 && rebuilds >= 2 && live.first()->ready() &&
                                  !WSTabTestAccess::rebuilding(*live.first())
                              ? live.first()
                              : nullptr;
                   return last && settle(last);
                 },
                 60000),
             qPrintable(boxes.texts().join('|')));
    // Clean-ups of the replaced worksheets end after the last tab is back.
    QTest::qWait(1500);
    QVERIFY2(boxes.texts().size() == 1, qPrintable(boxes.texts().join('|')));
    QCOMPARE(boxes.titles(), QStringList{WSWorkerLink::WORKER_PROCESS_GONE_TITLE});
    QCOMPARE(live_tabs().size(), 1);
    QCOMPARE(last->tab_name(), name);
    QCOMPARE(last->wsm()->ws()->step_list().size(), 2);
    QCOMPARE(last->grid_model->rowCount(), 50);
  }

  // A worksheet saved from a worker by an older version (its file names no worker), reopened: one true message,
  // the worker chosen for its source loads it there with its steps, and only worker paths are shown.
  void worksheet_saved_from_a_worker_reopens_data() {
    QTest::addColumn<bool>("include_data");
    QTest::newRow("with its data") << true;
    QTest::newRow("without data") << false;
  }
  void worksheet_saved_from_a_worker_reopens() {
    QFETCH(bool, include_data);
    WSTab* tab = moved_to_worker("name,age\nbob,31\nann,25\ncid,40\n");
    QVERIFY(tab);
    Step sort = ws_fixture::sort_step("name");
    sort.run_on_node = true;
    QVERIFY(WSTabTestAccess::run_step(*tab, sort));
    QVERIFY(settle(tab));
    const QString file = dir + (include_data ? "/from_worker_data.tvxw" : "/from_worker.tvxw");
    QVERIFY(ws_fixture::save_as_through_dialog(win.get(), *tab, file, include_data));
    QVERIFY(settle(tab));
    QVERIFY(QFile::exists(file));
    QVERIFY(without_worker_record(file));
    const int closed = tab->tab_id;
    win->tab_registry->delete_tab(tab);
    QVERIFY(tavrix_test::wait_until(
        [&] {
          Tab* old = win->tab_registry->get_tab(closed);
          return !old || old->state() == TabState::DELETED;
        },
        10000));
    QTest::qWait(200);
    boxes.clear();
    boxes.answers = {QMessageBox::Yes};
    tavrix_test::WSServiceAnswers& dialogs = fakes.on;
    const tavrix_test::WSServiceAnswers real = dialogs;
    auto restore = qScopeGuard([&] { dialogs = real; });
    QStringList shown_sources;
    dialogs.verify_wn_is_active = [] { return true; };
    dialogs.cloud_worker_config = [&](QWidget*, int, ConnConfPtr conn_conf, std::shared_ptr<SamplingSettings> sampling,
                                      CloudWorkerConfigTask task, std::shared_ptr<CloudNode>, std::optional<int>,
                                      const std::function<void(const CloudWorkerConfigChoice&)>& ok) {
      shown_sources << (conn_conf ? conn_conf->friendly_long_desc() : QString());
      CloudWorkerConfigChoice choice;
      choice.selected_node = node;
      choice.sampling_settings = *sampling;
      choice.conn_conf = conn_conf;
      choice.task = task;
      ok(choice);
    };
    QVERIFY(open_file(file));
    // The answer rebuilds the opened tab on the worker (the worker's earlier tab is closed).
    WSTab* rebuilt = nullptr;
    QVERIFY2(tavrix_test::wait_until(
                 [&] {
                   for (Tab* t : win->tab_registry->tab_list) {
                     auto* w = qobject_cast<WSTab*>(t);
                     if (w && w->state() != TabState::DELETED && w->wsm()->node() == node && w->ready() &&
                         w->wsm()->ws() && !w->replacing_current_tab_id)
                       rebuilt = w;
                   }
                   return rebuilt != nullptr;
                 },
                 30000),
             qPrintable(boxes.texts().join('|') + '|' + shown_sources.join('|')));
    QVERIFY(settle(rebuilt));
    const QString all = boxes.texts().join('|') + '|' + shown_sources.join('|');
    QVERIFY2(!boxes.titles().contains("Loaded with warnings"), qPrintable(all));
    QVERIFY2(!all.contains("Worksheet is busy"), qPrintable(all));
    QVERIFY2(!all.contains(SimEnv::root()), qPrintable(all));
    QCOMPARE(shown_sources.size(), 1);
    QVERIFY2(shown_sources.first().contains("/home/ubuntu/uploads/people.csv"), qPrintable(all));
    QCOMPARE(boxes.titles().count("Load data from its original source?"), 1);
    const int at = boxes.titles().indexOf("Load data from its original source?");
    // A worker's worksheet keeps its rows on the worker: the file holds none, and the question says so.
    QVERIFY2(boxes.texts()[at].startsWith(WSWorkerLink::NO_CACHED_DATA_QUESTION), qPrintable(boxes.texts()[at]));
    QCOMPARE(grid_column(rebuilt, 0), (QStringList{"ann", "bob", "cid"}));
    QCOMPARE(rebuilt->wsm()->ws()->step_list().size(), 2);
    for (const Step& st : rebuilt->wsm()->ws()->step_list())
      QVERIFY2(!QString::fromUtf8(QJsonDocument(st.to_dict(SecretForm::CLEAR)).toJson()).contains(SimEnv::root()),
               "a step names a path of this machine");
  }

  // A worksheet saved from a worker reopens on that worker (same instance) when it runs again after a stop, with
  // no question and no pick; when the worker stays stopped the file opens as before, saying what it needs.
  void worksheet_reopens_on_its_running_worker_data() {
    QTest::addColumn<bool>("resumed");
    QTest::addColumn<bool>("include_data");
    QTest::newRow("worker resumed") << true << false;
    QTest::newRow("worker resumed, file with data") << true << true;
    QTest::newRow("worker stopped") << false << false;
  }
  void worksheet_reopens_on_its_running_worker() {
    QFETCH(bool, resumed);
    QFETCH(bool, include_data);
    const std::shared_ptr<CloudNode> worker = ws_fixture::launch_worker();
    QVERIFY(worker);
    const QString file = saved_from_worker(
        worker, QStringLiteral("own_worker_%1_%2.tvxw").arg(int(resumed)).arg(int(include_data)), include_data);
    QVERIFY(!file.isEmpty());
    const QString instance_id = worker->instance_id();
    const auto region = worker->region();
    api_manager_glbl().stop_node(region, nullptr, instance_id);
    QCOMPARE(worker->state(), NodeState::STOPPED);
    if (resumed) {
      api_manager_glbl().start_node(region, nullptr, instance_id, false, false);
      QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(region, nullptr, instance_id, {}, {}, false));
      QCOMPARE(worker->instance_id(), instance_id);
    }
    boxes.clear();
    boxes.answers = {QMessageBox::No};
    tavrix_test::WSServiceAnswers& dialogs = fakes.on;
    const tavrix_test::WSServiceAnswers real = dialogs;
    auto restore = qScopeGuard([&] { dialogs = real; });
    int picks = 0;
    dialogs.verify_wn_is_active = [] { return true; };
    dialogs.cloud_worker_config = [&](QWidget*, int, ConnConfPtr, std::shared_ptr<SamplingSettings>,
                                      CloudWorkerConfigTask, std::shared_ptr<CloudNode>, std::optional<int>,
                                      const std::function<void(const CloudWorkerConfigChoice&)>&) { ++picks; };
    WSTab* opened = open_file(file);
    QVERIFY(opened);
    if (!resumed) {
      QVERIFY(tavrix_test::wait_until([&] { return boxes.titles().contains("Load data from its original source?"); },
                                      5000));
      QTest::qWait(300);
      QVERIFY(opened->state() != TabState::DELETED);
      QVERIFY2(opened->row_count_text().contains("it needs a Cloud Worker"), qPrintable(opened->row_count_text()));
      QVERIFY(!live_tab_on(worker));
      QCOMPARE(picks, 0);
      return;
    }
    WSTab* rebuilt = nullptr;
    QVERIFY2(tavrix_test::wait_until([&] { return (rebuilt = live_tab_on(worker)) != nullptr; }, 30000),
             qPrintable(boxes.titles().join('|') + " / " + boxes.texts().join('|')));
    QVERIFY(settle(rebuilt));
    QCOMPARE(picks, 0);
    QVERIFY2(!boxes.titles().contains("Load data from its original source?"), qPrintable(boxes.titles().join('|')));
    QCOMPARE(grid_column(rebuilt, 0), (QStringList{"ann", "bob", "cid"}));
    QCOMPARE(rebuilt->wsm()->ws()->step_list().size(), 2);
    QVERIFY2(!rebuilt->row_count_text().contains("needs a Cloud Worker"), qPrintable(rebuilt->row_count_text()));
  }

  // A worksheet saved from a worker that is stopped when the file is reopened: the question names that worker;
  // resumed from the question or from the Cloud Workers tab, the waiting tab loads there with its steps.
  void worksheet_offers_its_stopped_worker_data() {
    QTest::addColumn<bool>("resume_from_question");
    QTest::newRow("resumed from the question") << true;
    QTest::newRow("resumed from the Cloud Workers tab") << false;
  }
  void worksheet_offers_its_stopped_worker() {
    QFETCH(bool, resume_from_question);
    const std::shared_ptr<CloudNode> worker = ws_fixture::launch_worker();
    QVERIFY(worker);
    const QString file =
        saved_from_worker(worker, QStringLiteral("stopped_worker_%1.tvxw").arg(int(resume_from_question)), false);
    QVERIFY(!file.isEmpty());
    const QString instance_id = worker->instance_id();
    const auto region = worker->region();
    api_manager_glbl().stop_node(region, nullptr, instance_id);
    QCOMPARE(worker->state(), NodeState::STOPPED);
    const auto resume = [region, instance_id] {
      api_manager_glbl().start_node(region, nullptr, instance_id, false, false);
      // Ready a moment later, as the manager's wait job reports it.
      QTimer::singleShot(200, [region, instance_id] {
        api_manager_glbl().wait_until_node_to_be_ready(region, nullptr, instance_id, {}, {}, false);
      });
    };
    boxes.clear();
    boxes.answers = {resume_from_question ? QMessageBox::Yes : QMessageBox::No, QMessageBox::No};
    tavrix_test::WSServiceAnswers& dialogs = fakes.on;
    const tavrix_test::WSServiceAnswers real = dialogs;
    auto restore = qScopeGuard([&] { dialogs = real; });
    int picks = 0;
    QList<std::shared_ptr<CloudNode>> started;
    dialogs.verify_wn_is_active = [] { return true; };
    dialogs.cloud_worker_config = [&](QWidget*, int, ConnConfPtr, std::shared_ptr<SamplingSettings>,
                                      CloudWorkerConfigTask, std::shared_ptr<CloudNode>, std::optional<int>,
                                      const std::function<void(const CloudWorkerConfigChoice&)>&) { ++picks; };
    dialogs.start_worker = [&](const std::shared_ptr<CloudNode>& n) {
      started << n;
      resume();
    };
    const QString title = WSWorkerLink::RESUME_SAVED_WORKER_TITLE.arg(worker->name());
    WSTab* opened = open_file(file);
    QVERIFY(opened);
    QVERIFY2(tavrix_test::wait_until([&] { return boxes.titles().contains(title); }, 5000),
             qPrintable(boxes.titles().join('|')));
    const QString asked = boxes.texts()[boxes.titles().indexOf(title)];
    QVERIFY2(asked.contains(worker->name()) && asked.contains("stopped"), qPrintable(asked));
    if (resume_from_question) {
      QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 5000);
      QCOMPARE(started.first()->instance_id(), instance_id);
      QVERIFY2(!boxes.titles().contains("Load data from its original source?"), qPrintable(boxes.titles().join('|')));
    } else {
      // What is offered today follows; the tab keeps waiting for its worker.
      QVERIFY(tavrix_test::wait_until([&] { return boxes.titles().contains("Load data from its original source?"); },
                                      5000));
      QTest::qWait(1500);
      QVERIFY(opened->state() != TabState::DELETED);
      QVERIFY(!live_tab_on(worker));
      QVERIFY(started.isEmpty());
      resume();
    }
    WSTab* rebuilt = nullptr;
    QVERIFY2(tavrix_test::wait_until([&] { return (rebuilt = live_tab_on(worker)) != nullptr; }, 30000),
             qPrintable(boxes.titles().join('|') + " / " + boxes.texts().join('|')));
    QVERIFY(settle(rebuilt));
    QCOMPARE(picks, 0);
    QCOMPARE(rebuilt->wsm()->node()->instance_id(), instance_id);
    QCOMPARE(grid_column(rebuilt, 0), (QStringList{"ann", "bob", "cid"}));
    QCOMPARE(rebuilt->wsm()->ws()->step_list().size(), 2);
    QCOMPARE(boxes.titles().count(title), 1);
  }

  // A SQL table read with Top 10: the note names the sample, with the total when the worker read every row and
  // without it when the worker stopped at the sample's size, and offers every row.
  void a_sql_sample_says_so_and_loads_all_rows_data() {
    QTest::addColumn<bool>("worker_reads_sample");
    QTest::addColumn<QString>("note");
    QTest::newRow("worker reads every row") << false << "10 of 10,000 rows (sample: Top).";
    QTest::newRow("worker reads 10 rows") << true << "10 rows (sample: Top 10).";
  }
  void a_sql_sample_says_so_and_loads_all_rows() {
    QFETCH(bool, worker_reads_sample);
    QFETCH(QString, note);
    QDir().mkpath(node_home + "/data");
    const QString db = node_home + "/data/t10k.db";
    QFile::remove(db);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {db, QStringLiteral("CREATE TABLE t (id INTEGER, name TEXT);"
                                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                                     "INSERT INTO t SELECT i, 'n' || i FROM n;")});
    QVERIFY(sqlite.waitForFinished(30000));
    QCOMPARE(sqlite.exitCode(), 0);
    auto conf = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
    conf->database_file = QStringLiteral("/home/ubuntu/data/t10k.db");
    conf->sql_query = QStringLiteral("select * from t order by id");
    // As the explorer hands a Top 10 over: the source carries the sampling too.
    auto settings = std::make_shared<SamplingSettings>(SamplingSettings::create_default_instance());
    settings->change_with_sample_size_app(10, worker_reads_sample);
    conf->sampling_method = settings->sampling_technique;
    conf->sample_size_app = settings->sample_size_app;
    conf->sample_size = settings->sample_size_node;
    auto eng_conf = std::make_shared<EngConf>(settings->create_eng_conf());
    TabManagerTestAccess::explore_2_ok(*win->tab_registry,
                                       Explore2Result(conf, node->region(), node, eng_conf, settings));
    WSTab* tab = nullptr;
    QVERIFY(tavrix_test::wait_until(
        [&] {
          tab = current();
          return tab && tab->wsm()->node() == node && tab->ready() && tab->wsm()->ws() && tab->wsm()->ws()->df();
        },
        30000));
    QVERIFY(settle(tab));
    QCOMPARE(tab->wsm()->ws()->df()->row_count(), qint64(10));
    QVERIFY2(tab->shows_sample(), qPrintable(tab->row_count_text()));
    QCOMPARE(tab->row_count_text(), note);
    QLabel* label = tab->ui->row_count_label;
    QVERIFY2(label->text().contains(QStringLiteral(">Load all rows</a>")), qPrintable(label->text()));
    emit label->linkActivated(WSTab::LOAD_ALL_ROWS_LINK);
    WSTab* full = nullptr;
    QVERIFY2(tavrix_test::wait_until(
                 [&] {
                   full = current();
                   return full && full != tab && full->ready() && tab->state() == TabState::DELETED &&
                          full->wsm()->ws() && full->wsm()->ws()->df();
                 },
                 60000),
             qPrintable(boxes.texts().join('|')));
    QVERIFY(settle(full));
    QCOMPARE(full->wsm()->ws()->df()->row_count(), qint64(10000));
    QVERIFY(!full->shows_sample());
    QCOMPARE(full->row_count_text(), QStringLiteral("10,000 rows"));
  }

  // A worksheet file whose data was read on a worker asks whether to load fresh data from there.
  void worksheet_file_asks_for_its_original_source_data() {
    QTest::addColumn<QString>("source");  // node | local
    QTest::addColumn<bool>("asked");
    QTest::newRow("read on a worker") << "node" << true;
    QTest::newRow("read from a local file") << "local" << false;
  }
  void worksheet_file_asks_for_its_original_source() {
    QFETCH(QString, source);
    QFETCH(bool, asked);
    const QString csv = tavrix_test::write_file(dir, "src.csv", "name,age\nbob,31\n");
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(csv)).success);
    if (source == "node") {
      QList<Step> steps = wsm->ws()->step_list();
      steps.first().step_params.insert(
          StepParam::CONN_CONF,
          QVariant::fromValue<ConnConfPtr>(std::make_shared<NodeFileConnConf>("/home/ubuntu/src.csv")));
      wsm->update_steps(steps);
    }
    const QString file = dir + "/saved_" + source + ".tvxw";
    wsm->save_ws_to_local_path(file, true);
    wsm->delete_();
    boxes.answers << QMessageBox::Yes;
    // Yes opens the worker configuration for the original source.
    tavrix_test::WSServiceAnswers& dialogs = fakes.on;
    const tavrix_test::WSServiceAnswers real = dialogs;
    QList<CloudWorkerConfigTask> opened;
    dialogs.verify_wn_is_active = [] { return true; };
    dialogs.cloud_worker_config = [&](QWidget*, int, ConnConfPtr, std::shared_ptr<SamplingSettings>,
                                      CloudWorkerConfigTask task, std::shared_ptr<CloudNode>, std::optional<int>,
                                      const std::function<void(const CloudWorkerConfigChoice&)>&) { opened << task; };
    WSTab* tab = open_file(file);
    // The question follows the load's hand-back.
    if (asked)
      QVERIFY(tavrix_test::wait_until([&] { return !opened.isEmpty(); }, 5000));
    else
      QTest::qWait(200);
    dialogs = real;
    QVERIFY(tab);
    QCOMPARE(boxes.titles().contains("Load data from its original source?"), asked);
    if (asked) {
      const int at = boxes.titles().indexOf("Load data from its original source?");
      QVERIFY(boxes.texts()[at].contains(
          "Would you like to load fresh data from the below data source and re-apply steps?"));
      QVERIFY(boxes.texts()[at].contains("/home/ubuntu/src.csv"));
    }
    QCOMPARE(opened, asked ? QList<CloudWorkerConfigTask>{CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE}
                           : QList<CloudWorkerConfigTask>{});
  }
};

QTEST_MAIN(TestWSTabWorker)
#include "tst_ws_tab_worker.moc"
