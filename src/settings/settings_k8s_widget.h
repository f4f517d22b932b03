#pragma once

#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "settings/settings_widget.h"
#include "ui_form_pref_k8s_conf.h"

namespace tavrixcore {
class K8sConfig;
}

// The Cloud page's panel: the signed-in accounts of Kubernetes-hosted services. Add, edit, change password and
// delete work on the panel's own list; save() hands it to the Cloud Worker manager.
class SettingsK8sWidget : public SettingsWidget {
  Q_OBJECT

 public:
  using K8sConfigPtr = std::shared_ptr<tavrixcore::K8sConfig>;

  explicit SettingsK8sWidget(QWidget* parent);

  void save();
  void refresh_ui();
  void refresh_cluster_list_widget();
  int _selected_cluster_index() const;

  // Runs the sign-in dialog modally (panel, initial account, default address, change password, hosted service): the
  // account to keep, or null. Tests put a stand-in here; empty, the real dialog runs.
  using LoginDialogRunner = std::function<K8sConfigPtr(QWidget*, K8sConfigPtr, const QString&, bool, bool)>;
  inline static LoginDialogRunner login_dialog_runner;

  Ui_SettingsK8sConfWidget ui;
  std::optional<QList<K8sConfigPtr>> ks8_config_list;
  bool default_to_tvx_cloud = true;

  void _on_selected_cluster_changed();
  void on_add_new_k8s_cluster();
  void _on_change_password();
  void _on_edit_k8s_cluster_config();
  void _on_delete_k8s_cluster_config();

 private:
  void _create_event_handlers();
  void _adjust_fonts();
  void _replace_selected(bool change_password);
  K8sConfigPtr _run_login_dialog(K8sConfigPtr initial, const QString& default_host_url, bool change_password,
                                 bool is_saas);
};
