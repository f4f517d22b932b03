/*
 * Adds a temporary style to a widget and arms a single-shot timer that puts the earlier sheet
 * back. highlight_widget picks the colours and hands over to set_animation_to_widget, which does
 * the splicing and the timing. The timer and reset_style_sheet both end in restore_sheet.
 * Exceptions are caught and logged at debug level, so a styling failure does not reach the caller.
 */
#include "widgets/widget_animator.h"

#include <QGroupBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "foundation/app_state.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

namespace {

void restore_sheet(tavrixcore::Logger& logger, const QPointer<QWidget>& widget, const QString& sheet) {
  try {
    if (widget && widget->isVisible()) widget->setStyleSheet(sheet);
  } catch (...) {
    logger.debug(QStringLiteral("Could not change stylesheet"), true);
  }
}

}  // namespace

WidgetAnimator::WidgetAnimator()
    : logger(tavrixcore::log_manager_glbl().get_logger()), session_state(&session_state_glbl()) {}

void WidgetAnimator::highlight_widget(QWidget* widget, int highlight_for_msec) {
  const bool dark = session_state && session_state->is_dark_mode;
  const QString style =
      dark ? QStringLiteral("color: orange; font-weight: bold;") : QStringLiteral("color: blue; font-weight: bold;");
  set_animation_to_widget(widget, style, highlight_for_msec);
}

QString WidgetAnimator::spliced_style_sheet(const QString& saved_sheet, const QString& style) {
  if (saved_sheet.isEmpty()) return style;
  // Splices before the last closing brace: "QLabel{color: red;}" with "font-weight: bold;" gives
  // "QLabel{color: red; font-weight: bold; }". A sheet without a brace is plain declarations, so
  // the style is simply appended.
  const qsizetype brace = saved_sheet.lastIndexOf(QLatin1Char('}'));
  if (brace < 0) return saved_sheet + style;
  return saved_sheet.left(brace) + QLatin1Char(' ') + style + QLatin1Char(' ') + saved_sheet.mid(brace);
}

void WidgetAnimator::set_animation_to_widget(QWidget* widget, const QString& style, int display_for_msec) {
  try {
    if (!widget) throw tavrixcore::InvalidInputError(QStringLiteral("No widget to style"));
    QString scoped = style;
    if (qobject_cast<QGroupBox*>(widget))
      scoped = QStringLiteral("QGroupBox#") + widget->objectName() + QStringLiteral("{") + style + QStringLiteral("}");
    // Must be read before the new sheet is set, or the timer would restore the highlighted one.
    const QString saved = widget->styleSheet();
    widget->setStyleSheet(spliced_style_sheet(saved, scoped));
    QPointer<QWidget> guard(widget);
    // The lambda takes the logger's address instead of this, since it may run after the animator
    // is gone.
    tavrixcore::Logger* log = &logger;
    QTimer::singleShot(display_for_msec, [log, guard, saved]() { restore_sheet(*log, guard, saved); });
  } catch (...) {
    logger.debug(QStringLiteral("Could not change stylesheet"), true);
  }
}

void WidgetAnimator::reset_style_sheet(QWidget* widget, const QString& original_style_sheet) {
  restore_sheet(logger, QPointer<QWidget>(widget), original_style_sheet);
}
