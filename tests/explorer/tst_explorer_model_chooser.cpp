// The application's model chooser: the explorer dialog it opens for the task of the prediction and upload
// dialogs and what it hands back for each way out; then a choice made in that dialog on the models page of a
// signed-in region of the simulated hosted service, with the prediction and upload dialogs played by the test.
#include <QDialogButtonBox>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_conn_tree_widget.h"
#include "explorer/exp2_dialog.h"
#include "explorer/exp2_model_preview_widget.h"
#include "explorer/exp2_models_conn_mgr.h"
#include "explorer/exp2_models_tree_nav_widget.h"
#include "explorer/explorer_model_chooser.h"
#include "explorer/models_tree_nav_widget_mgr.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/explore2_model_result.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "models/explore_conn_tree_element.h"
#include "models/model_location_tree_model.h"
#include "models/tvx_tree_view.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_prefix.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;
using tavrix_test::wait_until;

namespace {

// The explorer dialog as the chooser opens it, shown without a modal loop of its own so that the test plays the
// user from its own loop; the same hand-back as the chooser's.
std::shared_ptr<Explore2ModelResult> choose_shown(const Explore2Task& task,
                                                  const std::function<void(Exp2Dialog*)>& play, bool* played) {
  // The dialog lives on this stack and is destroyed on return; the result survives because the
  // returned shared pointer keeps it alive.
  Exp2Dialog dialog(nullptr, task);
  dialog.show();
  // A window that never shows returns null with played untouched, so the caller can tell it from a
  // cancelled dialog.
  if (!QTest::qWaitForWindowExposed(&dialog)) return nullptr;
  *played = true;
  play(&dialog);
  // play runs synchronously, so the dialog must be closed as accepted by the time it returns. One
  // that is still open counts as no choice.
  if (dialog.isVisible() || dialog.result() != QDialog::Accepted) return nullptr;
  // The cast yields null for a result of another type, so a data source is reported like a cancel.
  return std::dynamic_pointer_cast<Explore2ModelResult>(dialog.explore2_result);
}

// Reads the regions at each call, so a task has to be built after initTestCase has stored the
// signed-in configuration.
QList<std::shared_ptr<CloudRegion>> k8s_regions() {
  QList<std::shared_ptr<CloudRegion>> regions;
  for (const auto& r : CloudRegions::get_k8s_regions()) regions << r;
  return regions;
}

// The tasks the prediction dialog's model-service location and the upload dialog's prefix choice build.
Explore2Task predict_task() {
  // The empty allowed_conn_types does not hide the models connection: registry_choice finds it in
  // the tree with this task.
  return Explore2Task{.mode = Explore2Mode::SELECT_MODEL,
                      .ok_button_text = QStringLiteral("OK"),
                      .regions = k8s_regions(),
                      .allowed_conn_types = QList<TVXConn>{},
                      .models_allowed = true,
                      .select_model_versions_allowed = true};
}

Explore2Task upload_task() {
  // Unlike SELECT_MODEL, this mode accepts a prefix without a model; the same OK under
  // predict_task() ends in a message box.
  return Explore2Task{.mode = Explore2Mode::SELECT_MODEL_PATH,
                      .ok_button_text = QStringLiteral("Select model prefix or model"),
                      .regions = k8s_regions(),
                      .allowed_conn_types = QList<TVXConn>{},
                      .models_allowed = true,
                      .only_with_model_write_access = true};
}

// Runs the chooser; play gets the open explorer dialog once it is the active modal window.
std::shared_ptr<Explore2ModelResult> choose(const Explore2Task& task, const std::function<void(Exp2Dialog*)>& play,
                                            bool* played = nullptr) {
  // Queued before choose_model blocks, so it fires inside the dialog's own modal loop. The lambda
  // holds copies of play and of the played pointer.
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<Exp2Dialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      // Some other modal window is up: closing it lets its loop end, and played stays false, so
      // the test fails on that instead of on a misleading null result.
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    if (played) *played = true;
    play(dialog);
  });
  ExplorerModelChooser chooser;
  return chooser.choose_model(nullptr, task);
}

// The error lines of the application's log, for a failure's message.
QString log_errors() {
  QFile file(log_manager_glbl().log_path());
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
    if (line.contains("ERROR") || line.contains("WARNING")) out << line;
  // Keeps the last five matches in file order: with 8 matches mid(3) drops the first three, with 3
  // matches the start is clamped from -2 to 0 and all stay.
  return out.mid(std::max<qsizetype>(0, out.size() - 5)).join('\n');
}

// Every row's text, depth first.
QStringList row_texts(const QAbstractItemModel* model, const QModelIndex& parent = {}) {
  // Puts a row's text before those of its children and reads column 0 only. Depth is not recorded,
  // so a region with one connection gives the flat list {region, connection}.
  QStringList out;
  if (!model) return out;
  for (int row = 0; row < model->rowCount(parent); ++row) {
    const QModelIndex index = model->index(row, 0, parent);
    out << index.data().toString() << row_texts(model, index);
  }
  return out;
}

// An unknown uuid gives an invalid index, not an error.
QModelIndex index_of(Exp2ModelsTreeNavWidget* w, const QString& uuid) {
  return w->model()->find_by_uuid(uuid).value_or(QModelIndex());
}

}  // namespace

// The sign-in, region and two models are set up once and shared by all rows, while the recorded
// boxes are cleared before each row and background jobs are settled after it. A failed
// initTestCase keeps the test functions from running.
class TestExplorerModelChooser : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes;
  QString host;
  std::shared_ptr<K8sRegion> region;
  // Doubles as the key of the user's own prefix; registry_choice puts it in place of the word
  // "user" in its table.
  QString user;

 private slots:
  void initTestCase();
  void init() { boxes.clear(); }
  void cleanup() { QVERIFY(tavrix_test::settle_jobs()); }
  void ways_out_data();
  void ways_out();
  void registry_choice_data();
  void registry_choice();
};

void TestExplorerModelChooser::initTestCase() {
  tavrix_test::temp_dir(QStringLiteral("model_chooser"));
  host = tavrix_test::fresh_hosted_service();
  try {
    const auto signed_in = tavrix_test::sign_in_hosted(host, QStringLiteral("chooser@example.com"));
    // Replaces the whole list, so this sign-in is the only region configured. The size check below
    // and the exact tree rows in registry_choice depend on that.
    core_conf_glbl().k8s_config_list = QList<QVariantMap>{signed_in->k8s_config()->to_map()};
  } catch (const OperationError& e) {
    QFAIL(qPrintable(e.op_result().msg));
  }
  const auto regions = CloudRegions::get_k8s_regions();
  QCOMPARE(regions.size(), 1);
  // The region object is kept because later checks compare shared pointers: a result must carry
  // this very object, not an equal one.
  region = regions.first();
  user = region->username();
  QVERIFY(!user.isEmpty());
  // One model in each writable prefix.
  K8sConsoleClient client(region);
  // The names differ between the prefixes (shared/churn, and sales under the user), so a model
  // taken from the wrong prefix shows up in the comparison.
  for (const auto& [name, prefix] :
       {std::pair{QStringLiteral("churn"), QStringLiteral("shared")}, std::pair{QStringLiteral("sales"), user}}) {
    const auto [id, made] = client.create_model(name, prefix);
    QVERIFY2(made.success, qPrintable(made.msg));
    QVERIFY(id > 0);
  }
}

// Whatever the explorer hands back reaches the caller only when it is a model choice; every other way out is
// "cancelled". The dialog is modal, titled by the task and has the task's OK text.
void TestExplorerModelChooser::ways_out_data() {
  QTest::addColumn<bool>("for_upload");
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("handed_back");
  // Six ways out for each of the two tasks make twelve rows, named like "upload: escape".
  for (const bool upload : {false, true}) {
    const QString who = upload ? "upload: " : "predict: ";
    QTest::newRow(qPrintable(who + "a model")) << upload << "model" << true;
    QTest::newRow(qPrintable(who + "a prefix alone")) << upload << "prefix" << true;
    QTest::newRow(qPrintable(who + "a data source")) << upload << "data" << false;
    QTest::newRow(qPrintable(who + "nothing")) << upload << "null" << false;
    QTest::newRow(qPrintable(who + "cancel on a page")) << upload << "cancel" << false;
    QTest::newRow(qPrintable(who + "escape")) << upload << "escape" << false;
  }
}

void TestExplorerModelChooser::ways_out() {
  QFETCH(bool, for_upload);
  QFETCH(QString, how);
  QFETCH(bool, handed_back);
  const Explore2Task task = for_upload ? upload_task() : predict_task();
  // Stays null for "null", "cancel" and "escape". Only "null" passes it on, as an OK without a
  // result.
  std::shared_ptr<Explore2ResultBase> given;
  if (how == "model") {
    // A model choice carries no separate prefix and a prefix choice no model_meta; registry_choice
    // tells the two apart by the latter.
    auto meta = std::make_shared<ModelMeta>();
    meta->name = "churn";
    given = std::make_shared<Explore2ModelResult>(region, nullptr, meta);
  } else if (how == "prefix") {
    given = std::make_shared<Explore2ModelResult>(region,
                                                  std::make_shared<ModelPrefix>(ModelPrefix{"shared", "shared", true}));
  } else if (how == "data") {
    given = std::make_shared<Explore2Result>(nullptr, nullptr);
  }
  QString title;
  QString ok_text;
  bool modal = false;
  bool played = false;
  const auto got = choose(
      task,
      [&](Exp2Dialog* dialog) {
        // Values are only copied here and compared after the dialog has closed. A failing QCOMPARE
        // would return from the lambda alone and leave the modal dialog open.
        title = dialog->windowTitle();
        modal = dialog->isModal();
        ok_text = dialog->explorer_widget_mgr->explore2_task.ok_button_text;
        // Cancel and OK are raised on the manager's events, whereas Escape goes through the
        // dialog's own key handling.
        if (how == "cancel")
          dialog->explorer_widget_mgr->events->on_cancel();
        else if (how == "escape")
          QTest::keyClick(dialog, Qt::Key_Escape);
        else
          dialog->explorer_widget_mgr->events->on_ok(given);
      },
      &played);
  // Checked first, because the rows that expect null would otherwise pass without any dialog
  // having opened.
  QVERIFY(played);
  QCOMPARE(title, for_upload ? QString("Select Model or Model prefix") : QString("Select Model"));
  QCOMPARE(ok_text, task.ok_button_text);
  QVERIFY(modal);
  // Compares addresses, so the chooser must return the same object it was given. The static_cast
  // is evaluated only when handed_back is true, and then given is a model result.
  QCOMPARE(got.get(), handed_back ? static_cast<Explore2ModelResult*>(given.get()) : nullptr);
  QVERIFY(boxes.texts().isEmpty());
}

// On the region's models page: what OK on each element gives the prediction and upload dialogs, and the refusal
// that keeps the explorer open until the user leaves it.
void TestExplorerModelChooser::registry_choice_data() {
  QTest::addColumn<bool>("for_upload");
  QTest::addColumn<QString>("element");   // "shared", "user", "shared/churn", "user/sales"
  QTest::addColumn<QString>("expected");  // "model <prefix>/<name>", "prefix <key>", "box <text>"
  QTest::newRow("predict: a model") << false << "shared/churn"
                                    << "model shared/churn";
  // "user" is a placeholder here, since the real prefix key is the signed-in user's name.
  QTest::newRow("predict: the user's model") << false << "user/sales"
                                             << "model user/sales";
  QTest::newRow("predict: a prefix is refused") << false << "shared"
                                                << "box " + Exp2ModelsConnMgr::SELECT_MODEL_MSG;
  QTest::newRow("upload: the shared prefix") << true << "shared"
                                             << "prefix shared";
  QTest::newRow("upload: the user's prefix") << true << "user"
                                             << "prefix user";
  QTest::newRow("upload: an existing model") << true << "shared/churn"
                                             << "model shared/churn";
}

void TestExplorerModelChooser::registry_choice() {
  QFETCH(bool, for_upload);
  QFETCH(QString, element);
  QFETCH(QString, expected);
  // Turns "user/sales" into the real prefix followed by "/sales"; "shared/churn" has nothing to
  // replace.
  element.replace("user", user);
  // The leading space ties the replacement to the word after the kind: "prefix user" becomes
  // "prefix " and the real name.
  expected.replace(" user", " " + user);
  QMainWindow main;
  main.resize(1456, 791);
  // Background jobs can become children of this window, which is why the end of the test looks for
  // threads below it.
  session_state_glbl().mainwnd = &main;

  QStringList prefixes_listed;
  QString failure;
  bool played = false;
  const auto got = choose_shown(
      for_upload ? upload_task() : predict_task(),
      [&](Exp2Dialog* dialog) {
        // Records the reason and closes the dialog, so choose_shown returns null and the test
        // reports the reason afterwards. A QVERIFY inside the lambda would leave only the lambda.
        const auto leave = [&](const QString& why) {
          failure = why;
          dialog->reject();
        };
        Exp2WidgetMgr* mgr = dialog->explorer_widget_mgr.get();
        // The region's connections arrive from the service; only its models connection is offered.
        std::shared_ptr<DefinedConnection> models;
        // The predicate rescans the groups on each poll and stores the connection it finds in
        // models, which the steps below use.
        const bool listed = wait_until(
            [&] {
              for (const auto& group : mgr->get_conn_group_list())
                for (const auto& conn : group->conn_list())
                  if (conn->is_model_connection()) models = conn;
              return models != nullptr;
            },
            60000);
        if (!listed) {
          // Gathers what was listed, the active job count and the last log errors, to show whether
          // the listing failed or was still running.
          QStringList seen;
          for (const auto& group : mgr->get_conn_group_list()) {
            seen << "group " + (group->region ? group->region->hash_key() : QString("none"));
            for (const auto& conn : group->conn_list()) seen << conn->name;
          }
          seen << QString("jobs %1").arg(thread_coordinator_glbl().active_job_count());
          return leave("no models connection listed; " + seen.join(',') + "; the log says: " + log_errors());
        }
        // The tree offers the region with its models connection alone.
        const QStringList rows = row_texts(dialog->explorer_widget->conn_tree_widget->conn_tree_view->model());
        // An exact comparison: an extra connection, another region or a different order fails.
        if (rows != QStringList{region->long_name, models->name}) return leave("tree rows: " + rows.join('|'));
        dialog->explorer_widget->conn_tree_widget->events->on_conn_tree_item_clicked(
            ExploreConnTreeElement::create_from_defined_connection(models->name, *models));
        // The click handler has to have switched the manager by the time it returns, as there is
        // no wait here. A null or different manager fails the cast.
        auto page = std::dynamic_pointer_cast<Exp2ModelsConnMgr>(mgr->get_current_conn_mgr());
        if (!page) return leave("the models page is not shown");
        Exp2ModelsTreeNavWidget* tree = page->models_widget()->models_nav_widget()->tree_nav_widget;
        const auto roots = page->tree_nav_widget_mgr->model_prefix_converter.root_elements;
        ModelLocationTreeElement::Ptr target;
        // The loop does not stop at the match, so that prefixes_listed holds every root for the
        // check at the end. section('/', 0, 0) gives "shared" for both "shared" and
        // "shared/churn".
        for (const auto& root : roots) {
          prefixes_listed << root->model_prefix->key;
          if (root->model_prefix->key == element.section('/', 0, 0)) target = root;
        }
        if (!target) return leave("prefix not listed");
        if (element.contains('/')) {
          // Expanded before sub_elements is read, and the models are searched without waiting, so
          // they must be present once expand returns.
          tree->navigate_tree_view->expand(index_of(tree, target->uuid));
          ModelLocationTreeElement::Ptr model;
          for (const auto& sub : target->sub_elements)
            if (sub->is_model() && sub->model_meta->name == element.section('/', 1)) model = sub;
          if (!model) return leave("model not listed");
          target = model;
        }
        // The index is looked up by uuid again instead of being kept from before the expansion,
        // which may have changed the rows.
        tree->navigate_tree_view->setCurrentIndex(index_of(tree, target->uuid));
        // Waits until the details pane holds the very same meta object, so OK is not clicked on an
        // earlier selection. A prefix has no model_meta to wait for.
        if (target->is_model() &&
            !wait_until([&] { return page->preview_widget_mgr->current_model_meta == target->model_meta; }))
          return leave("the details pane did not follow");
        QPushButton* ok = page->models_widget()->action_buttons_widget->ui->button_box->button(QDialogButtonBox::Ok);
        if (!ok->isVisible()) return leave("no OK button");
        QTest::mouseClick(ok, Qt::LeftButton);
        // A refusal leaves the explorer open; the user then leaves it.
        if (dialog->isVisible()) QTest::keyClick(dialog, Qt::Key_Escape);
      },
      &played);
  QVERIFY(played);
  // Comes before the result checks, since a step that gave up also leaves got null and its reason
  // says more.
  QVERIFY2(failure.isEmpty(), qPrintable(failure));
  QCOMPARE(prefixes_listed, QStringList({"shared", user}));
  // mid() strips the kind and its space: 4 characters for "box ", 7 for "prefix ", 6 for "model ".
  if (expected.startsWith("box ")) {
    QVERIFY(!got);
    // Looks for the text among the recorded boxes, so further boxes do not fail the row.
    QVERIFY2(boxes.texts().contains(expected.mid(4)), qPrintable(boxes.texts().join('|')));
  } else if (expected.startsWith("prefix ")) {
    QVERIFY(got);
    QVERIFY(!got->model_meta);
    QVERIFY(got->model_prefix);
    QCOMPARE(got->model_prefix->key, expected.mid(7));
    QCOMPARE(got->region, region);
  } else {
    QVERIFY(got);
    QVERIFY(got->model_meta);
    // The prefix is taken from the model's own meta, not from got->model_prefix: key "shared" and
    // name "churn" give "shared/churn".
    QCOMPARE(got->model_meta->model_prefix.key + "/" + got->model_meta->name, expected.mid(6));
    QCOMPARE(got->region, region);
  }
  // Destroying a QThread that is still running aborts the program, so the threads owned by main
  // are waited for before it goes out of scope.
  for (QThread* job : main.findChildren<QThread*>()) job->wait();
  // main is a local, so the global pointer is reset before the window is destroyed.
  session_state_glbl().mainwnd = nullptr;
}

// Supplies main() with the application object the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestExplorerModelChooser)
#include "tst_explorer_model_chooser.moc"
