#pragma once

#include <QWidget>
#include <memory>
#include <type_traits>
#include <utility>

#include "foundation/explore2_task.h"

class AppState;
class Exp2ActionButtonsWidget;
class Exp2ConnNavBaseWidget;
class Exp2PreviewWidget;
class Exp2SelectedKeyWidget;
class Exp2WorkerNodeWidget;
class QSplitter;
class QVBoxLayout;
class SamplingSettingsWidget;
namespace tavrixcore {
class DefinedConnection;
class Logger;
class WebsClientManager;
}  // namespace tavrixcore

// The panel of one source page in the explorer's right pane. Top to bottom: the Cloud Worker row, a vertical
// splitter with the source's navigation widget over the preview, the selected-key line, and a bottom row with the
// sampling editor at the left and OK/Cancel at the right. The base only lays the panel out; the page's managers
// fill, show and wire its children.
//
// The layout steps are virtual, so they cannot run inside a constructor: a panel is made only through
// create<Panel>(...), which constructs it and then runs create_widgets() and register_events() in their
// most-derived versions. A subclass keeps its constructors protected, befriends Exp2ConnBaseWidget, and sets
// any fields its layout needs in its constructor.
class Exp2ConnBaseWidget : public QWidget {
  Q_OBJECT

 public:
  // Constructs the panel and lays it out. A failing step leaves no panel behind and passes its error on.
  template <class Panel, class... Args>
  static Panel* create(Args&&... args) {
    static_assert(std::is_base_of_v<Exp2ConnBaseWidget, Panel>);
    std::unique_ptr<Panel> panel(new Panel(std::forward<Args>(args)...));
    static_cast<Exp2ConnBaseWidget*>(panel.get())->_finish_construction();
    return panel.release();
  }

  ~Exp2ConnBaseWidget() override;

  // Asked for both splitter panes, so navigation and preview share the height equally.
  static constexpr int large_height = 2000;

  Explore2Task explore2_task;
  tavrixcore::Logger* logger = nullptr;
  AppState* session_state = nullptr;
  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  std::shared_ptr<tavrixcore::DefinedConnection> conn;
  QVBoxLayout* conn_vl = nullptr;
  QSplitter* conn_splitter = nullptr;
  // Filled by the layout steps; a step that makes no such widget leaves its field null.
  Exp2WorkerNodeWidget* wn_widget = nullptr;
  Exp2PreviewWidget* preview_widget = nullptr;
  SamplingSettingsWidget* sampling_settings_widget = nullptr;
  Exp2SelectedKeyWidget* selected_key_widget = nullptr;
  Exp2ActionButtonsWidget* action_buttons_widget = nullptr;
  Exp2ConnNavBaseWidget* navigation_widget = nullptr;

 protected:
  // Installs conn_vl and makes conn_splitter (outside the layout); the widget fields stay null.
  Exp2ConnBaseWidget(QWidget* parent, const Explore2Task& explore2_task,
                     std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr = nullptr,
                     std::shared_ptr<tavrixcore::DefinedConnection> conn = nullptr);

  // The common arrangement; the navigation widget comes from create_navigation_widgets(conn_splitter).
  virtual void create_widgets();
  // The worker selector row, then the splitter with the navigation above the preview.
  void _create_worker_row_and_splitter();
  // Makes the source's navigation widget in parent and keeps it as navigation_widget. Every source that keeps
  // the base layout replaces it: the base throws NotSupportedError.
  virtual void create_navigation_widgets(QWidget* parent);
  // Runs last, once every widget of create_widgets() exists.
  virtual void register_events() {}

 private:
  void _finish_construction();
};
