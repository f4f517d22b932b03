#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <optional>

#include "explorer/exp2_tab_kind.h"
#include "foundation/explore2_result.h"
#include "shell/tab_manager.h"

// Reaches the tab manager's name rules and the Explore tab's OK handling, which no public path shows yet.
struct TabManagerTestAccess {
  static QString increment_tab_name(const QString& name) { return TabManager::_increment_tab_name(name); }
  static QString session_unique_tab_name(const TabManager& mgr, const std::optional<QString>& name) {
    return mgr._get_session_unique_tab_name(name);
  }
  // Puts text on the clipboard and converts it as the paste does.
  static SignalRegistry::DataFramePtr df_from_clipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    return TabManager::_create_df_from_clipboard();
  }
  // What the manager does with a pick confirmed in the Explore tab.
  static void explore_2_ok(TabManager& mgr, const Explore2Result& result) {
    mgr.open_tab(explore_result_opening(result));
  }
};
