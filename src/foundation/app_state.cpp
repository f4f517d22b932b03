#include "foundation/app_state.h"

#include <QCoreApplication>
#include <QThread>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel_manager.h"

AppState::AppState()
    : core_conf(&tavrixcore::core_conf_glbl()),
      last_used_folder(tavrixcore::CoreDef::WORKING_DIR()),
      signal_hub(std::make_unique<SignalRegistry>()) {
  // Handlers run on the user-interface thread even when a job happens to create the state first.
  if (auto* app = QCoreApplication::instance(); app && signal_hub->thread() != app->thread())
    signal_hub->moveToThread(app->thread());
}

AppState::~AppState() = default;

QList<std::shared_ptr<tavrixcore::WorksheetManager>> AppState::get_active_wsm_list() const {
  WsmListProvider* provider = (mainwnd && _wsm_list_provider) ? _wsm_list_provider() : nullptr;
  if (provider == nullptr)
    throw tavrixcore::Error(QStringLiteral("There is no main window with a tab registry to ask for worksheets"));
  return provider->get_active_wsm_list();
}

std::shared_ptr<tavrixcore::TCPTunnelManager> AppState::_create_tcp_tunnel_manager(bool is_dark_mode) {
  return std::make_shared<tavrixcore::TCPTunnelManager>(is_dark_mode);
}

AppState& session_state_glbl() {
  static AppState instance;
  return instance;
}
