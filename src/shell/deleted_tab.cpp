#include "shell/deleted_tab.h"

DeletedTab::DeletedTab(int tab_id, const QString& tab_name) : Tab(tab_id, tab_name, QString(), TabState::DELETED) {}

bool DeletedTab::open(const std::optional<QVariantMap>&) { return true; }

void DeletedTab::_create_actions() {}

void DeletedTab::_create_widgets() {}
