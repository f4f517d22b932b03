/*
 * Drives a SignalRegistry from both ends: a test connects lambdas, calls the emitters and compares
 * what arrived. An emitter called on the test's own thread runs its handler before it returns, so
 * the checks can follow at once; two tests emit from a worker QThread and must let the event loop
 * turn first. Tab requests travel through on_open_tab as a TabOpening with a typed payload and an
 * options map, or through free functions that take the registry as first argument. Each test
 * builds its own registry, so no connection carries over to the next.
 */
#include <QThread>
#include <QtTest>
#include <atomic>

#include "explorer/file_transfer_tab_request.h"
#include "foundation/signal_registry.h"
#include "shell/web_page_tab_request.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "worksheet/chart_tab_request.h"
#include "worksheet/code_tab_request.h"
#include "worksheet/ext_svc_tab_request.h"
#include "worksheet/ws_tab_request.h"

using namespace tavrixcore;

namespace {

// The registry never looks inside a tab, so a stand-in with a known address will do.
Tab* fake_tab(int& storage) { return reinterpret_cast<Tab*>(&storage); }

}  // namespace

class TestSignalRegistry : public QObject {
  Q_OBJECT
 private slots:
  void every_connector_reaches_its_own_signal();
  void emit_without_handler_is_harmless();
  void chart_tab_layers();
  void script_tab_and_in_memory_defaults();
  void ext_svc_page_fills_none();
  void settings_fill_none();
  void objects_arrive_identical();
  void same_thread_emit_runs_handler_before_returning();
  void replace_from_job_is_queued_to_ui_thread();
  void replace_hands_over_copies();
  void replace_none_steps_give_no_steps();
};

void TestSignalRegistry::every_connector_reaches_its_own_signal() {
  SignalRegistry reg;
  // The handlers share this one list, so the comparison at the end catches a signal wired to the
  // wrong handler, a double delivery and a changed order alike.
  QStringList log;
  reg.connect_to_on_close_current_tab([&] { log << "close_current_tab"; });
  reg.connect_to_on_close_tab([&](Tab*) { log << "close_tab"; });
  reg.connect_to_on_display_tab([&](int id) { log << QStringLiteral("display_tab %1").arg(id); });
  reg.connect_to_on_remove_tab([&](int id) { log << QStringLiteral("remove_tab %1").arg(id); });
  reg.connect_to_on_mainwnd_toggle_toolbar_action_visibility(
      [&](bool v) { log << QStringLiteral("toolbar %1").arg(v); });
  reg.connect_to_on_mainwnd_toggle_actions([&](QStringList a) { log << "actions " + a.join(','); });
  reg.connect_to_on_open_tab([&](const TabOpening& o) { log << "open_tab " + o.kind + " " + o.tab_name; });
  reg.connect_to_on_delete_tab([&](int id) { log << QStringLiteral("delete_tab %1").arg(id); });
  // arg() writes a bool as 1 or 0, so the flags true and false become '1 0' in the expected text.
  reg.connect_to_on_replace_datasheet_tab_finished([&](int a, int b, bool s, bool r) {
    log << QStringLiteral("replace_finished %1 %2 %3 %4").arg(a).arg(b).arg(s).arg(r);
  });
  reg.connect_to_on_settings([&](QString a, QString v) { log << "settings " + a + "|" + v; });
  reg.connect_to_on_rename_tab([&](int id, QString n) { log << QStringLiteral("rename %1 %2").arg(id).arg(n); });

  int tab_storage = 0;
  reg.on_close_current_tab();
  reg.on_close_tab(fake_tab(tab_storage));
  reg.on_display_tab(3);
  reg.on_remove_tab(4);
  reg.on_mainwnd_toggle_toolbar_action_visibility(true);
  reg.on_mainwnd_toggle_actions({"a", "b"});
  reg.on_open_tab({.kind = "report", .tab_name = "Q1"});
  reg.on_delete_tab(5);
  reg.on_replace_datasheet_tab_finished(7, 8, true, false);
  reg.on_settings("cfg", "container_tab");
  reg.on_rename_tab(9, "new");

  const QStringList expected{"close_current_tab",
                             "close_tab",
                             "display_tab 3",
                             "remove_tab 4",
                             "toolbar 1",
                             "actions a,b",
                             "open_tab report Q1",
                             "delete_tab 5",
                             "replace_finished 7 8 1 0",
                             "settings cfg|container_tab",
                             "rename 9 new"};
  // No event loop has turned since the first emit, so the list is complete here only because
  // same-thread delivery is direct.
  QCOMPARE(log, expected);
}

void TestSignalRegistry::emit_without_handler_is_harmless() {
  SignalRegistry reg;
  int tab_storage = 0;
  reg.on_close_current_tab();
  reg.on_close_tab(fake_tab(tab_storage));
  reg.on_open_tab({.kind = "report"});
  // A replacement request with null records and no steps must also be buildable and sendable with
  // nobody listening.
  reg.on_open_tab(worksheet_replacement_opening(1, nullptr, nullptr, nullptr, nullptr, std::nullopt));
  reg.on_settings();
  // Nothing is kept for a later handler, and the registry still delivers.
  QStringList pages;
  // Connected after on_settings() was already emitted above, so pages must stay empty until the
  // next emit.
  reg.connect_to_on_settings([&](const QString&, const QString& page) { pages << page; });
  QVERIFY(pages.isEmpty());
  reg.on_settings(std::nullopt, QStringLiteral("container_tab"));
  QCOMPARE(pages, QStringList{QStringLiteral("container_tab")});
}

void TestSignalRegistry::chart_tab_layers() {
  SignalRegistry reg;
  SignalRegistry::LayerStructPtr got;
  QString title = "unset";
  // Only a non-null start value, compared but not dereferenced; it makes the null tab that arrives
  // later prove that the handler ran.
  Tab* got_tab = reinterpret_cast<Tab*>(&title);
  connect_to_on_create_chart_tab(reg, [&](Tab* t, SignalRegistry::LayerStructPtr l, QString g) {
    got_tab = t;
    got = l;
    title = g;
  });
  // With the layers left out the handler still gets a list, empty but not null, so it can read it
  // without a check.
  on_create_chart_tab(reg, nullptr);
  QVERIFY(got && got->isEmpty());
  QCOMPARE(title, QString());
  QCOMPARE(got_tab, static_cast<Tab*>(nullptr));

  auto empty = std::make_shared<QVariantList>();
  // An empty list is swapped for a new one as well. A caller that keeps its own empty list and
  // fills it later will not change what the handler holds, while a list with entries is shared, as
  // the next emit shows.
  on_create_chart_tab(reg, nullptr, empty);
  QVERIFY(got && got->isEmpty());
  QVERIFY(got != empty);  // a new list, not the caller's

  auto layers = std::make_shared<QVariantList>(QVariantList{QVariantMap{{"kind", "Histogram"}}});
  on_create_chart_tab(reg, nullptr, layers, "Sales");
  QCOMPARE(got, layers);  // the very same list
  QCOMPARE(title, QStringLiteral("Sales"));
}

void TestSignalRegistry::script_tab_and_in_memory_defaults() {
  SignalRegistry reg;
  // activity starts as 'unset', so the empty text expected at the end can only come from a payload
  // that the handler really saw.
  QString mode, code, activity = "unset";
  connect_to_on_create_script_tab(reg, [&](Tab*, QString m, QString c) {
    mode = m;
    code = c;
  });
  reg.connect_to_on_open_tab([&](const TabOpening& o) {
    // payload_as gives null when the opening carries another payload type; activity then keeps its
    // start value and the last check fails.
    if (const auto* source = o.payload_as<DataSourceTabPayload>()) activity = source->activity_log;
  });
  on_create_script_tab(reg, nullptr);
  QCOMPARE(mode, QStringLiteral("python"));
  QCOMPARE(code, QString());
  reg.on_open_tab(table_tab_opening(DataFrame::read_csv_text("a\n1\n"), "stats"));
  QCOMPARE(activity, QString());
}

void TestSignalRegistry::ext_svc_page_fills_none() {
  SignalRegistry reg;
  QStringList texts;
  // Starts at -1 so that the 0 checked below must have been delivered.
  int delay = -1;
  SignalRegistry::K8sRegionPtr region_seen;
  connect_to_on_open_ext_svc_web_page(
      reg, [&](QString s, QString t, SignalRegistry::K8sRegionPtr r, SignalRegistry::CloudNodePtr, QString url,
               QString suffix, QString tip, int d) {
        texts = {s, t, url, suffix, tip};
        region_seen = r;
        delay = d;
      });
  on_open_ext_svc_web_page(reg, "jupyter_lab", "Notebook", nullptr, nullptr);
  QCOMPARE(texts, (QStringList{"jupyter_lab", "Notebook", "", "", ""}));
  QCOMPARE(delay, 0);
  QVERIFY(!region_seen);
  // Put back to -1 so that the second emit has to deliver its own 0. Explicit nullopt arguments
  // must end up as the same empty texts and zero delay as arguments left out.
  delay = -1;
  on_open_ext_svc_web_page(reg, "jupyter_lab", "Notebook", nullptr, nullptr, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt);
  QCOMPARE(texts, (QStringList{"jupyter_lab", "Notebook", "", "", ""}));
  QCOMPARE(delay, 0);
}

void TestSignalRegistry::settings_fill_none() {
  SignalRegistry reg;
  // One entry at the start, two after delivery: a handler that did not run cannot pass for two
  // empty strings.
  QStringList got{"unset"};
  reg.connect_to_on_settings([&](QString a, QString v) { got = {a, v}; });
  reg.on_settings();
  QCOMPARE(got, (QStringList{"", ""}));
  got = {"unset"};
  reg.on_settings(std::nullopt, std::nullopt);
  QCOMPARE(got, (QStringList{"", ""}));
}

void TestSignalRegistry::objects_arrive_identical() {
  SignalRegistry reg;
  Tab* closed = nullptr;
  SignalRegistry::DataFramePtr frame_seen;
  reg.connect_to_on_close_tab([&](Tab* t) { closed = t; });
  reg.connect_to_on_open_tab([&](const TabOpening& o) {
    const auto* source = o.payload_as<DataSourceTabPayload>();
    // Either step may give null: a payload of another type, or a connection record that is not an
    // InMemoryConnConf. frame_seen then stays null and the pointer comparison fails.
    if (auto* memory = source ? dynamic_cast<const InMemoryConnConf*>(source->conn_conf.get()) : nullptr)
      frame_seen = memory->df();
  });
  int tab_storage = 0;
  const SignalRegistry::DataFramePtr frame = DataFrame::read_csv_text("a\n1\n");
  reg.on_close_tab(fake_tab(tab_storage));
  reg.on_open_tab(table_tab_opening(frame, "n"));
  QCOMPARE(closed, fake_tab(tab_storage));
  // Compares addresses: the frame must pass through the opening and its connection record without
  // being copied.
  QCOMPARE(frame_seen.get(), frame.get());
}

void TestSignalRegistry::same_thread_emit_runs_handler_before_returning() {
  SignalRegistry reg;
  int calls = 0;
  reg.connect_to_on_rename_tab([&](int, QString) { ++calls; });
  reg.on_rename_tab(1, "x");
  // Read with no wait and no event loop in between, so a queued delivery would still show 0.
  QCOMPARE(calls, 1);
}

void TestSignalRegistry::replace_from_job_is_queued_to_ui_thread() {
  SignalRegistry reg;
  std::atomic<int> calls{0};
  QThread* handler_thread = nullptr;
  int tab_id = -1;
  reg.connect_to_on_open_tab([&](const TabOpening& o) {
    handler_thread = QThread::currentThread();
    // An opening without a place reads as -1, so 42 can only be the tab id given to
    // worksheet_replacement_opening.
    tab_id = o.place_of_tab_id.value_or(-1);
    ++calls;
  });
  auto conn = std::make_shared<LocalFileConnConf>("/data/a.csv");
  std::unique_ptr<QThread> job(QThread::create([&] {
    reg.on_open_tab(worksheet_replacement_opening(42, nullptr, conn, std::make_shared<EngConf>(),
                                                  std::make_shared<SamplingSettings>(), QList<Step>{}));
  }));
  job->start();
  // wait() blocks this thread without turning its event loop, so a delivery queued by the job
  // stays pending. An emitter that waited for the handler would hang until the 10 s limit and fail
  // this check.
  QVERIFY(job->wait(10000));
  // The job has returned from the emitter; nothing has run yet because the UI event loop has not turned.
  QCOMPARE(calls.load(), 0);
  // Now the queued handler gets its chance: it needs this thread's event loop to turn.
  QVERIFY(tavrix_test::wait_until([&] { return calls.load() == 1; }, 10000));
  QCOMPARE(handler_thread, QThread::currentThread());
  QCOMPARE(tab_id, 42);
}

void TestSignalRegistry::replace_hands_over_copies() {
  SignalRegistry reg;
  SignalRegistry::ConnConfPtr got_conn;
  SignalRegistry::EngConfPtr got_eng;
  SignalRegistry::SamplingSettingsPtr got_sampling;
  SignalRegistry::StepListPtr got_steps;
  SignalRegistry::CloudNodePtr got_node;
  bool got_replicate = false;
  reg.connect_to_on_open_tab([&](const TabOpening& o) {
    const auto* sheet = o.payload_as<WorksheetTabPayload>();
    // QVERIFY leaves only the lambda. got_conn then stays null, and the wait below times out and
    // fails the test.
    QVERIFY(sheet);
    got_node = sheet->node;
    got_conn = sheet->conn_conf;
    got_eng = sheet->eng_conf;
    got_sampling = sheet->sampling_settings;
    // The steps travel in the options map as a shared pointer inside a QVariant. value() gives a
    // null pointer when the key is missing or holds another type, which QVERIFY(got_steps)
    // catches.
    got_steps = o.open_options.value("initial_steps").value<SignalRegistry::StepListPtr>();
    got_replicate = o.place_after && o.open_options.value("replicate").toBool();
  });
  auto conn = std::make_shared<LocalFileConnConf>("/data/a.csv");
  auto eng = std::make_shared<EngConf>();
  // The job overwrites these values after sending: 10 becomes 99 and 500 becomes 1. What arrives
  // therefore tells a copy from a shared record.
  eng->sample_size_app = 10;
  auto sampling = std::make_shared<SamplingSettings>();
  sampling->sample_size_app = 500;
  QList<Step> steps{Step(StepType::SORT)};

  std::atomic<bool> emitted{false};
  std::unique_ptr<QThread> job(QThread::create([&] {
    reg.on_open_tab(worksheet_replacement_opening(1, nullptr, conn, eng, sampling, steps, true));
    emitted = true;
    // The job goes on changing its own records after the request was sent.
    conn->file_path = "/data/changed.csv";
    // The main thread does not turn its event loop until the job is over, so the handler has not
    // run yet. Were the records shared, it would find 99, 1 and the changed path.
    eng->sample_size_app = 99;
    sampling->sample_size_app = 1;
    steps.clear();
  }));
  job->start();
  QVERIFY(job->wait(10000));
  QVERIFY(emitted);
  // The handler runs on this thread and finishes before the condition is tested again, so a set
  // got_conn means that the other captures are set too.
  QVERIFY(tavrix_test::wait_until([&] { return got_conn != nullptr; }, 10000));

  QVERIFY(got_conn.get() != conn.get());
  QCOMPARE(std::dynamic_pointer_cast<LocalFileConnConf>(got_conn)->file_path, QStringLiteral("/data/a.csv"));
  QVERIFY(got_eng.get() != eng.get());
  QCOMPARE(got_eng->sample_size_app, std::optional<qint64>(10));
  QVERIFY(got_sampling.get() != sampling.get());
  QCOMPARE(got_sampling->sample_size_app, std::optional<qint64>(500));
  QVERIFY(got_steps);
  QCOMPARE(got_steps->size(), 1);
  QCOMPARE(got_steps->first().step_type, StepType::SORT);
  QVERIFY(got_replicate);
  QVERIFY(!got_node);
}

void TestSignalRegistry::replace_none_steps_give_no_steps() {
  SignalRegistry reg;
  // Has no value until the handler runs, so QVERIFY(options) proves the delivery before the keys
  // are read.
  std::optional<QVariantMap> options;
  // Starts as a real record, so the null checked at the end must have come from the payload.
  SignalRegistry::ConnConfPtr got_conn = std::make_shared<LocalFileConnConf>();
  reg.connect_to_on_open_tab([&](const TabOpening& o) {
    options = o.open_options;
    got_conn = o.payload_as<WorksheetTabPayload>()->conn_conf;
  });
  reg.on_open_tab(worksheet_replacement_opening(1, nullptr, nullptr, nullptr, nullptr, std::nullopt));
  QVERIFY(options);
  // QVariantMap keeps its keys sorted, so their order here is fixed. With nullopt for the steps
  // the key initial_steps is absent, not present with an empty list.
  QCOMPARE(options->keys(), (QStringList{"replacing_current_tab_id", "replicate"}));
  QVERIFY(!got_conn);  // a missing record stays missing
}

QTEST_GUILESS_MAIN(TestSignalRegistry)
#include "tst_signal_registry.moc"
