#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/thread_manager.h"
#include "settings/settings_widget.h"
#include "ui_form_pref_container.h"

// The Container page's panel: local container support, the engine (Docker or Podman) and whether it runs, the
// Cloud Worker images pulled into it, and the pull of the image that suits this application version. A change of the
// engine checks the chosen engine at once; nothing is written before save().
class SettingsContainerWidget : public SettingsWidget {
  Q_OBJECT

 public:
  // "ENGINE pull <worker image>:VERSION".
  static const QString PULL_CONTAINER_IMG_TEMPLATE;
  static const QString CONTAINER_HELP_URL;
  static const QString DOWNLOAD_PAGE_URL;

  explicit SettingsContainerWidget(QWidget* parent);

  // Writes the engine and the container switch, then has the Cloud Worker manager rebuild its regions.
  void save();
  // Shows the configured engine and starts the three checks.
  void refresh_ui();

  void _on_enable_containers_check();
  void _on_run_pull_command();
  void _on_container_eng_combo_changed();
  QString _chosen_engine() const;  // "docker" or "podman", as the combo shows it
  void _on_refresh_container_status();
  void _on_refresh_tvx_container_image_status();

  void _start_check_container_status_thread();
  void _start_check_tvx_container_image_thread();
  void _start_check_tvx_available_container_image_thread();

  void _check_container_status_thread_finished(TVXThread* check_container_status_thread);
  void _check_tvx_container_image_thread_finished(TVXThread* check_tvx_container_image_thread);
  void _check_tvx_available_container_image_thread_finished(TVXThread* check_tvx_available_container_image_thread);

  void _update_ui_for_existing_images(const std::optional<QStringList>& image_versions = std::nullopt);
  // A version that is not a valid image tag is logged and leaves the command as it was: it comes from the registry and
  // becomes part of a command.
  void _update_ui_for_available_versions(const QString& latest_suitable_image_v = QStringLiteral("latest"));

  Ui_SettingsContainerConfWidget ui;
  bool container_is_running = false;
  // The last status check failed (no engine): no image is shown as pulled.
  bool engine_missing = false;
  // A status check has answered; until then the image section is left as it is.
  bool status_known = false;
  // The versions the last image check found (none when it failed).
  std::optional<QStringList> last_image_versions;
  ThreadManager thread_manager;
  QString tvx_container_image_label_original_text;
  QString pull_button_original_text;

 private:
  void _create_event_handlers();
  QString _pull_command(const QString& engine, const QString& version) const;
  // The image section for the last answers of both checks: images count as pulled only in a running engine.
  void _show_image_section();
};
