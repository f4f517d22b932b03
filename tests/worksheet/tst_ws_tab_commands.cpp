// The worksheet tab's everyday commands as the user reaches them: through the main window's menus and
// shortcuts, the tab manager and the signal hub, with a real worksheet loaded in the background.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <QHeaderView>

#include "common/ws_grid.h"
#include "common/ws_save.h"
#include "common/ws_tab_driver.h"
#include "dialogs/save_dialog.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "shell/tab_payloads.h"
#include "support/box_recorder.h"
#include "support/tab_manager_test_access.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "tavrixcore/wsm/ws_file.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/future_action.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

namespace {

// Rows of a data file (or worksheet file) as a fresh worksheet loads them; -1 when the load fails.
qint64 rows_in(const QString& path) {
  // The manager belongs to this call alone, so it is closed by hand on the single way out, after a
  // failed load as well as after a good one.
  auto wsm = WorksheetManager::create();
  const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(path));
  // The checks run left to right and stop at the first that fails, so df() is not reached without
  // a worksheet. An empty but readable file gives 0, which callers can tell from the -1 of a
  // failed load.
  const qint64 n = r.success && wsm->ws() && wsm->ws()->df() ? wsm->ws()->df()->row_count() : -1;
  wsm->delete_();
  return n;
}

// The value is ten times the id, so expected counts follow from n. With n = 50 the values run from
// 10 to 500: the filter value > 50 keeps ids 6 to 50, which is 45 rows, and among the first ten
// rows it keeps ids 6 to 10, which is 5.
QString csv_rows(int n) {
  QString text = QStringLiteral("id,value\n");
  for (int i = 1; i <= n; ++i) text += QStringLiteral("%1,%2\n").arg(i).arg(i * 10);
  return text;
}

}  // namespace

// Each test function, and each of its data rows, gets a fresh window from init() and loses it in
// cleanup(), so tabs do not carry over. The temporary folder and the people file are made once and
// shared; a test that removes its source file writes one into a folder of its own.
class TestWSTabCommands : public QObject {
  Q_OBJECT

  std::unique_ptr<AppStarter> starter;
  // Declared after the starter, so it is also destroyed before it when the test object goes, the
  // same order cleanup() uses.
  std::unique_ptr<MainWin> win;
  // Records the message boxes raised during a test. A test that needs a particular answer appends
  // it to the recorder's answers before the action that raises the box.
  tavrix_test::BoxRecorder boxes{QMessageBox::No};
  QString dir, csv;

  // Null when there is no current tab or when it is not a worksheet tab, because qobject_cast
  // passes null through. Wait loops must test the result before using it.
  WSTab* current() { return qobject_cast<WSTab*>(win->tab_registry->get_current_tab()); }

  // Callers check the returned tab with QVERIFY before they use it, since a null pointer would end
  // the whole run instead of one test.
  WSTab* open_file(const QString& path) { return ws_fixture::open_file(*win, path); }

  // Runs `handle` on the next modal dialog of type D once it shows.
  template <class D>
  void on_next_dialog(std::function<void(D*)> handle) {
    // Has to be called before the action that opens the dialog: a modal dialog keeps that action
    // from returning until the handler has closed it. That is also why handlers may capture locals
    // of the test by reference and why the values they fill in can be read right after the
    // trigger.
    ws_fixture::on_next_dialog<D>(this, std::move(handle));
  }

  // Waits until no thread owned by the window runs, and returns false after 30 seconds.
  bool wait_idle() {
    return tavrix_test::wait_until(
        [&] {
          // The threads are looked up anew at each poll, so one that was started in the meantime,
          // for instance by a job that followed another, is waited for too.
          for (QThread* t : win->findChildren<QThread*>())
            if (t->isRunning()) return false;
          return true;
        },
        30000);
  }

 private slots:
  // Runs once, before the first init(), so the tab kinds and feature services are in place when
  // the first window is built.
  void initTestCase() {
    // The replaced hook is static, so it stays silent for the rest of the process.
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    // Busy notices sleep for this long, so a short time keeps them from holding up the waits in
    // the tests.
    BusyNotificationThread::set_wait_msec_for_tests(50);
    dir = tavrix_test::temp_dir(QStringLiteral("commands"));
    // The rows are in neither name nor age order, so a sort on either column really changes the
    // sheet: both give ann, bob, cid.
    csv = tavrix_test::write_file(dir, QStringLiteral("people.csv"), "name,age\nbob,31\nann,25\ncid,40\n");
  }

  // Answers left over from a test that stopped early would otherwise be given to the first box of
  // the next one. If the window does not start, Qt Test skips the test function.
  void init() {
    boxes.clear();
    boxes.answers.clear();
    QVERIFY(ws_fixture::start_window(starter, win));
  }

  void cleanup() {
    // Must come before the window is destroyed: the threads are its children, and deleting a
    // QThread that still runs aborts the process. On a timeout QVERIFY returns here and leaves the
    // window alone.
    QVERIFY(wait_idle());
    win.reset();
    starter.reset();
    // Objects released with deleteLater() wait for an event loop that does not run between tests.
    // Sending the pending deletions here keeps them from reaching into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void file_commands_show_with_a_worksheet_open() {
    WSTab* tab = open_file(csv);
    QVERIFY(tab);
    // Several commands exist twice, as a menu action and as a plain action, and both forms have to
    // be usable once a worksheet is current. The object name in the message tells which one
    // failed.
    for (QAction* a : {win->action_save_menu, win->action_save, win->action_save_as_menu, win->action_save_as,
                       win->action_export_data_menu, win->action_export_data, win->action_rename_menu,
                       win->action_copy_menu, win->action_save_toolbar_popup}) {
      QVERIFY2(a->isVisible(), qPrintable(a->objectName()));
      QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    }
    // The tab manager is asked by position in the tab bar, so the tab's widget is first turned
    // into its index. The order of the names is compared too.
    const auto [names, extra] =
        win->tab_registry->get_get_tab_name_right_click_actions(win->tab_holder->indexOf(tab->tab_widget));
    QCOMPARE(names, (QStringList{"save", "save_as", "rename"}));
    QVERIFY(!extra);
  }

  // Save As and Export Data go through the save dialog: its destination, operation and included rows decide
  // what is written; the tab renames itself after a worksheet file.
  void save_as_writes_what_the_save_dialog_chose_data() {
    // Index 1 is paired with worksheet files and index 2 with data files in the rows below.
    QTest::addColumn<int>("operation");  // chosen in the dialog's operation combo
    QTest::addColumn<QString>("include");
    QTest::addColumn<QString>("rows");
    // The csv, json and xlsx rows differ in nothing but this name, so the extension decides the
    // format that is written.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored_rows");  // rows stored in a worksheet file, -1 for data files
    QTest::newRow("worksheet with all rows") << 1 << "Include All"
                                             << ""
                                             << "kept.tvxw" << 4;
    QTest::newRow("worksheet with the top 2") << 1 << "Include Top"
                                              << "2"
                                              << "top.tvxw" << 2;
    QTest::newRow("worksheet with the bottom 3") << 1 << "Include Bottom"
                                                 << "3"
                                                 << "bottom.tvxw" << 3;
    // Zero stored rows still means a worksheet file, one that holds steps but no data; it must not
    // be mixed up with the -1 of a data file.
    QTest::newRow("worksheet without data") << 1 << "Do not include data"
                                            << ""
                                            << "lean.tvxw" << 0;
    QTest::newRow("csv") << 2 << "Include All"
                         << ""
                         << "out.csv" << -1;
    QTest::newRow("json") << 2 << "Include All"
                          << ""
                          << "out.json" << -1;
    QTest::newRow("xlsx") << 2 << "Include All"
                          << ""
                          << "out.xlsx" << -1;
  }
  // Fills in the save dialog as the data row says, waits for the file and reads it back. Data
  // files are loaded like any other source, while worksheet files are also opened with WsFile to
  // see whether they hold data at all.
  void save_as_writes_what_the_save_dialog_chose() {
    QFETCH(int, operation);
    QFETCH(QString, include);
    QFETCH(QString, rows);
    QFETCH(QString, typed);
    QFETCH(int, stored_rows);
    // A folder per data row, named after its tag. The wait below looks for the target file, so a
    // file left by another row must not be there.
    const QString folder = tavrix_test::temp_dir(QStringLiteral("saveas_") + QTest::currentDataTag());
    const QString source =
        tavrix_test::write_file(folder, QStringLiteral("src.csv"), "name,age\nbob,31\nann,25\ncid,40\ndan,52\n");
    WSTab* tab = open_file(source);
    QVERIFY(tab);
    const QString path = QDir(folder).filePath(typed);
    QString title, proposed;
    // The title and the proposed path are taken before the fields are overwritten, because the
    // dialog is gone when they are compared.
    on_next_dialog<SaveDialog>([&](SaveDialog* d) {
      title = d->windowTitle();
      proposed = d->ui.output_conn_edit->text();
      d->ui.operation_combo->setCurrentIndex(operation);
      d->ui.include_data_sampling_combo->setCurrentText(include);
      // An empty text means the chosen sampling takes no count, and the field is left as the
      // dialog set it.
      if (!rows.isEmpty()) d->ui.include_data_rows_edit->setText(rows);
      d->ui.output_conn_edit->setText(path);
      d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    win->action_save_as_menu->trigger();
    QCOMPARE(title, QStringLiteral("Save Worksheet"));
    // The proposal takes the source's base name but the working directory, not the folder the
    // source came from.
    QCOMPARE(proposed, QDir(CoreDef::WORKING_DIR()).filePath(QStringLiteral("src.tvxw")));
    // The dialog's Ok only starts the save, so the file's presence alone is not enough; the tab
    // must be ready again as well. A failure lists the boxes shown and the files found, which
    // tells a refused save from a misplaced one.
    QVERIFY2(tavrix_test::wait_until([&] { return QFile::exists(path) && tab->ready(); }, 30000),
             qPrintable(boxes.texts().join("|") + " files: " + QDir(folder).entryList(QDir::Files).join(",")));
    QVERIFY(wait_idle());
    // A data file has no steps or stored name to look at, so the check ends with its row count,
    // all 4 of the source.
    if (stored_rows < 0) {
      QCOMPARE(rows_in(path), qint64(4));
      return;
    }
    // The tab takes the file's name without its extension, so kept.tvxw gives kept.
    QCOMPARE(tab->tab_name(), QFileInfo(typed).completeBaseName());
    const WsFile::ReadResult rr = WsFile::read(path, QStringLiteral("check_%1").arg(stored_rows));
    // Whether the file holds data is checked apart from the count: for lean.tvxw has_data must be
    // false and no row count is asked for.
    QCOMPARE(rr.has_data, stored_rows > 0);
    if (stored_rows > 0) QCOMPARE(rows_in(path), qint64(stored_rows));
  }

  // A worksheet of more rows than are recommended to store opens the dialog on the top rows, options open.
  void save_as_of_a_large_worksheet_proposes_the_top_rows() {
    const QString folder = tavrix_test::temp_dir(QStringLiteral("saveas_large"));
    // 50001 rows is one more than the 50000 the dialog is expected to propose, so the smallest
    // excess already has to switch the choice.
    WSTab* tab = open_file(tavrix_test::write_file(folder, QStringLiteral("large.csv"), csv_rows(50001).toUtf8()));
    QVERIFY(tab);
    QString choice, rows;
    bool advanced = false;
    on_next_dialog<SaveDialog>([&](SaveDialog* d) {
      choice = d->ui.include_data_sampling_combo->currentText();
      rows = d->ui.include_data_rows_edit->text();
      // isHidden() asks whether the frame itself was hidden, so the answer does not hang on the
      // state of the widgets around it.
      advanced = d->advanced_options_on() && !d->ui.include_data_frame->isHidden();
      d->reject();
    });
    win->action_save_as_menu->trigger();
    QCOMPARE(choice, QStringLiteral("Include Top"));
    QCOMPARE(rows, QStringLiteral("50000"));
    QVERIFY(advanced);
  }

  // Save names the file after the worksheet's name in full, not its shortened label.
  void save_proposes_the_full_name_of_a_long_worksheet() {
    const QString folder = tavrix_test::temp_dir(QStringLiteral("saveas_long"));
    WSTab* tab =
        open_file(tavrix_test::write_file(folder, QStringLiteral("quarterly sales by region.csv"), "a,b\n1,2\n"));
    QVERIFY(tab);
    // The label keeps the first 10 and the last 8 characters with two dots between them, so the 25
    // characters of the file's base name become 20. This check makes sure the name really was
    // shortened; without it the comparison below would prove nothing.
    QCOMPARE(tab->tab_name(), QStringLiteral("quarterly ..y region"));
    QString proposed;
    on_next_dialog<SaveDialog>([&](SaveDialog* d) {
      proposed = d->ui.output_conn_edit->text();
      d->reject();
    });
    win->action_save_as_menu->trigger();
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("quarterly sales by region.tvxw"));
  }

  // Goes through Export Data, so the reject path is covered for that command as well as for Save
  // As.
  void cancelled_save_dialog_changes_nothing() {
    WSTab* tab = open_file(csv);
    QVERIFY(tab);
    const QString name = tab->tab_name();
    on_next_dialog<SaveDialog>([&](SaveDialog* d) { d->reject(); });
    win->action_export_data_menu->trigger();
    // If a job had been started in spite of the reject, its effects would show by now, so the
    // checks below do not pass merely by being early.
    QVERIFY(wait_idle());
    QCOMPARE(tab->tab_name(), name);
    QVERIFY(boxes.texts().isEmpty());
  }

  // Covers both meanings of the shortcut: with no file known it asks for one, and with a file
  // known it writes there at once.
  void ctrl_s_saves() {
    WSTab* tab = open_file(csv);
    QVERIFY(tab);
    // Never saved: Ctrl+S opens the save dialog on the default folder.
    QString title, proposed;
    const QString path = QDir(tavrix_test::temp_dir(QStringLiteral("ctrl_s"))).filePath("book.tvxw");
    on_next_dialog<SaveDialog>([&](SaveDialog* d) {
      title = d->windowTitle();
      proposed = d->ui.output_conn_edit->text();
      d->ui.output_conn_edit->setText(path);
      d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    // The key press returns after the dialog handler has accepted, so the title and proposal are
    // already filled in on the next line.
    QTest::keySequence(win.get(), QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(title, QStringLiteral("Save Worksheet"));
    QCOMPARE(proposed, QDir(CoreDef::WORKING_DIR()).filePath(QStringLiteral("people.tvxw")));
    // The file is written by a job.
    QVERIFY(tavrix_test::wait_until([&] { return tab->ready(); }, 30000));
    QVERIFY(QFile::exists(path));
    // Saved once: a change and Ctrl+S write the file again, without a dialog.
    QVERIFY(ws_grid::sort_by(*tab, "name"));
    QVERIFY(tab->has_changes());
    // Shortcuts reach the active window only, and the closed dialog may have left none active, so
    // the main window is made active again first.
    QApplication::setActiveWindow(win.get());
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    QTest::keySequence(win.get(), QKeySequence(QStringLiteral("Ctrl+S")));
    QVERIFY(tavrix_test::wait_until([&] { return tab->ready(); }, 30000));
    QVERIFY(!tab->has_changes());
    // Two steps are the load and the sort. The first save wrote the load step alone, so a 2 proves
    // that the second Ctrl+S wrote the file.
    QCOMPARE(WsFile::read(path, QStringLiteral("ctrl_s_check")).content.steps.size(), 2);
  }

  // Every rename of a worksheet tab reaches the worksheet: the file records the new name.
  void rename_reaches_the_saved_file_data() {
    QTest::addColumn<bool>("by_command");
    QTest::newRow("Rename command") << true;
    QTest::newRow("tab manager") << false;
  }
  // Renames a tab with unsaved work by either way, then follows the name through the tab, its
  // worksheet manager, the tab bar, the saved file and a reopened tab.
  void rename_reaches_the_saved_file() {
    QFETCH(bool, by_command);
    WSTab* tab = open_file(csv);
    QVERIFY(tab);
    // The rename must happen while there is unsaved work, because its link to the tab could be
    // lost with the old name.
    QVERIFY(ws_grid::sort_by(*tab, "age"));
    QVERIFY(tab->has_changes());
    if (by_command) {
      on_next_dialog<QInputDialog>([](QInputDialog* d) {
        d->setTextValue(QStringLiteral("budget"));
        // The slot is invoked by name with a direct connection, so the dialog is accepted before
        // the handler returns.
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
      });
      win->action_rename_menu->trigger();
    } else {
      // This way takes the tab's id and the new name through the signal hub and opens no dialog.
      session_state_glbl().signal_hub->on_rename_tab(tab->tab_id, QStringLiteral("budget"));
    }
    QCOMPARE(tab->tab_name(), QStringLiteral("budget"));
    QCOMPARE(tab->wsm()->tab_name(), QStringLiteral("budget"));
    // The unsaved work is still known under the new name.
    QVERIFY(tab->has_changes());
    // The trailing star in the tab bar is the mark for unsaved changes, and it has to survive the
    // new name.
    QCOMPARE(win->tab_holder->tabText(win->tab_holder->indexOf(tab->tab_widget)), QStringLiteral("budget *"));
    const QString path = QDir(tavrix_test::temp_dir(QStringLiteral("renamed"))).filePath("budget.tvxw");
    QVERIFY(ws_fixture::save_as_through_dialog(win.get(), *tab, path, true));
    QCOMPARE(WsFile::read(path, QStringLiteral("rename_check")).content.name, QStringLiteral("budget"));
    // Opened again, the worksheet keeps its steps under that name.
    WSTab* again = open_file(path);
    QVERIFY(again && again != tab);
    QCOMPARE(again->wsm()->tab_name(), again->tab_name());
    // The load step and the sort; a file that had lost the sort would give 1.
    QCOMPARE(again->wsm()->ws()->step_list().size(), 2);
  }

  // Pasted data exists nowhere else: closing asks first, until it is saved with its rows.
  void closing_a_pasted_worksheet_asks_data() {
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("keep it") << QMessageBox::No << false;
    QTest::newRow("close anyway") << QMessageBox::Yes << true;
  }
  // One row keeps the tab and goes on to save it, the other closes it with its data unsaved.
  void closing_a_pasted_worksheet_asks() {
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, closed);
    // Tab-separated text with a header line and two rows.
    QGuiApplication::clipboard()->setText(QStringLiteral("city\tcount\nOslo\t3\nParis\t5\n"));
    win->action_paste_menu->trigger();
    WSTab* tab = nullptr;
    // Pasting opens a tab that loads in the background, so the tab is picked up inside the loop
    // and is complete when the wait ends.
    QVERIFY(tavrix_test::wait_until([&] {
      tab = current();
      return tab && tab->ready() && tab->wsm()->ws();
    }));
    // No step was run, so the pasted data alone makes the worksheet count as changed.
    QVERIFY(tab->has_changes());
    // The answer has to be queued before the close, which asks and reads it within the trigger.
    boxes.answers << answer;
    win->action_close_menu->trigger();
    QCOMPARE(boxes.titles().join("|"), QStringLiteral("Not Saved"));
    // The state is read through the tab pointer after the close, so the tab object must still
    // exist at this point even when it was closed.
    QCOMPARE(tab->state() == TabState::DELETED, closed);
    if (closed) return;
    // Saved with its rows, it closes without a question.
    const QString path = QDir(tavrix_test::temp_dir(QStringLiteral("pasted"))).filePath("cities.tvxw");
    QVERIFY(ws_fixture::save_as_through_dialog(win.get(), *tab, path, true));
    QVERIFY(!tab->has_changes());
    // Drops the question recorded above, so that a box raised by the next close is the one that
    // would show.
    boxes.clear();
    win->tab_registry->close_tab(tab);
    QVERIFY(boxes.titles().isEmpty());
    QCOMPARE(tab->state(), TabState::DELETED);
  }

  // A source that does not exist must leave one message naming it and no worksheet tab behind.
  void a_failed_load_closes_its_tab() {
    const QString missing = QDir(dir).filePath(QStringLiteral("gone.csv"));
    session_state_glbl().signal_hub->on_open_tab(local_file_tab_opening(missing));
    QVERIFY(tavrix_test::wait_until([&] { return !boxes.texts().isEmpty(); }, 30000));
    // The message can come before the tab is closed, so the closing is waited for separately. The
    // list may still hold a closed tab; what counts is that no tab of this name is in another
    // state than DELETED.
    QVERIFY(tavrix_test::wait_until([&] {
      for (Tab* t : win->tab_registry->tab_list)
        if (t->tab_name().startsWith(QStringLiteral("gone")) && t->state() != TabState::DELETED) return false;
      return true;
    }));
    QVERIFY2(boxes.texts().first().contains(QStringLiteral("gone.csv")), qPrintable(boxes.texts().join("|")));
    QVERIFY(!current());
  }

  void load_warnings_are_shown_once_naming_the_file() {
    // A worksheet file saved without rows whose source has gone: it opens with its steps and a warning.
    const QString folder = tavrix_test::temp_dir(QStringLiteral("warned"));
    const QString source = tavrix_test::write_file(folder, QStringLiteral("short.csv"), "a,b\n1,2\n");
    WSTab* tab = open_file(source);
    QVERIFY(tab);
    const QString path = QDir(folder).filePath(QStringLiteral("lean.tvxw"));
    // Saved without its rows, the file depends on the source that the next line removes. The order
    // matters, as the save needs the loaded worksheet and the reopening has to find the source
    // gone.
    QVERIFY(ws_fixture::save_as_through_dialog(win.get(), *tab, path, false));
    QVERIFY(QFile::remove(source));
    boxes.clear();
    WSTab* reopened = open_file(path);
    QVERIFY(reopened && reopened != tab);
    // Comparing the whole list also proves that there was exactly one box.
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Loaded with warnings")});
    // The warning sign, not the error picture: the worksheet did open.
    const QImage warning = QPixmap(QStringLiteral(":/rc/img/warning.png")).toImage();
    // A missing resource gives a null image, and two null images compare equal, so the comparison
    // below would pass for nothing without this check.
    QVERIFY(!warning.isNull());
    QVERIFY(boxes.boxes.first().pixmap.toImage() == warning);
    QVERIFY(boxes.boxes.first().pixmap.toImage() != QPixmap(QStringLiteral(":/rc/img/error.png")).toImage());
    QVERIFY2(boxes.texts().first().startsWith(path), qPrintable(boxes.texts().first()));
    QVERIFY(boxes.texts().first().contains(QStringLiteral("short.csv")));
  }

  void a_sample_says_so_and_loads_all_rows_on_request_data() {
    QTest::addColumn<bool>("source_sampled");  // the source carries the sampling too, as the explorer hands it over
    QTest::newRow("settings alone") << false;
    QTest::newRow("source with its sampling") << true;
  }

  // Opens a ten-row sample, sorts it, follows the link and expects a second tab with all rows, the
  // same name and the sort replayed, while the first tab closes.
  void a_sample_says_so_and_loads_all_rows_on_request() {
    QFETCH(bool, source_sampled);
    const QString big = tavrix_test::write_file(dir, QStringLiteral("fifty.csv"), csv_rows(50).toUtf8());
    // A load of every row says so in the status bar too.
    QVERIFY(open_file(big));
    QCOMPARE(win->statusBar()->currentMessage(), QStringLiteral("50 rows"));
    auto settings = std::make_shared<SamplingSettings>(SamplingSettings::create_default_instance());
    settings->change_with_sample_size_app(10, false);
    auto source = std::make_shared<LocalFileConnConf>(big);
    if (source_sampled) {
      source->sampling_method = settings->sampling_technique;
      source->sample_size_app = settings->sample_size_app;
    }
    // Hands the result straight to the tab manager as an accepted exploration, without opening the
    // explorer.
    TabManagerTestAccess::explore_2_ok(*win->tab_registry, Explore2Result(source, nullptr, nullptr, nullptr, settings));
    WSTab* tab = nullptr;
    QVERIFY(tavrix_test::wait_until(
        [&] {
          tab = current();
          return tab && tab->ready() && tab->wsm()->ws();
        },
        30000));
    QVERIFY2(tab->shows_sample(), qPrintable(tab->row_count_text()));
    QLabel* label = tab->ui->row_count_label;
    QVERIFY(label->isVisible());
    // The label carries the note followed by the link, while the status bar shows the note alone;
    // hence a prefix check here and an exact one there.
    QVERIFY2(label->text().startsWith(QStringLiteral("10 of 50 rows (sample: Top).")), qPrintable(label->text()));
    QCOMPARE(win->statusBar()->currentMessage(), QStringLiteral("10 of 50 rows (sample: Top)."));
    QVERIFY(label->text().contains(QStringLiteral("Load all rows")));
    // A step on the sample is needed to see later that loading all rows replays the steps and does
    // not just open the file afresh.
    QVERIFY(ws_grid::sort_by(*tab, "value"));
    const QString name = tab->tab_name();
    // Stands in for a click on the link in the label.
    emit label->linkActivated(WSTab::LOAD_ALL_ROWS_LINK);
    WSTab* full = nullptr;
    QVERIFY(tavrix_test::wait_until(
        [&] {
          full = current();
          // The new tab is ready at some moment before the steps are replayed and the old tab is
          // closed, so the wait asks for all of it: another tab, the old one DELETED, and two
          // steps, the load and the sort.
          return full && full != tab && full->ready() && tab->state() == TabState::DELETED && full->wsm()->ws() &&
                 full->wsm()->ws()->step_list().size() == 2;
        },
        30000));
    QCOMPARE(full->wsm()->ws()->df()->row_count(), qint64(50));
    QCOMPARE(full->tab_name(), name);
    QVERIFY(!full->shows_sample());
    QCOMPARE(full->ui->row_count_label->text(), QStringLiteral("50 rows"));
    // The first tab's source is left as it was.
    QCOMPARE(source->sample_size_app.has_value(), source_sampled);
  }

  // A worksheet file saved with some of its rows: the note says what the file holds, and whether its source can
  // be read again.
  void a_reopened_file_says_what_it_holds_data() {
    QTest::addColumn<QString>("include");
    QTest::addColumn<bool>("source_kept");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("link");
    // The first ten rows hold the values 10 to 100, and the filter on value > 50 leaves 60 to 100,
    // hence 10 saved and 5 after the steps.
    QTest::newRow("top rows") << "Include Top" << true << "10 of 50 rows saved in the file, 5 after the steps."
                              << "Load all rows from %1";
    // The last ten rows hold 410 to 500 and all pass the filter, so the note has no part about the
    // steps. With the source gone there is no link to offer.
    QTest::newRow("bottom rows, source gone")
        << "Include Bottom" << false
        << "10 of 50 rows saved in the file. Its source %1 cannot be read: the file does not "
           "exist."
        << "";
    // The stored rows are complete, so the note is the plain count after the filter, 45 of the 50,
    // and needs no link.
    QTest::newRow("every row") << "Include All" << true << "45 rows"
                               << "";
  }

  void a_reopened_file_says_what_it_holds() {
    QFETCH(QString, include);
    QFETCH(bool, source_kept);
    QFETCH(QString, note);
    QFETCH(QString, link);
    const QString folder = tavrix_test::temp_dir(QStringLiteral("partial"));
    const QString source = tavrix_test::write_file(folder, QStringLiteral("fifty.csv"), csv_rows(50).toUtf8());
    WSTab* tab = open_file(source);
    QVERIFY(tab);
    QCOMPARE(tab->ui->row_count_label->text(), QStringLiteral("50 rows"));
    QVERIFY(ws_grid::filter_by(*tab, QStringLiteral("col[value] > 50")));
    QVERIFY(ws_fixture::settle(*win, tab));
    const QString path = QDir(folder).filePath(QStringLiteral("partial") + CoreDef::APP_FILE_TYPE);
    // The count of 10 is passed for the Include All row too, where the expected 45 rows show that
    // it has no effect.
    QVERIFY(ws_fixture::save_as_through_dialog(win.get(), *tab, path, include, QStringLiteral("10")));
    QVERIFY(QFile::exists(path));
    // The source is removed after the save and before the reopening, since the note has to tell of
    // its state at the time the file is opened.
    if (!source_kept) QVERIFY(QFile::remove(source));
    WSTab* reopened = open_file(path);
    QVERIFY(reopened && reopened != tab);
    QCOMPARE(reopened->row_count_text(), note.arg(source));
    const QString label = reopened->ui->row_count_label->text();
    // The label holds rich text, so the path is compared in its escaped form; the plain text above
    // is compared as it is.
    QVERIFY2(label.startsWith(note.arg(source).toHtmlEscaped()), qPrintable(label));
    if (link.isEmpty())
      QVERIFY2(!label.contains(QStringLiteral("<a ")), qPrintable(label));
    else
      QVERIFY2(label.contains(QStringLiteral(">%1</a>").arg(link.arg(source).toHtmlEscaped())), qPrintable(label));
  }

  // The link reads the source again with every row and replays the steps, in place of the file's rows.
  void a_reopened_file_loads_all_rows_from_its_source() {
    const QString folder = tavrix_test::temp_dir(QStringLiteral("partial_all"));
    const QString source = tavrix_test::write_file(folder, QStringLiteral("fifty.csv"), csv_rows(50).toUtf8());
    WSTab* tab = open_file(source);
    QVERIFY(tab);
    // The filter and the sort make three steps together with the load, and the wait below counts
    // them.
    QVERIFY(ws_grid::filter_by(*tab, QStringLiteral("col[value] > 50")));
    QVERIFY(ws_fixture::settle(*win, tab));
    QVERIFY(ws_grid::sort_by(*tab, "value"));
    QVERIFY(ws_fixture::settle(*win, tab));
    const QString path = QDir(folder).filePath(QStringLiteral("top") + CoreDef::APP_FILE_TYPE);
    QVERIFY(
        ws_fixture::save_as_through_dialog(win.get(), *tab, path, QStringLiteral("Include Top"), QStringLiteral("10")));
    WSTab* reopened = open_file(path);
    QVERIFY(reopened && reopened != tab);
    // Ten saved rows shrink to five under the replayed filter, so the count of 45 further down can
    // only come from the source.
    QCOMPARE(reopened->wsm()->ws()->df()->row_count(), qint64(5));
    // The link has an effect only while there is a readable source to load from, so this is
    // checked before it is followed.
    QVERIFY(reopened->load_all_rows_source());
    emit reopened->ui->row_count_label->linkActivated(WSTab::LOAD_ALL_ROWS_LINK);
    WSTab* full = nullptr;
    QVERIFY(tavrix_test::wait_until(
        [&] {
          full = current();
          return full && full != reopened && full->ready() && reopened->state() == TabState::DELETED &&
                 full->wsm()->ws() && full->wsm()->ws()->step_list().size() == 3;
        },
        30000));
    QCOMPARE(full->wsm()->ws()->original_row_count(), rows_in(source));
    QCOMPARE(full->wsm()->ws()->df()->row_count(), qint64(45));
    // Row 0 of the value column: 60 is the smallest value above 50, which shows that both the
    // filter and the ascending sort were applied to the full data.
    QCOMPARE(full->wsm()->ws()->df()->value_text(0, 1), QStringLiteral("60"));
    // A replayed step that fails can stay in the list with a mark, so the step count alone does
    // not prove that the steps worked.
    for (const Step& s : full->wsm()->ws()->step_list()) QVERIFY2(!s.failed(), qPrintable(s.failure));
    QVERIFY(!full->shows_sample());
    QCOMPARE(full->ui->row_count_label->text(), QStringLiteral("45 rows"));
  }

  void copy_puts_the_rows_on_the_clipboard() {
    WSTab* tab = open_file(csv);
    QVERIFY(tab);
    QGuiApplication::clipboard()->clear();
    // With nothing selected the copy takes the whole sheet, the header line first and the rows in
    // their loaded order.
    win->action_copy_menu->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("name\tage\nbob\t31\nann\t25\ncid\t40\n"));
    // A click on the header of the second column selects it.
    emit tab->ui->table_view->horizontalHeader()->sectionClicked(1);
    win->action_copy_menu->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("age\n31\n25\n40\n"));
  }
};

// Creates the full application object, which the window and its dialogs need.
QTEST_MAIN(TestWSTabCommands)
#include "tst_ws_tab_commands.moc"
