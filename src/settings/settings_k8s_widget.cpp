/*
 * Keeps an in-memory list of accounts and shows it as rows in a list widget. The constructor loads
 * the list from the core configuration; adding, editing, changing a password and deleting then
 * alter that list and redraw the rows, and save() passes the whole list on. Row i stands for entry
 * i, and the methods that act on the selection rely on this. New and changed accounts come from
 * the sign-in dialog, where a null result means that nothing changes.
 */
#include "settings/settings_k8s_widget.h"

#include <QPushButton>

#include "cloud/cloud_app_manager.h"
#include "settings/settings_k8s_login_dialog.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "widgets/font_helper.h"

// The list is loaded before refresh_ui(), which draws from it. The signal handlers are connected
// after that first drawing, so refresh_ui() sets the button states itself and does not wait for a
// selection signal.
SettingsK8sWidget::SettingsK8sWidget(QWidget* parent) : SettingsWidget(parent) {
  ui.setupUi(this);
  QList<K8sConfigPtr> stored;
  for (const QVariantMap& m : core_conf.k8s_config_list.get()) stored.append(tavrixcore::K8sConfig::from_map(m));
  ks8_config_list = stored;
  refresh_ui();
  _create_event_handlers();
  _adjust_fonts();
}

// A list that was never set is saved as an empty one.
void SettingsK8sWidget::save() { cloud_node_mgr->set_k8s_config_list(ks8_config_list.value_or(QList<K8sConfigPtr>{})); }

void SettingsK8sWidget::refresh_ui() {
  refresh_cluster_list_widget();
  _on_selected_cluster_changed();
}

// Gives -1 when no row is current. Otherwise the row doubles as the index into ks8_config_list, so
// sorting or filtering the widget alone would make edit and delete hit the wrong account.
int SettingsK8sWidget::_selected_cluster_index() const { return ui.k8s_cluster_list_widget->currentRow(); }

// Rebuilds all rows, one per entry and in list order, then selects the first. An earlier selection
// is not kept: after the third of three accounts is edited, the first one is current.
void SettingsK8sWidget::refresh_cluster_list_widget() {
  ui.k8s_cluster_list_widget->clear();
  const bool listing = ks8_config_list && !ks8_config_list->isEmpty();
  if (listing) {
    for (const K8sConfigPtr& c : *ks8_config_list)
      ui.k8s_cluster_list_widget->addItem(c->cluster_name() + QStringLiteral(" (") + c->region_name() +
                                          QStringLiteral(") - ") + c->email());
    if (ui.k8s_cluster_list_widget->count() > 0) ui.k8s_cluster_list_widget->setCurrentRow(0);
  }
  ui.k8s_group_header->setText(listing ? QStringLiteral("Tavrix AI Cloud Services")
                                       : QStringLiteral("Already have an account?"));
  // With no accounts, the list, its three buttons and the footer are hidden. The button for adding
  // an account is not in this group, so it stays available.
  for (QWidget* w : {static_cast<QWidget*>(ui.k8s_cluster_list_widget),
                     static_cast<QWidget*>(ui.change_password_button), static_cast<QWidget*>(ui.k8s_edit_button),
                     static_cast<QWidget*>(ui.k8s_delete_button), static_cast<QWidget*>(ui.k8s_group_footer)})
    w->setVisible(listing);
}

void SettingsK8sWidget::_on_selected_cluster_changed() {
  const bool selected = _selected_cluster_index() > -1;
  ui.change_password_button->setEnabled(selected);
  ui.k8s_edit_button->setEnabled(selected);
  ui.k8s_delete_button->setEnabled(selected);
}

void SettingsK8sWidget::_create_event_handlers() {
  connect(ui.k8s_cluster_list_widget, &QListWidget::currentItemChanged, this,
          [this] { _on_selected_cluster_changed(); });
  connect(ui.k8s_add_new_button, &QPushButton::clicked, this, [this] { on_add_new_k8s_cluster(); });
  connect(ui.change_password_button, &QPushButton::clicked, this, [this] { _on_change_password(); });
  connect(ui.k8s_delete_button, &QPushButton::clicked, this, [this] { _on_delete_k8s_cluster_config(); });
  connect(ui.k8s_edit_button, &QPushButton::clicked, this, [this] { _on_edit_k8s_cluster_config(); });
}

void SettingsK8sWidget::_adjust_fonts() {
  const auto bigger = [](QWidget* w, int n) { FontHelper::change_font_size(w, {.increment_size = n}); };
  bigger(ui.cloud_header_label, 1);
  bigger(ui.ent_cloud_button, 2);
  bigger(ui.aws_button, 2);
  bigger(ui.container_button, 2);
  bigger(ui.k8s_group_header, 1);
  bigger(ui.k8s_cluster_list_widget, 1);
  bigger(ui.k8s_add_new_button, 1);
  for (QWidget* w : {ui.ent_cloud_button, ui.aws_button, ui.container_button})
    w->setStyleSheet(QStringLiteral("padding: 8px;"));
}

// Gives the account to keep, or null when the dialog was not accepted. Both branches may move
// `initial`, because the first one returns. The dialog lives on the stack, and the returned shared
// pointer keeps the account alive after it is gone.
SettingsK8sWidget::K8sConfigPtr SettingsK8sWidget::_run_login_dialog(K8sConfigPtr initial,
                                                                     const QString& default_host_url,
                                                                     bool change_password, bool is_saas) {
  if (login_dialog_runner)
    return login_dialog_runner(this, std::move(initial), default_host_url, change_password, is_saas);
  SettingsK8sLoginDialog dialog(this, std::move(initial), default_host_url, change_password, is_saas);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  return dialog.k8s_config;
}

void SettingsK8sWidget::on_add_new_k8s_cluster() {
  QString host_url;
  // Without the hosted service as default, the address stays empty and the dialog is also told
  // that this is not a hosted sign-in.
  if (default_to_tvx_cloud)
    host_url = core_conf.cloud__preview_saas ? tavrixcore::CoreDef::SAAS_SERVICE_PREVIEW_URL
                                             : tavrixcore::CoreDef::SAAS_SERVICE_URL;
  const K8sConfigPtr added = _run_login_dialog(nullptr, host_url, false, default_to_tvx_cloud);
  if (!added) return;
  if (!ks8_config_list) ks8_config_list = QList<K8sConfigPtr>{};
  // A new sign-in of a listed account (same address and e-mail) replaces its entry.
  const QString key = added->hash_key();
  for (K8sConfigPtr& c : *ks8_config_list) {
    if (c && c->hash_key() == key) {
      // `c` is a reference into the list, so this assignment swaps the account in place and the
      // row keeps its position.
      c = added;
      refresh_ui();
      return;
    }
  }
  ks8_config_list->append(added);
  refresh_ui();
}

// Shared by edit and change password, which differ only in the flag given to the dialog. The
// dialog starts from the selected entry itself, and a cancelled dialog leaves the list as it was.
void SettingsK8sWidget::_replace_selected(bool change_password) {
  const int i = _selected_cluster_index();
  // The index is checked against the list as well as against -1: with 2 entries, index 1 passes (2
  // < 2 is false) and index 2 stops here (2 < 3).
  if (i < 0 || !ks8_config_list || ks8_config_list->size() < i + 1) return;
  const K8sConfigPtr changed = _run_login_dialog(ks8_config_list->at(i), {}, change_password, false);
  if (!changed) return;
  (*ks8_config_list)[i] = changed;
  refresh_ui();
}

void SettingsK8sWidget::_on_change_password() { _replace_selected(true); }

void SettingsK8sWidget::_on_edit_k8s_cluster_config() { _replace_selected(false); }

void SettingsK8sWidget::_on_delete_k8s_cluster_config() {
  const int i = _selected_cluster_index();
  if (i < 0 || !ks8_config_list || i >= ks8_config_list->size()) return;
  // The account leaves the panel's list at once, without a question, but the manager hears of it
  // only through save(). The rows are rebuilt next, since every entry after i has moved up by one.
  ks8_config_list->removeAt(i);
  refresh_cluster_list_widget();
}
