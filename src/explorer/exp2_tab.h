#pragma once

#include "shell/tab.h"

// The Explore tab. Browsing sources is not part of this build yet: its page says so, and its paste, the
// explorer's file transfer, tells the user instead of pretending to copy anything.
class Exp2Tab : public Tab {
  Q_OBJECT

 public:
  Exp2Tab(int tab_id, const QString& tab_name);

  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  void paste() override;
  QStringList get_mainwnd_actions_to_hide() override;
  std::optional<QIcon> icon() const override;

  inline static const QString PASTE_NOT_AVAILABLE =
      QStringLiteral("Pasting files in the explorer is not available in this build yet.");

 protected:
  void _create_widgets() override;
  void _create_actions() override {}
};
