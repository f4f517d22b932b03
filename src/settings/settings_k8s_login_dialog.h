#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "foundation/thread_manager.h"
#include "ui_form_k8s_login.h"
#include "widgets/tvx_dialog.h"

namespace tavrixcore {
class K8sConfig;
}

// Signs in to an account of a Kubernetes-hosted service, changes its password, or resets it with an e-mailed code.
// After an accepted exec() k8s_config holds the account (with the password, protected, when "Save password" is
// ticked). A result arriving after Cancel is dropped.
class SettingsK8sLoginDialog : public TVXDialog {
  Q_OBJECT

 public:
  SettingsK8sLoginDialog(QWidget* parent, std::shared_ptr<tavrixcore::K8sConfig> initial_k8s_config = nullptr,
                         const QString& default_host_url = {}, bool change_password = false, bool is_saas = false);

  static QString _get_icon_url(const QString& task);
  // The message of the first rule the password breaks, or nothing.
  static std::optional<QString> _complex_password(const QString& password);

  Ui_SettingsK8sLoginDialog ui;
  std::shared_ptr<tavrixcore::K8sConfig> k8s_config;
  const std::shared_ptr<tavrixcore::K8sConfig> initial_k8s_config;
  const QString default_host_url;
  const bool is_saas;
  const bool change_password;
  bool password_reset_code_sent = false;
  ThreadManager thread_manager;
  bool k8s_logging_in = false;

  void _on_ok();
  void _on_cancel();
  void _on_forgot_password();

 private:
  void _initialize();
  void _create_event_handlers();
  void _set_visibility_and_labels();
  std::optional<QString> _get_email();
  void _login();
  bool _validate_new_password(const QString& task);
  void _change_or_reset_password(const QString& task);
  void _k8s_login_finished(TVXThread* thread);
  bool _cancelled = false;
};
