#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QObject>
#include <QScopeGuard>
#include <QString>
#include <QtTest>
#include <functional>

#include "common/ws_tab_driver.h"
#include "dialogs/save_dialog.h"
#include "dialogs/ws_tab_dialog_forms.h"
#include "shell/main_win.h"
#include "support/test_support.h"
#include "worksheet/ws_tab.h"

namespace ws_fixture {

namespace detail {

// Gives the tab's save command in mode (from the main window's menu when there is one), lets fill answer the
// dialog and clicks OK; true when the dialog showed.
inline bool answer_save_dialog(MainWin* win, WSTab& tab, SaveMode mode, const std::function<void(SaveDialog*)>& fill) {
  QObject owner;  // drops the answer with the helper when no dialog took it
  // A test without the application's services reaches the dialog forms the application installs.
  WSDataOpDialogForms forms;
  const bool installed = WSDataOpDialogs::installed();
  if (!installed) WSDataOpDialogs::install(&forms);
  const auto restore = qScopeGuard([installed] {
    if (!installed) WSDataOpDialogs::install(nullptr);
  });
  bool answered = false;
  on_next_dialog<SaveDialog>(&owner, [&](SaveDialog* d) {
    fill(d);
    answered = true;
    d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
  });
  if (win && mode == SaveMode::SAVE_AS)
    win->action_save_as_menu->trigger();
  else if (win && mode == SaveMode::EXPORT_DATA)
    win->action_export_data_menu->trigger();
  else
    tab.save(mode);
  return answered;
}

}  // namespace detail

// Save As the way the user does it: the main window's Save As (the tab's own Save As without one), a path typed in
// the dialog, the data to include ("Include All", "Include Top", .., "Do not include data", with rows when given),
// OK. True once the dialog took the answer and the tab is ready again; false when no dialog came or after 30 s.
inline bool save_as_through_dialog(MainWin* win, WSTab& tab, const QString& path, const QString& include,
                                   const QString& rows = {}) {
  const bool answered = detail::answer_save_dialog(win, tab, SaveMode::SAVE_AS, [&](SaveDialog* d) {
    d->ui.include_data_sampling_combo->setCurrentText(include);
    if (!rows.isEmpty()) d->ui.include_data_rows_edit->setText(rows);
    d->ui.output_conn_edit->setText(path);
  });
  // A save writes in a job: wait for its hand-back, as the user waits for the busy note to go.
  return answered && tavrix_test::wait_until([&] { return tab.ready(); }, 30000);
}

// Export Data with a typed path; true when the dialog took it. The export runs on: the caller waits for it.
inline bool export_through_dialog(MainWin* win, WSTab& tab, const QString& path) {
  return detail::answer_save_dialog(win, tab, SaveMode::EXPORT_DATA,
                                    [&](SaveDialog* d) { d->ui.output_conn_edit->setText(path); });
}

inline bool save_as_through_dialog(MainWin* win, WSTab& tab, const QString& path, bool include_data) {
  return save_as_through_dialog(win, tab, path,
                                include_data ? QStringLiteral("Include All") : QStringLiteral("Do not include data"));
}

}  // namespace ws_fixture
