/*
 * Tests the profile tab without a real Cloud Worker or browser. A scripted subclass swaps the
 * calls of the download job for lambdas, so a test decides whether the page is ever ready and
 * whether the download leaves a file. Opening the tab starts the job, which polls for the page,
 * fetches p1.html into a temporary folder and ends its worker; the page is then renamed, shown and
 * can be saved as a copy. Message boxes are recorded, so tests compare their texts. Static hooks
 * changed by a test are put back in cleanup().
 */
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>
#include <atomic>

#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/tab_host_window.h"
#include "support/test_support.h"
#include "tabs/download_profile_thread.h"
#include "tabs/profile_tab.h"
#include "tavrixcore/api_manager/get_file_status_response.h"

using namespace tavrixcore;
using tavrix_test::wait_until;

namespace {

// A profile tab over a scripted worker: the page is ready at once (or never) and "downloaded" by writing it.
class ScriptedProfileTab : public ProfileTab {
 public:
  // The profile id is fixed to p1, which is why the scripted status and download both deal in
  // p1.html. The node is null, because the replaced calls do not look at it.
  ScriptedProfileTab(int id, const QString& name, QString folder, bool page_ready = true, bool download_writes = true)
      : ProfileTab(id, name, nullptr, QStringLiteral("p1")),
        folder(std::move(folder)),
        page_ready(page_ready),
        download_writes(download_writes) {}

  QString folder;
  bool page_ready;
  bool download_writes;
  QList<QUrl> shown;
  QString save_path;
  // Incremented by the job's kill_worker call and read by the test. It is atomic because the job
  // is a thread of its own, and shared so that the count outlives whichever of tab and job goes
  // first.
  std::shared_ptr<std::atomic<int>> killed = std::make_shared<std::atomic<int>>(0);

  void display_web_page(const QUrl& url, bool, bool, bool) override { shown << url; }

 protected:
  // Lets the real method build the job, then replaces its temporary folder and its calls before
  // handing it back. The lambdas capture copies of the members, not the tab, so a job still
  // polling after the tab is deleted does not reach into it.
  DownloadProfileThread* _make_download_thread() override {
    auto* job = ProfileTab::_make_download_thread();
    job->temp_dir = folder;
    // Reports success with worker id 7 and a null client. That works because the scripted calls
    // that receive the client ignore it.
    job->api.create_worker = [](const std::shared_ptr<CloudNode>&) {
      return std::make_tuple(std::shared_ptr<WebsClient>(), 7, OPResult::ok());
    };
    const bool ready = page_ready;
    job->api.get_response = [ready](const Request&, const std::shared_ptr<WebsClient>&) -> std::shared_ptr<Response> {
      auto status = std::make_shared<GetFileStatusResponse>();
      // An empty status list stands for a page not written yet, so with page_ready false the job
      // keeps polling until it is told to stop.
      if (ready) status->file_status_list << FileStatus{.file_path = QStringLiteral("/w/p1.html"), .file_size = 9};
      return status;
    };
    const QString dir = folder;
    const bool writes = download_writes;
    job->api.download_files = [dir, writes](const QStringList&, const QString&, const QString&,
                                            const std::shared_ptr<WebsClient>&) {
      // With download_writes false the status still announces the page but no file appears, which
      // leads to the missing-file message.
      if (writes) tavrix_test::write_file(dir, QStringLiteral("p1.html"), "<html>profile</html>");
    };
    job->api.kill_worker = [k = killed](const std::shared_ptr<CloudNode>&, int) { ++*k; };
    // A pause of 20 ms between polls keeps the tests short.
    job->api.sleep = [] { QThread::msleep(20); };
    return job;
  }
  QString _ask_save_path() override { return save_path; }
};

}  // namespace

class TestProfileTab : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void readable_names_stay_in_the_folder_data();
  void readable_names_stay_in_the_folder();
  void page_is_renamed_shown_and_saved();
  void missing_file_is_reported();
  void taken_name_shows_the_downloaded_file();
  void waiting_hint_and_closing_while_waiting();
  void system_browser_answer_is_told_data();
  void system_browser_answer_is_told();

 private:
  std::unique_ptr<tavrix_test::TabHostWindow> win;
  tavrix_test::BoxRecorder boxes;
  QString folder;
};

void TestProfileTab::init() {
  win = std::make_unique<tavrix_test::TabHostWindow>();
  boxes.clear();
  folder = tavrix_test::temp_dir(QStringLiteral("profiles"));
}

// Both hooks are static and would carry over into the next test. The open_url lambda of
// system_browser_answer_is_told() also refers to that test's local variables, so it must not stay
// installed after the test returns.
void TestProfileTab::cleanup() {
  WebPageTab::open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  WebPageWidget::use_system_browser = false;
  win.reset();
}

// Blanks and both kinds of slash become underscores, and so does a leading dot. For "../../x y"
// the slashes and the blank give ".._.._x_y", then the first dot is replaced, giving "_._.._x_y"
// before "_T.html" is added. Without a separator left, the inner dots cannot lead out of the
// folder.
void TestProfileTab::readable_names_stay_in_the_folder_data() {
  QTest::addColumn<QString>("tab_name");
  QTest::addColumn<QString>("expected");
  QTest::newRow("blanks") << "sales profile"
                          << "sales_profile_T.html";
  QTest::newRow("climbing out") << "../../x y"
                                << "_._.._x_y_T.html";
  QTest::newRow("folder separators") << "a/b\\c"
                                     << "a_b_c_T.html";
  QTest::newRow("hidden file") << ".hidden"
                               << "_hidden_T.html";
  QTest::newRow("kept characters") << "Q3-report_v1.2"
                                   << "Q3-report_v1.2_T.html";
}

void TestProfileTab::readable_names_stay_in_the_folder() {
  QFETCH(QString, tab_name);
  QFETCH(QString, expected);
  QCOMPARE(ProfileTab::readable_file_name(tab_name, QStringLiteral("T")), expected);
}

void TestProfileTab::page_is_renamed_shown_and_saved() {
  auto tab = Tab::create<ScriptedProfileTab>(3, QStringLiteral("../sheet profile"), folder);
  QCOMPARE(tab->browser_view->label_working->text(), QStringLiteral(".. Generating Advanced Profile .."));
  // Saving before open() has nothing to copy, so the tab must answer with a message.
  tab->save(SaveMode::SAVE);
  QCOMPARE(boxes.texts(), QStringList{"Profile not ready yet"});
  boxes.clear();

  QVERIFY(tab->open());
  QVERIFY(wait_until([&] { return !tab->shown.isEmpty(); }));
  const QString shown = tab->shown[0].toLocalFile();
  QCOMPARE(QFileInfo(shown).absolutePath(), QFileInfo(folder).absoluteFilePath());
  QVERIFY2(QFileInfo(shown).fileName().startsWith(QStringLiteral("_._sheet_profile_")), qPrintable(shown));
  // The page was moved to its readable name, not copied: the downloaded name is gone.
  QVERIFY(!QFileInfo::exists(folder + "/p1.html"));
  QCOMPARE(tab->browser_view->label_working->text(), QStringLiteral("Displaying profile.."));
  // Read without waiting, so the worker must have been ended by the time the page is shown, and
  // ended once.
  QCOMPARE(*tab->killed, 1);

  tab->save_path = folder + "/copy.html";
  tab->save(SaveMode::SAVE);
  QCOMPARE(boxes.texts(), QStringList{"Profile saved to: " + tab->save_path});
  QFile copy(tab->save_path);
  QVERIFY(copy.open(QIODevice::ReadOnly));
  QCOMPARE(copy.readAll(), QByteArray("<html>profile</html>"));

  boxes.clear();
  // Save copies from the shown file at the moment of the call, so removing that file first makes
  // it report a missing profile.
  QFile::remove(shown);
  tab->save(SaveMode::SAVE);
  QCOMPARE(boxes.texts().size(), 1);
  QVERIFY(boxes.texts()[0].contains(QStringLiteral("Could not locate profile")));
}

void TestProfileTab::missing_file_is_reported() {
  auto tab = Tab::create<ScriptedProfileTab>(4, QStringLiteral("sheet profile"), folder, true, false);
  QVERIFY(tab->open());
  // Waits on the completion flag, since no page is shown here and shown would stay empty for the
  // whole wait.
  QVERIFY(wait_until([&] { return tab->profiler_completed; }));
  QVERIFY(tab->shown.isEmpty());
  QCOMPARE(boxes.texts().size(), 1);
  QVERIFY(boxes.texts()[0].contains(QStringLiteral("Could not locate profile file. Please try again later")));
}

void TestProfileTab::taken_name_shows_the_downloaded_file() {
  // The readable names of this minute and the next are already taken.
  const QDateTime now = QDateTime::currentDateTime();
  // The readable name carries the time to the minute. If the test starts at 10:59:58 and the
  // rename happens at 11:00:01, the second file still takes the name. The format here has to match
  // the one the tab uses, or the names would not collide.
  for (const QDateTime& t : {now, now.addSecs(60)})
    tavrix_test::write_file(
        folder,
        ProfileTab::readable_file_name(QStringLiteral("sheet profile"), t.toString(QStringLiteral("yyyy-MM-dd_HH.mm"))),
        "older");
  auto tab = Tab::create<ScriptedProfileTab>(5, QStringLiteral("sheet profile"), folder);
  QVERIFY(tab->open());
  QVERIFY(wait_until([&] { return !tab->shown.isEmpty(); }));
  // With its readable name taken, the page is shown under the downloaded name and the older file
  // is left alone.
  QCOMPARE(tab->shown[0].toLocalFile(), QFileInfo(folder + "/p1.html").absoluteFilePath());
}

void TestProfileTab::waiting_hint_and_closing_while_waiting() {
  auto tab = Tab::create<ScriptedProfileTab>(6, QStringLiteral("sheet profile"), folder, false);
  QVERIFY(tab->open());
  // The ten-minute hint, fired early.
  struct Access : ProfileTab {
    // Reaches a protected method of ProfileTab. Named through the derived struct, the member
    // pointer passes the access check, yet its type belongs to ProfileTab, so it can be called on
    // the tab without an Access object existing.
    static void hint(ProfileTab* t) { (t->*(&Access::_profiler_taking_too_long_warning))(); }
  };
  Access::hint(tab.get());
  QCOMPARE(tab->browser_view->label_working->text(), ProfileTab::TAKING_TOO_LONG_HINT);
  const auto killed = tab->killed;
  // A QPointer turns null when the thread object is destroyed, so the wait below accepts a job
  // already deleted as well as one that is finished.
  const QPointer<QThread> job(tab->download_profile_thread.data());
  tab->set_state(TabState::DELETED);
  tab->delete_();
  QVERIFY(wait_until([&] { return *killed == 1; }));
  // The job ends on its own after ending the worker process; the window that owns it must outlive it.
  QVERIFY(wait_until([&] { return !job || job->isFinished(); }));
  tab.reset();
  QVERIFY(boxes.texts().isEmpty());
}

void TestProfileTab::system_browser_answer_is_told_data() {
  QTest::addColumn<bool>("started");
  QTest::newRow("a browser started") << true;
  QTest::newRow("the desktop started none") << false;
}

// Without an embedded browser the page goes to the desktop's browser; when none starts, the error and the tab
// give the page's path instead of a success.
void TestProfileTab::system_browser_answer_is_told() {
  QFETCH(bool, started);
  WebPageWidget::use_system_browser = true;
  QList<QUrl> asked;
  WebPageTab::open_url = [&](const QUrl& url) {
    asked << url;
    return started;
  };
  // Uses the plain ProfileTab, because the scripted one overrides display_web_page() and would
  // bypass the code under test. The page need not exist: the hook above opens nothing.
  auto tab = Tab::create<ProfileTab>(4, QStringLiteral("sheet profile"), nullptr, QStringLiteral("p1"));
  const QString page = folder + QStringLiteral("/sheet_profile_T.html");
  tab->display_web_page(QUrl::fromLocalFile(page), true);
  QCOMPARE(asked.size(), 1);
  QCOMPARE(boxes.texts().size(), 1);
  if (started) {
    QCOMPARE(boxes.texts()[0], QStringLiteral("Opening in your browser"));
    return;
  }
  QVERIFY2(boxes.texts()[0].startsWith(QStringLiteral("Could not open profile in your browser")),
           qPrintable(boxes.texts()[0]));
  QLabel* label = tab->browser_view->label_working;
  QVERIFY2(label->text().contains(QDir::toNativeSeparators(page)), qPrintable(label->text()));
  // The path has to be selectable with the mouse so that the user can copy it into a browser.
  QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
}

QTEST_MAIN(TestProfileTab)
#include "tst_profile_tab.moc"
