#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "tavrixcore/core_conf/conf_base.h"

// The application's own settings file, "app.conf". Each getter falls back to its default when the
// setting is missing or unreadable; each setter has its change in the file when it returns.
class AppConf : public tavrixcore::ConfBase {
 public:
  AppConf();

  QString get_conf_file_name() const override;
  // The folder the application library was loaded from.
  QString get_default_config_dir() const override;

  bool help__development_mode() const;
  // Address of the documentation site; by default the pages shipped under CONFIG_HOME/docs.
  QString help__docs_site() const;
  // The site's page on a topic ("join"): "<site>/join/", or ".../join/index.html" for a local site.
  QString help__docs_page(const QString& topic) const;
  // The page that lists the plotting features a chart layer takes; by default the site's "graph_features" page.
  QString help__graph_features_page() const;

  std::optional<bool> display_welcome_dialog() const;
  void set_display_welcome_dialog(bool value);

  int gpt__max_words() const;

  bool gpt__advanced_on() const;
  void set_gpt__advanced_on(bool value);

  std::optional<QDateTime> last_check_dates__tutorial() const;
  void set_last_check_dates__tutorial(const QDateTime& value);

  std::optional<QDateTime> last_check_dates__node_version() const;
  void set_last_check_dates__node_version(const QDateTime& value);

  bool confirmation_settings__warn_for_unsaved_while_closing() const;
  void set_confirmation_settings__warn_for_unsaved_while_closing(bool value);

  bool confirmation_settings__remind_how_k8s_terminal_works() const;
  void set_confirmation_settings__remind_how_k8s_terminal_works(bool value);

  std::optional<QString> cloud__last_region_key() const;
  void set_cloud__last_region_key(const QString& value);

  QString cloud__last_used_experiment_service_key() const;
  void set_cloud__last_used_experiment_service_key(const std::optional<QString>& value);

  bool preview__view_preview_features() const;

  std::optional<QString> network__proxy_host() const;

 private:
  template <class T>
  T _get_or(const QString& section, const QString& key, T fallback) const;
  std::optional<QDateTime> _get_date_time(const QString& section, const QString& key) const;
  // Sets the text in the document, adding the section when needed, then writes the whole file.
  void _set_through_document(const QString& section, const QString& key, const QString& text);
};

// The one AppConf of the process.
AppConf& app_prefs_glbl();
