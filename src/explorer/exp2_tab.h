#pragma once

#include <memory>

#include "foundation/explore2_task.h"
#include "shell/tab.h"

class Exp2WidgetMgr;
class Explore2TabWidget;

// The Explore tab: the explorer pane and its coordinator. A source chosen on a page (OK) goes to the tab
// manager, which opens it as a worksheet. Its paste, the explorer's file transfer, tells the user instead of
// pretending to copy anything.
class Exp2Tab : public Tab {
  Q_OBJECT

 public:
  Exp2Tab(int tab_id, const QString& tab_name);
  ~Exp2Tab() override;

  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  void paste() override;
  void delete_() override;
  QStringList get_mainwnd_actions_to_hide() override;
  std::optional<QIcon> icon() const override;

  inline static const QString PASTE_NOT_AVAILABLE =
      QStringLiteral("Pasting files in the explorer is not available in this build yet.");

  Explore2Task explore2_task{.mode = Explore2Mode::LOAD};
  Explore2TabWidget* explore2_tab_widget = nullptr;
  std::unique_ptr<Exp2WidgetMgr> explorer_widget_mgr;

 protected:
  void _create_widgets() override;
  void _create_actions() override {}

 private:
  bool _initialized = false;
};
