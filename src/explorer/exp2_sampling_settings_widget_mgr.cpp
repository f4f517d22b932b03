#include "explorer/exp2_sampling_settings_widget_mgr.h"

#include "foundation/app_state.h"
#include "tavrixcore/ws/sampling_settings.h"

using tavrixcore::SamplingSettings;

Exp2SamplingSettingsWidgetMgr::Exp2SamplingSettingsWidgetMgr(SamplingSettingsWidget* sampling_settings_widget_in)
    : session_state(&session_state_glbl()), sampling_settings_widget(sampling_settings_widget_in) {
  hide();
}

void Exp2SamplingSettingsWidgetMgr::show_default() {
  show(std::make_shared<SamplingSettings>(SamplingSettings::create_default_instance()));
}

void Exp2SamplingSettingsWidgetMgr::show(std::shared_ptr<SamplingSettings> sampling_settings,
                                         std::optional<qint64> /*sample_rows*/, std::optional<qint64> total_rows,
                                         std::optional<qint64> total_size_in_bytes) {
  if (!sampling_settings)
    sampling_settings = std::make_shared<SamplingSettings>(for_source(total_rows, total_size_in_bytes));
  sampling_settings_widget->initialize(sampling_settings);
  sampling_settings_widget->show();
}

std::shared_ptr<SamplingSettings> Exp2SamplingSettingsWidgetMgr::get_selected_sampling_settings() const {
  return sampling_settings_widget->get_selected_sampling_settings();
}

SamplingSettings Exp2SamplingSettingsWidgetMgr::for_source(std::optional<qint64> total_rows,
                                                           std::optional<qint64> total_size_in_bytes) {
  SamplingSettings s = SamplingSettings::create_default_instance();
  s.total_rows = total_rows;
  s.total_size_in_bytes = total_size_in_bytes;
  // Sized to the source: a source smaller than the default sample reads every row.
  s.change_with_sample_size_app(s.sample_size_app, false);
  return s;
}

void Exp2SamplingSettingsWidgetMgr::hide() { sampling_settings_widget->hide(); }
