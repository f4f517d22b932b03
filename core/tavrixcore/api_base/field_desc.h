#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

#include "tavrixcore/api_base/field_ui_map.h"

namespace tavrixcore {

// One field of a connection configuration class; metadata["ui_map"] holds a UIMap when the field
// has display information.
struct FieldDesc {
  QString name;
  QVariantMap metadata;

  std::optional<UIMap> ui_map() const {
    const auto it = metadata.constFind(QStringLiteral("ui_map"));
    if (it == metadata.cend() || !it->canConvert<UIMap>()) return std::nullopt;
    return it->value<UIMap>();
  }
};

}  // namespace tavrixcore
