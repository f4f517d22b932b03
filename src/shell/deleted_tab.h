#pragma once

#include "shell/tab.h"

// Holds a closed tab's place in the tab list. It is DELETED from the start and keeps no Qt objects.
class DeletedTab : public Tab {
  Q_OBJECT

 public:
  DeletedTab(int tab_id, const QString& tab_name);
  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;

 protected:
  void _create_actions() override;
  void _create_widgets() override;
};
