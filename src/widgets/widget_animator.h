#pragma once

#include <QString>

class QWidget;
class AppState;
namespace tavrixcore {
class Logger;
}

// Draws the eye to a widget by adding a style for a while, then puts its previous style sheet back. Each timed style
// leaves one pending restore that needs nothing of the animator, so the animator's owner may go away first; a widget
// destroyed meanwhile is skipped.
class WidgetAnimator {
 public:
  WidgetAnimator();

  // Bold orange text in the dark theme, bold blue text in the light one.
  void highlight_widget(QWidget* widget, int highlight_for_msec = 3000);
  // Adds style to the widget's sheet (inside its last rule when it has rules; scoped to the group box itself for a
  // QGroupBox) for display_for_msec. Never throws.
  void set_animation_to_widget(QWidget* widget, const QString& style, int display_for_msec = 3000);
  // Sets original_style_sheet on the widget when it exists and is visible. Never throws.
  void reset_style_sheet(QWidget* widget, const QString& original_style_sheet = {});

  // The sheet set_animation_to_widget builds from a widget's current sheet and the added style.
  static QString spliced_style_sheet(const QString& saved_sheet, const QString& style);

  tavrixcore::Logger& logger;
  AppState* session_state;
};
