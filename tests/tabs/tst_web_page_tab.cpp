/*
 * Checks the web page tabs, the view inside them and the helpers that build their addresses,
 * cookies and headers. Most tests drive a widget, a tab or a TabManager directly and then read
 * what was left behind: URLs caught by a replaced static hook, message box texts, status bar
 * messages or signals. init() and cleanup() run around each test and each data row, renewing the
 * host window and the hooks, which are static and so outlive a single widget. Tests that go
 * through a TabManager register the tab kinds first, then send the request over the session's
 * signal hub. Pairs named x_data() and x() are one table-driven test: the first fills the rows,
 * the second fetches one row per run.
 */
#include <QDesktopServices>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "shell/web_page_tab_request.h"
#include "support/box_recorder.h"
#include "support/tab_host_window.h"
#include "support/test_support.h"
#include "support/url_catcher.h"
#include "tabs/docs_url_handler.h"
#include "tabs/ext_svc_tab.h"
#include "tabs/help_tab.h"
#include "tabs/tabs_registration.h"
#include "tabs/web_page_tab.h"
#include "tabs/web_page_widget_views.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_cloud_node.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_docs_page_url.h"
#include "worksheet/ext_svc_tab_request.h"

using namespace tavrixcore;

// Everything here runs without the browser engine (TAVRIX_NO_WEBENGINE=1): the fallback paths and the plain
// rules the engine's hooks use.
class TestWebPageTab : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before the first init(), so the variable is in place before a view is built and the
  // engine's availability is asked for.
  void initTestCase() { qputenv("TAVRIX_NO_WEBENGINE", "1"); }
  // Qt Test calls this before each test function and again before each data row, so rows cannot
  // see one another's URLs, boxes or stored sessions.
  void init() {
    win = std::make_unique<tavrix_test::TabHostWindow>();
    opened.clear();
    boxes.clear();
    // Returning true plays a browser that started; tests about a missing launcher swap in a hook
    // that returns false. Because the hook records instead of launching, a run opens no real
    // browser window.
    WebPageWidget::open_url_externally = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    // The session store is shared by all views. An entry left by one row would answer the next
    // one, and the fetch counts expected in session_store() would come out too low.
    WebPageWidget::console_session_store().clear();
    fetches = 0;
  }
  // Also runs after a failed check, which leaves the test function early, so a test that replaces
  // one of these two hooks need not restore it. The hooks capture this object and are static,
  // hence the reset.
  void cleanup() {
    WebPageWidget::open_url_externally = {};
    WebPageWidget::fetch_console_cookies = {};
    win.reset();
  }

  void login_url_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("login");
    QTest::newRow("root path") << "http://127.0.0.1:47810/"
                               << "http://127.0.0.1:47810/login/tavrix_ai";
    QTest::newRow("empty path") << "http://svc.local"
                                << "http://svc.local/login/tavrix_ai?next=http%3A%2F%2Fsvc.local";
    QTest::newRow("port and path") << "https://svc.local:8443/mlflow/exp-default/"
                                   << "https://svc.local:8443/login/tavrix_ai?next=https%3A%2F%2Fsvc.local%3A8443%2F"
                                      "mlflow%2Fexp-default%2F";
    // Inside next the characters & and # must be encoded. Left raw, b=c would become a parameter
    // of the login address itself and #top its fragment, so the page asked for would lose both.
    QTest::newRow("query with & and #")
        << "http://h:1/airflow/home?search=a&b=c#top"
        << "http://h:1/login/tavrix_ai?next=http%3A%2F%2Fh%3A1%2Fairflow%2Fhome%3Fsearch%3Da%26b%3Dc%23top";
    QTest::newRow("root with query") << "http://h/?x=1"
                                     << "http://h/login/tavrix_ai?next=http%3A%2F%2Fh%2F%3Fx%3D1";
  }
  void login_url() {
    QFETCH(QString, url);
    QFETCH(QString, login);
    const QString got = web_login_url(url);
    QCOMPARE(got, login);
    // The next value comes back whole, so the page after sign-in is the one asked for.
    if (got.contains("?next=")) QCOMPARE(QUrl::fromPercentEncoding(got.section("?next=", 1).toUtf8()), url);
  }

  // The secure flag follows the scheme of the address: a secure cookie is not sent over plain
  // http, so a region reached by http needs it off.
  void session_cookies_are_host_only_and_http_only_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("secure");
    QTest::newRow("http") << "http://127.0.0.1:47810" << false;
    QTest::newRow("https") << "https://svc.example" << true;
  }
  void session_cookies_are_host_only_and_http_only() {
    QFETCH(QString, host);
    QFETCH(bool, secure);
    const auto cookies = web_session_cookies({{"tvx_session", "v1"}, {"other", "v2"}}, QUrl(host));
    QCOMPARE(cookies.size(), 2);
    for (const QNetworkCookie& c : cookies) {
      QVERIFY(c.isHttpOnly());
      QCOMPARE(c.isSecure(), secure);
      // An empty domain ties the cookie to the exact host it is set for; a domain attribute would
      // extend it to subdomains as well.
      QVERIFY(c.domain().isEmpty());
      QCOMPARE(c.path(), QString("/"));
    }
  }

  // The second row spells the first address differently, with an upper-case scheme and a trailing
  // slash, and must still count as the same region. The third differs in the port alone and must
  // not.
  void session_store_data() {
    QTest::addColumn<QString>("second_host");
    QTest::addColumn<int>("fetches_expected");
    QTest::newRow("same region twice") << "http://127.0.0.1:47810" << 1;
    QTest::newRow("equal hash key, other object") << "HTTP://127.0.0.1:47810/" << 1;
    QTest::newRow("other region") << "http://127.0.0.1:47811" << 2;
  }
  // Two views ask for their session in turn, each with its own region object. With the same
  // address the second is served from the store and the count stays at 1; with port 47811 the hook
  // is asked again and the count reaches 2.
  void session_store() {
    QFETCH(QString, second_host);
    QFETCH(int, fetches_expected);
    _count_fetches(QMap<QString, QString>{{"tvx_session", "secret-value"}});
    const auto first = _region("http://127.0.0.1:47810");
    WebPageWidget a(win.get(), nullptr, first);
    const auto got_a = a.session_cookies_for_region();
    QVERIFY(got_a);
    QCOMPARE(got_a->cookies.size(), 1);
    WebPageWidget b(win.get(), nullptr, _region(second_host));
    const auto got_b = b.session_cookies_for_region();
    QVERIFY(got_b);
    QCOMPARE(fetches, fetches_expected);
    // A shared session keeps the origin of the region stored first.
    if (fetches_expected == 1) QCOMPARE(got_b->origin, QUrl("http://127.0.0.1:47810"));
  }

  void session_store_without_cookies() {
    // None: nothing stored, the next view asks again; an empty map: stored, no cookie set.
    _count_fetches(std::nullopt);
    // Both calls come from one view, so the count of 2 shows that a missing answer is not
    // remembered by the view either.
    const auto region = _region("http://127.0.0.1:47810");
    WebPageWidget a(win.get(), nullptr, region);
    QVERIFY(!a.session_cookies_for_region());
    QVERIFY(!a.session_cookies_for_region());
    QCOMPARE(fetches, 2);
    // Swapping the answer also sets the counter back to 0, so the 1 checked below covers just the
    // two calls that follow: the first stores the empty session, the second finds it.
    _count_fetches(QMap<QString, QString>{});
    const auto empty = a.session_cookies_for_region();
    QVERIFY(empty);
    QVERIFY(empty->cookies.isEmpty());
    QVERIFY(a.session_cookies_for_region());
    QCOMPARE(fetches, 1);
  }

  // A view built without a region has no key to look a session up by, so the call must throw, not
  // return an empty result that could be mistaken for "no cookies".
  void session_without_region_is_refused() {
    WebPageWidget view(win.get());
    try {
      view.session_cookies_for_region();
      QFAIL("no error");
    } catch (const std::exception& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QString("To handle sessions a region must be assigned to web page"));
    }
  }

  // The token goes out only when scheme, host and port all match the service; path and query play
  // no part. The localhost row shows that hosts are compared by name, not by the machine they
  // resolve to.
  void bearer_header_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("sent");
    QTest::newRow("same origin") << "http://127.0.0.1:9000/lab/api?x=1"
                                 << "tok" << true;
    QTest::newRow("other port") << "http://127.0.0.1:9001/lab"
                                << "tok" << false;
    QTest::newRow("https against http") << "https://127.0.0.1:9000/lab"
                                        << "tok" << false;
    QTest::newRow("other host") << "http://localhost:9000/lab"
                                << "tok" << false;
    QTest::newRow("empty token") << "http://127.0.0.1:9000/lab"
                                 << "" << false;
    QTest::newRow("outside address") << "https://cdn.example/app.js"
                                     << "tok" << false;
  }
  void bearer_header() {
    QFETCH(QString, request);
    QFETCH(QString, token);
    QFETCH(bool, sent);
    const auto header = web_bearer_header(QUrl(request), QUrl("http://127.0.0.1:9000/home/ubuntu"), token);
    QCOMPARE(header.has_value(), sent);
    if (sent) QCOMPARE(*header, QByteArray("Bearer tok"));
  }

  void default_ports_are_equal() {
    QVERIFY(web_bearer_header(QUrl("http://h:80/a"), QUrl("http://h/b"), "t"));
    QVERIFY(web_bearer_header(QUrl("https://h/a"), QUrl("https://h:443/b"), "t"));
  }

  // Masking replaces the value alone and keeps what follows it, such as the #x fragment.
  void masked_and_logged_urls_hide_tokens_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("masked");
    QTest::newRow("jupyter") << "http://127.0.0.1:9000/lab?token=abc123"
                             << "http://127.0.0.1:9000/lab?token=****";
    QTest::newRow("second param") << "http://h/lab?a=1&token=abc#x"
                                  << "http://h/lab?a=1&token=****#x";
    // Here the page address sits percent-encoded inside next, so the equals sign after token reads
    // %3D. Masking that looked for a literal "token=" would miss it.
    QTest::newRow("inside next") << web_login_url("http://h/lab?token=abc")
                                 << "http://h/login/tavrix_ai?next=http%3A%2F%2Fh%2Flab%3Ftoken%3D****";
    QTest::newRow("no token") << "http://h/x?y=2"
                              << "http://h/x?y=2";
  }
  void masked_and_logged_urls_hide_tokens() {
    QFETCH(QString, url);
    QFETCH(QString, masked);
    QCOMPARE(web_masked_url(url), masked);
    // The log form is checked only for the absence of the token value, not for its exact text;
    // "abc" is part of both values used in the rows.
    QVERIFY(!web_url_for_log(QUrl(url)).contains("abc"));
  }

  // The path travels with each state change, so the view needs no notion of a current download.
  // Remembering just the latest one would make a.csv finish under the name b.csv here.
  void downloads_announce_their_own_files() {
    WebPageWidget view(win.get());
    QSignalSpy done(view.events.get(), &WebPageWidgetEvents::_on_download_completed);
    QStringList shown;
    // The status bar also emits this signal with an empty text when a message is cleared; those
    // are skipped so that the list holds shown messages alone.
    connect(win->statusbar, &QStatusBar::messageChanged, this, [&](const QString& m) {
      if (!m.isEmpty()) shown << m;
    });
    // Two overlapping downloads: each reports with its own path.
    view.on_download_state("/d/a.csv", WebPageWidget::DownloadState::IN_PROGRESS);
    view.on_download_state("/d/b.csv", WebPageWidget::DownloadState::IN_PROGRESS);
    view.on_download_state("/d/a.csv", WebPageWidget::DownloadState::COMPLETED);
    view.on_download_state("/d/b.csv", WebPageWidget::DownloadState::CANCELLED);
    // The starting message carries the bare file name, the closing ones the full path, which tells
    // the user where to look.
    QCOMPARE(shown, QStringList({"Downloading a.csv", "Downloading b.csv", "Finished downloading /d/a.csv",
                                 "Cancelled downloading /d/b.csv"}));
    // The completed signal is for finished files: the cancelled download changes the status bar
    // but must not be announced to listeners.
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0][0].toString(), QString("/d/a.csv"));
  }

  void view_without_engine_is_a_busy_label() {
    WebPageWidget view(win.get(), nullptr, nullptr, nullptr, "Wait");
    QVERIFY(!view.web_browser_enabled);
    QVERIFY(!view.web_view);
    QVERIFY(view.is_busy());
    QCOMPARE(view.label_working->text(), QString("Wait"));
    QVERIFY(WebPageWidget::engine_unavailable_reason().contains("TAVRIX_NO_WEBENGINE"));
    // There is no web_view behind these calls, so each has to cope with a null one. The test
    // passes if they return without a crash.
    view.on_back();
    view.on_reload();
    view.delete_();
  }

  // The explorer's service page view without the engine: a web page view of the page's region and kind whose
  // label says why nothing is shown; nothing is fetched, loaded or opened.
  void explorer_service_view_without_engine() {
    // The hook is installed to prove that it stays unused: a session fetch would raise the count
    // that is checked to be 0 further down.
    _count_fetches(QMap<QString, QString>{{"tvx_session", "secret-value"}});
    const auto region = _region("http://127.0.0.1:47810");
    QWidget panel;
    WebPageWidgetViews views;
    // create_view() hands back the widget together with a display function bound to it, so the
    // caller can load pages without knowing the widget's type. The cast below is how the test gets
    // at the concrete view.
    const Exp2WebPageView made = views.create_view(&panel, region, nullptr, tavrixcore::ExternalServiceType::AIRFLOW);
    auto* view = qobject_cast<WebPageWidget*>(made.widget.data());
    QVERIFY(view);
    QCOMPARE(view->parentWidget(), &panel);
    QCOMPARE(view->k8s_region, region);
    QVERIFY(!view->node);
    QVERIFY(!view->parent_tab);
    QVERIFY(view->external_service_type == tavrixcore::ExternalServiceType::AIRFLOW);
    QCOMPARE(view->label_working->text(), QString("Loading..."));
    // The label changes from "Loading..." to the reason only when a page is asked for, not when
    // the view is created.
    made.display("http://127.0.0.1:47810/airflow/home?search=ann");
    QCOMPARE(view->label_working->text(),
             WebPageWidgetViews::NO_ENGINE_MSG.arg(WebPageWidget::engine_unavailable_reason()));
    QVERIFY(view->label_working->text().startsWith("The embedded browser is not available: TAVRIX_NO_WEBENGINE"));
    QVERIFY(view->loaded_url().isEmpty());
    QCOMPARE(fetches, 0);
    QVERIFY(opened.isEmpty());
    QVERIFY(boxes.texts().isEmpty());
    // A view already gone takes no load.
    delete view;
    // Deletion took the view off its parent's list, so panel will not delete it again. The display
    // function outlives the widget and must notice that it is gone; reaching through a plain
    // pointer here would touch freed memory.
    made.display("http://127.0.0.1:47810/mlflow/");
  }

  // While open() is still running, its false result already tells the caller not to keep the tab,
  // so no removal is signalled. On a later call nobody is waiting for a result, and the tab has to
  // ask for its own removal.
  void open_and_display_without_engine_data() {
    QTest::addColumn<bool>("called_from_open");
    QTest::addColumn<int>("removals");
    QTest::newRow("from open") << true << 0;
    QTest::newRow("later") << false << 1;
  }
  void open_and_display_without_engine() {
    QFETCH(bool, called_from_open);
    QFETCH(int, removals);
    auto tab = Tab::create<WebPageTab>(5, "Page", nullptr, "https://example.org/a?b=1");
    QVERIFY(!tab->web_browser_enabled());
    QVERIFY(tab->tab_action_list.isEmpty());
    // Set up before open(), so the count covers both calls below. The expected 0 of the "from
    // open" row therefore also shows that open() itself asks for no removal.
    QSignalSpy removed(session_state_glbl().signal_hub.get(), &SignalRegistry::_on_remove_tab);
    // False means that there is no tab to keep, not that the page was lost: the address has gone
    // to the system browser, as the next check shows.
    QVERIFY(!tab->open());
    QCOMPARE(opened, QList<QUrl>{QUrl("https://example.org/a?b=1")});
    tab->display_web_page(QUrl("file:///x/y.html"), called_from_open);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(removed.size(), removals);
    const auto [cmds, actions] = tab->get_tab_name_right_click_actions();
    // Without the engine there is nothing to reload or go back in, so the tab offers no
    // right-click actions of its own.
    QVERIFY(!cmds);
    QVERIFY(actions->isEmpty());
    tab->delete_();
  }

  // The last constructor argument picks the development address over the bundled or published one.
  // page_name() belongs to the class and not to the title: the tab titled "Other" still answers
  // "Docs".
  void docs_tabs_choose_their_addresses() {
    auto help = Tab::create<HelpTab>(3, "Docs");
    QCOMPARE(help->web_url, QUrl::fromLocalFile(QDir(CorePaths::docs_dir()).filePath("index.html")).toString());
    QCOMPARE(help->state(), TabState::UNKNOWN);
    QVERIFY(help->tool_tip.isEmpty());
    auto dev = Tab::create<HelpTab>(4, "Other", "", TabState::UNKNOWN, true);
    QCOMPARE(dev->web_url, QString("http://localhost:8000/"));
    QCOMPARE(dev->page_name(), QString("Docs"));
    auto tut = Tab::create<TutorialTab>(5, "T");
    QCOMPARE(tut->web_url, TVXDocsPageUrl::TUTORIAL());
    QCOMPARE(tut->page_name(), QString("Tutorial"));
    auto tut_dev = Tab::create<TutorialTab>(6, "T", "", TabState::UNKNOWN, true);
    QCOMPARE(tut_dev->web_url, TVXDocsPageUrl::TUTORIAL_DEV);
    // Both tabs are handled as plain WebPageTab to show that the docs classes pass no worker,
    // region or service kind to the base and ask for no delay before opening.
    for (WebPageTab* t : {static_cast<WebPageTab*>(help.get()), static_cast<WebPageTab*>(tut.get())}) {
      QCOMPARE(t->delay_open_sec, 0);
      QVERIFY(!t->node && !t->k8s_region && !t->external_service_type);
      t->delete_();
    }
    dev->delete_();
    tut_dev->delete_();
  }

  // The manager is not called directly; the requests reach it through the hub while it is alive.
  // Since open() returns false for each page, all three URLs are opened yet the tab list ends up
  // empty.
  void help_without_engine_goes_to_the_system_browser() {
    TabKindRegistry kinds;
    register_web_page_tab_kinds(kinds);
    TabManager mgr(kinds);
    SignalRegistry& hub = *session_state_glbl().signal_hub;
    on_open_help(hub, false);
    on_open_tutorial(hub, false);
    on_open_web_page(hub, "Page", "http://127.0.0.1:1/p");
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened[0], QUrl(HelpTab::docs_root_url(false)));
    QCOMPARE(opened[1], QUrl(TVXDocsPageUrl::TUTORIAL()));
    QVERIFY(mgr.tab_list.isEmpty());
    QVERIFY(boxes.texts().isEmpty());
  }

  // With the core's browser flag set, a tutorial request goes to the system browser (the development address
  // when asked for): no tab is looked up or made, and the tab counter stays where it was.
  void tutorial_flag_opens_the_system_browser() {
    TabKindRegistry kinds;
    register_web_page_tab_kinds(kinds);
    TabManager mgr(kinds);
    SignalRegistry& hub = *session_state_glbl().signal_hub;
    tavrix_test::UrlCatcher catcher;
    // This path bypasses the open_url_externally hook, as the empty opened list confirms at the
    // end, so URLs are caught at the desktop services level. Handlers are set by scheme: file
    // covers a bundled page, http the development address.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    TVXDocsPageUrl::DISPLAY_TUTORIAL_IN_BROWSER = true;
    // A tab already named "Tutorial" is not brought forward either.
    auto* named = mgr.add_tab(Tab::create<HelpTab>(++mgr.last_tab_id, AppDef::TUTORIAL_TAB_NAME));
    auto* other = mgr.add_tab(Tab::create<HelpTab>(++mgr.last_tab_id, "Other"));
    // Making the other tab current first is what gives the later check its force: bringing the
    // "Tutorial" tab forward would change the current widget.
    if (mgr.tab_holder()) mgr.tab_holder()->setCurrentWidget(other->tab_widget);
    const int id_before = mgr.last_tab_id;
    const qsizetype tabs_before = mgr.tab_list.size();
    on_open_tutorial(hub, false);
    on_open_tutorial(hub, true);
    // The flag and the handlers are global and catcher is a local, so they are undone before the
    // first check. A failing check returns at once, and later tests would otherwise inherit the
    // flag and a pointer to a destroyed object.
    TVXDocsPageUrl::DISPLAY_TUTORIAL_IN_BROWSER = false;
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("http");
    QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(TVXDocsPageUrl::TUTORIAL()), QUrl(TVXDocsPageUrl::TUTORIAL_DEV)}));
    QCOMPARE(mgr.last_tab_id, id_before);
    QCOMPARE(mgr.tab_list.size(), tabs_before);
    if (mgr.tab_holder()) QCOMPARE(mgr.tab_holder()->currentWidget(), other->tab_widget);
    QVERIFY(opened.isEmpty());
    QVERIFY(boxes.texts().isEmpty());
    QVERIFY(named);
  }

  // A service request opens the tab its rules choose, within the tab limit; one that names neither a region nor
  // a worker is refused before it takes a tab id.
  void service_page_requests_data() {
    // The rows spell out the choice: a region with an address gives ExtSvcTab even if a worker is
    // named too, otherwise a worker gives ExtSvcNodeTab, and anything else is refused with a box.
    QTest::addColumn<bool>("region");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("worker");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("opened");  // class of the tab made; "" for none
    QTest::addColumn<QString>("box");
    const QString limit = "You can have a maximum of 100 number of worksheets.";
    QTest::newRow("region and address") << true << "http://h/mlflow" << false << false << "ExtSvcTab"
                                        << "";
    QTest::newRow("worker only") << false << "" << true << false << "ExtSvcNodeTab"
                                 << "";
    QTest::newRow("region, address and worker (an experiment's result)")
        << true << "http://h/mlflow" << true << false << "ExtSvcTab"
        << "";
    QTest::newRow("region and worker, no address") << true << "" << true << false << "ExtSvcNodeTab"
                                                   << "";
    QTest::newRow("neither") << false << "http://h/mlflow" << false << false << ""
                             << "A Kubernetes region or Cloud Worker must be provided";
    QTest::newRow("region without address or worker")
        << true << "" << false << false << ""
        << "The mlflow page of a Kubernetes region needs the service's address";
    QTest::newRow("at the limit") << true << "http://h/mlflow" << true << true << "" << limit;
  }
  void service_page_requests() {
    QFETCH(bool, region);
    QFETCH(QString, address);
    QFETCH(bool, worker);
    QFETCH(bool, full);
    // This local hides the member list of the same name for the rest of the function; here opened
    // is the expected class name, not the caught URLs.
    QFETCH(QString, opened);
    QFETCH(QString, box);
    // The real service kind chooses the class; its tab is looked at and a stand-in opens in its place, so no
    // tunnel or browser starts.
    struct StandIn : Tab {
      using Tab::Tab;
      // Returning true makes the manager keep the tab, so the list grows by one just as it would
      // for a page that opened.
      bool open(const std::optional<QVariantMap>&) override { return true; }
      void _create_widgets() override {}
      void _create_actions() override {}
    };
    // Sits in the registry in place of the real service kind, notes what that kind would have made
    // and returns a harmless tab. The fields are mutable because create() is const in the
    // interface.
    struct LookingKind : TabFactory {
      TabKindRegistry real;
      mutable QString made;
      mutable SignalRegistry::CloudNodePtr node;
      mutable SignalRegistry::K8sRegionPtr k8s_region;
      mutable QString url;
      LookingKind() { register_ext_svc_tab_kind(real); }
      // The real tab is built only to be read and is destroyed on return, without open() being
      // called on it. The replacement takes over its id and title, so the manager's bookkeeping
      // runs as usual.
      std::unique_ptr<Tab> create(const TabOpening& opening) const override {
        const std::unique_ptr<Tab> tab = real.create(TabKind::EXT_SVC, opening);
        const auto* svc = qobject_cast<const ExtSvcTab*>(tab.get());
        made = QString::fromLatin1(tab->metaObject()->className());
        node = svc->node;
        k8s_region = svc->k8s_region;
        url = svc->web_url;
        return Tab::create<StandIn>(*opening.tab_id, opening.tab_name);
      }
      bool is_kind_of(const Tab* tab) const override { return dynamic_cast<const StandIn*>(tab); }
    };
    TabKindRegistry kinds;
    // The registry owns the factory from the next line on. The raw pointer stays valid because
    // kinds lives until the end of the function.
    auto* looking = new LookingKind;
    kinds.register_kind(TabKind::EXT_SVC, std::unique_ptr<TabFactory>(looking));
    TabManager mgr(kinds);
    // Fills the list to the limit only in the row that asks for it; with full false the condition
    // fails at once and no tab is added.
    for (int i = 0; full && i < 100; ++i) mgr.add_tab(Tab::create<StandIn>(++mgr.last_tab_id, "Other"));
    const qsizetype listed = mgr.tab_list.size();
    const int id_before = mgr.last_tab_id;
    const auto k8s = region ? _region("http://h") : nullptr;
    CloudNodeData d;
    d.instance_id = "i-1";
    d.name = "w1";
    const auto node = worker ? std::make_shared<CloudNode>(d) : nullptr;
    on_open_ext_svc_web_page(*session_state_glbl().signal_hub, "mlflow", "Experiments", k8s, node, address, "/runs/1",
                             "Runs", 0);
    QCOMPARE(looking->made, opened);
    // A request the rules refuse takes no id; one refused at the limit has taken its id.
    const bool refused_by_rules = !box.isEmpty() && !full;
    // The rules are checked before an id is drawn, the limit after it. With 100 tabs open the
    // counter still moves on by one although the list stays at 100.
    QCOMPARE(mgr.last_tab_id, id_before + (refused_by_rules ? 0 : 1));
    if (box.isEmpty()) {
      QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    } else {
      QCOMPARE(boxes.texts().size(), 1);
      // Only the end of the text is compared, which leaves room for a heading in front of the
      // message.
      QVERIFY2(boxes.texts()[0].endsWith(box), qPrintable(boxes.texts()[0]));
    }
    QCOMPARE(mgr.tab_list.size(), listed + (opened.isEmpty() ? 0 : 1));
    if (opened == "ExtSvcTab") {
      // The worker given in the experiment's row must be dropped, since the tab reaches the page
      // by the region's address. The URL is that address joined with the "/runs/1" suffix.
      QVERIFY(!looking->node);
      QCOMPARE(looking->k8s_region, k8s);
      QCOMPARE(looking->url, QString("http://h/mlflow/runs/1"));
      QCOMPARE(mgr.get_current_tab()->tab_name(), QString("Experiments"));
    } else if (opened == "ExtSvcNodeTab") {
      QCOMPARE(looking->node, node);
    }
  }

  // Neither the embedded browser nor a launcher (root in a container): a box names the page's file or address.
  void page_no_browser_can_open_is_named_in_a_box() {
    TabKindRegistry kinds;
    register_web_page_tab_kinds(kinds);
    TabManager mgr(kinds);
    // Returning false plays a launcher that could not start. The URL is still recorded, so the
    // test can tell "tried and failed" from "not tried".
    WebPageWidget::open_url_externally = [this](const QUrl& url) {
      opened << url;
      return false;
    };
    SignalRegistry& hub = *session_state_glbl().signal_hub;
    on_open_tutorial(hub, false);
    on_open_web_page(hub, "Page", "http://127.0.0.1:1/p");
    QCOMPARE(opened.size(), 2);
    QVERIFY(mgr.tab_list.isEmpty());
    QCOMPARE(boxes.texts().size(), 2);
    const QUrl tutorial(TVXDocsPageUrl::TUTORIAL());
    // A bundled page is shown as a file path with the platform's separators, which the user can
    // paste into a file manager; any other address is shown as it is.
    const QString where =
        tutorial.isLocalFile() ? QDir::toNativeSeparators(tutorial.toLocalFile()) : tutorial.toString();
    QVERIFY2(boxes.texts()[0].contains("Could not open tutorial in your browser") && boxes.texts()[0].contains(where),
             qPrintable(boxes.texts()[0]));
    QVERIFY2(boxes.texts()[1].contains("http://127.0.0.1:1/p"), qPrintable(boxes.texts()[1]));
  }

  void service_address_joins_data() {
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("url");
    QTest::newRow("no slashes") << "http://h/mlflow"
                                << "runs"
                                << "http://h/mlflow/runs";
    QTest::newRow("both slashes") << "http://h/mlflow/"
                                  << "/runs"
                                  << "http://h/mlflow/runs";
    QTest::newRow("only one slash removed") << "http://h/a/"
                                            << "//b"
                                            << "http://h/a//b";
    QTest::newRow("no suffix") << "http://h/airflow/wf/home?search=me"
                               << ""
                               << "http://h/airflow/wf/home?search=me/";
    QTest::newRow("no service") << ""
                                << "x"
                                << "";
  }
  void service_address_joins() {
    QFETCH(QString, service);
    QFETCH(QString, suffix);
    QFETCH(QString, url);
    QCOMPARE(join_service_url(service, suffix), url);
  }

  // The airflow row passes "airflow_x", so the kind is recognised without the name being exactly
  // "airflow". An unknown service is not an error: it gets the general page name and loading text.
  void service_kinds_data() {
    QTest::addColumn<QString>("svc");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("loading");
    QTest::newRow("jupyter") << "jupyter_lab"
                             << "Jupyter Notebook"
                             << ".. Loading Jupyter Lab Service ..";
    QTest::newRow("mlflow") << "mlflow"
                            << "MLflow"
                            << ".. Loading MLflow Service ..";
    QTest::newRow("airflow") << "airflow_x"
                             << "Airflow"
                             << ".. Loading Airflow Service ..";
    QTest::newRow("other") << "grafana"
                           << "Web page"
                           << "Loading...";
  }
  void service_kinds() {
    QFETCH(QString, svc);
    QFETCH(QString, page);
    QFETCH(QString, loading);
    auto tab = Tab::create<ExtSvcTab>(9, "S", nullptr, _region("http://h"), "http://h/s", "", 0, "", svc);
    QCOMPARE(tab->page_name(), page);
    QCOMPARE(tab->loading_msg(), loading);
    QVERIFY(tab->icon());
    // A tab that reaches its service through a region signs in with the console session, so
    // cookies are wanted here; the tunnelled worker tab further down expects the opposite.
    QVERIFY(tab->inject_session_cookie);
    tab->delete_();
  }

  // The tunnel's options may carry a token, which then goes into the query. With no token the
  // address must end after the path, without an empty "?token=" left over.
  void worker_tunnel_fills_the_address_data() {
    QTest::addColumn<bool>("k8s");
    QTest::addColumn<QString>("svc");
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<QString>("url");
    QTest::newRow("k8s jupyter token") << true << "jupyter_lab" << QVariantMap{{"token", "jt"}}
                                       << "http://127.0.0.1:4321/home/ubuntu?token=jt";
    QTest::newRow("k8s mlflow, bearer only")
        << true << "mlflow" << QVariantMap{} << "http://127.0.0.1:4321/home/ubuntu";
    QTest::newRow("worker page token") << false << "jupyter_lab" << QVariantMap{{"token", "pt"}}
                                       << "http://127.0.0.1:4321/home/ubuntu?token=pt";
    QTest::newRow("worker without token")
        << false << "jupyter_lab" << QVariantMap{} << "http://127.0.0.1:4321/home/ubuntu";
  }
  void worker_tunnel_fills_the_address() {
    QFETCH(bool, k8s);
    QFETCH(QString, svc);
    QFETCH(QVariantMap, options);
    QFETCH(QString, url);
    CloudNodeData d;
    d.name = "w1";
    d.instance_id = "i-1";
    std::shared_ptr<CloudNode> node =
        k8s ? std::static_pointer_cast<CloudNode>(std::make_shared<K8sCloudNode>(d)) : std::make_shared<CloudNode>(d);
    auto tab = Tab::create<ExtSvcNodeTab>(10, "w1 notebook", node, nullptr, "/home/ubuntu", 0, "", svc);
    QVERIFY(!tab->inject_session_cookie);
    CreateTunnelForExtSvcThread job(win.get(), svc, node);
    job.local_port = 4321;
    job.options = options;
    job.op_result = OPResult::ok();
    tab->tunnel_conn_finished(&job);
    QCOMPARE(tab->local_url, url);
    // Without the engine the system browser receives the whole local address, token included, as
    // it has no other way to sign in.
    QCOMPARE(opened, QList<QUrl>{QUrl(url)});
    tab->delete_();
  }

  // The job claims success but its local port was not filled in. That must not lead to an address:
  // nothing is opened and local_url stays empty.
  void tunnel_without_port_is_reported() {
    CloudNodeData d;
    d.name = "w1";
    auto tab = Tab::create<ExtSvcNodeTab>(11, "w1 notebook", std::make_shared<CloudNode>(d), nullptr, "/", 0, "",
                                          "jupyter_lab");
    CreateTunnelForExtSvcThread job(win.get(), "jupyter_lab", tab->node);
    job.op_result = OPResult::ok();
    tab->tunnel_conn_finished(&job);
    QVERIFY(opened.isEmpty());
    QVERIFY(tab->local_url.isEmpty());
    tab->delete_();
  }

  void copy_url_masks_the_token() {
    CloudNodeData d;
    d.name = "w1";
    auto tab = Tab::create<ExtSvcNodeTab>(12, "w1 notebook", std::make_shared<K8sCloudNode>(d), nullptr, "/home/ubuntu",
                                          0, "", "jupyter_lab");
    QString copied;
    // A static hook that cleanup() leaves alone, and its lambda refers to the local copied, so the
    // test clears it itself once the last copy is done.
    WebPageWidget::copy_to_clipboard = [&](const QString& t) { copied = t; };
    tab->copy_url();
    QCOMPARE(boxes.texts().last(), QString("Service is not ready. Please try again later."));
    QVERIFY(copied.isEmpty());
    // The address already has a query, so the token has to be joined with & and not with a second
    // question mark. The clipboard gets the full URL, while the box must not show the token.
    tab->web_url = "http://127.0.0.1:5/lab?x=1";
    tab->url_auth_token = "sekret";
    tab->copy_url();
    WebPageWidget::copy_to_clipboard = {};
    QCOMPARE(copied, QString("http://127.0.0.1:5/lab?x=1&token=sekret"));
    QVERIFY(boxes.texts().last().startsWith("URL copied to clipboard."));
    QVERIFY(!boxes.texts().last().contains("sekret"));
    // Other services of a Kubernetes worker have no outside address.
    auto ml =
        Tab::create<ExtSvcNodeTab>(13, "w1 mlflow", std::make_shared<K8sCloudNode>(d), nullptr, "/", 0, "", "mlflow");
    ml->web_url = "http://127.0.0.1:6/";
    QVERIFY(ml->current_url().isEmpty());
    QVERIFY(boxes.texts().last().startsWith("This service type on a k8s Cloud Worker cannot be displayed"));
    tab->delete_();
    ml->delete_();
  }

  // Links are taken relative to the docs folder, even with a leading slash: "/etc/passwd" becomes
  // a path below /d/docs. What matters is where the cleaned path ends up, so ".." is refused once
  // it leads outside.
  void docs_links_stay_in_the_docs_folder_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("file");
    QTest::newRow("page with anchor") << "tavrix-docs:cloud/index.html#compare"
                                      << "file:///d/docs/cloud/index.html#compare";
    QTest::newRow("root page") << "tavrix-docs:index.html"
                               << "file:///d/docs/index.html";
    QTest::newRow("leaves the folder") << "tavrix-docs:../secret.txt"
                                       << "";
    QTest::newRow("absolute path") << "tavrix-docs:/etc/passwd"
                                   << "file:///d/docs/etc/passwd";
    // This resolves to /d/docs2/x.html, which begins with the same characters as /d/docs. A plain
    // prefix test without the closing separator would let it through.
    QTest::newRow("sibling prefix") << "tavrix-docs:../docs2/x.html"
                                    << "";
    QTest::newRow("other scheme") << "https://example.org/x"
                                  << "";
  }
  void docs_links_stay_in_the_docs_folder() {
    QFETCH(QString, link);
    QFETCH(QString, file);
    const auto got = DocsUrlHandler::resolve(QUrl(link), "/d/docs");
    // A refused link gives no value and is mapped to an empty string, matching the "" of its row.
    QCOMPARE(got ? got->toString() : QString(), file);
  }

  // A docs link of a form (the settings' "Learn more" and "Comparison Table") opens the bundled page in the
  // system browser; when no browser starts, a box names the page instead of nothing happening.
  void docs_link_without_a_browser_names_the_page() {
    // Registers the handler for the tavrix-docs scheme, so that the openUrl() calls below arrive
    // in DocsUrlHandler and not at the desktop.
    DocsUrlHandler::install();
    const QString page = QDir::toNativeSeparators(QDir(CorePaths::docs_dir()).filePath("cloud/index.html"));
    QVERIFY(QDesktopServices::openUrl(QUrl("tavrix-docs:cloud/index.html#compare")));
    QCOMPARE(opened.size(), 1);
    // toLocalFile() leaves the fragment out, so the anchor is checked separately; losing it would
    // open the page at its top.
    QCOMPARE(opened.first().toLocalFile(), QDir(CorePaths::docs_dir()).filePath("cloud/index.html"));
    QCOMPARE(opened.first().fragment(), QString("compare"));
    QVERIFY(boxes.texts().isEmpty());

    WebPageWidget::open_url_externally = [this](const QUrl& url) {
      opened << url;
      return false;
    };
    QDesktopServices::openUrl(QUrl("tavrix-docs:cloud/index.html"));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith("Could not open the documentation page in your browser"),
             qPrintable(boxes.texts().first()));
    QVERIFY2(boxes.texts().first().contains(page), qPrintable(boxes.texts().first()));
    // A missing browser is to be reported as a plain notice, not under the general error wording.
    QVERIFY(!boxes.texts().first().startsWith("An error occurred"));
  }

 private:
  // Each call makes new region and config objects, so when two views share a session, it is
  // because their addresses agree and not because they hold the same pointer.
  std::shared_ptr<K8sRegion> _region(const QString& host) {
    return std::make_shared<K8sRegion>(std::make_shared<K8sConfig>(host, "me@example.org", QString("rt")));
  }
  // Replaces the cookie source by a fixed answer and restarts the count. An empty optional stands
  // for a failed fetch, an empty map for a session without cookies; the lambda keeps its own copy
  // of the answer.
  void _count_fetches(std::optional<QMap<QString, QString>> answer) {
    fetches = 0;
    WebPageWidget::fetch_console_cookies = [this, answer](const std::shared_ptr<K8sRegion>&) {
      ++fetches;
      return answer;
    };
  }

  // Rebuilt for each row and handed to the views as their window; it has to exist before a test
  // body creates one.
  std::unique_ptr<tavrix_test::TabHostWindow> win;
  QList<QUrl> opened;
  tavrix_test::BoxRecorder boxes;
  int fetches = 0;
};

// Supplies a main() with the application object that widgets need. The moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWebPageTab)
#include "tst_web_page_tab.moc"
