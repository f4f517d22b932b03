// What a user waits for in the application: a main window (offscreen) with a worksheet tab over a generated CSV
// of N rows (default 1,000,000) of 8 mixed columns, driven through the tab's public commands. For each command
// it reports the time from the command to the first repaint after the work ended (the grid, or the new tab
// for Quick Stats and the chart) and the longest time the event loop was blocked meanwhile (the largest gap
// between ticks of a 2 ms timer). Commands: sort (quick sort of a column selected in the view), undo_sort,
// sort_header (the column selected by a click on its header), filter (quick filter), undo, redo, quick_stats,
// scatter (a chart of two columns, as the Graph command asks for it), each `runs` times (default 3; medians and
// the largest block). A Quick Stats or chart tab is closed after it opened: its object and jobs must be gone.
//
// With `history`, the tab instead takes 100 actions of a user's history (formulas, filters, renames, changed values,
// deleted columns and quick sorts) through its commands; then three Undos in a row and three Redos from step 100,
// `runs` times; then the tab is closed and the file opened again. It reports the process's own
// resident memory (VmRSS) after the load, after the steps and 3 s later, right after the close, 3 s later and
// after the second load, with the versions and checkpoints the history kept and the cells of the tables it holds
// besides the load and the current data, against the current data's cells. With `history two`, a second tab of the
// same file is open beside it and takes a step (not timed) before each Undo and Redo of the first, so that each
// autosave of the first tab follows one of the other's, as when a user works in two worksheets.
//
// Run: build/bench/bench_user_steps [rows] [runs] [history [two]]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "bench_history.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/signal_registry.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_manager.h"
#include "support/box_recorder.h"
#include "support/tab_manager_test_access.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/chart_tab_request.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

namespace {

// Watches the event loop and the paints: the largest gap between timer ticks, the time of the last paint.
class LoopWatch : public QObject {
 public:
  LoopWatch() {
    clock_.start();
    tick_.setInterval(2);
    connect(&tick_, &QTimer::timeout, this, [this] {
      const qint64 now = clock_.nsecsElapsed();
      max_gap_ = std::max(max_gap_, now - last_tick_);
      last_tick_ = now;
    });
    tick_.start();
    qApp->installEventFilter(this);
  }
  void reset() {
    last_tick_ = clock_.nsecsElapsed();
    max_gap_ = 0;
  }
  qint64 now() const { return clock_.nsecsElapsed(); }
  qint64 max_gap() const { return max_gap_; }
  qint64 last_paint() const { return last_paint_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) last_paint_ = clock_.nsecsElapsed();
    return QObject::eventFilter(o, e);
  }

 private:
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 last_tick_ = 0, max_gap_ = 0, last_paint_ = -1;
};

struct Timing {
  double seconds = -1;
  double blocked_ms = 0;
};

// No job of the window runs (the busy-label timer, which only waits, aside).
bool threads_idle(MainWin& win) {
  for (QThread* t : win.findChildren<QThread*>())
    if (t->isRunning() && !t->inherits("BusyNotificationThread")) return false;
  return true;
}

// Runs `command`, waits until `done` holds with no job running, then for the next paint (of `repaint`).
Timing measure(MainWin& win, LoopWatch& watch, const std::function<void()>& command, const std::function<bool()>& done,
               const std::function<QWidget*()>& repaint) {
  Timing t;
  watch.reset();
  const qint64 start = watch.now();
  command();
  if (qEnvironmentVariableIsSet("BENCH_TRACE")) std::fprintf(stderr, "command issued\n");
  if (!tavrix_test::wait_until([&] { return done() && threads_idle(win); }, 600000)) return t;
  if (qEnvironmentVariableIsSet("BENCH_TRACE")) std::fprintf(stderr, "work ended\n");
  const qint64 ended = watch.now();
  if (QWidget* w = repaint()) w->update();
  if (!tavrix_test::wait_until([&] { return watch.last_paint() >= ended; }, 10000)) return t;
  t.seconds = static_cast<double>(watch.last_paint() - start) / 1e9;
  t.blocked_ms = static_cast<double>(watch.max_gap()) / 1e6;
  return t;
}

void generate(const QString& path, qint64 rows) {
  auto& con = engine::Engine::instance().thread_connection();
  con.execute(QStringLiteral(
                  "COPY (SELECT i AS id, 'cat_' || lpad(CAST((i * 7919) % 2003 AS VARCHAR), 4, '0') AS cat, "
                  "'K' || lpad(CAST((i * 104729) % 120000 AS VARCHAR), 6, '0') AS code, (i * 31337) % 1000 AS qty, "
                  "CASE WHEN i % 100 = 7 THEN NULL ELSE round(((i * 2654435761) % 1000003) / 100.0, 2) END AS price, "
                  "TIMESTAMP '2020-01-01' + to_seconds((i * 48271) % 126230400) AS ts, "
                  "'order ' || i || ', ' || ((i * 13) % 97) || ' items' AS note, (i * 7) % 3 = 0 AS flag "
                  "FROM range(%1) t(i)) TO %2 (FORMAT csv, HEADER)")
                  .arg(rows)
                  .arg(engine::quote_literal(path)));
}

// The process's own resident memory now, in MB (VmRSS).
double own_rss_mb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("TAVRIX_HOME", home.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const qint64 rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const QString csv = QDir(home.path()).filePath(QStringLiteral("data.csv"));
  generate(csv, rows);

  AppStarter::print_line = [](const QString&) {};
  // A message box would wait for a click: it is closed at once and its text reported.
  tavrix_test::BoxRecorder boxes;
  boxes.on_box = [](QMessageBox& box) { std::fprintf(stderr, "message: %s\n", qPrintable(box.text())); };
  register_tab_kinds(tab_kinds_glbl());
  install_feature_services();
  auto starter = std::make_unique<AppStarter>(qApp);
  auto win = std::make_unique<MainWin>(starter.get(), false, std::make_shared<QStringList>());
  win->_shutdown_pause = [] {};
  win->resize(1400, 900);
  win->show();
  win->turn_welcome_screen_off();
  LoopWatch watch;

  WSTab* tab = nullptr;
  const Timing load = measure(
      *win, watch,
      [&] {
        // Opened as the Explore tab's OK opens a file with every row chosen.
        TabManagerTestAccess::explore_2_ok(
            *win->tab_registry, Explore2Result(std::make_shared<LocalFileConnConf>(csv, QStringLiteral("ALL")), nullptr,
                                               nullptr, nullptr, std::make_shared<SamplingSettings>()));
      },
      [&] {
        tab = qobject_cast<WSTab*>(win->tab_registry->get_current_tab());
        const auto ws = tab && tab->ready() ? tab->wsm()->ws() : nullptr;
        if (ws && ws->df() && qEnvironmentVariableIsSet("BENCH_TRACE"))
          std::fprintf(stderr, "loaded %lld rows\n", static_cast<long long>(ws->df()->row_count()));
        return ws && ws->df() && ws->df()->row_count() == rows;
      },
      [&]() -> QWidget* { return tab && tab->ui ? tab->ui->table_view->viewport() : nullptr; });
  if (!tab || load.seconds < 0) {
    std::fprintf(stderr, "the generated file did not load\n");
    return 1;
  }
  auto grid = [&]() -> QWidget* { return tab->ui ? tab->ui->table_view->viewport() : nullptr; };
  if (argc > 3 && std::strcmp(argv[3], "history") == 0) {
    const auto user_steps = [&] { return tab->wsm()->ws()->steps_without_load_step(); };
    // The command ran: the tab is idle again with another step list.
    const auto changed_from = [&](const QList<Step>& before) {
      return [&, before] {
        const QList<Step> now = user_steps();
        return tab->ready() && !(now.size() == before.size() && ws_steps::starts_with_steps(now, before));
      };
    };
    WSTab* other = nullptr;
    if (argc > 4 && std::strcmp(argv[4], "two") == 0) {
      TabManagerTestAccess::explore_2_ok(
          *win->tab_registry, Explore2Result(std::make_shared<LocalFileConnConf>(csv, QStringLiteral("ALL")), nullptr,
                                             nullptr, nullptr, std::make_shared<SamplingSettings>()));
      tavrix_test::wait_until(
          [&] {
            other = qobject_cast<WSTab*>(win->tab_registry->get_current_tab());
            return other && other != tab && other->ready() && other->wsm()->ws() && other->wsm()->ws()->df() &&
                   other->wsm()->ws()->df()->row_count() == rows && threads_idle(*win);
          },
          600000);
      if (!other || other == tab) {
        std::fprintf(stderr, "the second tab did not open\n");
        return 1;
      }
      win->tab_registry->tab_holder()->setCurrentWidget(tab->tab_widget);
    }
    // One step of the other tab, run while the first stays in view.
    int other_steps = 0;
    const auto step_in_other = [&] {
      if (!other) return true;
      const qsizetype before = other->wsm()->ws()->step_list().size();
      WSTabTestAccess::run_step(*other, bench_history::action(10 * other_steps++));  // a new formula column
      return tavrix_test::wait_until(
          [&] { return other->ready() && other->wsm()->ws()->step_list().size() != before && threads_idle(*win); },
          600000);
    };
    const double loaded_mb = own_rss_mb();
    for (int i = 0; user_steps().size() < 100; ++i) {
      const Step step = bench_history::action(i);
      const Timing t = measure(
          *win, watch,
          [&] {
            if (step.step_type == StepType::SORT)
              tab->core->run_sort(step);
            else
              WSTabTestAccess::run_step(*tab, step);
          },
          changed_from(user_steps()), grid);
      if (t.seconds < 0) {
        std::printf("action %d failed (did not end or repaint)\n", i);
        return 1;
      }
    }
    const double steps_mb = own_rss_mb();
    QTest::qWait(3000);
    const double steps_idle_mb = own_rss_mb();
    const auto [versions, checkpoints] = tab->wsm()->kept_versions();
    const qint64 history_cells = tab->wsm()->history_cells();
    const qint64 sheet_cells = tab->wsm()->ws()->df()->row_count() * tab->wsm()->ws()->df()->column_count();
    std::printf("rows: %lld, %d runs at step %lld%s; seconds from command to repaint, longest event-loop block\n",
                static_cast<long long>(rows), runs, static_cast<long long>(user_steps().size()),
                other ? ", a step in a second tab before each" : "");
    std::printf("%-12s %9s %9s %9s %12s\n", "command", "median s", "min s", "max s", "blocked ms");
    const char* names[] = {"undo", "undo_again", "undo_third", "redo", "redo_again", "redo_third"};
    std::vector<std::vector<double>> secs(6);
    std::vector<double> worst(6, 0);
    for (int run = 0; run < runs; ++run)
      for (int c = 0; c < 6; ++c) {
        if (!step_in_other()) {
          std::printf("a step in the second tab did not end\n");
          return 1;
        }
        const Timing t = measure(
            *win, watch, [&] { c < 3 ? tab->on_undo() : tab->on_redo(); }, changed_from(user_steps()), grid);
        if (t.seconds < 0) {
          std::printf("%-12s failed (did not end or repaint)\n", names[c]);
          return 1;
        }
        secs[c].push_back(t.seconds);
        worst[c] = std::max(worst[c], t.blocked_ms);
      }
    for (int c = 0; c < 6; ++c)
      std::printf("%-12s %9.3f %9.3f %9.3f %12.1f\n", names[c], median(secs[c]),
                  *std::min_element(secs[c].begin(), secs[c].end()), *std::max_element(secs[c].begin(), secs[c].end()),
                  worst[c]);
    // Closed as its tab's close button closes it; its object and jobs go.
    QPointer<Tab> closing(tab);
    win->tab_registry->close_tab(tab, -1, -1, false);
    tavrix_test::wait_until(
        [&] {
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return !closing && threads_idle(*win);
        },
        30000);
    const double closed_mb = own_rss_mb();
    QTest::qWait(3000);
    const double idle_mb = own_rss_mb();
    TabManagerTestAccess::explore_2_ok(
        *win->tab_registry, Explore2Result(std::make_shared<LocalFileConnConf>(csv, QStringLiteral("ALL")), nullptr,
                                           nullptr, nullptr, std::make_shared<SamplingSettings>()));
    tavrix_test::wait_until(
        [&] {
          tab = qobject_cast<WSTab*>(win->tab_registry->get_current_tab());
          return tab && tab->ready() && tab->wsm()->ws() && tab->wsm()->ws()->df() &&
                 tab->wsm()->ws()->df()->row_count() == rows && threads_idle(*win);
        },
        600000);
    std::printf(
        "rss_loaded_mb=%.0f rss_steps_mb=%.0f rss_steps_idle_3s_mb=%.0f rss_closed_mb=%.0f rss_closed_idle_3s_mb=%.0f "
        "rss_reopened_mb=%.0f versions=%lld checkpoints=%lld history_cells=%lld sheet_cells=%lld closed=%s\n",
        loaded_mb, steps_mb, steps_idle_mb, closed_mb, idle_mb, own_rss_mb(), static_cast<long long>(versions),
        static_cast<long long>(checkpoints), static_cast<long long>(history_cells), static_cast<long long>(sheet_cells),
        closing ? "no" : "yes");
    std::fflush(stdout);
    win.reset();
    starter.reset();
    return 0;
  }
  std::printf("rows: %lld, %d runs per command; seconds from command to repaint (median), longest event-loop block\n",
              static_cast<long long>(rows), runs);
  std::printf("%-12s %9s %12s\n", "command", "s", "blocked ms");
  std::printf("%-12s %9.3f %12.1f\n", "load", load.seconds, load.blocked_ms);

  auto steps = [&] { return tab->wsm()->ws()->step_list().size(); };
  auto back_on = [&](qsizetype n) { return [&, n] { return tab->ready() && steps() == n; }; };
  const int qty = tab->wsm()->ws()->df()->column_index(QStringLiteral("qty"));
  const int tabs_before = static_cast<int>(win->tab_registry->tab_list.size());
  auto new_tab_ready = [&] {
    Tab* t = win->tab_registry->get_current_tab();
    return t && t != tab && t->ready() && t->state() != TabState::DELETED;
  };
  auto current = [&]() -> QWidget* { return win.get(); };
  // A closed tab leaves nothing behind: its object goes (with its frame or chart) and no job of it runs.
  bool left_behind = false;
  auto close_new_tabs = [&] {
    QList<QPointer<Tab>> closed;
    for (Tab* t : win->tab_registry->tab_list.mid(tabs_before))
      if (t->state() != TabState::DELETED) closed << t;
    for (Tab* t : closed) win->tab_registry->close_tab(t, -1, -1, false);
    const bool gone = tavrix_test::wait_until(
        [&] {
          // What the window's event loop would delete later, deleted here.
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return std::none_of(closed.begin(), closed.end(), [](const QPointer<Tab>& t) { return bool(t); }) &&
                 threads_idle(*win);
        },
        30000);
    if (!gone) {
      std::fprintf(stderr, "a closed tab or its job stayed behind\n");
      left_behind = true;
    }
  };

  struct Command {
    const char* name;
    std::function<void()> run;
    std::function<bool()> done;
    std::function<QWidget*()> repaint;
    std::function<void()> after;
  };
  const qsizetype base = steps();
  const QList<Command> commands{
      {"sort",
       [&] {
         tab->ui->table_view->selectColumn(qty);
         tab->on_sort_column(true, true);
       },
       back_on(base + 1), grid, [] {}},
      {"undo_sort", [&] { tab->on_undo(); }, back_on(base), grid, [] {}},
      {"sort_header",
       [&] {
         // A click on the column's header, as the user selects it.
         QHeaderView* header = tab->ui->table_view->horizontalHeader();
         const QPoint at(header->sectionViewportPosition(qty) + header->sectionSize(qty) / 2, header->height() / 2);
         QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
         tab->on_sort_column(true, false);
       },
       back_on(base + 1), grid, [] {}},
      {"filter", [&] { WSTabTestAccess::quick_filter(*tab, QStringLiteral("<"), QStringLiteral("qty"), 500); },
       back_on(base + 2), grid, [] {}},
      {"undo", [&] { tab->on_undo(); }, back_on(base + 1), grid, [] {}},
      {"redo", [&] { tab->on_redo(); }, back_on(base + 2), grid,
       [&] {
         // Back to the loaded rows for the next run.
         tab->on_undo();
         tavrix_test::wait_until(back_on(base + 1), 600000);
         if (qEnvironmentVariableIsSet("BENCH_TRACE")) std::fprintf(stderr, "undone once: %d\n", int(steps()));
         tab->on_undo();
         tavrix_test::wait_until(back_on(base), 600000);
         if (qEnvironmentVariableIsSet("BENCH_TRACE")) std::fprintf(stderr, "undone twice: %d\n", int(steps()));
         tavrix_test::wait_until([&] { return threads_idle(*win); }, 30000);
       }},
      {"quick_stats", [&] { tab->on_quick_stats(); }, new_tab_ready, current, close_new_tabs},
      {"scatter",
       [&] {
         on_create_chart_tab(*session_state_glbl().signal_hub, tab,
                             std::make_shared<QVariantList>(
                                 WSTabTestAccess::plot_struct(QStringLiteral("price"), QStringLiteral("qty"))),
                             QStringLiteral("bench"));
       },
       new_tab_ready, current, close_new_tabs},
  };
  std::vector<std::vector<double>> secs(commands.size());
  std::vector<double> worst(commands.size(), 0);
  for (int run = 0; run < runs; ++run) {
    for (qsizetype c = 0; c < commands.size(); ++c) {
      const Timing t = measure(*win, watch, commands[c].run, commands[c].done, commands[c].repaint);
      if (t.seconds < 0) {
        std::printf("%-12s failed (did not end or repaint)\n", commands[c].name);
        return 1;
      }
      secs[c].push_back(t.seconds);
      worst[c] = std::max(worst[c], t.blocked_ms);
      commands[c].after();
      if (left_behind) return 1;
    }
  }
  for (qsizetype c = 0; c < commands.size(); ++c)
    std::printf("%-12s %9.3f %12.1f\n", commands[c].name, median(secs[c]), worst[c]);
  std::fflush(stdout);
  for (Tab* t : win->tab_registry->tab_list)
    if (auto* ws = qobject_cast<WSTab*>(t))
      tavrix_test::wait_until([&] { return ws->ready() && threads_idle(*win); }, 30000);
  win.reset();
  starter.reset();
  return 0;
}
