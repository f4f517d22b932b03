/*
 * Makes the requested changes on a copy of the widget's font and sets it as the last step, so an
 * exception partway also drops the changes already made to the copy.
 */
#include "widgets/font_helper.h"

#include <QWidget>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

void FontHelper::change_font_size(QWidget* widget, const FontChange& change) {
  try {
    if (!widget) throw tavrixcore::InvalidInputError(QStringLiteral("No widget"));
    QFont font = widget->font();
    if (change.is_italic) font.setItalic(*change.is_italic);
    if (change.weight) font.setWeight(*change.weight);
    if (change.family) font.setFamily(*change.family);
    // setBold(false) sets the normal weight, so it also undoes a light weight given in the same
    // change.
    if (change.is_bold) font.setBold(*change.is_bold);
    if (change.increment_size || change.decrement_size) {
      // A pixel-sized font has no point size to change.
      if (font.pointSize() <= 0) throw tavrixcore::InvalidInputError(QStringLiteral("Font has no point size"));
      int size = font.pointSize();
      // Both size changes can apply together: 10 points, plus 2, minus 3, gives 9. A result of 0
      // or less is rejected before setPointSize.
      if (change.increment_size) size += *change.increment_size;
      if (change.decrement_size) size -= *change.decrement_size;
      if (size <= 0) throw tavrixcore::InvalidInputError(QStringLiteral("Point size %1 is not valid").arg(size));
      font.setPointSize(size);
    }
    widget->setFont(font);
  } catch (...) {
    tavrixcore::log_manager_glbl().get_logger().warning(QStringLiteral("Could not change font"), true);
  }
}
