#pragma once

#include <QFont>
#include <QString>
#include <optional>

class QWidget;

// One-step font changes of a widget. Only the given fields are applied.
class FontHelper {
 public:
  struct FontChange {
    std::optional<int> increment_size;
    std::optional<int> decrement_size;
    std::optional<bool> is_bold;
    std::optional<QString> family;
    std::optional<QFont::Weight> weight;
    std::optional<bool> is_italic;
  };

  FontHelper() = delete;

  // Applies italic, weight, family, bold (which overrides weight), then the size changes, to a copy of the
  // widget's font and sets the copy. Never throws: a failure is logged and the widget keeps its font.
  static void change_font_size(QWidget* widget, const FontChange& change = {});
};
