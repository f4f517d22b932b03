// The lazy file tree: listings turned into tree elements, the tree widget's binding, expansion and reports,
// the local tree over real folders under the test home, and the worker and object-storage trees over a fake
// worker that answers the navigation requests.
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QSemaphore>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include "cloud/cloud_app_manager_factory.h"
#include "explorer/api_based_tree_nav_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/local_file_tree_nav_widget_mgr.h"
#include "explorer/navigation_job_api.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/status_display.h"
#include "models/tvx_directory_tree_model.h"
#include "models/tvx_tree_view.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/create_folder_request.h"
#include "tavrixcore/api_manager/delete_keys_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_response.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/util/local_file_meta_tree.h"

using namespace tavrixcore;
using ElementPtr = TVXDirectoryTreeElement::Ptr;

namespace {

// Every entry gets the key "k/" plus its own name, children too, so the key says nothing of depth:
// meta("x", true) has key "k/x" and prefix "k/" wherever it is nested. Folders carry no size.
ObjectStorageMeta meta(const QString& name, bool is_folder, bool loaded = false,
                       const QList<ObjectStorageMeta>& children = {}) {
  ObjectStorageMeta m;
  m.name = name;
  m.key = QStringLiteral("k/") + name;
  m.prefix = QStringLiteral("k/");
  m.is_folder = is_folder;
  m.size = is_folder ? std::optional<qint64>() : std::optional<qint64>(10);
  m.children_loaded = loaded ? StorageMetaChildrenLoadStatus::LOADED : StorageMetaChildrenLoadStatus::NOT_LOADED;
  m.children = children;
  return m;
}

// name, "~" when disabled, and for a folder "+" (listed) or "-" (not) with its children in brackets.
QString render(const QList<ElementPtr>& elements) {
  QStringList out;
  for (const ElementPtr& e : elements) {
    QString s = e->name + (e->disabled ? "~" : "");
    // A folder that is not listed still renders its sub-elements, so its placeholder shows up: an
    // unlisted x gives x-[Loading...~], while a listed folder with nothing in it gives e+[].
    if (e->is_folder) s += (e->children_loaded ? "+[" : "-[") + render(e->sub_elements) + "]";
    out << s;
  }
  return out.join(' ');
}

// A folder as it looks before its listing arrives: its one sub-element is the placeholder, which
// gives the row something to expand. The key doubles as the name, so rows() shows full keys in the
// widget tests.
ElementPtr folder(const QString& key, const QString& prefix = "data") {
  return std::make_shared<TVXDirectoryTreeElement>(key, key, prefix, std::nullopt, true, std::nullopt,
                                                   QList<ElementPtr>{TVXDirectoryTreeElement::dummy_element()}, false);
}

// A file gets no placeholder, so its row has nothing to expand. As with folder(), the key is also
// the name.
ElementPtr file(const QString& key, const QString& prefix = "data") {
  return std::make_shared<TVXDirectoryTreeElement>(key, key, prefix, 5, false, std::nullopt, QList<ElementPtr>{},
                                                   false);
}

// Rows under `parent` as their names.
QStringList rows(const QAbstractItemModel* m, const QModelIndex& parent = {}) {
  QStringList out;
  // Without a model the loop ends at once and the list is empty. An invalid `parent` means the top
  // level, so asking for the children of a key that index_of() cannot find gives the top-level
  // rows, not an empty list.
  for (int r = 0; m && r < m->rowCount(parent); ++r) out << m->index(r, 0, parent).data().toString();
  return out;
}

// A widget with no model and a key that is not in the tree both give an invalid index, so callers
// check isValid() for either case.
QModelIndex index_of(Exp2TreeNavWidget& w, const QString& key) {
  const auto i = w.model() ? w.model()->find_by_key(key) : std::nullopt;
  return i ? *i : QModelIndex();
}

// Makes the row current as the user does: a click on it in the shown tree.
void pick_row(Exp2TreeNavWidget& w, const QString& key) {
  const QModelIndex index = index_of(w, key);
  // A failed check here returns from this helper only. The calling test is marked as failed but
  // runs on with its next line.
  QVERIFY2(index.isValid(), qPrintable(key));
  // The click below needs real geometry, and visualRect() gives useful positions only once the
  // window is laid out and exposed. A widget already on screen keeps its size.
  if (!w.isVisible()) {
    w.resize(600, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
  }
  QTreeView* view = w.navigate_tree_view;
  // A row outside the viewport cannot be hit by a mouse event, so it is brought into view before
  // its rectangle is read.
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  QCOMPARE(view->currentIndex(), index);
}

// What the widget's events carried, in order.
struct EventLog {
  QStringList lines;
  // The callbacks hold the address of this object, so the log has to stay in place for as long as
  // the widget can report events. It records only what happens after it is made, which is why
  // tests choose with care where to declare it.
  explicit EventLog(Exp2TreeNavWidget& w) {
    w.events->connect_load_elements(nullptr,
                                    [this](const QString& p, const QString& u) { lines << "load " + p + " " + u; });
    w.events->connect_nav_element_selected(nullptr, [this](const ElementPtr& e) { lines << "selected " + e->key; });
    w.events->connect_nav_element_double_clicked(nullptr, [this](const ElementPtr& e) { lines << "double " + e->key; });
    w.events->connect_load_completed(nullptr, [this] { lines << "completed"; });
  }
  // Empties the log while returning it, so each comparison covers just the events since the
  // previous take() and an empty result proves that nothing was reported in between.
  QStringList take() { return std::exchange(lines, {}); }
};

QString log_text() {
  // The file is read whole on each call, so a contains() check may also match a line written by an
  // earlier test. Checks that a line is absent need a key that no other test logs.
  QFile f(log_manager_glbl().log_path());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Answers the next text-input dialog with `text` (or cancels it) and keeps its label.
struct InputAnswer {
  QString label, title, prefilled;
  // Must be made before the call that opens the dialog. That call blocks in the dialog's own event
  // loop, and the timer fires inside that loop. The timer stops only after it has answered a
  // dialog, and it writes into this object, so each InputAnswer needs one dialog to open during
  // its life.
  InputAnswer(const QString& text, bool accept = true) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, text, accept] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QInputDialog*>(w);
        // A dialog may exist before it is shown or after it is closed. Such a one is passed over
        // and the next tick looks again.
        if (!d || !d->isVisible()) continue;
        // The label, title and offered text are read before setTextValue() below overwrites the
        // text, otherwise `prefilled` would hold the answer instead of the dialog's own proposal.
        label = d->labelText();
        title = d->windowTitle();
        prefilled = d->textValue();
        d->setTextValue(text);
        accept ? d->accept() : d->reject();
        // This code runs inside the timer's own signal, so the timer is left for the event loop to
        // delete and not destroyed on the spot.
        timer->deleteLater();
        return;
      }
    });
    timer->start(10);
  }
};

// A status bar that keeps its messages.
class FakeStatusBar : public QStatusBar, public StatusDisplay {
 public:
  QStringList messages;
  // Both ways of showing a message feed the same list and the timeout is dropped, so a test finds
  // the text whichever call brought it, and it does not expire.
  void show_status_message(const QString& message, int) override { messages << message; }
  void show_status_message2(const QString& message, int) override { messages << message; }
};

// Answers the navigation jobs in place of a Cloud Worker: listings by prefix, folder creation and deletion.
struct FakeWorker {
  // One record shape serves all three kinds of request, and fields that a kind does not use stay
  // empty. `type` is "list", "create" or "delete".
  struct Sent {
    QString type;
    // For a "create" record this is the full path of the new folder, for example x/New_Folder, not
    // the prefix of a listing.
    QString prefix;
    std::optional<QString> element_uuid;
    int max_size = 0;
    std::optional<QString> starting_token;
    QStringList keys;
    bool delete_sub_keys = false;
  };
  // The handlers run on job threads while the test thread reads the requests, so `sent` is touched
  // only with this held.
  QMutex mutex;
  QList<Sent> sent;
  // The outcome of getting a client. When it is a failure the job ends there and no request
  // reaches get_response, so `sent` stays empty.
  OPResult client_result = OPResult::ok();
  QHash<QString, QList<ObjectStorageMeta>> folders;
  QSet<QString> failing_prefixes;
  // When set, every successful listing carries it, which tells the manager that the listing was
  // cut short.
  std::optional<QString> next_token;
  OPResult change_result = OPResult::ok();
  // A listing of this prefix waits until the gate is released.
  QString gated_prefix;
  // Starts with no permits, so the first acquire() blocks until a test calls release(). One
  // release lets one held listing go.
  QSemaphore gate;

  // Swaps three functions of the shared NavigationJobApi for ones that point back to this object.
  // It has to exist before a manager is built, because a manager with a worker sends its first
  // listing on construction. Tests declare it first, so it is also destroyed last, after the
  // widget and the manager.
  FakeWorker() {
    NavigationJobApi& api = NavigationJobApi::current();
    api.get_webs_client = [this](WebsClientManager&) {
      // The client is null even on success. That is enough here because the handlers below ignore
      // their client argument.
      return std::make_pair(std::shared_ptr<WebsClient>(), client_result);
    };
    api.get_response = [this](APIManager&, const Request& request, const NavigationJobApi::Client&) {
      // The cast is to a reference, so any request other than a listing would throw std::bad_cast
      // here and not be recorded as something it is not.
      const auto& r = dynamic_cast<const GetObjectStorageMetaRequest&>(request);
      {
        // The lock covers the recording alone and is released before the gate. If it were held
        // while waiting, count() on the test thread and all other listings would block too, and a
        // test could not see that the request had arrived.
        QMutexLocker l(&mutex);
        sent.append({"list", r.prefix, r.element_uuid, r.max_size, r.starting_token, {}, false});
      }
      if (!gated_prefix.isEmpty() && r.prefix == gated_prefix) gate.acquire();
      auto response = std::make_shared<GetObjectStorageMetaResponse>();
      QMutexLocker l(&mutex);
      if (failing_prefixes.contains(r.prefix)) {
        // The summary and the detail line are set separately so that
        // worker_failed_client_and_failed_listing can check that both reach the log, joined by a
        // line break.
        response->op_result = OPResult::fail("listing failed");
        response->op_result.msgs << "no such folder";
        return std::shared_ptr<Response>(response);
      }
      response->op_result = OPResult::ok();
      response->meta_list = folders.value(r.prefix);
      // The uuid is echoed so that the receiver can tell which folder the listing belongs to. A
      // top-level listing has none.
      response->element_uuid = r.element_uuid;
      response->next_token = next_token;
      return std::shared_ptr<Response>(response);
    };
    api.get_op_result = [this](APIManager&, const Request& request, const NavigationJobApi::Client&) {
      QMutexLocker l(&mutex);
      // A request of any other type leaves no record but still gets change_result.
      if (const auto* c = dynamic_cast<const CreateFolderRequest*>(&request)) {
        sent.append({"create", c->full_path, {}, 0, {}, {}, false});
      } else if (const auto* d = dynamic_cast<const DeleteKeysRequest*>(&request)) {
        sent.append({"delete", {}, {}, 0, {}, d->keys, d->delete_sub_keys});
      }
      return change_result;
    };
  }
  // Puts the standard functions back, since the installed ones hold a pointer to this object and
  // must not be called once it is gone.
  ~FakeWorker() { NavigationJobApi::current() = NavigationJobApi::standard(); }

  // Hands out a copy taken under the lock, so the caller can walk it while job threads go on
  // appending.
  QList<Sent> requests() {
    QMutexLocker l(&mutex);
    return sent;
  }
  int count() {
    QMutexLocker l(&mutex);
    return static_cast<int>(sent.size());
  }
};

ObjectStorageMeta worker_entry(const QString& key, bool is_folder) {
  ObjectStorageMeta m;
  m.key = key;
  m.is_folder = is_folder;
  // The closing slash of a folder key has to go first, or the name would come out empty. "data/x/"
  // becomes "data/x", giving name "x" and prefix "data/". "b.csv" has no parent part, so its
  // prefix stays empty and gets no slash.
  QString k = key;
  if (k.endsWith('/')) k.chop(1);
  m.name = k.section('/', -1);
  m.prefix = k.section('/', 0, -2);
  if (!m.prefix.isEmpty()) m.prefix += '/';
  return m;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot it is named after. All tests share one status bar, so a test that
// waits for a fresh message clears the old ones first.
class TestExp2TreeNav : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void convert_listing_data();
  void convert_listing();
  void convert_reorders_the_listing_in_place();

  void widget_binds_and_loads_lazily();
  void widget_empty_top_level_and_root_path();
  void widget_clicks_and_double_clicks();
  void widget_paths_deletion_and_row_totals();
  void widget_drops_listing_of_a_vanished_folder();

  void local_initial_walk_data();
  void local_initial_walk();
  void local_expand_and_refresh();
  void local_new_folder();
  void local_new_folder_refuses_names_data();
  void local_new_folder_refuses_names();
  void local_new_folder_failure_keeps_tree();
  void local_delete();
  void local_delete_failure_keeps_row();

  void worker_without_worker_sends_nothing();
  void worker_lists_lazily_with_default_prefix_data();
  void worker_lists_lazily_with_default_prefix();
  void worker_failed_client_and_failed_listing();
  void worker_late_listing_after_refresh_is_dropped();
  void worker_more_entries_row();
  void worker_new_folder_and_delete();

 private:
  QString _home() const { return QDir(CorePaths::home()).absolutePath(); }
  // Removes the tavrix folder under the home folder and makes the given folders, whose paths are
  // relative to home. Missing parents are made as well.
  void _reset_tavrix(const QStringList& folders);

  std::unique_ptr<QWidget> _cloud_parent;
  // Owned by _status_host through the Qt parent link, so it is not deleted on its own and must not
  // be used after the host is reset.
  FakeStatusBar* _status = nullptr;
  std::unique_ptr<QWidget> _status_host;
};

void TestExp2TreeNav::initTestCase() {
  _cloud_parent = std::make_unique<QWidget>();
  CloudAppManagerFactory::create_singleton(_cloud_parent.get());
  _status_host = std::make_unique<QWidget>();
  _status = new FakeStatusBar;
  _status->setParent(_status_host.get());
  // The managers report through this global pointer, which is how their messages end up in
  // `messages`.
  session_state_glbl().statusbar = _status;
}

void TestExp2TreeNav::cleanupTestCase() {
  // Order matters here: unfinished jobs may still report to the status bar, so they are settled
  // first, then the global pointer is cleared, and only then is the bar destroyed with its host.
  tavrix_test::settle_jobs();
  session_state_glbl().statusbar = nullptr;
  _status_host.reset();
}

// ---- Conversion ----

// The listings of convert_listing, by row.
QList<ObjectStorageMeta> listing_of(int id) {
  // Row 0 of the data table has no case of its own and gets the empty listing from the default
  // branch.
  switch (id) {
    case 1:
      return {meta("b.csv", false), meta("x", true), meta("a.csv", false), meta("c", true)};
    case 2:
      return {meta("e", true, true)};
    case 3:
      // The file z.txt stands before the folder "in", and y.csv before "deep", so the expected
      // text also proves that folders are moved to the front at each nested level.
      return {meta("top", true, true,
                   {meta("z.txt", false), meta("in", true, true, {meta("y.csv", false), meta("deep", true)})})};
    case 4:
      return {meta("f.csv", false, true)};
    default:
      return {};
  }
}

void TestExp2TreeNav::convert_listing_data() {
  QTest::addColumn<int>("listing");
  QTest::addColumn<QString>("expected");
  QTest::newRow("empty") << 0 << "";
  // The order is a split and not a sort: b.csv, x, a.csv, c becomes x, c, b.csv, a.csv. Sorting by
  // name would have put c before x and a.csv before b.csv.
  QTest::newRow("folders first, order kept") << 1 << "x-[Loading...~] c-[Loading...~] b.csv a.csv";
  QTest::newRow("loaded empty folder") << 2 << "e+[]";
  QTest::newRow("loaded folders to any depth") << 3 << "top+[in+[deep-[Loading...~] y.csv] z.txt]";
  QTest::newRow("a file marked loaded stays a file") << 4 << "f.csv";
}

void TestExp2TreeNav::convert_listing() {
  QFETCH(int, listing);
  QFETCH(QString, expected);
  Exp2TreeNavWidget w(nullptr);
  LocalFileTreeNavWidgetMgr mgr(std::make_shared<LocalFileConnConf>(), &w);
  // A named list that may be changed is needed, because the conversion reorders the list it is
  // given.
  QList<ObjectStorageMeta> metas = listing_of(listing);
  const QList<ElementPtr> elements = mgr._convert_to_tree_element_list(metas);
  QCOMPARE(render(elements), expected);
  // Only the top-level elements are checked here; nested ones are covered by the rendered text.
  for (const ElementPtr& e : elements) {
    QVERIFY(!e->total_rows);
    QVERIFY(e->key.startsWith("k/"));
    QCOMPARE(e->prefix, QString("k/"));
  }
}

void TestExp2TreeNav::convert_reorders_the_listing_in_place() {
  Exp2TreeNavWidget w(nullptr);
  LocalFileTreeNavWidgetMgr mgr(std::make_shared<LocalFileConnConf>(), &w);
  QList<ObjectStorageMeta> listing{meta("b.csv", false), meta("x", true), meta("a.csv", false), meta("c", true)};
  // The returned elements are ignored on purpose, as the test is about the side effect: a caller
  // that still needs the original order has to keep a copy.
  mgr._convert_to_tree_element_list(listing);
  QStringList names;
  for (const auto& m : listing) names << m.name;
  QCOMPARE(names, (QStringList{"x", "c", "b.csv", "a.csv"}));
}

// ---- The widget ----

void TestExp2TreeNav::widget_binds_and_loads_lazily() {
  Exp2TreeNavWidget w(nullptr);
  QCOMPARE(w.navigate_tree_view->objectName(), QString("navigate_tree_view"));
  QVERIFY(!w.navigate_tree_view->isHeaderHidden());
  QVERIFY(!w.navigate_tree_view->hasAutoScroll());
  QCOMPARE(w.ui->exp2_tree_view_nav_widget_vl->indexOf(w.navigate_tree_view), 0);
  // Connected before the first binding so that its "completed" event is caught as well.
  EventLog log(w);
  const ElementPtr x = folder("data/x/");
  w.bind_elements({x, file("data/a.csv")});
  QCOMPARE(log.take(), QStringList{"completed"});
  QCOMPARE(rows(w.model()), (QStringList{"data/x/", "data/a.csv"}));

  // Going to a folder expands it, and the expansion asks for the listing with two values: the key
  // to list, and the uuid under which the answer has to be handed back.
  QVERIFY(w.go_to_path("data/x/"));
  QCOMPARE(log.take(), QStringList{"load data/x/ " + x->uuid});
  // The placeholder stays until a listing is bound. Asking for one does not change the rows.
  QCOMPARE(rows(w.model(), index_of(w, "data/x/")), QStringList{"Loading..."});
  w.navigate_tree_view->collapse(index_of(w, "data/x/"));
  w.navigate_tree_view->expand(index_of(w, "data/x/"));
  QCOMPARE(log.take(), QStringList{"load data/x/ " + x->uuid});  // asked again while unlisted

  const QList<ElementPtr> listing{folder("data/x/q/"), file("data/x/2.csv"), file("data/x/1.csv")};
  // The uuid selects the folder that receives the rows. Its placeholder is replaced, it is marked
  // as listed, and "completed" is reported as for a top-level binding.
  QVERIFY(w.bind_elements(listing, x->uuid));
  QCOMPARE(log.take(), QStringList{"completed"});
  QVERIFY(x->children_loaded);
  // Shared pointers compare by identity, so this checks that the tree keeps the very elements it
  // was given and not copies.
  QCOMPARE(x->sub_elements, listing);
  QCOMPARE(rows(w.model(), index_of(w, "data/x/")), (QStringList{"data/x/q/", "data/x/2.csv", "data/x/1.csv"}));
  // Swapping the placeholder for the real rows must not fold up a folder that the user has just
  // opened.
  QVERIFY(w.navigate_tree_view->isExpanded(index_of(w, "data/x/")));
  w.navigate_tree_view->collapse(index_of(w, "data/x/"));
  w.navigate_tree_view->expand(index_of(w, "data/x/"));
  QCOMPARE(log.take(), QStringList{});  // listed once, never asked again

  const ElementPtr q = listing[0];
  // An empty listing counts as a listing: the folder is marked as loaded, loses its placeholder,
  // and opening it later asks for nothing.
  QVERIFY(w.bind_elements({}, q->uuid));
  QVERIFY(q->children_loaded);
  QCOMPARE(rows(w.model(), index_of(w, "data/x/q/")), QStringList{});
  // Drops the "completed" event of the binding just made, so that the next check sees only what
  // the expansion reports.
  log.take();
  w.navigate_tree_view->expand(index_of(w, "data/x/q/"));
  QCOMPARE(log.take(), QStringList{});

  // A new top level shows collapsed, with no current item.
  pick_row(w, "data/x/1.csv");
  QVERIFY(w.selected_element());
  w.bind_elements({folder("data/x/")});
  QVERIFY(!w.navigate_tree_view->isExpanded(index_of(w, "data/x/")));
  QVERIFY(!w.selected_element());
}

void TestExp2TreeNav::widget_empty_top_level_and_root_path() {
  Exp2TreeNavWidget w(nullptr);
  // The root path is "/" before anything is bound, for an empty top level, and for elements with
  // an empty prefix. Otherwise it is the prefix of the bound elements, here "data".
  QCOMPARE(w.root_path(), QString("/"));
  QVERIFY(!w.selected_element());
  EventLog log(w);
  w.bind_elements({});
  QCOMPARE(log.take(), QStringList{"completed"});
  QCOMPARE(w.root_path(), QString("/"));
  QVERIFY(!w.selected_element());
  w.bind_elements({file("a.csv", "")});
  QCOMPARE(w.root_path(), QString("/"));
  w.bind_elements({file("data/a.csv", "data")});
  QCOMPARE(w.root_path(), QString("data"));
  w.hide();
  QVERIFY(w.isHidden());
  w.display();
  QVERIFY(!w.isHidden());
  // Disconnecting what was never connected is no error.
  w.events->disconnect_nav_element_selected(QMetaObject::Connection());
  w.events->disconnect_nav_element_double_clicked(QMetaObject::Connection());
}

void TestExp2TreeNav::widget_clicks_and_double_clicks() {
  Exp2TreeNavWidget w(nullptr);
  w.resize(600, 400);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.bind_elements({folder("data/x/"), file("data/a.csv")});
  // Opened first so that the placeholder has a visible row which can be clicked further down.
  w.go_to_path("data/x/");
  EventLog log(w);
  auto click = [&](const QString& key) {
    QTest::mouseClick(w.navigate_tree_view->viewport(), Qt::LeftButton, {},
                      w.navigate_tree_view->visualRect(index_of(w, key)).center());
  };
  // Sends a plain click and then a double click at the same point, as a real double click starts
  // with a press and release. The element is therefore reported as selected before it is reported
  // as double-clicked.
  auto double_click = [&](const QString& key) {
    const QPoint p = w.navigate_tree_view->visualRect(index_of(w, key)).center();
    QTest::mouseClick(w.navigate_tree_view->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(w.navigate_tree_view->viewport(), Qt::LeftButton, {}, p);
  };
  log.take();
  click("data/x/");
  QCOMPARE(log.take(), QStringList{"selected data/x/"});
  const QModelIndex placeholder = w.model()->index(0, 0, index_of(w, "data/x/"));
  QTest::mouseClick(w.navigate_tree_view->viewport(), Qt::LeftButton, {},
                    w.navigate_tree_view->visualRect(placeholder).center());
  // The placeholder is a disabled row, so clicking it selects nothing and reports nothing.
  QCOMPARE(log.take(), QStringList{});
  double_click("data/a.csv");
  QStringList l = log.take();
  // The double click must be reported exactly once. The number of selection reports is left open,
  // and only their coming first is checked.
  QCOMPARE(l.count("double data/a.csv"), 1);
  QVERIFY2(l.indexOf("selected data/a.csv") >= 0 && l.indexOf("selected data/a.csv") < l.indexOf("double data/a.csv"),
           qPrintable(l.join('|')));
  QCOMPARE(w.selected_element()->key, QString("data/a.csv"));
  double_click("data/x/");
  l = log.take();
  // Double-clicking a folder counts as selecting it. Only files are reported as double-clicked.
  QVERIFY(!l.join('|').contains("double"));
  QVERIFY(l.contains("selected data/x/"));
}

void TestExp2TreeNav::widget_paths_deletion_and_row_totals() {
  Exp2TreeNavWidget w(nullptr);
  // With nothing bound there is no model. The call must leave a log line and return.
  w.set_total_rows("data/a.csv", 3);
  QVERIFY(log_text().contains("model is not TVXDirectoryTreeModel or is none"));
  const ElementPtr x = folder("data/x/");
  const ElementPtr a = file("data/a.csv");
  w.bind_elements({x, a});
  EventLog log(w);
  // An unknown path gives false and leaves the folders of the tree as they were.
  QVERIFY(!w.go_to_path("data/none"));
  QVERIFY(!w.navigate_tree_view->isExpanded(index_of(w, "data/x/")));
  QVERIFY(w.go_to_path("data/x/"));
  QCOMPARE(log.take(), QStringList{"load data/x/ " + x->uuid});
  // The folder is still unlisted, yet nothing is asked, because a folder that is already open does
  // not expand again. Asking once more takes a collapse followed by an expand.
  QVERIFY(w.go_to_path("data/x/"));
  QCOMPARE(log.take(), QStringList{});  // already expanded
  // Nothing is checked after these two calls. They just have to return, for an unknown key as for
  // a known one.
  w.scroll_to_path("data/none");
  w.scroll_to_path("data/a.csv");

  // Gives the folder two children so that deleting it has to remove a whole subtree. The lookup of
  // data/x/in.csv below shows that the children can no longer be found either.
  w.bind_elements({file("data/x/in.csv"), folder("data/x/sub/")}, x->uuid);
  // Deleting an unknown key is quietly ignored and the rows stay.
  w.delete_element("data/none");
  QCOMPARE(rows(w.model()), (QStringList{"data/x/", "data/a.csv"}));
  pick_row(w, "data/x/");
  w.delete_element("data/x/");
  QCOMPARE(rows(w.model()), QStringList{"data/a.csv"});
  // The highlight does not move on to a neighbour the page was never told about.
  QVERIFY(!w.navigate_tree_view->selectionModel()->hasSelection());
  QVERIFY(!w.selected_element());
  QVERIFY(!w.model()->find_by_key("data/x/in.csv"));
  QCOMPARE(x->sub_elements.size(), 2);  // the element lists are left alone

  w.set_total_rows("", 5);
  w.set_total_rows("data/a.csv", std::nullopt);
  QVERIFY(!a->total_rows);
  // Zero is a real total and is kept apart from "no total", which the line before left in place.
  w.set_total_rows("data/a.csv", 0);
  QCOMPARE(a->total_rows, std::optional<qint64>(0));
  w.set_total_rows("data/a.csv", 1234);
  QCOMPARE(a->total_rows, std::optional<qint64>(1234));
  // The total of the one remaining row must show some text. How the number is formatted is not
  // fixed here.
  QVERIFY(!w.model()->index(0, TVXDirectoryTreeModel::COLUMN_INDEX_TOTAL_ROWS).data().toString().isEmpty());
  w.set_total_rows("data/none", 5);
  QVERIFY(log_text().contains("model index for TVXDirectoryTreeModel is none"));
}

void TestExp2TreeNav::widget_drops_listing_of_a_vanished_folder() {
  Exp2TreeNavWidget w(nullptr);
  const ElementPtr x = folder("data/x/");
  w.bind_elements({x});
  w.go_to_path("data/x/");
  // Same key as x but a different element with its own uuid. This is what a refresh leaves behind
  // while an older request is still under way.
  const ElementPtr fresh = folder("data/x/");
  w.bind_elements({fresh, file("data/b.csv")});  // a refresh came between
  EventLog log(w);
  // The lookup goes by uuid and not by key, so the late listing finds no receiver although a
  // folder with the same key is shown. The result is false, "completed" is not reported, and
  // neither element is marked as listed.
  QVERIFY(!w.bind_elements({file("data/x/late.csv")}, x->uuid));
  QCOMPARE(log.take(), QStringList{});
  QCOMPARE(rows(w.model()), (QStringList{"data/x/", "data/b.csv"}));
  QVERIFY(!fresh->children_loaded);
  QVERIFY(!x->children_loaded);
}

// ---- The local tree ----

void TestExp2TreeNav::_reset_tavrix(const QStringList& folders) {
  // Only the tavrix folder is cleared. A test that makes folders beside it has to remove them
  // itself, as local_initial_walk does.
  QDir(_home() + "/tavrix").removeRecursively();
  for (const QString& f : folders) QVERIFY(QDir().mkpath(_home() + "/" + f));
}

void TestExp2TreeNav::local_initial_walk_data() {
  // `folders` are paths made on disk and `expanded` the folders that must be open afterwards, both
  // relative to home, with "" for the home folder itself. The walk goes down tavrix, samples, data
  // and stops at the first one missing.
  QTest::addColumn<QStringList>("folders");
  QTest::addColumn<QStringList>("expanded");
  QTest::newRow("no tavrix") << QStringList{"other"} << QStringList{""};
  QTest::newRow("tavrix without samples") << QStringList{"tavrix/x"} << QStringList{"", "/tavrix"};
  QTest::newRow("samples without data") << QStringList{"tavrix/samples/y"}
                                        << QStringList{"", "/tavrix", "/tavrix/samples"};
  QTest::newRow("the whole path") << QStringList{"tavrix/samples/data/zz"}
                                  << QStringList{"", "/tavrix", "/tavrix/samples", "/tavrix/samples/data"};
}

void TestExp2TreeNav::local_initial_walk() {
  QFETCH(QStringList, folders);
  QFETCH(QStringList, expanded);
  _reset_tavrix(folders);
  // Only the row with the full path has a data folder to put a file in. Opening the file for
  // writing is enough to create it.
  if (folders.last().endsWith("zz")) {
    QFile f(_home() + "/tavrix/samples/data/a.csv");
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  Exp2TreeNavWidget w(nullptr);
  LocalFileTreeNavWidgetMgr mgr(std::make_shared<LocalFileConnConf>(), &w);
  mgr.initialize();
  QStringList all{"", "/tavrix", "/tavrix/samples", "/tavrix/samples/data"};
  // All four steps are checked, not just the expected ones. A folder that does not exist has an
  // invalid index, which counts as not expanded, so the same comparison covers missing folders.
  for (const QString& rel : all) {
    const QString key = QDir::toNativeSeparators(_home() + rel);
    QCOMPARE(w.navigate_tree_view->isExpanded(index_of(w, key)), expanded.contains(rel));
  }
  // Four expanded folders means the walk reached data. Its listing must be there too, with the
  // folder ahead of the file.
  if (expanded.size() == 4) {
    const QModelIndex data = index_of(w, QDir::toNativeSeparators(_home() + "/tavrix/samples/data"));
    QCOMPARE(rows(w.model(), data), (QStringList{"zz", "a.csv"}));
  }
  QDir(_home() + "/other").removeRecursively();
}

void TestExp2TreeNav::local_expand_and_refresh() {
  _reset_tavrix({"tavrix/samples/data", "tavrix/other/inner"});
  Exp2TreeNavWidget w(nullptr);
  LocalFileTreeNavWidgetMgr mgr(std::make_shared<LocalFileConnConf>(), &w);
  mgr.initialize();
  const QString other = QDir::toNativeSeparators(_home() + "/tavrix/other");
  // Local listings are bound during the expansion itself, so the rows can be compared straight
  // away with no waiting, unlike in the worker tests.
  w.navigate_tree_view->expand(index_of(w, other));
  QCOMPARE(rows(w.model(), index_of(w, other)), QStringList{"inner"});  // no "Loading..." left
  mgr.refresh();
  // After a refresh the tree is back to the top level alone, one row for each entry of the local
  // root listing.
  QCOMPARE(w.model()->rowCount(), static_cast<int>(mgr.local_file_meta_tree->get_tree({}).size()));
  QVERIFY(!w.navigate_tree_view->isExpanded(index_of(w, QDir::toNativeSeparators(_home()))));
  QVERIFY(!index_of(w, other).isValid());  // not listed again until expanded
}

void TestExp2TreeNav::local_new_folder() {
  _reset_tavrix({"tavrix/samples/data", "tavrix/box/old"});
  QFile f(_home() + "/tavrix/box/a.csv");
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  Exp2TreeNavWidget w(nullptr);
  LocalFileTreeNavWidgetMgr mgr(std::make_shared<LocalFileConnConf>(), &w);
  // The initial walk opens tavrix on its way to samples/data, which is what makes the row of box
  // visible and clickable.
  mgr.initialize();
  const QString box = QDir::toNativeSeparators(_home() + "/tavrix/box");

  // A selected folder never expanded: its listing replaces the placeholder, the new folder among it.
  pick_row(w, box);
  {
    InputAnswer answer("New_Folder");
    mgr.on_new_folder();
    QCOMPARE(answer.title, QString("Create new folder"));
    QCOMPARE(answer.label, "Create New Folder under : \n " + box + "/");
    QCOMPARE(answer.prefilled, QString("New_Folder"));
  }
  QVERIFY(QFileInfo(_home() + "/tavrix/box/New_Folder").isDir());
  QCOMPARE(rows(w.model(), index_of(w, box)), (QStringList{"New_Folder", "old", "a.csv"}));

  // A selected file: under its folder, and the folder's element gets the new listing.
  w.navigate_tree_view->expand(index_of(w, box));
  pick_row(w, QDir::toNativeSeparators(_home() + "/tavrix/box/a.csv"));
  {
    InputAnswer answer("second");
    mgr.on_new_folder();
    QCOMPARE(answer.label, "Create New Folder under : \n " + box + "/");
  }
  QVERIFY(QFileInfo(_home() + "/tavrix/box/second").isDir());
  // The new name takes its sorted place among the folders, ahead of the file, because the whole
  // folder is listed anew and not just given one more row.
  QCOMPARE(rows(w.model(), index_of(w, box)), (QStringList{"New_Folder", "old", "second", "a.csv"}));

  // Cancelled: nothing.
  {
    InputAnswer answer("third", false);
    mgr.on_new_folder();
  }
  QVERIFY(!QFileInfo::exists(_home() + "/tavrix/box/third"));
}

void TestExp2TreeNav::local_new_folder_refuses_names_data() {
  // The dots and separators would point at the folder itself, its parent or a path across levels,
  // and the last two give no usable name. The backslash is refused on every platform, since the
  // row has no condition.
  QTest::addColumn<QString>("name");
  QTest::newRow("dot") << ".";
  QTest::newRow("dot dot") << "..";
  QTest::newRow("slash") << "a/b";
  QTest::newRow("leading slash") << "/etc";
  QTest::newRow("backslash") << "a\\b";
  QTest::newRow("empty") << "";
  QTest::newRow("blank") << "  ";
}

void TestExp2TreeNav::local_new_folder_refuses_names() {
  QFETCH(QString, name);
  _reset_tavrix({"tavrix/samples/data", "tavrix/box"});
  Exp2TreeNavWidget w(nullptr);
  LocalFileTreeNavWidgetMgr mgr(std::make_shared<LocalFileConnConf>(), &w);
  mgr.initialize();
  const QString box = QDir::toNativeSeparators(_home() + "/tavrix/box");
  pick_row(w, box);
  tavrix_test::BoxRecorder boxes{QMessageBox::Yes};
  {
    InputAnswer answer(name);
    mgr.on_new_folder();
  }
  // Exactly one box: the name is refused as a mistake of the user, whose text differs from that of
  // an unexpected failure.
  QCOMPARE(boxes.boxes.size(), 1);
  QVERIFY2(!boxes.boxes[0].text.startsWith("An error occurred"), qPrintable(boxes.boxes[0].text));  // the user's error
  QCOMPARE(QDir(_home() + "/tavrix/box").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
  // The parent is checked as well as box itself, since ".." or a name with a separator could have
  // made something outside the selected folder.
  QCOMPARE(QDir(_home() + "/tavrix").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
           (QStringList{"box", "samples"}));
  // The placeholder is still there, so a refused name stops before the folder is listed again.
  QCOMPARE(rows(w.model(), index_of(w, box)), QStringList{"Loading..."});
}

void TestExp2TreeNav::local_new_folder_failure_keeps_tree() {
  _reset_tavrix({"tavrix/samples/data", "tavrix/box"});
  // A file that already has the wanted name makes the creation fail although the name itself is
  // acceptable.
  QFile f(_home() + "/tavrix/box/taken");
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  Exp2TreeNavWidget w(nullptr);
  LocalFileTreeNavWidgetMgr mgr(std::make_shared<LocalFileConnConf>(), &w);
  mgr.initialize();
  const QString box = QDir::toNativeSeparators(_home() + "/tavrix/box");
  pick_row(w, box);
  tavrix_test::BoxRecorder boxes{QMessageBox::Yes};
  {
    InputAnswer answer("taken");
    mgr.on_new_folder();
  }
  QCOMPARE(boxes.boxes.size(), 1);
  QVERIFY2(boxes.boxes[0].text.contains("taken"), qPrintable(boxes.boxes[0].text));
  // The file in the way must survive: a failed creation does not replace it.
  QVERIFY(QFileInfo(_home() + "/tavrix/box/taken").isFile());
}

void TestExp2TreeNav::local_delete() {
  _reset_tavrix({"tavrix/samples/data", "tavrix/box/inner"});
  QFile f(_home() + "/tavrix/box/a.csv");
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  Exp2TreeNavWidget w(nullptr);
  LocalFileTreeNavWidgetMgr mgr(std::make_shared<LocalFileConnConf>(), &w);
  mgr.initialize();
  tavrix_test::BoxRecorder boxes{QMessageBox::Yes};
  mgr.on_nav_tree_item_delete_request();  // nothing selected
  QCOMPARE(boxes.boxes.size(), 1);
  QCOMPARE(boxes.boxes[0].text, QString("Please select an item to delete"));

  const QString box = QDir::toNativeSeparators(_home() + "/tavrix/box");
  const QString a = QDir::toNativeSeparators(_home() + "/tavrix/box/a.csv");
  // The file gets a row, and so can be picked, only after its folder has been opened.
  w.navigate_tree_view->expand(index_of(w, box));
  pick_row(w, a);
  boxes.clear();
  boxes.answer = QMessageBox::No;
  mgr.on_nav_tree_item_delete_request();
  QCOMPARE(boxes.boxes[0].title, QString("Confirm delete"));
  QCOMPARE(boxes.boxes[0].text, "Are you sure to delete\n" + a);
  // The default button is No, so pressing Enter without reading the question deletes nothing.
  QCOMPARE(boxes.boxes[0].default_button, QMessageBox::No);
  QVERIFY(QFileInfo::exists(a));
  QVERIFY(index_of(w, a).isValid());

  boxes.answer = QMessageBox::Yes;
  // No new pick is needed, because a refused deletion leaves the row current.
  mgr.on_nav_tree_item_delete_request();
  QVERIFY(!QFileInfo::exists(a));
  QVERIFY(!index_of(w, a).isValid());
  QVERIFY(log_text().contains("Deleted file/folder: " + a));

  // The deleted file was the current item and no neighbour takes its place, so the folder has to
  // be picked before the next request.
  pick_row(w, box);
  boxes.clear();
  mgr.on_nav_tree_item_delete_request();
  // The question for a folder is worded differently as its contents go too. Here box still holds
  // the folder inner, so the deletion has to be recursive.
  QCOMPARE(boxes.boxes[0].text, "Are you sure to delete\nall files and folders under:\n" + box);
  QCOMPARE(boxes.boxes[0].default_button, QMessageBox::No);
  QVERIFY(!QFileInfo::exists(box));
  QVERIFY(!index_of(w, box).isValid());
}

void TestExp2TreeNav::local_delete_failure_keeps_row() {
  _reset_tavrix({"tavrix/samples/data", "tavrix/box"});
  const QString gone = _home() + "/tavrix/box/gone.csv";
  QFile f(gone);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  Exp2TreeNavWidget w(nullptr);
  LocalFileTreeNavWidgetMgr mgr(std::make_shared<LocalFileConnConf>(), &w);
  mgr.initialize();
  const QString box = QDir::toNativeSeparators(_home() + "/tavrix/box");
  w.navigate_tree_view->expand(index_of(w, box));
  const QString key = QDir::toNativeSeparators(gone);
  pick_row(w, key);
  // The row must be picked while the file still exists. The removal then happens without the tree
  // being told, so the deletion itself fails.
  QVERIFY(QFile::remove(gone));  // gone behind the tree's back
  tavrix_test::BoxRecorder boxes{QMessageBox::Yes};
  mgr.on_nav_tree_item_delete_request();
  QCOMPARE(boxes.boxes.size(), 2);  // the question, then the error
  QVERIFY2(boxes.boxes[1].text.contains("gone.csv"), qPrintable(boxes.boxes[1].text));
  // The row and the log must agree with what was done: after a failed deletion the row stays and
  // no "Deleted" line is written.
  QVERIFY(index_of(w, key).isValid());
  QVERIFY(!log_text().contains("Deleted file/folder: " + key));
}

// ---- Worker and object-storage trees ----

void TestExp2TreeNav::worker_without_worker_sends_nothing() {
  FakeWorker fake;
  Exp2TreeNavWidget w(nullptr);
  // Two ways of having no worker are tested: a client manager without a node, and no client
  // manager at all. Both must end without a request.
  auto mgr_none = std::make_shared<WebsClientManager>(nullptr);
  WorkerNodeTreeNavWidgetMgr mgr(std::make_shared<NodeFileConnConf>(), &w, mgr_none);
  mgr.refresh();
  Exp2TreeNavWidget w2(nullptr);
  WorkerNodeTreeNavWidgetMgr no_client_mgr(std::make_shared<NodeFileConnConf>(), &w2, nullptr);
  no_client_mgr.refresh();
  // Waiting for the jobs first gives the count of zero its meaning, as a request still on its way
  // would otherwise be missed.
  QVERIFY(tavrix_test::settle_jobs());
  QCOMPARE(fake.count(), 0);
  QVERIFY(!w.model());
  // Nothing listed yet: no folder to create one in.
  tavrix_test::BoxRecorder boxes{QMessageBox::Yes};
  mgr.on_new_folder();
  QCOMPARE(boxes.boxes.size(), 1);
  QCOMPARE(boxes.boxes[0].text, TreeNavWidgetMgr::FOLDERS_NOT_LISTED);
  // A folder expanded with no worker chosen says so rather than stay "Loading...".
  _status->messages.clear();
  // Bound by hand, since without a worker no listing ever arrives and there would be no folder to
  // open.
  w.bind_elements({folder("x/", "")});
  w.go_to_path("x/");
  QCOMPARE(_status->messages, QStringList{ApiBasedTreeNavWidgetMgr::NO_WORKER_MSG});
  QVERIFY(tavrix_test::settle_jobs());
  QCOMPARE(fake.count(), 0);
}

void TestExp2TreeNav::worker_lists_lazily_with_default_prefix_data() {
  // Kind 0 is the worker's own file tree and kinds 1 to 3 are object storage. `top` is the prefix
  // expected in the first request: an empty default prefix and a missing one both list from "".
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("top");
  QTest::newRow("worker files") << 0 << "";
  QTest::newRow("s3 with data/") << 1 << "data/";
  QTest::newRow("s3 with empty prefix") << 2 << "";
  QTest::newRow("s3 without prefix") << 3 << "";
}

void TestExp2TreeNav::worker_lists_lazily_with_default_prefix() {
  QFETCH(int, kind);
  QFETCH(QString, top);
  FakeWorker fake;
  // The file is put ahead of the folder on purpose, so the row order checked below shows that
  // listings from a worker are regrouped too.
  fake.folders[top] = {worker_entry(top + "b.csv", false), worker_entry(top + "x/", true)};
  fake.folders[top + "x/"] = {worker_entry(top + "x/in.csv", false)};
  Exp2TreeNavWidget w(nullptr);
  auto client_mgr = std::make_shared<WebsClientManager>(std::make_shared<CloudNode>());
  std::unique_ptr<TreeNavWidgetMgr> mgr;
  if (kind == 0) {
    mgr = std::make_unique<WorkerNodeTreeNavWidgetMgr>(std::make_shared<NodeFileConnConf>(), &w, client_mgr);
  } else {
    auto s3 = std::make_shared<S3ConnConf>();
    s3->default_prefix = kind == 1   ? std::optional<QString>("data/")
                         : kind == 2 ? std::optional<QString>("")
                                     : std::nullopt;
    mgr = std::make_unique<CloudTreeNavWidgetMgr>(s3, &w, client_mgr);
  }
  // No refresh is called: building the manager already asked for the top level. The answer comes
  // from a job and is handed over through the event loop, hence the waiting form of the check.
  QTRY_VERIFY(w.model());
  QCOMPARE(rows(w.model()), (QStringList{"x", "b.csv"}));
  QVERIFY(_status->messages.contains(ApiBasedTreeNavWidgetMgr::READING_MSG));
  QVERIFY(w.go_to_path(top + "x/"));
  QTRY_COMPARE(rows(w.model(), index_of(w, top + "x/")), QStringList{"in.csv"});
  const QList<FakeWorker::Sent> sent = fake.requests();
  QCOMPARE(sent.size(), 2);
  QCOMPARE(sent[0].prefix, top);
  QVERIFY(!sent[0].element_uuid);
  QCOMPARE(sent[1].prefix, top + "x/");
  // The folder comes first in the tree, so root_elements[0] is x. Its uuid travels with the
  // request and brings the listing back to it.
  QCOMPARE(sent[1].element_uuid, std::optional<QString>(w.model()->root_elements[0]->uuid));
  for (const auto& s : sent) {
    // Each request asks for at most 1000 entries, and with no starting token it asks for the first
    // ones.
    QCOMPARE(s.max_size, 1000);
    QVERIFY(!s.starting_token);
  }
  mgr->refresh();
  // A refresh sends one request, for the top level. The listing of x/ is not repeated until the
  // folder is opened again.
  QTRY_COMPARE(fake.count(), 3);
  QCOMPARE(fake.requests()[2].prefix, top);
}

void TestExp2TreeNav::worker_failed_client_and_failed_listing() {
  FakeWorker fake;
  fake.client_result = OPResult::fail("Cloud Worker my-worker is not reachable");
  Exp2TreeNavWidget w(nullptr);
  auto client_mgr = std::make_shared<WebsClientManager>(std::make_shared<CloudNode>());
  // Cleared before the manager is built, because building it starts the first attempt and with it
  // the message the test waits for.
  _status->messages.clear();
  WorkerNodeTreeNavWidgetMgr mgr(std::make_shared<NodeFileConnConf>(), &w, client_mgr);
  QTRY_VERIFY(_status->messages.join('|').contains("Cloud Worker my-worker is not reachable"));
  QCOMPARE(fake.count(), 0);
  QVERIFY(!w.model());

  // A listing that fails leaves the tree as it was and says so in the status bar.
  fake.client_result = OPResult::ok();
  fake.folders[""] = {worker_entry("x/", true)};
  // The same manager works again once a client can be had. A failed attempt leaves nothing behind
  // that would block the next.
  mgr.refresh();
  QTRY_VERIFY(w.model());
  // Set only after the top level is in, so that just the listing of the folder fails.
  fake.failing_prefixes << "x/";
  _status->messages.clear();
  w.go_to_path("x/");
  QTRY_VERIFY(_status->messages.contains(ApiBasedTreeNavWidgetMgr::READ_FAILED_MSG));
  // The placeholder remains, so the folder still counts as unlisted and opening it again asks
  // anew.
  QCOMPARE(rows(w.model(), index_of(w, "x/")), QStringList{"Loading..."});
  QVERIFY(log_text().contains("get_tree_view_elements error listing failed\nno such folder"));
}

void TestExp2TreeNav::worker_late_listing_after_refresh_is_dropped() {
  FakeWorker fake;
  fake.folders[""] = {worker_entry("x/", true), worker_entry("a.csv", false)};
  fake.folders["x/"] = {worker_entry("x/late.csv", false)};
  // Only the folder is held back. The top level stays free, so the refresh below can finish while
  // the earlier job is still blocked.
  fake.gated_prefix = "x/";
  Exp2TreeNavWidget w(nullptr);
  auto client_mgr = std::make_shared<WebsClientManager>(std::make_shared<CloudNode>());
  WorkerNodeTreeNavWidgetMgr mgr(std::make_shared<NodeFileConnConf>(), &w, client_mgr);
  QTRY_VERIFY(w.model());
  w.go_to_path("x/");
  QTRY_COMPARE(fake.count(), 2);  // the folder's listing is held back
  const TVXDirectoryTreeModel* first = w.model();
  mgr.refresh();
  // Each top-level binding brings a new model, so a changed pointer shows that the refresh has
  // arrived.
  QTRY_VERIFY(w.model() != first);
  TVXDirectoryTreeModel* refreshed = w.model();
  QCOMPARE(rows(refreshed), (QStringList{"x", "a.csv"}));
  // Made after the refresh, so that its "completed" event is not recorded and any event in the log
  // can only come from the late listing.
  EventLog log(w);
  fake.gate.release();
  QVERIFY(tavrix_test::settle_jobs());  // the held-back listing handed back, to a tree that moved on
  QCOMPARE(log.take(), QStringList{});
  QCOMPARE(w.model(), refreshed);
  // The refreshed x/ has the same key as the folder that asked, yet it keeps its placeholder
  // because its uuid is another one.
  QCOMPARE(rows(w.model(), index_of(w, "x/")), QStringList{"Loading..."});
}

void TestExp2TreeNav::worker_more_entries_row() {
  FakeWorker fake;
  fake.folders[""] = {worker_entry("a.csv", false), worker_entry("x/", true)};
  // Any token makes the listing incomplete, even one with two entries, so the notice appears
  // without a thousand rows.
  fake.next_token = "token-1000";
  Exp2TreeNavWidget w(nullptr);
  auto client_mgr = std::make_shared<WebsClientManager>(std::make_shared<CloudNode>());
  WorkerNodeTreeNavWidgetMgr mgr(std::make_shared<NodeFileConnConf>(), &w, client_mgr);
  QTRY_VERIFY(w.model());
  QCOMPARE(rows(w.model()), (QStringList{"x", "a.csv", "More entries exist: only the first 1000 are shown"}));
  const QModelIndex more = w.model()->index(2, 0);
  // The notice is neither enabled nor selectable, so it cannot be picked like an entry.
  QVERIFY(!(w.model()->flags(more) & Qt::ItemIsEnabled));
  QVERIFY(!(w.model()->flags(more) & Qt::ItemIsSelectable));
  w.navigate_tree_view->setCurrentIndex(more);
  QVERIFY(!w.selected_element());
  // Nothing sent as a key: a new folder with that row current goes under the root, not the row.
  {
    InputAnswer answer("n");
    mgr.on_new_folder();
  }
  // "At least two" and not "exactly two", because a successful creation may be followed by another
  // listing before the count is read.
  QTRY_VERIFY(fake.count() >= 2);
  QCOMPARE(fake.requests()[1].type, QString("create"));
  // The top-level entries have an empty prefix, so the root path is "/", and the name n makes
  // "/n".
  QCOMPARE(fake.requests()[1].prefix, QString("/n"));
}

void TestExp2TreeNav::worker_new_folder_and_delete() {
  FakeWorker fake;
  fake.folders[""] = {worker_entry("x/", true), worker_entry("a.csv", false)};
  fake.folders["x/"] = {worker_entry("x/in.csv", false)};
  Exp2TreeNavWidget w(nullptr);
  auto client_mgr = std::make_shared<WebsClientManager>(std::make_shared<CloudNode>());
  WorkerNodeTreeNavWidgetMgr mgr(std::make_shared<NodeFileConnConf>(), &w, client_mgr);
  QTRY_VERIFY(w.model());
  pick_row(w, "x/");
  {
    InputAnswer answer("New_Folder");
    mgr.on_new_folder();
  }
  // Showing and clicking the tree may list a folder on its own, so requests are found by kind, not by place.
  const auto first = [&fake](const QString& type, const std::optional<QString>& prefix, int from) {
    const QList<FakeWorker::Sent> sent = fake.requests();
    for (int i = from; i < sent.size(); ++i)
      if (sent[i].type == type && (!prefix || sent[i].prefix == *prefix)) return i;
    return -1;
  };
  QTRY_VERIFY(first("create", std::nullopt, 0) >= 0);
  const int created = first("create", std::nullopt, 0);
  // The selected folder's key already ends in a slash, so the name is simply appended: x/ and
  // New_Folder give x/New_Folder.
  QCOMPARE(fake.requests()[created].prefix, QString("x/New_Folder"));
  // The receiving folder listed again under its element.
  QTRY_VERIFY(first("list", QString("x/"), created + 1) > created);
  QTRY_COMPARE(rows(w.model(), index_of(w, "x/")), QStringList{"in.csv"});

  tavrix_test::BoxRecorder boxes{QMessageBox::Yes};
  pick_row(w, "x/");
  mgr.on_nav_tree_item_delete_request();
  QTRY_VERIFY(first("delete", std::nullopt, 0) >= 0);
  const int deleted = first("delete", std::nullopt, 0);
  const QList<FakeWorker::Sent> sent = fake.requests();
  // Only the folder's own key is sent. The flag checked next asks the worker to remove what lies
  // under it.
  QCOMPARE(sent[deleted].keys, QStringList{"x/"});
  QVERIFY(sent[deleted].delete_sub_keys);
  QTRY_VERIFY(first("list", QString(""), deleted + 1) > deleted);  // the whole tree listed again

  // Object storage: a confirmed delete sends nothing.
  Exp2TreeNavWidget w2(nullptr);
  CloudTreeNavWidgetMgr s3(std::make_shared<S3ConnConf>(), &w2, client_mgr);
  QTRY_VERIFY(w2.model());
  // Counted after the first listing of the second tree has arrived, so that it is not taken for a
  // result of the delete request.
  const int before = fake.count();
  pick_row(w2, "a.csv");
  boxes.clear();
  s3.on_nav_tree_item_delete_request();
  QCOMPARE(boxes.boxes.size(), 1);  // asked, then nothing
  QVERIFY(tavrix_test::settle_jobs());
  QCOMPARE(fake.count(), before);

  // A failed folder creation says so and keeps the tree.
  fake.change_result = OPResult::fail("disk full");
  _status->messages.clear();
  // With no current item the new folder goes under the root, so the failure does not depend on
  // what was selected before.
  w.navigate_tree_view->setCurrentIndex(QModelIndex());
  {
    InputAnswer answer("other");
    mgr.on_new_folder();
  }
  QTRY_VERIFY(_status->messages.contains(ApiBasedTreeNavWidgetMgr::CREATE_FAILED_MSG));
}

// The local tree's tests make and remove folders in the home folder: a home of this process alone.
int main(int argc, char** argv) {
  // Declared first so that it is destroyed last: the folder and all the tests left in it are
  // removed after the application is gone.
  QTemporaryDir home;
  // Set before the application and the tests start, so that the home path is already in place when
  // it is first asked for.
  qputenv("TAVRIX_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  TestExp2TreeNav test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_exp2_tree_nav.moc"
