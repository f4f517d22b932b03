#pragma once

#include <QApplication>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "foundation/app_state.h"
#include "foundation/signal_registry.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_manager.h"
#include "shell/tab_payloads.h"
#include "support/test_support.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/ws_tab.h"

// Drives worksheet tabs in a running main window: opening files, waiting for their jobs, answering dialogs.
namespace ws_fixture {

// Opens path as the user would and waits until a new worksheet tab is current, ready and holds its worksheet;
// none after 30 s.
inline WSTab* open_file(MainWin& win, const QString& path) {
  const qsizetype before = win.tab_registry->tab_list.size();
  session_state_glbl().signal_hub->on_open_tab(local_file_tab_opening(path));
  WSTab* tab = nullptr;
  if (!tavrix_test::wait_until(
          [&] {
            tab = qobject_cast<WSTab*>(win.tab_registry->get_current_tab());
            return win.tab_registry->tab_list.size() > before && tab && tab->ready() && tab->wsm()->ws();
          },
          30000))
    return nullptr;
  return tab;
}

// Waits until no thread of the window runs and the tab is ready again; false after 30 s.
inline bool settle(MainWin& win, WSTab* tab) {
  return tavrix_test::wait_until(
      [&] {
        for (QThread* t : win.findChildren<QThread*>())
          if (t->isRunning()) return false;
        return tab->ready();
      },
      30000);
}

// Runs handle on the next modal dialog of type D once it shows. The polling timer is a child of owner, so a
// test can drop answers no dialog took by deleting owner's timers.
template <class D>
void on_next_dialog(QObject* owner, std::function<void(D*)> handle) {
  auto* timer = new QTimer(owner);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, owner, [timer, handle] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    handle(dialog);
  });
  timer->start();
}

// Starts a main window as the application does, past the welcome screen; false when it does not become active.
inline bool start_window(std::unique_ptr<AppStarter>& starter, std::unique_ptr<MainWin>& win) {
  starter = std::make_unique<AppStarter>(qApp);
  win = std::make_unique<MainWin>(starter.get(), false, std::make_shared<QStringList>());
  win->_shutdown_pause = [] {};
  win->show();
  win->turn_welcome_screen_off();
  QApplication::setActiveWindow(win.get());
  return QTest::qWaitForWindowActive(win.get());
}

// Lets every worksheet finish its jobs, then closes the window and deletes what it left.
inline void close_window(std::unique_ptr<AppStarter>& starter, std::unique_ptr<MainWin>& win) {
  for (Tab* t : win->tab_registry->tab_list)
    if (auto* ws = qobject_cast<WSTab*>(t)) settle(*win, ws);
  win.reset();
  starter.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Whether tab old_id is removed (or marked deleted) within timeout_ms.
inline bool tab_removed(MainWin& win, int old_id, int timeout_ms) {
  return tavrix_test::wait_until(
      [&] {
        Tab* old = win.tab_registry->get_tab(old_id);
        return !old || old->state() == TabState::DELETED;
      },
      timeout_ms);
}

// The ready tab on node that replaced tab old_id once its jobs ended; none after 30 s.
inline WSTab* replacement_tab(MainWin& win, int old_id, const std::shared_ptr<tavrixcore::CloudNode>& node) {
  WSTab* found = nullptr;
  tavrix_test::wait_until(
      [&] {
        for (Tab* t : win.tab_registry->tab_list) {
          auto* ws = qobject_cast<WSTab*>(t);
          if (ws && ws->tab_id != old_id && ws->state() != TabState::DELETED && ws->wsm()->node() == node &&
              ws->ready() && ws->wsm()->ws() && !ws->replacing_current_tab_id)
            found = ws;
        }
        return found != nullptr;
      },
      30000);
  if (found) settle(win, found);
  return found;
}

}  // namespace ws_fixture
