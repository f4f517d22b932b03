#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "widgets/sampling_settings_widget.h"

class AppState;
namespace tavrixcore {
class SamplingSettings;
}

// Drives a page's sampling editor: when it shows and with which record. Keeps no settings of its own; the editor
// holds them, edits included, across hide().
class Exp2SamplingSettingsWidgetMgr {
 public:
  // Hides the editor.
  explicit Exp2SamplingSettingsWidgetMgr(SamplingSettingsWidget* sampling_settings_widget);

  // Shows the default sampling again, whatever the user edited.
  void show_default();
  // Shows sampling_settings unchanged; without it, a new record of a preview's figures (the same row count for
  // the application and a Cloud Worker).
  void show(std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings = nullptr,
            std::optional<qint64> sample_rows = std::nullopt, std::optional<qint64> total_rows = std::nullopt,
            std::optional<qint64> total_size_in_bytes = std::nullopt);
  // The editor's record itself, not a copy.
  std::shared_ptr<tavrixcore::SamplingSettings> get_selected_sampling_settings() const;
  void hide();

  AppState* session_state = nullptr;
  QPointer<SamplingSettingsWidget> sampling_settings_widget;
};
