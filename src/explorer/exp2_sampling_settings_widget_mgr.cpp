/*
 * Decides which sampling record the page's editor gets, then shows it. A record passed to show()
 * is used as it is; without one, for_source() combines the default sampling with the known totals.
 */
#include "explorer/exp2_sampling_settings_widget_mgr.h"

#include "foundation/app_state.h"
#include "tavrixcore/ws/sampling_settings.h"

using tavrixcore::SamplingSettings;

Exp2SamplingSettingsWidgetMgr::Exp2SamplingSettingsWidgetMgr(SamplingSettingsWidget* sampling_settings_widget_in)
    : session_state(&session_state_glbl()), sampling_settings_widget(sampling_settings_widget_in) {
  hide();
}

// Makes a new record on each call, so edits to an earlier default record are not seen again.
void Exp2SamplingSettingsWidgetMgr::show_default() {
  show(std::make_shared<SamplingSettings>(SamplingSettings::create_default_instance()));
}

void Exp2SamplingSettingsWidgetMgr::show(std::shared_ptr<SamplingSettings> sampling_settings,
                                         std::optional<qint64> /*sample_rows*/, std::optional<qint64> total_rows,
                                         std::optional<qint64> total_size_in_bytes) {
  if (!sampling_settings)
    sampling_settings = std::make_shared<SamplingSettings>(for_source(total_rows, total_size_in_bytes));
  // The record is loaded before the editor appears, so the one shown before is not visible in
  // between.
  sampling_settings_widget->initialize(sampling_settings);
  sampling_settings_widget->show();
}

std::shared_ptr<SamplingSettings> Exp2SamplingSettingsWidgetMgr::get_selected_sampling_settings() const {
  return sampling_settings_widget->get_selected_sampling_settings();
}

SamplingSettings Exp2SamplingSettingsWidgetMgr::for_source(std::optional<qint64> total_rows,
                                                           std::optional<qint64> total_size_in_bytes) {
  // The default count stays as it is: a preview's total may be an estimate below the rows really there.
  const SamplingSettings defaults = SamplingSettings::create_default_instance();
  // The totals only describe the source: with 500 total rows, both sample sizes still hold their
  // defaults.
  SamplingSettings s(total_rows, defaults.sample_size_app, defaults.sample_size_node, total_size_in_bytes);
  s.sampling_technique = defaults.sampling_technique;
  return s;
}

void Exp2SamplingSettingsWidgetMgr::hide() { sampling_settings_widget->hide(); }
