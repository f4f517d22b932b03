/*
 * Builds the Qt objects behind one tab command and frees them again. The location and the parent
 * names decide which exist: a toolbar entry, an entry for a parent's menu, a pop-up menu for
 * children, and a main menu for a root command. The constructor only creates and connects them;
 * the tab links parents with children and inserts them into the bars. Release clears the pointers
 * at once and leaves deletion to the event loop.
 */
#include "shell/tab_action.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

#include "foundation/app_state.h"
#include "tavrixcore/core_def/errors.h"

namespace {

bool given(const std::optional<QString>& name) { return name && !name->isEmpty(); }

// The pointer is cleared at once, so a repeated release does nothing. If Qt has already destroyed
// the object with its parent, the QPointer is null and is skipped.
template <class T>
void delete_later(QPointer<T>& obj) {
  if (obj) obj->deleteLater();
  obj = nullptr;
}

}  // namespace

bool TabAction::is_valid_location(const QString& location) {
  static const QStringList locations{QStringLiteral("both"), QStringLiteral("toolbar"), QStringLiteral("main_menu"),
                                     QStringLiteral("popup"), QStringLiteral("all")};
  return locations.contains(location);
}

// Returns its argument so that it can stand inside the initialiser list, where a bad location
// throws before any Qt object is made.
static const QString& checked_location(const QString& location) {
  if (!TabAction::is_valid_location(location))
    throw tavrixcore::InvalidInputError(QStringLiteral("Unknown action location: ") + location);
  return location;
}

TabAction::TabAction(int tab_id, const QString& name, const TabActionOptions& options)
    : session_state((checked_location(options.location), session_state_glbl())),
      tab_id(tab_id),
      name(name),
      text(options.text),
      icon(options.icon),
      on_action(options.on_action),
      location(options.location),
      tooltip(options.tooltip),
      shortcut(options.shortcut),
      menu_parent_name(options.menu_parent_name),
      toolbar_parent_name(options.toolbar_parent_name),
      popup_parent_name(options.popup_parent_name),
      add_seperator_after(options.add_seperator_after),
      add_seperator_before(options.add_seperator_before) {
  QObject* parent = nullptr;
  if (location == QLatin1String("toolbar"))
    parent = session_state.toolbar.data();
  else if (location == QLatin1String("main_menu"))
    parent = session_state.menubar.data();
  else
    parent = session_state.mainwnd.data();
  const QString label = text.value_or(QString());

  const QString base = QStringLiteral("action_tab_%1_%2__%3").arg(tab_id).arg(location, name);
  QString current = base;
  // Only a command that will be an entry in someone's menu gets a popup_action; a toolbar parent
  // by itself does not create one.
  if (given(menu_parent_name) || given(popup_parent_name)) {
    popup_action = new QAction(label, parent);
    current = QStringLiteral("popup_") + base;
    popup_action->setObjectName(current);
  }

  // For tab 3, location "toolbar", name "copy" and no parent this gives
  // "toolbar_action_tab_3_toolbar__copy_popup".
  const QString menu_name = location + QLatin1Char('_') + current + QStringLiteral("_popup");
  popup_menu = new QMenu(menu_name, session_state.mainwnd.data());
  popup_menu->setObjectName(menu_name);
  popup_menu->setToolTipsVisible(true);

  if (location == QLatin1String("toolbar") || location == QLatin1String("both")) {
    if (options.add_drop_down_menu_to_toolbar) {
      // This action belongs to popup_menu, so the flag keeps release_qt_objects from deleting it
      // separately.
      toolbar_action = popup_menu->menuAction();
      _toolbar_action_is_menu_action = true;
    } else {
      toolbar_action = new QAction(parent);
      toolbar_action->setObjectName(location + QLatin1Char('_') + menu_name);
    }
    toolbar_action->setText(label);
  }

  if (icon) {
    if (toolbar_action) toolbar_action->setIcon(*icon);
    if (popup_action) popup_action->setIcon(*icon);
  }
  if (tooltip && !tooltip->isEmpty()) {
    if (toolbar_action) toolbar_action->setToolTip(*tooltip);
    if (popup_action) popup_action->setToolTip(*tooltip);
  }
  // The toolbar entry gets no shortcut: the same key on two active actions is ambiguous to Qt and
  // triggers neither.
  if (shortcut && !shortcut->isEmpty() && popup_action) popup_action->setShortcut(QKeySequence(*shortcut));

  if (on_action) {
    // Each Qt object calls the handler once per trigger; the record's handler is copied, so a connection
    // never reaches into a destroyed record.
    auto handler = on_action;
    if (toolbar_action)
      QObject::connect(toolbar_action, &QAction::triggered, toolbar_action, [handler]() { handler(); });
    if (popup_action) QObject::connect(popup_action, &QAction::triggered, popup_action, [handler]() { handler(); });
  }

  // A command with a menu parent becomes an entry in that parent's menu and needs none of its own.
  if ((location == QLatin1String("main_menu") || location == QLatin1String("both")) && !given(menu_parent_name)) {
    main_menu = new QMenu(session_state.menubar.data());
    main_menu->setObjectName(QStringLiteral("main_menu_tab_%1__%2").arg(tab_id).arg(name));
    main_menu->setToolTipsVisible(true);
    main_menu->setTitle(label);
    main_menu->hide();
  }
}

TabAction::~TabAction() { release_qt_objects(); }

// Runs from the tab's tear-down and again from the destructor, which then finds only null
// pointers.
void TabAction::release_qt_objects() {
  if (_toolbar_action_is_menu_action)
    toolbar_action = nullptr;  // the pop-up menu's own action goes with the menu
  else
    delete_later(toolbar_action);
  delete_later(popup_action);
  delete_later(popup_menu);
  delete_later(main_menu);
}
