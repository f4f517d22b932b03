/*
 * Runs FileTransferTab against real files in a temporary folder and checks what its buttons,
 * labels, tree model and message boxes show at each stage. Before each test a host window, an
 * emptied box recorder and a small source tree are set up; the test then creates a tab over a
 * local copy job, opens it to list the files, and clicks the tab's one button to copy them.
 * Listing and copying go on after the call returns, so the tests poll with wait_until for a
 * command to become enabled again before they read results. The icon and progress cell tests need
 * no transfer.
 */
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "models/tvx_file_transfer_tree_model.h"
#include "support/box_recorder.h"
#include "support/tab_host_window.h"
#include "support/test_support.h"
#include "tabs/file_transfer_jobs.h"
#include "tabs/file_transfer_tab.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/file_transfer/file_transfer_def.h"

using namespace tavrixcore;
using tavrix_test::wait_until;

namespace {

// Missing folders are made first, and a size of 0 leaves an empty file. The file closes when f
// goes out of scope, so its content is on disk by the time a test goes on.
void write(const QString& path, qint64 size) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(size, 'x'));
}

// Cutting base from the source paths keeps the "src" level: base/src/sub/inner.txt arrives as
// base/out/src/sub/inner.txt.
std::shared_ptr<FileTransferDef> local_copy(const QString& base) {
  return std::make_shared<FileTransferDef>(
      FileTransferDef::Init{.source_conn_conf = std::make_shared<LocalFileConnConf>(),
                            .source_path_list = {base + "/src"},
                            .source_path_to_cut = base,
                            .target_conn_conf = std::make_shared<LocalFileConnConf>(),
                            .target_dir_path = base + "/out"});
}

// An unknown name, or an action without a toolbar action, counts as disabled too.
bool enabled(FileTransferTab& tab, const QString& name) {
  for (const auto& a : tab.tab_action_list)
    if (a->name == name) return a->toolbar_action && a->toolbar_action->isEnabled();
  return false;
}

QImage painted(int value) {
  QStandardItemModel model(1, 1);
  model.setData(model.index(0, 0), value);
  QImage image(120, 20, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  // The delegate learns its cell from this rectangle; a default option has an empty one.
  option.rect = image.rect();
  ProgressDelegate().paint(&painter, option, model.index(0, 0));
  return image;
}

}  // namespace

class TestFileTransferTab : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void prepare_transfer_and_close();
  void failed_transfer_restarts_from_zero();
  void closing_mid_transfer_is_harmless();
  void icon_follows_direction_data();
  void icon_follows_direction();
  void progress_cells_data();
  void progress_cells();

 private:
  std::unique_ptr<tavrix_test::TabHostWindow> win;
  tavrix_test::BoxRecorder boxes;
  QString base;
};

// Qt Test calls this before each test function and each data row, so files changed or removed by
// one test don't reach the next.
void TestFileTransferTab::init() {
  win = std::make_unique<tavrix_test::TabHostWindow>();
  // The hub belongs to the session and outlives a test, so an existing one is kept.
  if (!session_state_glbl().signal_hub) session_state_glbl().signal_hub = std::make_unique<SignalRegistry>();
  boxes.clear();
  base = tavrix_test::temp_dir(QStringLiteral("transfer"));
  write(base + "/src/empty.txt", 0);
  write(base + "/src/big.bin", 5 * 1024 * 1024);
  write(base + "/src/sub/inner.txt", 100);
}

// Runs after the test function has returned, when its local tab is already gone; the window goes
// last.
void TestFileTransferTab::cleanup() { win.reset(); }

// Follows the commands through one whole run: listing allowed, both locked while listing, both
// free, both locked while copying, then the same button turned into one that closes the tab.
void TestFileTransferTab::prepare_transfer_and_close() {
  auto tab = Tab::create<FileTransferTab>(3, QStringLiteral("File Transfer"), local_copy(base), TabState::READY);
  QVERIFY(enabled(*tab, "get_ready"));
  QVERIFY(!enabled(*tab, "start_transfer"));
  QVERIFY(!tab->ui->start_transfer_button->isEnabled());

  QVERIFY(tab->open());
  // While the list is made, neither command can start a second job on the manager.
  QVERIFY(!enabled(*tab, "get_ready"));
  QVERIFY(!enabled(*tab, "start_transfer"));
  QVERIFY(wait_until([&] { return tab->ui->start_transfer_button->isEnabled(); }));
  QVERIFY(enabled(*tab, "start_transfer"));
  QVERIFY(enabled(*tab, "get_ready"));
  // The three files count, the folder "sub" does not.
  QCOMPARE(tab->ui->total_files_label->text(), QStringLiteral("3"));
  QVERIFY(!tab->ui->total_size_label->text().isEmpty());
  auto* model = qobject_cast<TVXFileTransferTreeModel*>(tab->ui->file_transfer_tree_view->model());
  QVERIFY(model);
  const auto empty = model->find_by_file_path(base + "/src/empty.txt");
  QVERIFY(empty);
  QCOMPARE(model->index(empty->row(), TVXFileTransferTreeModel::COLUMN_INDEX_COMPLETED_PERCENTAGE, empty->parent())
               .data()
               .toInt(),
           100);

  tab->ui->start_transfer_button->click();
  QVERIFY(!enabled(*tab, "get_ready"));
  QVERIFY(!enabled(*tab, "start_transfer"));
  // Listing again becomes possible when the job ends, whether it succeeded or failed, so success
  // is checked separately below.
  QVERIFY(wait_until([&] { return enabled(*tab, "get_ready"); }, 15000));
  QCOMPARE(tab->ui->start_transfer_button->text(), FileTransferTab::CLOSE_TAB_TEXT);
  QVERIFY(model->all_completed());
  QCOMPARE(QFileInfo(base + "/out/src/big.bin").size(), 5 * 1024 * 1024);
  QCOMPARE(QFileInfo(base + "/out/src/sub/inner.txt").size(), 100);
  QVERIFY(QFileInfo::exists(base + "/out/src/empty.txt"));

  int close_requests = 0;
  const auto connection = session_state_glbl().signal_hub->connect_to_on_close_current_tab([&] { ++close_requests; });
  tab->ui->start_transfer_button->click();
  QVERIFY(wait_until([&] { return close_requests == 1; }));
  // The lambda holds close_requests by reference and the hub lives on, so the connection has to
  // end before this function does.
  QObject::disconnect(connection);
  QVERIFY(boxes.texts().isEmpty());
}

// After a failure the list stays usable: one message box, start still enabled, and a second click
// copies again without a new listing.
void TestFileTransferTab::failed_transfer_restarts_from_zero() {
  auto tab = Tab::create<FileTransferTab>(4, QStringLiteral("File Transfer"), local_copy(base), TabState::READY);
  QVERIFY(tab->open());
  QVERIFY(wait_until([&] { return tab->ui->start_transfer_button->isEnabled(); }));
  // The source disappears after the preparation: the copy fails.
  QVERIFY(QFile::remove(base + "/src/sub/inner.txt"));
  tab->ui->start_transfer_button->click();
  QVERIFY(wait_until([&] { return enabled(*tab, "get_ready"); }, 15000));
  QCOMPARE(boxes.texts().size(), 1);
  QVERIFY(enabled(*tab, "start_transfer"));
  QVERIFY(tab->ui->start_transfer_button->text() != FileTransferTab::CLOSE_TAB_TEXT);

  // Same path and size as listed, so the prepared list still fits.
  write(base + "/src/sub/inner.txt", 100);
  auto* model = qobject_cast<TVXFileTransferTreeModel*>(tab->ui->file_transfer_tree_view->model());
  tab->ui->start_transfer_button->click();
  const auto big = model->find_by_file_path(base + "/src/big.bin");
  QVERIFY(big);
  QVERIFY(model->index(big->row(), 3, big->parent()).data().toInt() < 100);  // back to 0 before copying again
  QVERIFY(wait_until([&] { return enabled(*tab, "get_ready"); }, 15000));
  QCOMPARE(tab->ui->start_transfer_button->text(), FileTransferTab::CLOSE_TAB_TEXT);
}

void TestFileTransferTab::closing_mid_transfer_is_harmless() {
  // Large enough, at 41,943,040 bytes, for the copy to be under way when the tab is deleted.
  write(base + "/src/huge.bin", 40 * 1024 * 1024);
  auto tab = Tab::create<FileTransferTab>(5, QStringLiteral("File Transfer"), local_copy(base), TabState::READY);
  QVERIFY(tab->open());
  QVERIFY(wait_until([&] { return tab->ui->start_transfer_button->isEnabled(); }));
  // A weak pointer doesn't keep the manager alive, so it expires once the tab and the job have
  // both let go.
  const std::weak_ptr<FileTransferManager> manager = tab->file_transfer_mgr;
  tab->ui->start_transfer_button->click();
  tab->set_state(TabState::DELETED);
  tab->delete_();
  tab.reset();
  // The job finishes on its own and lets the manager go; nothing reaches the deleted tab.
  QVERIFY(wait_until([&] { return manager.expired(); }, 20000));
  QVERIFY(boxes.texts().isEmpty());
}

void TestFileTransferTab::icon_follows_direction_data() {
  QTest::addColumn<bool>("upload");
  QTest::newRow("local to worker") << true;
  QTest::newRow("worker to local") << false;
}

// A local source means upload, a local target download. The tab is never opened, so "/a" and "/b"
// need not exist. QIcon has no equality operator, hence the comparison of rendered images.
void TestFileTransferTab::icon_follows_direction() {
  QFETCH(bool, upload);
  const ConnConfPtr local = std::make_shared<LocalFileConnConf>();
  const ConnConfPtr node = std::make_shared<NodeFileConnConf>();
  auto def = std::make_shared<FileTransferDef>(FileTransferDef::Init{.source_conn_conf = upload ? local : node,
                                                                     .source_path_list = {"/a"},
                                                                     .target_conn_conf = upload ? node : local,
                                                                     .target_dir_path = "/b"});
  auto tab = Tab::create<FileTransferTab>(6, QStringLiteral("File Transfer"), def);
  const QIcon expected = upload ? icons_glbl().upload_icon() : icons_glbl().download_icon();
  QCOMPARE(tab->icon()->pixmap(16).toImage(), expected.pixmap(16).toImage());
  QCOMPARE(tab->ui->source_label->text(), def->source_text());
}

void TestFileTransferTab::progress_cells_data() {
  QTest::addColumn<int>("value");
  QTest::addColumn<bool>("drawn");
  QTest::newRow("negative") << -5 << false;
  QTest::newRow("zero") << 0 << false;
  QTest::newRow("one") << 1 << true;
  QTest::newRow("full") << 100 << true;
}

// The blank has the size, format and fill that painted() starts from, so a difference can come
// from the delegate alone.
void TestFileTransferTab::progress_cells() {
  QFETCH(int, value);
  QFETCH(bool, drawn);
  QImage blank(120, 20, QImage::Format_ARGB32);
  blank.fill(Qt::white);
  QCOMPARE(painted(value) != blank, drawn);
}

// The tests use widgets, which need the application object this main creates.
QTEST_MAIN(TestFileTransferTab)
#include "tst_file_transfer_tab.moc"
