#pragma once

#include <QString>

namespace tavrixcore {

// A deployment target of the model host.
struct ModelDeployment {
  QString key;
  QString name;
};

}  // namespace tavrixcore
