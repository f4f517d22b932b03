/*
 * Gives the shell its Cloud Worker manager and its dialogs through small adapter classes, so that
 * shell code depends on interfaces only. install_shell_services registers one static object of
 * each adapter; a call then goes through the interface to the adapter, which finds the manager
 * singleton or builds the dialog. The adapters hold no state of their own.
 */
#include "shell_services.h"

#include "cloud/cloud_app_manager_factory.h"
#include "cloud/k8s_login_dialog.h"
#include "dialogs/about_dialog.h"
#include "dialogs/activity_log_dialog.h"
#include "settings/settings_dialog.h"
#include "settings/settings_k8s_login_dialog.h"
#include "shell/shell_services.h"

namespace {

class CloudWorkerManagerOfApp : public CloudWorkerManagerAccess {
 public:
  QObject* create_manager(QWidget* parent) override { return CloudAppManagerFactory::create_singleton(parent); }
  // Only looks the manager up and may give null; asking does not create one, unlike
  // create_manager.
  QObject* get_manager() const override { return CloudAppManagerFactory::find_singleton(); }
  int known_worker_count() const override {
    // Without a manager no worker is known, so the count is 0.
    CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
    return manager ? manager->known_worker_count() : 0;
  }
  void clean_up_workers_for_all_regions() override {
    if (CloudAppManager* manager = CloudAppManagerFactory::find_singleton())
      manager->clean_up_workers_for_all_regions();
  }
};

class ShellDialogsOfApp : public ShellDialogs {
 public:
  void show_about(QWidget* parent) override {
    AboutDialog dialog(parent);
    dialog.exec();
  }
  bool show_log(QWidget* parent, const QString& text, const QString& title) override {
    ActivityLogDialog dialog(parent, text, title, true);
    dialog.exec();
    return dialog.save_clicked;
  }
  bool show_settings(QWidget* parent, const QString& view_tab_name) override {
    SettingsDialog dialog(parent, {}, view_tab_name);
    return dialog.exec() == QDialog::Accepted;
  }
  void show_settings_with_config(QWidget* parent, const QString& auto_config, const QString& view_tab_name) override {
    // Shown without blocking, so the dialog must outlive this call: it is on the heap, and
    // WA_DeleteOnClose frees it once closed. The modal dialogs can live on the stack because exec
    // returns after they close.
    auto* dialog = new SettingsDialog(parent, auto_config, view_tab_name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
  }
};

class K8sLoginDialogOfApp : public K8sLoginDialog {
 public:
  K8sConfigPtr ask(QWidget* parent, const K8sConfigPtr& current) override {
    SettingsK8sLoginDialog dialog(parent, current);
    // Null tells the caller that the user cancelled, so it must be checked before use.
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return dialog.k8s_config;
  }
};

}  // namespace

void install_shell_services() {
  // They live until exit, like the interfaces that reach them.
  static CloudWorkerManagerOfApp cloud_workers;
  static ShellDialogsOfApp dialogs;
  static K8sLoginDialogOfApp k8s_login;
  CloudWorkerManagerAccess::install(&cloud_workers);
  ShellDialogs::install(&dialogs);
  K8sLoginDialog::install(&k8s_login);
}
