// One scripted session on two simulated Cloud Workers (a local container and an AWS instance), driving the
// worksheet tab's commands and jobs in a running main window: data moved to the workers, steps and state polls,
// the grid, a profile, the spreadsheet round trip with the detected-steps dialog, exports and worksheet files on
// a worker, code export, the worker lifecycle, and no process left behind.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include "common/worker_fixture.h"
#include "common/ws_fixture.h"
#include "common/ws_grid.h"
#include "common/ws_tab_driver.h"
#include "common/xl_edit.h"
#include "dialogs/steps_dialog.h"
#include "dialogs/ws_tab_dialog_forms.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "models/tvxtm.h"
#include "shell/tab_kind_registry.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tabs/web_page_tab.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/export_code_thread.h"
#include "worksheet/get_ws_state_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_request.h"

using namespace tavrixcore;

namespace {

// Both strings go into the Kubernetes region used for the code export, and the exported files are
// then searched for them. They must not occur in the session's own data, or that search would fail
// without a credential having been written.
const QString TOKEN = QStringLiteral("rt-7d1e5c0b9a");
const QString EMAIL = QStringLiteral("ana@example.org");

// A file that cannot be opened reads as an empty array, the same as an empty file, so a comparison
// with known non-empty content fails when the file is missing.
QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Base64 over the UTF-8 text keeps the line breaks and quotes of the Python code out of the
// parameter value. CODE_BLOCK_IS_ENCODED has to go with it, since it marks the value as encoded.
Step code_step(const QString& code) {
  Step s(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, QString::fromLatin1(code.toUtf8().toBase64())},
                              {StepParam::CODE_BLOCK_IS_ENCODED, true}});
  s.trusted = true;
  return s;
}

}  // namespace

// The slots share one window, one box recorder and one set of fake services. The session is a
// single slot because its sections build on the tabs, files and process ids left by earlier ones.
class TestWorkerEndToEnd : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;

  // starter is declared before win, so the window is destroyed first if both are still held when
  // the test object goes.
  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  // Titles and texts collect here until clear() is called, so a section that expects one exact
  // box, or none, clears the recorder first.
  tavrix_test::BoxRecorder boxes{QMessageBox::No};
  QString dir;
  // The xl_prep hook reads this when the command asks for a choice, so it has to be set before
  // on_xl_prep() is called.
  std::optional<XLPrepChoice> xl_answer;

  WSTab* replacement(int old_id, const std::shared_ptr<CloudNode>& node) {
    return ws_fixture::replacement_tab(*win, old_id, node);
  }

  // Reads through the grid model rather than the frame, so the checks cover what the grid shows.
  // An unknown column gives an empty list, which then fails the comparison with the expected
  // names.
  QStringList grid_column(WSTab* tab, const QString& name) {
    const int c = tab->wsm()->ws()->df()->column_index(name);
    QStringList out;
    if (c < 0) return out;
    for (int r = 0; r < tab->grid_model->rowCount(); ++r)
      out << tab->grid_model->data(tab->grid_model->index(r, c)).toString();
    return out;
  }

  // The rows the worker holds for the tab, as CSV.
  static QString worker_rows(WSTab* tab) {
    // Asks the worker itself instead of using the tab's copy. A failed request gives an empty
    // string, and the trimming drops the last line break so that the text can be compared with a
    // trimmed file.
    auto [df, r] = api_manager_glbl().get_df(tab->wsm()->webs_client(), GetDFRequest(QStringLiteral("ALL"), {}));
    return r.success && df ? df->to_csv().trimmed() : QString();
  }

  // The process id comes from the node's statistics, which are refreshed first because a worker
  // that has just started may not be in them yet. 0 stands for a failed refresh or an unknown
  // process, so callers check for a value above 0.
  static qint64 worker_pid(WSTab* tab) {
    const auto node = tab->wsm()->node();
    if (!api_manager_glbl().refresh_node(node).success) return 0;
    return node->get_worker_stat(tab->wsm()->webs_client()->worker_id()).first.value_or(0);
  }

  // Answers the detected-steps dialog: its title and the commands it lists, then OK.
  void accept_detected_steps(QString* title, QList<StepType>* types) {
    // Has to be called before the command that opens the dialog. The two pointers are kept until
    // the dialog appears, so the variables behind them must live that long.
    ws_fixture::on_next_dialog<StepsDialog>(this, [title, types](StepsDialog* d) {
      *title = d->windowTitle();
      // Types are appended to the list, not replaced, so a caller that uses the same list again
      // clears it first.
      for (const Step& s : d->updated_step_list) *types << s.step_type;
      d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    });
  }

 private slots:
  void initTestCase() {
    WebPageWidget::use_system_browser = true;
    // The offscreen desktop has no browser: one that starts stands in for it.
    WebPageTab::open_url = [](const QUrl&) { return true; };
    tavrix_test::fast_simulation();
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    fakes.install();
    BusyNotificationThread::set_wait_msec_for_tests(50);
    dir = tavrix_test::temp_dir(QStringLiteral("worker_e2e"));
    // The hooks and fake services are in place before the window starts, so code that runs during
    // start-up already meets them.
    QVERIFY(ws_fixture::start_window(starter, win));
    tavrix_test::WSServiceAnswers& d = fakes.on;
    d.clear_dialogs();
    d.xl_prep = [this](QWidget*, const QString&, qint64, bool) { return xl_answer; };
    d.verify_wn_is_active = [] { return true; };
  }

  void cleanupTestCase() {
    // win is null when set-up stopped before the window was built. The window closes before the
    // workers are stopped, so that no tab is left open on a worker that has ended.
    if (win) ws_fixture::close_window(starter, win);
    QVERIFY(ws_fixture::stop_all_workers());
  }

  // A failing QVERIFY or QCOMPARE returns from this slot, so the later sections do not run and
  // cleanupTestCase has to stop whatever workers are left.
  void session_on_two_workers() {
    // ---- two workers, ready
    const auto lc = ws_fixture::launch_worker(false);
    const auto aws = ws_fixture::launch_worker(true);
    QVERIFY(lc && aws);
    QVERIFY(lc->ready() && aws->ready());
    QVERIFY(lc->is_local_container() && aws->is_aws_ami());
    // The home folders are the host side of /home/ubuntu on the workers:
    // /home/ubuntu/uploads/people.csv on the local container is lc_home + "/uploads/people.csv"
    // here. This lets the test check a worker's files directly.
    const QString lc_home = ws_fixture::node_home(lc);
    const QString aws_home = ws_fixture::node_home(aws);
    // Index 0 is the process of the local-container worksheet and index 1 that of the AWS
    // worksheet. The checks after closing the tabs rely on this order.
    QList<qint64> worker_pids;

    // ---- a CSV moved to the local-container worker: uploaded, then loaded there by the replacement tab
    const QString csv =
        tavrix_test::write_file(dir, "people.csv", "id,name,score\n1,bob,1.0\n2,ann,\n3,cid,3.0\n4,dan,4.0\n");
    WSTab* local = ws_fixture::open_file(*win, csv);
    QVERIFY(local);
    local->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(csv),
                                       std::make_shared<const SamplingSettings>(), lc, true);
    // The move ends in a new tab on the worker, found by the old tab's id and the node. From here
    // on the session uses the new tab in place of the old one.
    WSTab* tab = replacement(local->tab_id, lc);
    QVERIFY(tab);
    QVERIFY(boxes.titles().contains("Upload completed"));
    QVERIFY2(boxes.texts().join('|').contains("New file location on Cloud Worker: /home/ubuntu/uploads/people.csv"),
             qPrintable(boxes.texts().join('|')));
    QCOMPARE(read_all(lc_home + "/uploads/people.csv"), read_all(csv));
    // worker_pid() dereferences the client, so its presence is checked first.
    QVERIFY(tab->wsm()->webs_client());
    worker_pids << worker_pid(tab);
    QVERIFY(worker_pids.last() > 0);
    QCOMPARE(grid_column(tab, "name"), (QStringList{"bob", "ann", "cid", "dan"}));

    // ---- an in-memory frame moved to the AWS worker through a temporary CSV
    const int before = win->tab_registry->tab_list.size();
    session_state_glbl().signal_hub->on_open_tab(table_tab_opening(
        DataFrame::read_csv_text(QStringLiteral("name,age\nzed,1\namy,2\n")), QStringLiteral("mem frame")));
    // The lambda sets this again at each try, because the current tab can still be the earlier
    // one. The cast gives null for a tab of another kind, and the tab count must have grown, so
    // the old worksheet tab cannot be taken for the new one.
    WSTab* mem = nullptr;
    QVERIFY(tavrix_test::wait_until(
        [&] {
          mem = qobject_cast<WSTab*>(win->tab_registry->get_current_tab());
          return win->tab_registry->tab_list.size() > before && mem && mem->ready() && mem->wsm()->ws();
        },
        30000));
    // Drops the "Upload completed" box of the first move, so that the check below can be met only
    // by this one.
    boxes.clear();
    mem->start_reconfigure_worksheet(std::make_shared<InMemoryConnConf>(QString(), mem->wsm()->ws()->df()),
                                     std::make_shared<const SamplingSettings>(), aws, true);
    WSTab* aws_tab = replacement(mem->tab_id, aws);
    QVERIFY(aws_tab);
    QVERIFY(boxes.titles().contains("Upload completed"));
    // The frame's title "mem frame" becomes the file name mem_frame.csv. Skipping empty parts
    // ignores the line break at the end of the file.
    QCOMPARE(QString::fromUtf8(read_all(aws_home + "/uploads/mem_frame.csv")).split('\n', Qt::SkipEmptyParts),
             (QStringList{"name,age", "zed,1", "amy,2"}));
    QCOMPARE(grid_column(aws_tab, "name"), (QStringList{"zed", "amy"}));
    worker_pids << worker_pid(aws_tab);
    QVERIFY(worker_pids.last() > 0);

    // ---- steps through the on-worker queue: a sort, then the polynomial fill that runs only on the worker
    boxes.clear();
    // Descending by id gives 4, 3, 2, 1, hence dan, cid, ann, bob.
    QVERIFY(ws_grid::sort_by(*tab, "id", false));
    QVERIFY(ws_fixture::settle(*win, tab));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    QCOMPARE(grid_column(tab, "name"), (QStringList{"dan", "cid", "ann", "bob"}));
    // The ascending order has to be restored, because the polynomial fill works on neighbouring
    // rows and expects them in natural order.
    QVERIFY(ws_grid::sort_by(*tab, "id"));
    QVERIFY(ws_fixture::settle(*win, tab));
    // Counted after both sorts, so that the fill alone accounts for the one additional step.
    const int before_fill = tab->wsm()->ws()->step_list().size();
    // The fill command works on the selected columns. The list is changed by reference, which
    // leaves score as the sole selection with order 0 and gives the others -1.
    for (ColViewStat& c : tab->wsm()->ws()->col_view_stat_list()) {
      c.is_selected = c.col_name == "score";
      c.select_order = c.is_selected ? 0 : -1;
    }
    // The answer is registered before on_handle_missing() opens the dialog. The text has to match
    // the option's wording exactly.
    ws_fixture::on_next_dialog<QInputDialog>(this, [](QInputDialog* d) {
      d->setTextValue("Polynomial interpolation (needs to be sorted in natural order)");
      d->accept();
    });
    tab->on_handle_missing();
    QVERIFY(ws_fixture::settle(*win, tab));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    QCOMPARE(tab->wsm()->ws()->step_list().size(), before_fill + 1);
    QVERIFY(tab->wsm()->ws()->step_list().last().run_on_node);
    // In id order the scores are 1, missing, 3, 4. The known points (0, 1), (2, 3) and (3, 4) lie
    // on a straight line, so the filled value at row 1 is 2.0.
    QCOMPARE(grid_column(tab, "score").at(1).toDouble(), 2.0);

    // ---- the state poll waits while the worker is busy; the grid shows the worker's rows afterwards
    // A code step is sent from the code tab, not from the grid.
    QVERIFY(WSTabTestAccess::run_step(
        *tab, code_step("import time\n\ndef slow(df):\n    time.sleep(1.5)\n    return df[df['id'] > 1]\n")));
    // The sleep of 1.5 seconds in the step holds the worker busy long enough for a separate poll
    // to see it. If the tab became ready first, the loop would end with this still false and the
    // check after it would fail.
    bool seen_busy = false;
    while (!seen_busy && !tab->ready()) {
      GetWSStateThread peek(this, tab->wsm(), false, std::nullopt, false);
      peek.start();
      QVERIFY(peek.wait(30000));
      // An empty optional does not equal true, so a poll that brought back no busy state does not
      // count as a sighting.
      seen_busy = peek.node_ws_is_busy == true;
      // The tab's own poll has not ended while the worker is busy.
      if (seen_busy) QVERIFY(!tab->ready());
      // peek.wait() blocks this thread without handling events. The wait here runs the event loop,
      // so that the tab's own poll can make progress.
      QTest::qWait(50);
    }
    QVERIFY(seen_busy);
    QVERIFY(ws_fixture::settle(*win, tab));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    // The step keeps rows with id > 1, which removes bob and leaves ids 2, 3 and 4.
    QCOMPARE(grid_column(tab, "name"), (QStringList{"ann", "cid", "dan"}));
    QCOMPARE(tab->grid_model->rowCount(), 3);
    QCOMPARE(tab->wsm()->ws()->df()->to_csv().trimmed(), worker_rows(tab));

    // ---- a profile written on the worker as static HTML
    QString profile_uuid;
    // Connected before the command runs, so that the signal cannot be missed. The handler holds a
    // reference to a local variable and is disconnected once the id has arrived.
    auto profile_conn = connect_to_on_create_profiling_tab(
        *session_state_glbl().signal_hub,
        [&](SignalRegistry::CloudNodePtr, QString, QString uuid) { profile_uuid = uuid; });
    tab->on_profile();
    QVERIFY(tavrix_test::wait_until([&] { return !profile_uuid.isEmpty(); }, 30000));
    QObject::disconnect(profile_conn);
    const QString html_path = lc_home + "/.tavrix/profiles/" + profile_uuid + ".html";
    // The signal can come before the file is on disk, so the file is waited for separately.
    QVERIFY(tavrix_test::wait_until([&] { return QFile::exists(html_path); }, 10000));
    QVERIFY(!read_all(html_path).contains("<script"));
    // The profile tab downloads the page and hands it to the system browser.
    QVERIFY(tavrix_test::wait_until([&] { return boxes.texts().contains("Opening in your browser"); }, 30000));
    QVERIFY(ws_fixture::settle(*win, tab));

    // ---- the spreadsheet round trip: export, edit, import; the detected steps run on the worker
    const QString book = dir + "/people.xlsx";
    // Removes the browser message of the profile, since the title list is compared as a whole
    // below.
    boxes.clear();
    xl_answer = XLPrepChoice{"export", book, "ALL", "100"};
    tab->on_xl_prep();
    QVERIFY(ws_fixture::settle(*win, tab));
    QCOMPARE(boxes.titles(), QStringList{"Export completed"});
    const QString edited = dir + "/people_edited.xlsx";
    // Row 0 holds the headers and column 1 is name. The two edits are a renamed header and one
    // changed value, cid to cyd, which should be found as RENAME_COLUMN and UPDATE_VALUES.
    ws_fixture::write_edited(book, edited, [](QList<QVariantList>& rows) {
      rows[0][1] = "who";
      for (QVariantList& row : rows)
        if (row.value(1).toString() == "cid") row[1] = "cyd";
    });
    boxes.clear();
    QString steps_title;
    QList<StepType> detected;
    accept_detected_steps(&steps_title, &detected);
    // Taken before the import, so the check below can show that each detected command became one
    // recorded step.
    const int before_xl = tab->wsm()->ws()->step_list().size();
    xl_answer = XLPrepChoice{"import", edited, "ALL", "0"};
    tab->on_xl_prep();
    QVERIFY(ws_fixture::settle(*win, tab));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    QCOMPARE(steps_title, QString("Detected Data Prep steps for %1").arg(tab->tab_name()));
    QVERIFY(detected.contains(StepType::RENAME_COLUMN) && detected.contains(StepType::UPDATE_VALUES));
    QCOMPARE(tab->wsm()->ws()->step_list().size(), before_xl + detected.size());
    QCOMPARE(grid_column(tab, "who"), (QStringList{"ann", "cyd", "dan"}));
    // The value is looked up in the worker's rows as well, which shows that the steps ran there
    // and not just on the tab's copy.
    QVERIFY(worker_rows(tab).contains("cyd"));

    // ... and a ".dp" file of the same commands on the AWS worksheet
    const QString dp = tavrix_test::write_file(
        dir, "steps.dp",
        "RENAME_COLUMN {\"FROM_COLUMN_NAME\": \"name\", \"TO_COLUMN_NAME\": \"who\"}\n"
        "UPDATE_VALUES {\"COLUMN_NAME\": \"who\", \"OLD_VALUE\": \"amy\", \"NEW_VALUE\": \"amie\"}\n");
    // The handler appends to the list, so the results of the spreadsheet import are cleared before
    // the next one is registered.
    steps_title.clear();
    detected.clear();
    accept_detected_steps(&steps_title, &detected);
    xl_answer = XLPrepChoice{"import", dp, "ALL", "0"};
    aws_tab->on_xl_prep();
    QVERIFY(ws_fixture::settle(*win, aws_tab));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    QCOMPARE(steps_title, QString("Detected Data Prep steps for %1").arg(aws_tab->tab_name()));
    // The commands of a ".dp" file are expected in file order, so the whole list is compared here.
    // The rename has to run first, because the update already uses the new column name.
    QCOMPARE(detected, (QList<StepType>{StepType::RENAME_COLUMN, StepType::UPDATE_VALUES}));
    QCOMPARE(grid_column(aws_tab, "who"), (QStringList{"zed", "amie"}));
    QVERIFY(worker_rows(aws_tab).contains("amie"));

    // ---- an export and a worksheet file written on the worker; a failing write is reported when it fails
    boxes.clear();
    // /home/ubuntu/uploads/people.csv is a regular file, so nothing can be created below it and
    // this write must fail. The single box has to name the full path.
    WSTabTestAccess::save_dialog_ok(*tab, std::make_shared<NodeFileConnConf>("/home/ubuntu/uploads/people.csv/x.csv"),
                                    nullptr, false, false);
    QVERIFY(ws_fixture::settle(*win, tab));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().last().contains("/home/ubuntu/uploads/people.csv/x.csv"), qPrintable(boxes.texts().last()));
    boxes.clear();
    WSTabTestAccess::save_dialog_ok(*tab, std::make_shared<NodeFileConnConf>("/home/ubuntu/out/people.csv"), nullptr,
                                    false, false);
    QVERIFY(ws_fixture::settle(*win, tab));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    const QString exported = QString::fromUtf8(read_all(lc_home + "/out/people.csv")).trimmed();
    // The file is read from the host folder and compared with the rows asked from the worker, so
    // both sides are independent of the grid.
    QCOMPARE(exported, worker_rows(tab));
    boxes.clear();
    WSTabTestAccess::save_dialog_ok(*tab, std::make_shared<NodeFileConnConf>("/home/ubuntu/ws/people.tvxw"), nullptr,
                                    true, true);
    QVERIFY(ws_fixture::settle(*win, tab));
    // QFileInfo gives size 0 for a missing file too, so one condition waits for the file to exist
    // and to have content.
    QVERIFY(tavrix_test::wait_until([&] { return QFileInfo(lc_home + "/ws/people.tvxw").size() > 0; }, 10000));
    QCOMPARE(tab->tab_name(), QString("people"));

    // ---- code export: a local-container worker exports as well; in a Kubernetes region the library reproduces
    // the worker's rows, the notebook is valid and no credential is written
    {
      // The block gives this thread a scope of its own, where local hides the tab of the same
      // name. The export name is used for both the folder and the script, as in
      // exports/local/local.py.
      ExportCodeThread local(this, {tab->wsm()}, {"PANDAS"}, {"PYTHON_LIB"}, "local");
      local.start();
      QVERIFY(local.wait(30000));
      QVERIFY2(local.success(), qPrintable(local.op_result.msg + " " + local.op_result.details));
      QVERIFY(QFileInfo::exists(lc_home + "/exports/local/local.py"));
    }
    // Kept so that the node can get its real region back after the export. The later lifecycle
    // calls work on the same node object.
    const CloudNodeData original = lc->data();
    CloudNodeData as_k8s = original;
    as_k8s.region = std::make_shared<K8sRegion>(
        std::make_shared<K8sConfig>(QStringLiteral("https://k8s.example.org"), EMAIL, TOKEN, QStringLiteral("ana")));
    lc->update(as_k8s, true);
    ExportCodeThread code(this, {tab->wsm()}, {"PANDAS"}, {"PYTHON_LIB", "JUPYTER"}, "people_code", std::nullopt,
                          std::nullopt, std::nullopt, nullptr, std::nullopt, true, true);
    code.start();
    QVERIFY(code.wait(30000));
    // Restored before the result is checked, because a failing QVERIFY2 returns at once and would
    // leave the node with the Kubernetes region during clean-up.
    lc->update(original, true);
    QVERIFY2(code.success(), qPrintable(code.op_result.msgs_text() + " | " + code.op_result.details));
    const QString code_dir = lc_home + "/exports/people_code";
    // The earlier export left this file behind. With it removed, its absence after the run proves
    // that the script did not write to it.
    QFile::remove(lc_home + "/out/people.csv");
    QProcess py;
    py.setWorkingDirectory(code_dir);
    py.start(core_conf_glbl().python__interpreter.get(), {code_dir + "/people_code.py"});
    // False on a timeout and also when the interpreter could not be started, so the exit code is
    // read only after a real run.
    QVERIFY(py.waitForFinished(60000));
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    // Without an output argument the script writes beside the save step's file, never over it.
    QVERIFY(!QFile::exists(lc_home + "/out/people.csv"));
    // The name joins the save step's base name and the export name: people and people_code give
    // people_people_code.csv.
    QCOMPARE(QString::fromUtf8(read_all(lc_home + "/out/people_people_code.csv")).trimmed(), worker_rows(tab));
    // Invalid JSON gives an empty object, whose nbformat reads as 0 and fails the next check.
    const QJsonObject notebook = QJsonDocument::fromJson(read_all(code_dir + "/people_code.ipynb")).object();
    QCOMPARE(notebook.value("nbformat").toInt(), 4);
    QVERIFY(!notebook.value("cells").toArray().isEmpty());
    for (const QString& f : QDir(code_dir).entryList(QDir::Files)) {
      const QByteArray bytes = read_all(code_dir + "/" + f);
      QVERIFY2(!bytes.contains(TOKEN.toUtf8()) && !bytes.contains(EMAIL.toUtf8()), qPrintable(f));
    }

    // ---- the AWS worksheet closes: its worker process ends
    win->tab_registry->delete_tab(aws_tab);
    QVERIFY(tavrix_test::wait_until([&] { return ws_fixture::gone(worker_pids[1]); }, 10000));

    // ---- replicate to the AWS worker, logs, reset, stop, start
    QVERIFY(api_manager_glbl().replicate_node(lc, aws).success);
    QCOMPARE(read_all(aws_home + "/uploads/people.csv"), read_all(csv));
    QVERIFY(QFile::exists(aws_home + "/ws/people.tvxw"));
    auto [log_text, reserved, lr] = api_manager_glbl().view_logs(aws, 0);
    QVERIFY(lr.success);
    QVERIFY(log_text.contains("Ready"));
    const auto aws_region = ws_fixture::worker_region(true);
    QVERIFY(api_manager_glbl().restart_node_svc(aws, QStringLiteral("reset")).success);
    // The reset restarts the service, so the node has to be ready again before it is stopped.
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(aws_region, ws_fixture::sim_aws_auth(), aws->instance_id(),
                                                           {}, {}, false));
    api_manager_glbl().stop_node(aws_region, ws_fixture::sim_aws_auth(), aws->instance_id());
    // The result of stop_node() is not looked at; the state on the shared node object shows
    // whether the stop took effect.
    QCOMPARE(aws->state(), NodeState::STOPPED);
    api_manager_glbl().start_node(aws_region, ws_fixture::sim_aws_auth(), aws->instance_id(), false, false);
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(aws_region, ws_fixture::sim_aws_auth(), aws->instance_id(),
                                                           {}, {}, false));
    QVERIFY(aws->ready());

    // ---- the local-container worksheet closes: its worker process ends too
    win->tab_registry->delete_tab(tab);
    QVERIFY(tavrix_test::wait_until([&] { return ws_fixture::gone(worker_pids[0]); }, 10000));

    // ---- both workers terminated; no recorded process is left
    const QList<qint64> daemons = SimNodeLauncher::started_pids();
    QVERIFY(!daemons.isEmpty());
    // The local container needs no cloud credentials, so null is passed where the AWS call passes
    // its authentication.
    QVERIFY(api_manager_glbl()
                .terminate_node(ws_fixture::worker_region(false), nullptr, lc->instance_id(), "done")
                .success);
    QVERIFY(
        api_manager_glbl().terminate_node(aws_region, ws_fixture::sim_aws_auth(), aws->instance_id(), "done").success);
    QCOMPARE(lc->state(), NodeState::TERMINATED);
    QCOMPARE(aws->state(), NodeState::TERMINATED);
    // Covers the launcher's processes and the two worksheet processes, with up to 5 seconds for
    // each to end. The failure message gives the process id that is still alive.
    for (qint64 pid : daemons + worker_pids)
      QVERIFY2(tavrix_test::wait_until([&] { return ws_fixture::gone(pid); }, 5000), qPrintable(QString::number(pid)));
  }
};

QTEST_MAIN(TestWorkerEndToEnd)
#include "tst_worker_end_to_end.moc"
