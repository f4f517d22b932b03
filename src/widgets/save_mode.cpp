/*
 * Lists the save modes and converts them to names and back from integers. A new SaveMode member
 * has to be added to the list and to the switch, since the lookup by value searches the list.
 */
#include "widgets/save_mode.h"

#include "tavrixcore/core_def/errors.h"

const QList<SaveMode>& all_save_modes() {
  static const QList<SaveMode> modes = {SaveMode::SAVE, SaveMode::SAVE_AS, SaveMode::EXPORT_DATA,
                                        SaveMode::APPLY_STEPS};
  return modes;
}

QString to_string(SaveMode mode) {
  switch (mode) {
    case SaveMode::SAVE:
      return QStringLiteral("SAVE");
    case SaveMode::SAVE_AS:
      return QStringLiteral("SAVE_AS");
    case SaveMode::EXPORT_DATA:
      return QStringLiteral("EXPORT_DATA");
    case SaveMode::APPLY_STEPS:
      return QStringLiteral("APPLY_STEPS");
  }
  // Reached only by an integer cast to SaveMode that matches no member, so 7 gives "7".
  return QString::number(static_cast<int>(mode));
}

SaveMode SaveMode_from_value(int value) {
  for (SaveMode mode : all_save_modes())
    if (mode == value) return mode;
  throw tavrixcore::InvalidInputError(QStringLiteral("%1 is not a valid save mode").arg(value));
}
