#include "foundation/service_slot.h"

#include "foundation/msg_box.h"
#include "tavrixcore/core_conf/log_manager.h"

void report_not_installed(QWidget* parent, const QString& what) {
  const QString text = QStringLiteral("internal error: no %1 was installed").arg(what);
  tavrixcore::log_manager_glbl().get_logger().error(text);
  MsgBox(parent).error(text);
}
