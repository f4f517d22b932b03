#pragma once

#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

#include "settings/settings_widget.h"

// Base of the settings dialog's pages: a vertically scrolling frame into which a page puts its panels. The dialog
// saves a page through verify() and, when that passed, on_save().
class SettingsTab : public SettingsWidget {
  Q_OBJECT

 public:
  explicit SettingsTab(QWidget* parent);

  // True when the page's values may be saved now; a page that cannot pass tells the user why. The base never passes.
  virtual bool verify() { return false; }
  // Writes the page's values to the stores. The base saves nothing.
  virtual void on_save() {}

  QVBoxLayout* main_vertical_layout = nullptr;
  QScrollArea* scroll_area = nullptr;
  QWidget* scroll_area_widget_contents = nullptr;
  QVBoxLayout* scrollable_vl = nullptr;

 private:
  void _create_frame();
};

// What the dialog hands every page: called when the page's contents change size.
using SettingsUiChanged = std::function<void()>;
