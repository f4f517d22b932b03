#pragma once

#include <QMetaType>
#include <QString>

namespace tavrixcore {

// How a connection field is shown in a generated connection dialog. (The file is not named ui_map.h:
// the build reads ui_*.h includes as generated form headers.)
struct UIMap {
  bool auto_display = true;
  QString visible_name;
  bool is_required = false;
  QString default_value;
  QString tip;
  bool is_password = false;

  bool operator==(const UIMap&) const = default;
};

}  // namespace tavrixcore

Q_DECLARE_METATYPE(tavrixcore::UIMap)
