// The profile and file-transfer tabs opened by the main window's tab manager against a simulated Cloud Worker:
// the profile page downloaded and handed on, saved, and the download's worker process ended (also when the tab
// closes while waiting); folders copied to and from the worker with their progress, a dropped transfer started
// again, and a tab closed mid-transfer.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

#include "../worksheet/common/worker_fixture.h"
#include "../worksheet/common/ws_tab_driver.h"
#include "dialogs/ws_tab_dialog_forms.h"
#include "explorer/file_transfer_tab_request.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/text_util.h"
#include "foundation/thread_coordinator.h"
#include "models/tvx_file_transfer_tree_model.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "tab_kinds.h"
#include "tabs/file_transfer_jobs.h"
#include "tabs/file_transfer_tab.h"
#include "tabs/profile_tab.h"
#include "tabs/web_page_tab.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/file_transfer/file_transfer_def.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;
using tavrix_test::wait_until;

namespace {

const qint64 BIG = 5 * 1024 * 1024;
const QDateTime STAMP = QDateTime::fromSecsSinceEpoch(1614834367);  // 2021-03-04 05:06:07 UTC

// Gives an empty array both for an empty file and for one that cannot be opened, so callers that
// compare two results also check that the file exists or that the content is not empty.
QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file of size bytes (varying, so a misplaced package shows) with a fixed modification time.
void write_stamped(const QString& path, qint64 size) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QByteArray bytes(size, '\0');
  // Neighbouring bytes step by 7 letters, giving a, h, o and so on, which repeats after 26 bytes.
  // The second term shifts the pattern by one letter every 4099 bytes: byte 4099 is 'q' where the
  // first term alone would give 'p'. The whole pattern therefore repeats only after 26 * 4099 =
  // 106574 bytes.
  for (qint64 i = 0; i < size; ++i) bytes[i] = char('a' + (i * 7 + i / 4099) % 26);
  f.write(bytes);
  f.close();
  // The file is closed first so that the buffered bytes are written before the time is set; a
  // later write would replace the time. It is reopened for reading and writing because
  // setFileTime() needs an open file and WriteOnly alone would truncate it.
  QVERIFY(f.open(QIODevice::ReadWrite));
  QVERIFY(f.setFileTime(STAMP, QFileDevice::FileModificationTime));
}

// The three files of a transferred folder: an empty one, 5 MiB and one in a sub-folder.
void write_folder(const QString& dir) {
  write_stamped(dir + "/empty.txt", 0);
  write_stamped(dir + "/big.bin", BIG);
  write_stamped(dir + "/sub/inner.txt", 100);
}

// Compares existence and size before content, so a short file fails with two numbers instead of
// megabytes of bytes. Modification times are compared in whole seconds. A failed check returns
// from this helper, not from the calling test, which is still marked as failed.
void check_arrived(const QString& source, const QString& target) {
  for (const QString& rel : {QStringLiteral("empty.txt"), QStringLiteral("big.bin"), QStringLiteral("sub/inner.txt")}) {
    const QFileInfo in(source + "/" + rel), out(target + "/" + rel);
    QVERIFY2(out.exists(), qPrintable(out.filePath()));
    QCOMPARE(out.size(), in.size());
    QCOMPARE(out.lastModified().toSecsSinceEpoch(), STAMP.toSecsSinceEpoch());
    QCOMPARE(read_all(out.filePath()), read_all(in.filePath()));
  }
}

// The worker processes the node runs now: worker id -> os pid.
QMap<int, qint64> workers(const std::shared_ptr<CloudNode>& node) {
  // The node is refreshed on each call, so polling this function sees workers come and go. A
  // failed refresh or a missing status also gives an empty map.
  QMap<int, qint64> out;
  if (!api_manager_glbl().refresh_node(node).success) return out;
  if (const auto stat = node->system_stat())
    for (auto it = stat->workers.cbegin(); it != stat->workers.cend(); ++it) out.insert(it.key(), it->first);
  return out;
}

// Also false when no action has this name or the action has no toolbar button, so a negative check
// does not prove that the action exists.
bool action_enabled(Tab& tab, const QString& name) {
  for (const auto& a : tab.tab_action_list)
    if (a->name == name) return a->toolbar_action && a->toolbar_action->isEnabled();
  return false;
}

// Looks the row up by its source path, which for a download is the path on the node. Returns -1
// when the view has no such model or the file is not listed, which keeps an unknown file distinct
// from one at 0 percent.
int percent(FileTransferTab& tab, const QString& file_path) {
  auto* model = qobject_cast<TVXFileTransferTreeModel*>(tab.ui->file_transfer_tree_view->model());
  const auto found = model ? model->find_by_file_path(file_path) : std::nullopt;
  if (!found) return -1;
  // The parent is passed on because the model is a tree: a row number means something only below
  // its own folder.
  return model->index(found->row(), TVXFileTransferTreeModel::COLUMN_INDEX_COMPLETED_PERCENTAGE, found->parent())
      .data()
      .toInt();
}

// QIcon has no equality operator, so icons are compared by the 16-pixel image they produce.
QImage pixels(const QIcon& icon) { return icon.pixmap(16).toImage(); }

// Replaces the whole fault file in the simulation's root. cleanup() removes it after each test, so
// a fault does not carry over into the next one.
void write_faults(const QJsonObject& o) {
  QDir().mkpath(SimEnv::root());
  QFile f(SimEnv::root() + QStringLiteral("/faults.json"));
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QJsonDocument(o).toJson());
}

}  // namespace

// The tests run in the order of their slots and share one main window and one worker node, both
// started in initTestCase(). Tests that count worker processes therefore take a snapshot first and
// compare with it at the end, instead of assuming a fixed number.
class TestTabsOnWorker : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;

  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  std::shared_ptr<CloudNode> node;
  tavrix_test::BoxRecorder boxes{QMessageBox::No};
  QList<QUrl> opened;
  QString dir;

  // A deleted tab may linger as an object or be gone already; the QPointer is null in the second
  // case, and both count as closed.
  bool closed(const QPointer<Tab>& tab) { return !tab || tab->state() == TabState::DELETED; }

  // Sends a transfer request through the hub and waits until the new tab has listed its files.
  FileTransferTab* open_transfer(const std::shared_ptr<FileTransferDef>& def) {
    // The count taken before the request tells the new tab from a transfer tab that was already
    // current. The current tab is looked up again on each poll, and its start button becoming
    // enabled is the sign that the files are listed.
    const qsizetype before = win->tab_registry->tab_list.size();
    on_file_transfer_request(*session_state_glbl().signal_hub, def);
    FileTransferTab* tab = nullptr;
    wait_until(
        [&] {
          tab = qobject_cast<FileTransferTab*>(win->tab_registry->get_current_tab());
          return win->tab_registry->tab_list.size() > before && tab && tab->ui->start_transfer_button->isEnabled();
        },
        15000);
    return tab;
  }

  // The cut path is the part of the source path dropped on the target: base/src/sub/inner.txt with
  // base cut off arrives as src/sub/inner.txt below node_dir.
  std::shared_ptr<FileTransferDef> upload_def(const QString& base, const QString& node_dir) {
    return std::make_shared<FileTransferDef>(
        FileTransferDef::Init{.source_conn_conf = std::make_shared<LocalFileConnConf>(),
                              .source_path_list = {base + "/src"},
                              .source_path_to_cut = base,
                              .target_conn_conf = std::make_shared<NodeFileConnConf>(),
                              .target_node = node,
                              .target_dir_path = node_dir});
  }

 public slots:
  // The system browser: records what it was given.
  void open_url(const QUrl& url) { opened << url; }

 private slots:
  void initTestCase() {
    WebPageWidget::use_system_browser = true;
    // Qt calls the handler by its name, so open_url has to stay an invokable slot taking one QUrl.
    // Pages are local files, hence the "file" scheme.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open_url");
    // The save dialog is driven through its child widgets further down, and a native dialog would
    // not have them.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    tavrix_test::fast_simulation();
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    fakes.install();
    BusyNotificationThread::set_wait_msec_for_tests(50);
    dir = tavrix_test::temp_dir(QStringLiteral("tabs_on_worker"));
    // Downloaded pages land in a temporary folder of this run only.
    QVERIFY(QDir().mkpath(dir + "/tmp"));
    // On Unix QDir::tempPath() follows TMPDIR, so this is set before the window starts and before
    // a page is downloaded. The folder must exist already, as it is not created on demand.
    qputenv("TMPDIR", QFile::encodeName(dir + "/tmp"));
    QVERIFY(ws_fixture::start_window(starter, win));
    tavrix_test::WSServiceAnswers& d = fakes.on;
    d.clear_dialogs();
    d.verify_wn_is_active = [] { return true; };
    node = ws_fixture::launch_worker(false);
    // A failure here keeps the test functions from running, so they can use the window and the
    // node without checking them again.
    QVERIFY(node && node->ready());
  }

  void init() { boxes.clear(); }

  // Runs after a failed test too. dropped_transfer_starts_again() also calls it directly to lift
  // its fault halfway through.
  void cleanup() { QFile::remove(SimEnv::root() + QStringLiteral("/faults.json")); }

  // Runs even when initTestCase() failed, hence the check for a window. The URL handler is removed
  // first because it points at this object, and the window is closed before the workers it talks
  // to are stopped.
  void cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    if (win) ws_fixture::close_window(starter, win);
    QVERIFY(ws_fixture::stop_all_workers());
  }

  void profile_of_a_worker_worksheet() {
    const QString csv = tavrix_test::write_file(dir, "sales.csv", "id,region,amount\n1,north,10\n2,south,\n3,east,7\n");
    WSTab* local = ws_fixture::open_file(*win, csv);
    QVERIFY(local);
    // The worksheet is opened locally and then moved to the node. The move gives a new tab, which
    // is found through the old tab's id, so the local pointer is not used after this.
    local->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(csv),
                                       std::make_shared<const SamplingSettings>(), node, true);
    WSTab* ws = ws_fixture::replacement_tab(*win, local->tab_id, node);
    QVERIFY(ws);
    // Taken once the worksheet has its own worker and before profiling starts one for the
    // download, so equality with this map later means that the extra worker is gone.
    const QMap<int, qint64> before = workers(node);
    QVERIFY(before.contains(ws->wsm()->webs_client()->worker_id()));
    boxes.clear();

    // Connected after the tab manager: sees the tab it has just opened, before its job can report.
    QString uuid, shown_first;
    QPointer<ProfileTab> tab;
    auto conn = connect_to_on_create_profiling_tab(
        *session_state_glbl().signal_hub, [&](SignalRegistry::CloudNodePtr, QString name, QString profile_uuid) {
          uuid = profile_uuid;
          tab = qobject_cast<ProfileTab*>(win->tab_registry->get_tab_by_name(name));
          // The label is read inside the callback because the job may change it as soon as events
          // run again.
          if (tab && tab->browser_view) shown_first = tab->browser_view->label_working->text();
        });
    ws->on_profile();
    QVERIFY(wait_until([&] { return !uuid.isEmpty(); }, 30000));
    // The callback writes to local variables by reference, so it is disconnected as soon as it has
    // delivered the id.
    QObject::disconnect(conn);
    QVERIFY(tab);
    QCOMPARE(tab->tab_name(), ws->tab_name() + " profile");
    QCOMPARE(shown_first, QStringLiteral(".. Generating Advanced Profile .."));

    // The page arrives and, without an embedded browser, goes to the system browser; the tab leaves the bar.
    QVERIFY(wait_until([&] { return !opened.isEmpty(); }, 30000));
    QCOMPARE(opened.size(), 1);
    const QString page = opened.first().toLocalFile();
    QCOMPARE(QFileInfo(page).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // The blank in "<worksheet> profile" becomes an underscore in the file name, and the time
    // follows after "_profile_".
    QVERIFY2(QFileInfo(page).fileName().startsWith(ws->tab_name() + "_profile_"), qPrintable(page));
    const QByteArray html = read_all(ws_fixture::node_home(node) + "/.tavrix/profiles/" + uuid + ".html");
    // read_all() returns nothing for a missing file, so without this check two failed reads would
    // compare as equal pages.
    QVERIFY(!html.isEmpty());
    QCOMPARE(read_all(page), html);
    QVERIFY(boxes.texts().contains("Opening in your browser"));
    // The tab is taken off the bar but not deleted, which is why it can still save the page below.
    QVERIFY(tab->is_hidden_tab);
    QCOMPARE(win->tab_registry->tab_holder()->indexOf(tab->tab_widget), -1);

    // Save copies the page.
    const QString copy = dir + "/saved profile.html";
    // Registered before save(), because the dialog runs inside that call and has to be answered
    // while save() is still waiting.
    ws_fixture::on_next_dialog<QFileDialog>(this, [copy](QFileDialog* d) {
      d->setDirectory(QFileInfo(copy).absolutePath());
      if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(QFileInfo(copy).fileName());
      // accept() is protected in QFileDialog but public in QDialog. The cast gets past the access
      // check, and as the method is virtual the file dialog's own version still runs.
      static_cast<QDialog*>(d)->accept();
    });
    tab->save();
    QCOMPARE(read_all(copy), html);
    QVERIFY2(boxes.texts().contains("Profile saved to: " + copy), qPrintable(boxes.texts().join('|')));

    // The download's worker process has ended; the worksheet's own is still there.
    QVERIFY(wait_until([&] { return workers(node) == before; }, 5000));
    win->tab_registry->delete_tab(tab);
    win->tab_registry->delete_tab(ws);
    QVERIFY(wait_until([&] { return workers(node).isEmpty(); }, 5000));
  }

  void profile_tab_closed_while_waiting() {
    const QMap<int, qint64> idle = workers(node);
    // The previous test left its page in this list, and the check at the end expects it to be
    // empty.
    opened.clear();
    // No page is ever written under this id: the job keeps polling.
    on_create_profiling_tab(*session_state_glbl().signal_hub, node, QStringLiteral("pending profile"),
                            QStringLiteral("0b6f3c1e-never-written"));
    QPointer<Tab> tab = win->tab_registry->get_tab_by_name(QStringLiteral("pending profile"));
    QVERIFY(qobject_cast<ProfileTab*>(tab.data()));
    QMap<int, qint64> running;
    // The snapshot is assigned inside the condition, so running still holds the map that ended the
    // wait.
    QVERIFY(wait_until([&] { return (running = workers(node)).size() > idle.size(); }, 15000));
    QCOMPARE(running.size(), idle.size() + 1);
    qint64 pid = 0;
    // Picks the process whose worker id was not there before. The pid is kept so that the end of
    // the process can be checked in the system itself as well as in the node's list.
    for (auto it = running.cbegin(); it != running.cend(); ++it)
      if (!idle.contains(it.key())) pid = it.value();
    QTest::qWait(200);  // into its polling: nothing marks that moment, and a close before it ends the same way
    win->tab_registry->close_tab(tab, -1, -1, false);
    QVERIFY(closed(tab));
    QVERIFY(wait_until([&] { return ws_fixture::gone(pid); }, 15000));
    QCOMPARE(workers(node), idle);
    QVERIFY(opened.isEmpty());
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  void folder_to_worker() {
    const QMap<int, qint64> idle = workers(node);
    const QString base = tavrix_test::temp_dir(QStringLiteral("upload"));
    write_folder(base + "/src");
    FileTransferTab* tab = open_transfer(upload_def(base, "/home/ubuntu/in"));
    QVERIFY(tab);
    QPointer<Tab> guard = tab;
    QVERIFY(tab->tab_name().startsWith("File Transfer"));
    QTabWidget* holder = win->tab_registry->tab_holder();
    QCOMPARE(pixels(holder->tabIcon(holder->indexOf(tab->tab_widget))), pixels(icons_glbl().upload_icon()));
    QCOMPARE(tab->ui->total_files_label->text(), QStringLiteral("3"));
    QCOMPARE(tab->ui->total_size_label->text(), TextUtil::bytes_to_text(BIG + 100));
    // An empty file has nothing to copy and counts as complete before the start, while the 5 MiB
    // file begins at 0.
    QCOMPARE(percent(*tab, base + "/src/empty.txt"), 100);
    QCOMPARE(percent(*tab, base + "/src/big.bin"), 0);

    tab->ui->start_transfer_button->click();
    // The action goes off within the click itself. The wait below therefore cannot be satisfied by
    // the state from before the transfer.
    QVERIFY(!action_enabled(*tab, "get_ready"));
    QVERIFY(wait_until([&] { return action_enabled(*tab, "get_ready") && tab->ui->start_transfer_button->isEnabled(); },
                       30000));
    QCOMPARE(tab->ui->start_transfer_button->text(), FileTransferTab::CLOSE_TAB_TEXT);
    QCOMPARE(percent(*tab, base + "/src/big.bin"), 100);
    QCOMPARE(percent(*tab, base + "/src/sub/inner.txt"), 100);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    // The simulated node keeps /home/ubuntu in a local directory, so /home/ubuntu/in/src can be
    // compared directly on disk.
    check_arrived(base + "/src", ws_fixture::node_home(node) + "/in/src");
    QVERIFY(wait_until([&] { return workers(node) == idle; }, 5000));

    // After a complete transfer the same button closes the tab. The tab may be destroyed by this
    // click, so it is watched through guard and not through the raw pointer.
    tab->ui->start_transfer_button->click();
    QVERIFY(wait_until([&] { return closed(guard); }));
  }

  void worker_folder_to_local() {
    const QMap<int, qint64> idle = workers(node);
    const QString home = ws_fixture::node_home(node);
    // The files are placed straight into the node's home directory, so this test does not depend
    // on an upload having worked.
    write_folder(home + "/out/src");
    const QString target = tavrix_test::temp_dir(QStringLiteral("download"));
    // No path to cut is given, and the folder keeps its own name on arrival:
    // /home/ubuntu/out/src/big.bin becomes src/big.bin below target.
    FileTransferTab* tab = open_transfer(std::make_shared<FileTransferDef>(
        FileTransferDef::Init{.source_conn_conf = std::make_shared<NodeFileConnConf>(),
                              .source_node = node,
                              .source_path_list = {"/home/ubuntu/out/src"},
                              .target_conn_conf = std::make_shared<LocalFileConnConf>(),
                              .target_dir_path = target}));
    QVERIFY(tab);
    QTabWidget* holder = win->tab_registry->tab_holder();
    QCOMPARE(pixels(holder->tabIcon(holder->indexOf(tab->tab_widget))), pixels(icons_glbl().download_icon()));
    QCOMPARE(tab->ui->total_files_label->text(), QStringLiteral("3"));
    QCOMPARE(tab->ui->total_size_label->text(), TextUtil::bytes_to_text(BIG + 100));
    QCOMPARE(percent(*tab, "/home/ubuntu/out/src/empty.txt"), 100);

    tab->ui->start_transfer_button->click();
    QVERIFY(wait_until([&] { return action_enabled(*tab, "get_ready") && tab->ui->start_transfer_button->isEnabled(); },
                       30000));
    QCOMPARE(tab->ui->start_transfer_button->text(), FileTransferTab::CLOSE_TAB_TEXT);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    check_arrived(home + "/out/src", target + "/src");
    QVERIFY(wait_until([&] { return workers(node) == idle; }, 5000));
    win->tab_registry->close_tab(tab, -1, -1, false);
  }

  void dropped_transfer_starts_again() {
    const QMap<int, qint64> idle = workers(node);
    const QString base = tavrix_test::temp_dir(QStringLiteral("dropped"));
    write_folder(base + "/src");
    FileTransferTab* tab = open_transfer(upload_def(base, "/home/ubuntu/again"));
    QVERIFY(tab);
    // The worker process goes away on its third package of the 5 MiB file.
    write_faults(QJsonObject{{"drop_worker_after_requests", QJsonObject{{node->instance_id(), 2}}}});
    tab->ui->start_transfer_button->click();
    QVERIFY(wait_until([&] { return action_enabled(*tab, "get_ready") && tab->ui->start_transfer_button->isEnabled(); },
                       30000));
    QVERIFY(action_enabled(*tab, "start_transfer"));
    QCOMPARE(boxes.texts().size(), 1);
    // An incomplete transfer must not offer to close the tab; the button has to stay a way to
    // start again.
    QVERIFY(tab->ui->start_transfer_button->text() != FileTransferTab::CLOSE_TAB_TEXT);
    const int dropped_at = percent(*tab, base + "/src/big.bin");
    // Strictly between the ends: part of the file arrived before the worker went away, so the drop
    // really fell in the middle of it.
    QVERIFY2(dropped_at > 0 && dropped_at < 100, qPrintable(QString::number(dropped_at)));
    QVERIFY(wait_until([&] { return workers(node) == idle; }, 5000));

    // Lifts the fault before the second attempt, which would otherwise run into the same drop.
    cleanup();
    boxes.clear();
    tab->ui->start_transfer_button->click();
    // Read right after the click, before another event is handled: the second attempt starts the
    // file from the beginning and does not continue at dropped_at.
    QCOMPARE(percent(*tab, base + "/src/big.bin"), 0);
    QVERIFY(wait_until([&] { return action_enabled(*tab, "get_ready") && tab->ui->start_transfer_button->isEnabled(); },
                       30000));
    QCOMPARE(tab->ui->start_transfer_button->text(), FileTransferTab::CLOSE_TAB_TEXT);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    check_arrived(base + "/src", ws_fixture::node_home(node) + "/again/src");
    win->tab_registry->close_tab(tab, -1, -1, false);
  }

  void closing_mid_transfer() {
    const QMap<int, qint64> idle = workers(node);
    const QString base = tavrix_test::temp_dir(QStringLiteral("closing"));
    // At 48 MiB the file is large enough for the transfer still to be running when the first
    // progress shows and the tab is closed.
    write_stamped(base + "/src/huge.bin", 48 * 1024 * 1024);
    FileTransferTab* tab = open_transfer(upload_def(base, "/home/ubuntu/closing"));
    QVERIFY(tab);
    QPointer<Tab> guard = tab;
    tab->ui->start_transfer_button->click();
    QVERIFY(wait_until([&] { return percent(*tab, base + "/src/huge.bin") > 0; }, 15000));
    win->tab_registry->close_tab(tab, -1, -1, false);
    QVERIFY(closed(guard));
    // The job ends on its own and lets its worker process go; nothing reaches the closed tab.
    QVERIFY(wait_until([&] { return workers(node) == idle; }, 20000));
    // A vanished worker process does not yet mean that the job's thread has ended, so both are
    // waited for before the boxes are checked.
    QVERIFY(wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 20000));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    // The window goes on: another transfer opens.
    QVERIFY(open_transfer(upload_def(base, "/home/ubuntu/closing2")));
  }
};

QTEST_MAIN(TestTabsOnWorker)
#include "tst_tabs_on_worker.moc"
