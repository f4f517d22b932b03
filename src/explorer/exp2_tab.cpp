#include "explorer/exp2_tab.h"

#include <QVBoxLayout>

#include "explorer/exp2_widget_mgr.h"
#include "explorer/explore2_tab_widget.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"

Exp2Tab::Exp2Tab(int tab_id, const QString& tab_name) : Tab(tab_id, tab_name) {}

Exp2Tab::~Exp2Tab() = default;

bool Exp2Tab::open(const std::optional<QVariantMap>&) {
  if (!_initialized && explorer_widget_mgr) {
    _initialized = true;
    explorer_widget_mgr->initialize();
  }
  return true;
}

void Exp2Tab::paste() { alert_box->information(PASTE_NOT_AVAILABLE); }

void Exp2Tab::delete_() {
  Tab::delete_();
  if (explorer_widget_mgr) explorer_widget_mgr->delete_();
}

QStringList Exp2Tab::get_mainwnd_actions_to_hide() {
  return {QStringLiteral("copy"),         QStringLiteral("save"),   QStringLiteral("save_as"),
          QStringLiteral("save_toolbar"), QStringLiteral("rename"), QStringLiteral("export_data"),
          QStringLiteral("apply_steps")};
}

std::optional<QIcon> Exp2Tab::icon() const { return icons().explore_icon; }

void Exp2Tab::_create_widgets() {
  auto* layout = new QVBoxLayout(tab_widget);
  layout->setContentsMargins(0, 0, 0, 0);
  explore2_tab_widget = new Explore2TabWidget(tab_widget, explore2_task);
  layout->addWidget(explore2_tab_widget);
  explorer_widget_mgr = std::make_unique<Exp2WidgetMgr>(explore2_tab_widget->explorer_widget, explore2_task);
  explorer_widget_mgr->events->connect_ok(this, [](const Exp2WidgetMgrEvents::ResultPtr& result) {
    // A model result has no worksheet to open.
    if (auto chosen = std::dynamic_pointer_cast<Explore2Result>(result))
      if (SignalRegistry* hub = session_state_glbl().signal_hub.get()) hub->on_explore2_ok(chosen);
  });
}
