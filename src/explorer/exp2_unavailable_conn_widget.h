#pragma once

#include <QString>

#include "explorer/exp2_conn_base_widget.h"

class QLabel;

// The panel of a source page whose view the application did not install: one line naming the internal error,
// and none of the base's widgets.
class Exp2UnavailableConnWidget : public Exp2ConnBaseWidget {
  Q_OBJECT
  friend class Exp2ConnBaseWidget;

 public:
  // "internal error: no page view for <source> was installed"
  static QString not_available_text(const QString& source);

  QString source;
  QLabel* message_label = nullptr;

 protected:
  Exp2UnavailableConnWidget(QWidget* parent, const Explore2Task& explore2_task, const QString& source,
                            std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr = nullptr,
                            std::shared_ptr<tavrixcore::DefinedConnection> conn = nullptr);

  void create_widgets() override;
  void create_navigation_widgets(QWidget* /*parent*/) override {}
};
