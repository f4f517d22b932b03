#pragma once

#include <QList>
#include <memory>

namespace tavrixcore {
class WorksheetManager;
}

// What the session state asks of the tab registry: the worksheet managers of the open worksheet tabs,
// in tab order. The tab manager implements it.
class WsmListProvider {
 public:
  virtual ~WsmListProvider() = default;
  virtual QList<std::shared_ptr<tavrixcore::WorksheetManager>> get_active_wsm_list() const = 0;
};
