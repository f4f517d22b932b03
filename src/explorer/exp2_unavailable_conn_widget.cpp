/*
 * Fills a connection panel with one centred message where a page view would otherwise stand. The
 * constructor just stores the source name and passes the rest to the base; create_widgets() later
 * builds the text from that name and adds the label to the base's layout.
 */
#include "explorer/exp2_unavailable_conn_widget.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

Exp2UnavailableConnWidget::Exp2UnavailableConnWidget(QWidget* parent, const Explore2Task& explore2_task,
                                                     const QString& source_in,
                                                     std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr,
                                                     std::shared_ptr<tavrixcore::DefinedConnection> conn)
    : Exp2ConnBaseWidget(parent, explore2_task, std::move(webs_client_mgr), std::move(conn)), source(source_in) {}

// %1 takes the source name: "service pages" gives "internal error: no page view for service pages
// was installed".
QString Exp2UnavailableConnWidget::not_available_text(const QString& source) {
  return QStringLiteral("internal error: no page view for %1 was installed").arg(source);
}

void Exp2UnavailableConnWidget::create_widgets() {
  // Nothing goes into the splitter here; left alone it would float over the message.
  conn_splitter->hide();
  message_label = new QLabel(not_available_text(source), this);
  message_label->setObjectName(QStringLiteral("not_available_label"));
  message_label->setAlignment(Qt::AlignCenter);
  message_label->setWordWrap(true);
  conn_vl->addWidget(message_label);
}
