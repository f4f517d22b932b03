/*
 * Checks web page tabs and views against the real browser engine, and skips them where no engine
 * is available. Pages come from a temporary folder or a locally started service, and addresses
 * meant for the system browser are recorded in a list instead of being opened. A signed-in view
 * takes its cookies from a session store shared between views, or fetches them through a
 * replaceable hook, then loads a sign-in address leading to the page. The core clock is tied to
 * the simulated one, so a session can be made to expire without waiting. Because the store and
 * hooks are static, tests clear or set them before use.
 */
#include <QMessageBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "explorer/exp2_conn_mgr_factory.h"
#include "explorer/exp2_web_page_widget.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "shell/web_page_tab_request.h"
#include "support/box_recorder.h"
#include "support/hosted_service_region.h"
#include "support/tab_host_window.h"
#include "support/test_support.h"
#include "tabs/help_tab.h"
#include "tabs/tabs_registration.h"
#include "tabs/web_page_tab.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/workflows_connection.h"
#include "tavrixcore/core_def/core_clock.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/sim_clock.h"

using namespace tavrixcore;
using tavrix_test::wait_until;

namespace {
// Before the application object, as the application itself does.
const bool engine_ready = [] {
  // Qt takes this attribute into account when the application object is built. A namespace-scope
  // initialiser runs before main(), and so before the object that QTEST_MAIN creates there.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Chromium refuses to start as root with its sandbox on, which is common in containers.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
  return true;
}();
}  // namespace

// The few checks that need the real browser engine.
class TestWebEngineView : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(engine_ready);
    // A skip in initTestCase() skips the remaining tests as well, so they can rely on the engine.
    if (!WebPageWidget::engine_unavailable_reason().isEmpty())
      QSKIP(qPrintable("no browser engine: " + WebPageWidget::engine_unavailable_reason()));
    win = std::make_unique<tavrix_test::TabHostWindow>();
    page_dir = tavrix_test::temp_dir("pages");
    tavrix_test::write_file(page_dir, "p.html", "<html><body>page</body></html>");
    // Returning true plays a browser that started. The lambda holds this object, so
    // cleanupTestCase() takes it out again.
    WebPageWidget::open_url_externally = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    // From here SimClock::advance() moves the time the core code sees, which the session test uses
    // to let a lifetime pass.
    CoreClock::set_source(&SimClock::now_ms);
  }
  void cleanupTestCase() {
    CoreClock::set_source(nullptr);
    SimClock::reset();
    WebPageWidget::open_url_externally = {};
    WebPageWidget::fetch_console_cookies = {};
  }

  void page_loads_and_the_label_goes() {
    const QString url = QUrl::fromLocalFile(page_dir + "/p.html").toString();
    auto tab = Tab::create<WebPageTab>(7, "Page", nullptr, url);
    QVERIFY(tab->web_browser_enabled());
    QVERIFY(tab->browser_view->is_busy());
    QStringList names;
    for (const auto& a : tab->tab_action_list) names << a->name;
    QCOMPARE(names, QStringList({"web_menu", "back", "forward", "reload", "open_in_browser"}));
    QVERIFY(tab->open());
    // The engine loads in the background, so the busy label is still up right after creation and
    // goes away some time after open().
    QVERIFY(wait_until([&] { return !tab->browser_view->is_busy(); }, 30000));
    QCOMPARE(tab->current_url(), url);
    const auto [cmds, actions] = tab->get_tab_name_right_click_actions();
    QCOMPARE(actions->size(), 4);
    QVERIFY(opened.isEmpty());
    tab->delete_();
  }

  void delayed_display_data() {
    QTest::addColumn<int>("delay");
    QTest::newRow("at once") << 0;
    QTest::newRow("three seconds, tab deleted first") << 3;
  }
  void delayed_display() {
    QFETCH(int, delay);
    const QString url = QUrl::fromLocalFile(page_dir + "/p.html").toString();
    auto tab = Tab::create<WebPageTab>(8, "Page", nullptr, url, "", TabState::UNKNOWN, nullptr, delay);
    // A QPointer, because the view is expected to be destroyed during the test and the check at
    // the end asks for exactly that.
    QPointer<WebPageWidget> view = tab->browser_view;
    QVERIFY(tab->open());
    if (delay == 0) {
      // Without a delay the address is handed to the view inside open(), so no waiting is needed
      // here.
      QCOMPARE(view->loaded_url(), QUrl(url));
      QVERIFY(!tab->is_display_pending());
      tab->delete_();
      return;
    }
    QVERIFY(tab->is_display_pending());
    QVERIFY(view->loaded_url().isEmpty());
    tab->delete_();
    QVERIFY(!tab->is_display_pending());
    // The timer is gone with the tab's deletion: nothing reaches the released view.
    QTest::qWait(3300);
    QVERIFY(!view);
  }

  void signed_in_page_gets_the_session_cookies_then_the_login_address() {
    // The store is shared by the views of the process, and a session left by another test would be
    // used instead of the one fetched here.
    WebPageWidget::console_session_store().clear();
    WebPageWidget::fetch_console_cookies = [](const std::shared_ptr<K8sRegion>&) {
      return std::optional<QMap<QString, QString>>(QMap<QString, QString>{{"tvx_session", "s3cr3t"}});
    };
    // Nothing has to answer at this address: the checks look at the cookies set and the address
    // requested, not at a loaded page.
    auto region = std::make_shared<K8sRegion>(std::make_shared<K8sConfig>("http://127.0.0.1:1", "a@b.c", QString("r")));
    WebPageWidget view(win.get(), nullptr, region);
    view.display_web_page("http://127.0.0.1:1/mlflow/exp-default/?a=1&b=2", false, true);
    QCOMPARE(view.set_cookies().size(), 1);
    QVERIFY(view.set_cookies()[0].isHttpOnly());
    // The page's address travels inside the "next" parameter and is fully encoded. Its "&b=2"
    // becomes "%26b%3D2"; left as it is, the sign-in page would take b as a parameter of its own.
    QCOMPARE(
        view.loaded_url().toString(QUrl::FullyEncoded),
        QString("http://127.0.0.1:1/login/tavrix_ai?next=http%3A%2F%2F127.0.0.1%3A1%2Fmlflow%2Fexp-default%2F%3Fa%3D1%"
                "26b%3D2"));
    // A bearer header needs a worker.
    try {
      // The second argument asks for a bearer header this time, and the view was built with a null
      // worker, so the call has to throw.
      view.display_web_page("http://127.0.0.1:1/", true, false);
      QFAIL("no error");
    } catch (const std::exception& e) {
      QCOMPARE(QString::fromUtf8(e.what()),
               QString("To handle auth token a Cloud Worker must be assigned to web page"));
    }
    view.delete_();
  }

  // The console session of the store ended (its lifetime passed): a page that lands on the login form while the
  // application is signed in gets new session cookies once and reloads onto the page.
  void ended_session_is_renewed_once() {
    WebPageWidget::console_session_store().clear();
    int fetched = 0;
    WebPageWidget::fetch_console_cookies = [&fetched](const std::shared_ptr<K8sRegion>& region) {
      ++fetched;
      // Fetches real cookies from the local service and counts the calls, since the number of
      // fetches is what this test is about.
      return K8sConsoleClient(region).get_console_browser_session_cookies();
    };
    const QString host = tavrix_test::fresh_hosted_service();
    const QString state = ServiceAutostart::state_dir(QUrl(host).port()) + "/service.json";
    QJsonObject settings = SimEnv::read_json(state);
    // The lifetime is cut to 60 seconds before signing in, so the sessions handed out afterwards
    // have it.
    settings.insert("access_ttl_s", 60);
    SimEnv::write_json_private(state, settings);
    const auto region = tavrix_test::sign_in_hosted(host, "ann@example.com");
    const QString page = host + "/mlflow/exp-default/";
    auto landed_path = [](WebPageWidget& view) {
      return wait_until([&] { return !view.is_busy(); }, 30000) ? view.current_url().path() : QString("(busy)");
    };
    {
      // The first view lives in its own block. Its session stays in the store after the view is
      // gone, and that is what the second view starts from.
      WebPageWidget first(win.get(), nullptr, region);
      first.display_web_page(page, false, true);
      QVERIFY(wait_until([&] { return first.current_url().path() == "/mlflow/exp-default/"; }, 30000));
      first.delete_();
    }
    QCOMPARE(fetched, 1);
    // 61 seconds is just past the 60-second lifetime. The stored session still looks usable to the
    // second view, which learns that it has ended by landing on the login form.
    QVERIFY(SimClock::advance(61));  // the stored session has ended
    WebPageWidget second(win.get(), nullptr, region);
    second.display_web_page(page, false, true);
    QVERIFY2(wait_until([&] { return second.current_url().path() == "/mlflow/exp-default/"; }, 30000),
             qPrintable(landed_path(second)));
    QCOMPARE(fetched, 2);
    QCOMPARE(second.set_cookies().size(), 2);  // the stored one, then the new one
    QVERIFY(second.set_cookies()[0].value() != second.set_cookies()[1].value());

    // The console gives no new session: the login form stays, and it is not tried again.
    QVERIFY(SimClock::advance(61));
    // An empty optional means that the console gives no session, and the counter still shows that
    // it was asked.
    WebPageWidget::fetch_console_cookies = [&fetched](const std::shared_ptr<K8sRegion>&) {
      ++fetched;
      return std::optional<QMap<QString, QString>>();
    };
    WebPageWidget third(win.get(), nullptr, region);
    third.display_web_page(page, false, true);
    QVERIFY(wait_until([&] { return third.current_url().path().startsWith("/login/"); }, 30000));
    QVERIFY(wait_until([&] { return fetched == 3; }, 30000));
    // The third fetch has already happened; one more second gives a repeated attempt the time to
    // show up in the count.
    QTest::qWait(1000);
    QCOMPARE(fetched, 3);
    QVERIFY(third.current_url().path().startsWith("/login/"));
    second.delete_();
    third.delete_();
    // The hook refers to the local counter, so it is removed before the counter goes out of scope.
    WebPageWidget::fetch_console_cookies = {};
    ServiceAutostart::stop_started();
  }

  // The application's view maker gives the explorer's workflow service page an embedded web page view, signed in
  // with the region's session cookies and opened at the sign-in address leading to the page.
  void explorer_service_page_is_a_signed_in_web_page() {
    // Installs the maker through which the explorer obtains its view; the test itself creates no
    // WebPageWidget.
    install_feature_services();
    WebPageWidget::console_session_store().clear();
    WebPageWidget::fetch_console_cookies = [](const std::shared_ptr<K8sRegion>&) {
      return std::optional<QMap<QString, QString>>(QMap<QString, QString>{{"tvx_session", "s3cr3t"}});
    };
    auto region =
        std::make_shared<K8sRegion>(std::make_shared<K8sConfig>("http://127.0.0.1:1", "a@b.c", QString("r"), "ann"));
    auto conn = std::make_shared<WorkflowsConnection>();
    conn->name = "Workflow Service";
    conn->region = region;
    conn->url = "http://127.0.0.1:1/airflow/wf-default";
    QStackedWidget holder;
    const auto page = Exp2ConnMgrFactory::create(conn, &holder, Explore2Task{}, nullptr);
    auto* panel = qobject_cast<Exp2WebPageWidget*>(page->conn_widget.data());
    QVERIFY(panel);
    auto* view = qobject_cast<WebPageWidget*>(panel->browser_view.data());
    QVERIFY(view);
    QVERIFY(view->web_browser_enabled);
    QVERIFY(view->web_view);
    QCOMPARE(view->k8s_region, region);
    QVERIFY(view->external_service_type == ExternalServiceType::AIRFLOW);
    QCOMPARE(view->set_cookies().size(), 1);
    // The user name from the region's configuration ends up as a search on the service's home
    // page, giving ".../wf-default/home?search=ann", and that address is wrapped in the sign-in
    // address.
    QCOMPARE(view->loaded_url(), QUrl(web_login_url("http://127.0.0.1:1/airflow/wf-default/home?search=ann")));
    QVERIFY(opened.isEmpty());
    page->delete_();
    view->delete_();
    WebPageWidget::fetch_console_cookies = {};
  }

  void help_opens_once_and_comes_forward() {
    // The help tab shows a local page, so an index has to exist in the docs folder before the
    // request is sent.
    QDir().mkpath(CorePaths::docs_dir());
    tavrix_test::write_file(CorePaths::docs_dir(), "index.html", "<html><body>docs</body></html>");
    TabKindRegistry kinds;
    register_web_page_tab_kinds(kinds);
    // This manager answers the hub's requests with the kinds registered just above, so no main
    // window is needed.
    TabManager mgr(kinds);
    SignalRegistry& hub = *session_state_glbl().signal_hub;
    on_open_help(hub, false);
    QCOMPARE(mgr.tab_list.size(), 1);
    QCOMPARE(mgr.tab_list[0]->tab_name(), QString("Docs"));
    on_open_tutorial(hub, false);
    QCOMPARE(mgr.tab_list.size(), 2);
    // The tutorial tab is in front by now. Asking for help again must add no third tab and bring
    // the first one forward.
    on_open_help(hub, false);
    QCOMPARE(mgr.tab_list.size(), 2);
    QCOMPARE(win->tab_holder->currentWidget(), mgr.tab_list[0]->tab_widget.data());
    QVERIFY(opened.isEmpty());
  }

 private:
  std::unique_ptr<tavrix_test::TabHostWindow> win;
  QString page_dir;
  QList<QUrl> opened;
  tavrix_test::BoxRecorder boxes;
};

QTEST_MAIN(TestWebEngineView)
#include "tst_web_engine_view.moc"
