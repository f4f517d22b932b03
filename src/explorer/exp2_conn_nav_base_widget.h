#pragma once

#include <QWidget>
#include <memory>

#include "foundation/explore2_task.h"

class AppState;
namespace tavrixcore {
class DefinedConnection;
class Logger;
class WebsClientManager;
}  // namespace tavrixcore

// Base of a source page's navigation widget (file tree, key tree, SQL editor, model tree), made by the page's
// panel inside its splitter. Keeps the context every navigation needs; its own hide() and display() are
// virtual, unlike Qt's, so a page reaches a subclass's replacement through this type.
class Exp2ConnNavBaseWidget : public QWidget {
  Q_OBJECT

 public:
  Exp2ConnNavBaseWidget(QWidget* parent, const Explore2Task& explore2_task,
                        std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr = nullptr,
                        std::shared_ptr<tavrixcore::DefinedConnection> conn = nullptr);

  virtual void hide();
  virtual void display();

  tavrixcore::Logger* logger = nullptr;
  Explore2Task explore2_task;
  AppState* session_state = nullptr;
  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  std::shared_ptr<tavrixcore::DefinedConnection> conn;
};
