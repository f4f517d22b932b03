/*
 * Drives real WSTab objects, some inside a shown host window and some through a TabManager: they
 * load a small CSV file, run steps, undo, save, export and take deferred actions. Loading, steps,
 * saves and exports end some time after the call that starts them, so a test waits for the tab to
 * be ready before it checks results or gives the next command. Results are read from the grid
 * model, the tab title, the files written, the signals of the session's hub and the recorded
 * message boxes. The window, the CSV path and the box recorder are shared, and the recorder is
 * cleared before each test. Answers to a box are queued before the action that raises it.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include "common/ws_fixture.h"
#include "common/ws_grid.h"
#include "common/ws_save.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/status_display.h"
#include "models/tvxtm.h"
#include "shell/tab_manager.h"
#include "shell/tab_payloads.h"
#include "support/box_recorder.h"
#include "support/tab_host_window.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tabs/tabs_registration.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/util/app_instance.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/chart_tab_request.h"
#include "worksheet/future_action.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_kind.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

namespace {

// Here the tab placeholder menu starts hidden.
class TestMainWindow : public tavrix_test::TabHostWindow {
 public:
  TestMainWindow() : TabHostWindow(false) {}
};

// The action's shown toolbar entry, or else its shown menu entry, is enabled. Qt reports a hidden action (a
// button of a sub-toolbar not shown, a Worker entry that does not apply) as disabled; it takes its enabled
// state back when shown.
bool shown(const TabAction& a) {
  // An action with neither entry, or with both hidden, counts as not shown.
  return (a.toolbar_action && a.toolbar_action->isVisible()) || (a.popup_action && a.popup_action->isVisible());
}
// A file that cannot be opened reads as empty bytes, the same as an empty file, so callers that
// need the file to be there check that separately or compare with earlier contents.
QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A visible toolbar entry decides alone; the menu entry counts only without one. An action with
// nothing visible is reported as enabled, so a check that expects a disabled action has to ask
// shown() first.
bool enabled(const TabAction& a) {
  if (a.toolbar_action && a.toolbar_action->isVisible()) return a.toolbar_action->isEnabled();
  return !a.popup_action || !a.popup_action->isVisible() || a.popup_action->isEnabled();
}

}  // namespace

// A slot ending in _data supplies the rows for the slot of the same name without that ending,
// which then runs once per row. One window and one CSV file serve the whole run, so a test must
// leave both usable for the next.
class TestWSTab : public QObject {
  Q_OBJECT
  std::unique_ptr<TestMainWindow> win_;
  QString csv_;
  // Keeps the boxes raised during a test and gives them the replies queued in its answers list.
  // Its on_box hook runs on the box itself, which is where the shown button labels can be read.
  tavrix_test::BoxRecorder boxes_;

  // Returns a tab that is READY and sits in the window under its name, so its title can be read
  // back through indexOf(). A load that takes over 30 seconds aborts the whole run through
  // qFatal(), because QVERIFY returns without a value and does not fit a function that returns a
  // pointer.
  std::unique_ptr<WSTab> opened(int id, const QString& name) {
    auto tab = Tab::create<WSTab>(id, name, std::make_shared<LocalFileConnConf>(csv_));
    win_->tab_holder->addTab(tab->tab_widget, name);
    tab->open();
    if (!tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 30000)) qFatal("no load");
    return tab;
  }

  // Reads the display text through the model, with row and column counted from zero and the header
  // left out: (0, 0) is "bob" in the freshly loaded file.
  static QString cell(WSTab& tab, int row, int col) {
    return tab.grid_model->data(tab.grid_model->index(row, col)).toString();
  }

 private slots:
  void initTestCase() {
    win_ = std::make_unique<TestMainWindow>();
    // Shown and active: the grid takes clicks and the tab's keys.
    win_->show();
    QApplication::setActiveWindow(win_.get());
    QVERIFY(QTest::qWaitForWindowActive(win_.get()));
    // A static setting made before the first tab opens; it holds for the whole run.
    BusyNotificationThread::set_wait_msec_for_tests(50);
    csv_ = tavrix_test::temp_dir("wstab_gui") + "/people.csv";
    QFile f(csv_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The rows are in neither name nor age order, so the first cell tells the states apart: "bob"
    // as loaded, "ann" after an ascending sort by name or by age (25, 31, 40).
    f.write("name,age\nbob,31\nann,25\ncid,40\n");
  }
  void init() { boxes_.clear(); }
  void cleanupTestCase() {
    // Jobs are children of the main window: let them end before it goes.
    QVERIFY(tavrix_test::wait_until(
        [&] {
          // A single running thread makes the condition false, and the list is fetched anew on
          // each poll, so a job started meanwhile is seen too.
          for (QThread* t : win_->findChildren<QThread*>())
            if (t->isRunning()) return false;
          return true;
        },
        30000));
    // Carries out the pending deleteLater() calls of all objects now, while the window and the
    // application still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Follows one load from creation to a filled grid: the state is UNKNOWN before open(), not yet
  // READY when open() returns, and READY once the rows are in.
  void opening_fills_the_grid() {
    auto tab = Tab::create<WSTab>(3, "people", std::make_shared<LocalFileConnConf>(csv_));
    QCOMPARE(tab->state(), TabState::UNKNOWN);
    // isHidden() asks for the label's own flag, so the answer does not depend on whether the
    // widgets around it are on screen.
    QVERIFY(tab->ui->tab_is_busy_label->isHidden());
    QVERIFY(tab->open());
    QVERIFY(tab->state() != TabState::READY);
    QVERIFY(tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 30000));
    QVERIFY(tab->grid_model);
    // The view has to show this very model, or the row and cell checks below would say nothing
    // about what the user sees.
    QCOMPARE(tab->ui->table_view->model(), tab->grid_model.data());
    QCOMPARE(tab->grid_model->rowCount(), 3);
    QCOMPARE(cell(*tab, 0, 0), QString("bob"));
    QVERIFY(tab->ui->tab_is_busy_label->isHidden());
    QVERIFY(tab->icon().has_value());
    tab->delete_();
  }

  // The busy note of a step that does not end offers Stop: the grid keeps its rows, no error box, Save works.
  void busy_note_stops_an_endless_step() {
    // Without the interpreter the test is reported as skipped, not failed.
    if (!QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
    core_conf_glbl().python__interpreter.set("/usr/bin/python3");
    auto tab = opened(9, "endless");
    QVERIFY(tab->ui->stop_steps_button->isHidden());
    // The loop never reaches its return, so the step can end only by being stopped. The code
    // travels as Base64 text, and CODE_BLOCK_IS_ENCODED tells the step so.
    const QByteArray code = "def f(df):\n    while True:\n        pass\n    return df\n";
    // A code step is sent from the code tab, not from the grid.
    QVERIFY(WSTabTestAccess::run_step(
        *tab, Step(StepType::RUN_CODE, StepParams{{StepParam::CODE_BLOCK, QString::fromLatin1(code.toBase64())},
                                                  {StepParam::CODE_BLOCK_IS_ENCODED, true}})));
    QVERIFY(tavrix_test::wait_until([&] { return !tab->ui->stop_steps_button->isHidden(); }, 5000));
    QTRY_COMPARE_WITH_TIMEOUT(tab->ui->tab_is_busy_label->text(), QString("Running steps.."), 10000);
    QCOMPARE(tab->state(), TabState::PROCESSING);
    QElapsedTimer timer;
    timer.start();
    tab->ui->stop_steps_button->click();
    QVERIFY(tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 10000));
    // The wait above allows ten seconds so that a slow stop is measured and not merely timed out:
    // a stop taking 2000 ms passes the wait and fails here, with the time in the message.
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(tab->ui->stop_steps_button->isHidden());
    QVERIFY(tab->ui->tab_is_busy_label->isHidden());
    QVERIFY2(boxes_.texts().isEmpty(), qPrintable(boxes_.texts().join('|')));
    QCOMPARE(tab->grid_model->rowCount(), 3);
    QCOMPARE(cell(*tab, 0, 0), QString("bob"));
    // The stopped step must not stay in the recorded list, or it would be part of what is saved
    // below.
    QVERIFY(tab->wsm()->ws()->steps_without_load_step().isEmpty());
    // Nothing changed: no unsaved mark.
    QVERIFY(!tab->has_changes());
    // A tab with unsaved changes would read "endless *" here.
    QCOMPARE(win_->tab_holder->tabText(win_->tab_holder->indexOf(tab->tab_widget)), QString("endless"));
    const QString path = tavrix_test::temp_dir("wstab_stop") + "/endless" + CoreDef::APP_FILE_TYPE;
    QVERIFY(ws_fixture::save_as_through_dialog(nullptr, *tab, path, false));
    QVERIFY(QFile::exists(path));
    QVERIFY2(boxes_.texts().isEmpty(), qPrintable(boxes_.texts().join('|')));
    tab->delete_();
  }

  // Follows one sort through undo, redo and save. The first cell goes from "bob" to "ann", back to
  // "bob" on undo and to "ann" again on redo.
  void a_step_updates_the_grid_and_marks_the_tab_changed() {
    auto tab = opened(4, "sorted");
    const int index = win_->tab_holder->indexOf(tab->tab_widget);
    QCOMPARE(win_->tab_holder->tabText(index), QString("sorted"));
    QVERIFY(ws_grid::start_sort(*tab, "name"));
    // No wait is needed: the tab is already busy when start_sort() returns, which is what makes
    // the undo below a second command.
    QCOMPARE(tab->state(), TabState::PROCESSING);
    // A second command while the step runs is refused.
    tab->on_undo();
    QVERIFY(boxes_.texts().contains("Worksheet is busy.."));
    QVERIFY(tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 30000));
    QCOMPARE(cell(*tab, 0, 0), QString("ann"));
    // The arrow is part of the header text and stands on the sorted column alone; "age" keeps its
    // plain name.
    QCOMPARE(tab->grid_model->headerData(0, Qt::Horizontal).toString(), TVXTM::ARROW_ASCENDING + "name");
    QCOMPARE(tab->grid_model->headerData(1, Qt::Horizontal).toString(), QString("age"));
    QVERIFY(tab->has_changes());
    QCOMPARE(win_->tab_holder->tabText(index), QString("sorted *"));
    // Undo rebuilds the grid from the loaded data.
    tab->on_undo();
    QVERIFY(tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 30000));
    QCOMPARE(cell(*tab, 0, 0), QString("bob"));
    tab->on_redo();
    QVERIFY(tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 30000));
    QCOMPARE(cell(*tab, 0, 0), QString("ann"));
    // Saving to a worksheet file clears the mark and asks for the file's name as the tab name.
    int renamed_id = -1;
    QString renamed;
    // The save asks for the new name through the hub and nothing here carries it out, so the title
    // stays "sorted" while the requested name is "saved".
    auto c = session_state_glbl().signal_hub->connect_to_on_rename_tab([&](int id, QString name) {
      renamed_id = id;
      renamed = name;
    });
    const QString path = tavrix_test::temp_dir("wstab_save") + "/saved" + CoreDef::APP_FILE_TYPE;
    QVERIFY(ws_fixture::save_as_through_dialog(nullptr, *tab, path, true));
    QObject::disconnect(c);
    QVERIFY(QFile::exists(path));
    QVERIFY(!tab->has_changes());
    QCOMPARE(win_->tab_holder->tabText(index), QString("sorted"));
    QVERIFY(tavrix_test::wait_until([&] { return renamed_id == 4; }));
    QCOMPARE(renamed, QString("saved"));
    tab->set_state(TabState::DELETED);
    tab->delete_();
    // The worksheet closes some time after delete_() returns. The tab object is still owned by the
    // unique_ptr, so wsm() can be asked until then.
    QVERIFY(tavrix_test::wait_until([&] { return tab->wsm()->is_closed(); }, 30000));
  }

  // Two applications with one worksheet file open: B saves a change, then A's Save over it asks first, with
  // Overwrite, Save As and Cancel; Cancel keeps B's file, Save As writes another file, Overwrite writes A's.
  // Opening the file while another application has it open says so.
  void a_save_over_a_file_another_application_saved_asks() {
    // The tag is static state, so the guard resets it on every way out, including the early return
    // of a failed QVERIFY.
    auto restore = qScopeGuard([] { tavrixcore::AppInstance::set_tag({}); });
    const QString folder = tavrix_test::temp_dir("wstab_race");
    const QString path = folder + "/shared" + CoreDef::APP_FILE_TYPE;
    {
      // This tab only writes the shared file. It is closed and destroyed before A opens, where no
      // note about another application is expected.
      auto first = opened(40, "people");
      QVERIFY(ws_fixture::save_as_through_dialog(nullptr, *first, path, true));
      first->set_state(TabState::DELETED);
      first->delete_();
    }
    // Both applications live in this one process: the tag set just before the tab is created makes
    // it count as another one. The tag stays as set until the next call.
    const auto open_file = [&](int id, const QString& tag) {
      tavrixcore::AppInstance::set_tag(tag);
      auto tab = Tab::create<WSTab>(id, "shared", std::make_shared<LocalFileConnConf>(path));
      win_->tab_holder->addTab(tab->tab_widget, "shared");
      tab->open();
      if (!tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 30000)) qFatal("no load");
      return tab;
    };
    auto a = open_file(41, "A");
    QVERIFY(!boxes_.titles().contains(WSTabCore::OPEN_ELSEWHERE_TITLE));
    auto b = open_file(42, "B");
    // B's note can come after its load has finished, hence the wait. It is cleared next so that
    // the check for no question after B's save sees only boxes raised since then.
    QVERIFY(tavrix_test::wait_until([&] { return boxes_.titles().contains(WSTabCore::OPEN_ELSEWHERE_TITLE); }));
    boxes_.clear();
    QVERIFY(WSTabTestAccess::run_step(*b, ws_fixture::sort_step("name")));
    QVERIFY(tavrix_test::wait_until([&] { return b->state() == TabState::READY; }, 30000));
    b->save(SaveMode::SAVE);
    QVERIFY(tavrix_test::wait_until([&] { return b->core->ready(); }, 30000));
    QVERIFY(boxes_.boxes.isEmpty());  // B wrote over its own reading: no question
    // B's bytes at this point are the reference for the Cancel and Save As cases, which must both
    // leave them as they are.
    const QByteArray b_file = file_bytes(path);
    // A still holds the file as read before B's save, and this sort gives it something to save
    // over the newer file.
    QVERIFY(WSTabTestAccess::run_step(*a, ws_fixture::sort_step("age")));
    QVERIFY(tavrix_test::wait_until([&] { return a->state() == TabState::READY; }, 30000));

    QStringList labels;
    // The recorded box lists its standard buttons, not their wording, so the labels are collected
    // here from the box itself. The hook holds labels by reference and must not outlive it.
    boxes_.on_box = [&](QMessageBox& box) {
      for (QAbstractButton* button : box.buttons()) labels << button->text();
    };
    boxes_.answers << QMessageBox::Cancel;
    a->save(SaveMode::SAVE);
    QVERIFY(tavrix_test::wait_until([&] { return a->core->ready(); }, 30000));
    QCOMPARE(boxes_.titles(), QStringList{WSTabCore::CHANGED_ON_DISK_TITLE});
    QVERIFY2(boxes_.texts().first().startsWith(path + " was changed on disk since this worksheet was opened or last "
                                                      "saved here"),
             qPrintable(boxes_.texts().first()));
    // The standard codes carry other labels: Save is "Overwrite" and SaveAll is "Save As...".
    // Cancel is the default, so a bare Enter writes nothing.
    QCOMPARE(boxes_.boxes.first().buttons, QMessageBox::Save | QMessageBox::SaveAll | QMessageBox::Cancel);
    QCOMPARE(boxes_.boxes.first().default_button, QMessageBox::Cancel);
    QVERIFY2(labels.contains("Overwrite") && labels.contains("Save As..."), qPrintable(labels.join('|')));
    QCOMPARE(file_bytes(path), b_file);
    // Cancel leaves the tab's own changes unsaved as well, which is what lets the same tab try
    // again below.
    QVERIFY(a->has_changes());

    // Save As from the question: another file, and B's stays.
    boxes_.clear();
    boxes_.answers << QMessageBox::SaveAll;
    const QString other = folder + "/mine" + CoreDef::APP_FILE_TYPE;
    // The call starts a plain Save. The queued SaveAll answers the question, and only then does
    // the save dialog open for the function below to fill in.
    QVERIFY(ws_fixture::detail::answer_save_dialog(nullptr, *a, SaveMode::SAVE, [&](SaveDialog* d) {
      d->ui.include_data_sampling_combo->setCurrentText("Include All");
      d->ui.output_conn_edit->setText(other);
    }));
    // Both conditions are needed: the tab being ready does not show that the file was written, and
    // the file can exist before the save has ended.
    QVERIFY(tavrix_test::wait_until([&] { return a->core->ready() && QFile::exists(other); }, 30000));
    QCOMPARE(file_bytes(path), b_file);
    a->set_state(TabState::DELETED);
    a->delete_();

    // Overwrite: A' (the file read before B's next save) writes its own steps over it.
    auto a2 = open_file(43, "A");
    // The order matters: a2 has read the file already, so B's second save makes that reading out
    // of date and a2's own save has to ask.
    QVERIFY(WSTabTestAccess::run_step(*b, ws_fixture::sort_step("age", false)));
    QVERIFY(tavrix_test::wait_until([&] { return b->state() == TabState::READY; }, 30000));
    b->save(SaveMode::SAVE);
    QVERIFY(tavrix_test::wait_until([&] { return b->core->ready(); }, 30000));
    const QByteArray b_again = file_bytes(path);
    QVERIFY(WSTabTestAccess::run_step(*a2, ws_fixture::sort_step("name", false)));
    QVERIFY(tavrix_test::wait_until([&] { return a2->state() == TabState::READY; }, 30000));
    // Drops what was recorded while a2 opened and B saved, so that the titles compared below hold
    // the overwrite question alone.
    boxes_.clear();
    boxes_.answers << QMessageBox::Save;
    a2->save(SaveMode::SAVE);
    QVERIFY(tavrix_test::wait_until([&] { return a2->core->ready(); }, 30000));
    QCOMPARE(boxes_.titles(), QStringList{WSTabCore::CHANGED_ON_DISK_TITLE});
    QVERIFY(file_bytes(path) != b_again);
    QVERIFY(!a2->has_changes());
    // Cleared before the local list it writes to goes out of scope.
    boxes_.on_box = {};
    for (WSTab* t : {a2.get(), b.get()}) {
      t->set_state(TabState::DELETED);
      t->delete_();
    }
  }

  // Redo with nothing undone is a note in the status bar, never an error box.
  void redo_with_nothing_undone_is_a_status_note() {
    // The session knows it as a QStatusBar, while messages arrive through the StatusDisplay side.
    // Both methods feed one list, so a note sent through both would be counted twice.
    struct Bar : QStatusBar, StatusDisplay {
      QStringList messages;
      void show_status_message(const QString& m, int) override { messages << m; }
      void show_status_message2(const QString& m, int) override { messages << m; }
    } bar;
    const QPointer<QStatusBar> saved = session_state_glbl().statusbar;
    session_state_glbl().statusbar = &bar;
    // Locals are destroyed in reverse order: first the tab, then this guard puts the old bar back,
    // and the stack object bar goes last, so the session is not left pointing at it.
    auto restore = qScopeGuard([&] { session_state_glbl().statusbar = saved; });
    auto tab = opened(12, "redo");
    tab->on_redo();
    QVERIFY2(boxes_.texts().isEmpty(), qPrintable(boxes_.texts().join('|')));
    QVERIFY2(!bar.messages.isEmpty(), "no status message");
    QCOMPARE(bar.messages.last(), QString("No Steps found to redo."));
    // Exactly one: the note must not be repeated, for instance by both the command and the tab
    // reporting it.
    QCOMPARE(bar.messages.count("No Steps found to redo."), 1);
    QVERIFY(tab->ready());
    tab->set_state(TabState::DELETED);
    tab->delete_();
    QVERIFY(tavrix_test::wait_until([&] { return tab->wsm()->is_closed(); }, 30000));
  }

  // A local export says where it writes; the worker's wording is for a worker's worksheet only.
  void local_export_names_its_file() {
    struct Bar : QStatusBar, StatusDisplay {
      QStringList messages;
      void show_status_message(const QString& m, int) override { messages << m; }
      void show_status_message2(const QString& m, int) override { messages << m; }
    } bar;
    const QPointer<QStatusBar> saved = session_state_glbl().statusbar;
    session_state_glbl().statusbar = &bar;
    auto restore = qScopeGuard([&] { session_state_glbl().statusbar = saved; });
    auto tab = opened(9, "exported");
    const QString path = tavrix_test::temp_dir("wstab_export") + "/out.csv";
    QVERIFY(ws_fixture::export_through_dialog(nullptr, *tab, path));
    QVERIFY2(bar.messages.contains("Exporting data to " + QDir::toNativeSeparators(path)),
             qPrintable(bar.messages.join('|')));
    // as_const keeps the loop from detaching, and so copying, the shared list.
    for (const QString& m : std::as_const(bar.messages)) QVERIFY2(!m.contains("Cloud Worker"), qPrintable(m));
    QVERIFY(tavrix_test::wait_until([&] { return QFile::exists(path) && tab->ready(); }, 30000));
    tab->set_state(TabState::DELETED);
    tab->delete_();
    QVERIFY(tavrix_test::wait_until([&] { return tab->wsm()->is_closed(); }, 30000));
  }

  // Export Data writes where the dialog says, never in the application's current folder: the path box shows the
  // folder, and a name typed after it goes inside it; a name typed alone, or with a sub-folder, lies in that folder; a
  // folder of one's own typed with a name is that file; an existing file is replaced. The box that ends the export
  // names the file written.
  void export_writes_where_the_dialog_says_data() {
    // The rows cannot name the test's own folder, which is created when the test runs, so "<dir>"
    // stands for it until then.
    QTest::addColumn<QString>("typed");    // "+" typed after the shown folder, "=" over it; "<dir>": a folder of the
                                           // test's own
    QTest::addColumn<QString>("written");  // below the shown folder, or with "<dir>"
    QTest::addColumn<bool>("existing");
    QTest::newRow("folder shown + name") << "+spell_out.csv"
                                         << "spell_out.csv" << false;
    QTest::newRow("folder chosen + name") << "=<dir>/spell_out.csv"
                                          << "<dir>/spell_out.csv" << false;
    QTest::newRow("name only") << "=spell_out.csv"
                               << "spell_out.csv" << false;
    QTest::newRow("name with a sub-folder") << "=sub/spell_out.csv"
                                            << "sub/spell_out.csv" << false;
    QTest::newRow("existing name") << "+spell_out.csv"
                                   << "spell_out.csv" << true;
  }
  void export_writes_where_the_dialog_says() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, existing);
    const QString own = tavrix_test::temp_dir("wstab_destination");
    const QString folder = QDir(CoreDef::WORKING_DIR()).absolutePath();
    // The row with a sub-folder needs it to exist before the name is typed.
    QVERIFY(QDir().mkpath(folder + "/sub"));
    typed.replace("<dir>", own);
    // Traced for two rows: "sub/spell_out.csv" becomes that path below the shown folder, and
    // "<dir>/spell_out.csv" becomes spell_out.csv in the test's own folder.
    const QString path = written.startsWith("<dir>") ? QString(written).replace("<dir>", own) : folder + "/" + written;
    // Several rows write the same spell_out.csv. One left by an earlier row would raise the
    // replace question in a row that has no answer queued for it.
    QFile::remove(path);
    // The contents "old" do not begin with "name,", so the check at the end tells a replaced file
    // from an untouched one.
    if (existing) QVERIFY(tavrix_test::write_file(QFileInfo(path).path(), QFileInfo(path).fileName(), "old\n") == path);
    // Removed beforehand so that a file found there at the end can only come from this export.
    QFile::remove(QDir::current().filePath("spell_out.csv"));
    auto tab = opened(9, "exported");
    // A file typed over an existing one is replaced once the user says so.
    if (existing) boxes_.answers << QMessageBox::Yes;
    QString shown;
    QVERIFY(ws_fixture::detail::answer_save_dialog(nullptr, *tab, SaveMode::EXPORT_DATA, [&](SaveDialog* d) {
      shown = d->ui.output_conn_edit->text();
      // "=" selects the shown text so that typing replaces it; "+" puts the cursor at its end
      // without selecting. The marker itself is cut off by mid(1) before typing.
      if (typed.startsWith('='))
        d->ui.output_conn_edit->selectAll();
      else
        d->ui.output_conn_edit->end(false);
      // Real key presses, not setText(), so the box handles the text as it does for a user.
      QTest::keyClicks(d->ui.output_conn_edit, typed.mid(1));
    }));
    // The shown folder ends in a separator, which is why a name typed straight after it falls
    // inside the folder.
    QCOMPARE(shown, QDir::toNativeSeparators(folder + "/"));
    const QString done = "Data export completed successfully.\nWritten to " + QDir::toNativeSeparators(path);
    QVERIFY(tavrix_test::wait_until([&] { return tab->ready() && boxes_.texts().contains(done); }, 30000));
    // Compares the complete list in order: the replace question first when the file existed, then
    // the closing box, and nothing else.
    QCOMPARE(boxes_.texts().join('|'),
             existing ? QDir::toNativeSeparators(path) + " already exists.\nDo you want to replace it?|" + done : done);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("name,"));
    // Left out when the current folder is also the shown folder, since the file found there is
    // then the expected one.
    if (QDir::current().absolutePath() != folder) QVERIFY(!QFile::exists(QDir::current().filePath("spell_out.csv")));
    tab->set_state(TabState::DELETED);
    tab->delete_();
    QVERIFY(tavrix_test::wait_until([&] { return tab->wsm()->is_closed(); }, 30000));
  }

  void replacement_tabs_report_their_load_once_data() {
    QTest::addColumn<bool>("good_source");
    QTest::newRow("loaded") << true;
    QTest::newRow("failed") << false;
  }
  // Opens tab 9 as the replacement of tab 2, once with a readable file and once with a missing
  // one. The hub gets one report: old id, new id, success and replica, so {2, 9, false, true} for
  // the missing file.
  void replacement_tabs_report_their_load_once() {
    QFETCH(bool, good_source);
    QList<QVariantList> reports;
    auto c = session_state_glbl().signal_hub->connect_to_on_replace_datasheet_tab_finished(
        [&](int old_id, int new_id, bool success, bool replica) {
          reports << QVariantList{old_id, new_id, success, replica};
        });
    const QString source = good_source ? csv_ : csv_ + ".missing.csv";
    auto tab = Tab::create<WSTab>(9, "replacement", std::make_shared<LocalFileConnConf>(source));
    tab->open(QVariantMap{{"replacing_current_tab_id", 2}, {"replicate", true}});
    QVERIFY(tavrix_test::wait_until([&] { return !reports.isEmpty(); }, 30000));
    QObject::disconnect(c);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first(), (QVariantList{2, 9, good_source, true}));
    // Both marks are used up by the report, so the tab no longer counts as a replacement.
    QVERIFY(!tab->replacing_current_tab_id);
    QVERIFY(!tab->replicate);
    // A failed load also ends in READY; the failure is told by the report, not by the state.
    QVERIFY(tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 30000));
    tab->delete_();
  }

  // Opens the file the way the application does, by a signal on the hub. The manager answers it
  // during the call, so the current tab can be asked for on the next line, and only the load has
  // to be waited for.
  void file_open_through_the_tab_manager_shows_the_grid() {
    TabKindRegistry kinds;
    register_ws_tab_kind(kinds);
    TabManager manager(kinds);
    session_state_glbl().signal_hub->on_open_tab(local_file_tab_opening(csv_));
    auto* tab = qobject_cast<WSTab*>(manager.get_current_datasheet_tab());
    QVERIFY(tab);
    QVERIFY(tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 30000));
    QCOMPARE(tab->grid_model->rowCount(), 3);
    QCOMPARE(manager.get_active_wsm_list().size(), 1);
    QCOMPARE(manager.get_active_wsm_list().first(), tab->wsm());
  }

  // A closed Quick Stats tab and a closed chart leave nothing behind: no job thread runs and the tab objects
  // (their frames and charts with them) are gone; the worksheet they came from stays.
  void closed_stats_and_chart_tabs_leave_nothing_behind() {
    TabKindRegistry kinds;
    register_ws_tab_kind(kinds);
    register_chart_tab_kind(kinds);
    TabManager manager(kinds);
    session_state_glbl().signal_hub->on_open_tab(local_file_tab_opening(csv_));
    // A QPointer turns null when its object is destroyed, which is how the test can tell that a
    // tab is really gone and not merely closed.
    QPointer<WSTab> sheet = qobject_cast<WSTab*>(manager.get_current_datasheet_tab());
    QVERIFY(sheet);
    QVERIFY(tavrix_test::wait_until([&] { return sheet->state() == TabState::READY; }, 30000));
    // Gives null while the worksheet is still current or the new tab is not READY, so it serves as
    // the wait's condition and as the lookup after it.
    auto new_tab = [&]() -> Tab* {
      Tab* t = manager.get_current_tab();
      return t && t != sheet && t->state() == TabState::READY ? t : nullptr;
    };
    // The busy notification thread is left out by class name; it is not a job of the closed tab.
    auto nothing_runs = [&] {
      for (QThread* t : win_->findChildren<QThread*>())
        if (t->isRunning() && !t->inherits("BusyNotificationThread")) return false;
      return true;
    };
    for (const QString& kind : {QStringLiteral("quick stats"), QStringLiteral("chart")}) {
      if (kind == "chart")
        on_create_chart_tab(*session_state_glbl().signal_hub, sheet,
                            std::make_shared<QVariantList>(WSTabTestAccess::plot_struct("age", "age")), "ages");
      else
        sheet->on_quick_stats();
      QVERIFY2(tavrix_test::wait_until([&] { return new_tab() != nullptr; }, 30000), qPrintable(kind));
      QPointer<Tab> opened_tab = new_tab();
      manager.close_tab(opened_tab, -1, -1, false);
      // The window's own event loop deletes what was left for later; here the wait does.
      const bool gone = tavrix_test::wait_until(
          [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !opened_tab && nothing_runs();
          },
          5000);
      QVERIFY2(gone, qPrintable(kind));
      // Checked after each kind, because the next round opens its tab from this same worksheet.
      QVERIFY(sheet && sheet->state() == TabState::READY);
    }
    QVERIFY2(boxes_.texts().isEmpty(), qPrintable(boxes_.texts().join(" | ")));
    manager.close_tab(sheet, -1, -1, false);
    QVERIFY(tavrix_test::wait_until(
        [&] {
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return !sheet && nothing_runs();
        },
        10000));
  }

  // A busy worksheet keeps only its worker and activity commands usable and takes a deferred action
  // once it is ready again, exactly once.
  void busy_tab_defers_its_actions_until_ready() {
    auto tab = opened(11, "deferred");
    // The added actions do nothing when used; they are here for their enabled state.
    // "activity_filter" is not one of the two names that stay usable, so it must be disabled while
    // the tab is busy.
    for (const QString& name : {WSTab::CLOUD_WORKER_CONFIG, WSTab::ACTIVITY, QStringLiteral("activity_filter")})
      tab->create_action(name, {.text = name, .on_action = [] {}, .location = QStringLiteral("toolbar")});
    QList<std::pair<QString, QString>> charts;  // first layer's y column, title
    auto c = connect_to_on_create_chart_tab(
        *session_state_glbl().signal_hub, [&](Tab* parent, SignalRegistry::LayerStructPtr layers, QString title) {
          QCOMPARE(parent, tab.get());
          charts << std::make_pair(layers->first().toList().at(2).toStringList().at(1), title);
        });
    // Covers an early return by a failed check. After the disconnect at the end of the test it
    // finds nothing left to do.
    const auto disconnect_later = qScopeGuard([&] { QObject::disconnect(c); });
    // Queued while the tab is ready and before the sort, so the action is already waiting when the
    // tab becomes busy.
    WSTabTestAccess::add_future_action(
        *tab, FutureAction(
                  FutureActionType::VISUALIZE_PLOT,
                  QVariantMap{{"layer_struct", WSTabTestAccess::plot_struct("name", "age")}, {"graph_title", "Ages"}}));
    QVERIFY(ws_grid::start_sort(*tab, "name"));
    QVERIFY(!tab->ready());
    for (const auto& a : tab->tab_action_list) {
      // Hidden actions are skipped because enabled() answers true for them, which would fail the
      // comparison for a name that should be off.
      if (!shown(*a)) continue;
      const bool stays = a->name == WSTab::CLOUD_WORKER_CONFIG || a->name == WSTab::ACTIVITY;
      QVERIFY2(enabled(*a) == stays, qPrintable(a->name));
    }
    // Asked while busy, nothing is taken.
    WSTabTestAccess::handle_future_actions(*tab);
    QCOMPARE(WSTabTestAccess::future_action_count(*tab), 1);
    QVERIFY(tavrix_test::wait_until([&] { return tab->ready(); }, 30000));
    // Nothing in the test asks for the action this time: the tab takes it on its own after
    // becoming ready, and the request can come a little later than the state.
    QVERIFY(tavrix_test::wait_until([&] { return !charts.isEmpty(); }));
    for (const auto& a : tab->tab_action_list) QVERIFY2(enabled(*a), qPrintable(a->name));
    // Leaves time for a wrongly repeated request to arrive, so that the comparison with a single
    // chart means something.
    QTest::qWait(50);
    QCOMPARE(charts, (QList<std::pair<QString, QString>>{{"age", "Ages"}}));
    QCOMPARE(WSTabTestAccess::future_action_count(*tab), 0);
    QObject::disconnect(c);
    tab->set_state(TabState::DELETED);
    tab->delete_();
  }

  void deferred_actions_answer_in_their_least_form_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<int>("charts");
    QTest::addColumn<QString>("box");
    // Not online here: the Model command ends at its online check, without a box.
    QTest::newRow("model building") << int(FutureActionType::MODEL_TIME_SERIES)
                                    << QVariantMap{{"selected_column_list", QStringList{"name"}}} << 0 << QString();
    // Two columns and no chart description: logged, nothing shown.
    QTest::newRow("chart without description")
        << int(FutureActionType::VISUALIZE_PLOT) << QVariantMap{} << 0 << QString();
    // The request does reach the hub and is counted, but the test registers the worksheet kind
    // alone, so nothing can open a chart and the box says so.
    QTest::newRow("chart with description")
        << int(FutureActionType::VISUALIZE_PLOT)
        << QVariantMap{{"layer_struct", WSTabTestAccess::plot_struct("name", "age")}} << 1
        << "internal error: no chart tab kind was installed";
  }
  void deferred_actions_answer_in_their_least_form() {
    QFETCH(int, type);
    QFETCH(QVariantMap, params);
    QFETCH(int, charts);
    QFETCH(QString, box);
    TabKindRegistry kinds;
    register_ws_tab_kind(kinds);
    TabManager manager(kinds);
    session_state_glbl().signal_hub->on_open_tab(local_file_tab_opening(csv_));
    auto* tab = qobject_cast<WSTab*>(manager.get_current_datasheet_tab());
    QVERIFY(tavrix_test::wait_until([&] { return tab->ready(); }, 30000));
    int chart_requests = 0;
    auto c = connect_to_on_create_chart_tab(*session_state_glbl().signal_hub,
                                            [&](Tab*, SignalRegistry::LayerStructPtr, QString) { ++chart_requests; });
    boxes_.clear();
    WSTabTestAccess::add_future_action(*tab, FutureAction(static_cast<FutureActionType>(type), params));
    // Handled before the call returns: the counts and boxes are checked with no wait in between.
    WSTabTestAccess::handle_future_actions(*tab);
    QObject::disconnect(c);
    QCOMPARE(chart_requests, charts);
    QCOMPARE(boxes_.texts(), box.isEmpty() ? QStringList{} : QStringList{box});
    // The action is used up in every row, also where it led to no chart and no box.
    QCOMPARE(WSTabTestAccess::future_action_count(*tab), 0);
  }

  // Confirms the dialog without a destination; the refusal must come as a box, and the text is
  // searched for, not compared whole.
  void save_dialog_without_destination_is_refused() {
    auto tab = opened(5, "nodest");
    WSTabTestAccess::save_dialog_ok(*tab, nullptr, nullptr, true, true);
    QVERIFY2(boxes_.texts().join("|").contains("Please select destination to save"),
             qPrintable(boxes_.texts().join("|")));
    tab->delete_();
  }
};

// Creates the application object and runs the slots in the order they are declared. The moc
// include below is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestWSTab)
#include "tst_ws_tab.moc"
