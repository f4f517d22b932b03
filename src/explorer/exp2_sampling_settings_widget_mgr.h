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
  // Shows sampling_settings unchanged; without it, for_source() of a preview's totals. The rows a preview read
  // describe the preview only and never limit the load.
  void show(std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings = nullptr,
            std::optional<qint64> sample_rows = std::nullopt, std::optional<qint64> total_rows = std::nullopt,
            std::optional<qint64> total_size_in_bytes = std::nullopt);
  // The editor's record itself, not a copy.
  std::shared_ptr<tavrixcore::SamplingSettings> get_selected_sampling_settings() const;
  void hide();

  // The default sampling of a source of that size: the technique is always set, so the editor never keeps
  // the technique of a source shown before.
  static tavrixcore::SamplingSettings for_source(std::optional<qint64> total_rows,
                                                 std::optional<qint64> total_size_in_bytes);

  AppState* session_state = nullptr;
  QPointer<SamplingSettingsWidget> sampling_settings_widget;
};
