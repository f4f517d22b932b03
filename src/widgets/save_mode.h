#pragma once

#include <QList>
#include <QString>

// The ways a tab's work is stored. A member's value is its position in all_save_modes().
enum class SaveMode : int { SAVE = 0, SAVE_AS = 1, EXPORT_DATA = 2, APPLY_STEPS = 3 };

// Every member in declaration order.
const QList<SaveMode>& all_save_modes();
QString to_string(SaveMode mode);  // member name, "SAVE_AS"
// The member whose value is value; throws tavrixcore::InvalidInputError "<value> is not a valid save mode".
SaveMode SaveMode_from_value(int value);
inline SaveMode SaveMode_from_value(SaveMode mode) { return SaveMode_from_value(static_cast<int>(mode)); }

inline bool operator==(SaveMode mode, int value) { return static_cast<int>(mode) == value; }
