#include "explorer/exp2_tab.h"

#include <QVBoxLayout>

#include "explorer/explore2_tab_widget.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"

Exp2Tab::Exp2Tab(int tab_id, const QString& tab_name) : Tab(tab_id, tab_name) {}

bool Exp2Tab::open(const std::optional<QVariantMap>&) { return true; }

void Exp2Tab::paste() { alert_box->information(PASTE_NOT_AVAILABLE); }

QStringList Exp2Tab::get_mainwnd_actions_to_hide() {
  return {QStringLiteral("copy"),         QStringLiteral("save"),   QStringLiteral("save_as"),
          QStringLiteral("save_toolbar"), QStringLiteral("rename"), QStringLiteral("export_data"),
          QStringLiteral("apply_steps")};
}

std::optional<QIcon> Exp2Tab::icon() const { return icons().explore_icon; }

void Exp2Tab::_create_widgets() {
  auto* layout = new QVBoxLayout(tab_widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new Explore2TabWidget(tab_widget));
}
