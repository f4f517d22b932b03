#include "dialogs/cloud_launch_dialog.h"

#include <QIntValidator>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "foundation/icon_manager.h"
#include "tavrixcore/cloud_def/cloud_instance_family.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"

using tavrixcore::CloudInstanceFamily;
using tavrixcore::CloudInstanceTypeDef;
using tavrixcore::InstanceTemplate;

namespace {

// A whole number without its ".0"; any other number as it is.
QString number_text(double v) {
  if (std::isfinite(v) && v == std::trunc(v)) return QString::number(qint64(v));
  return QString::number(v);
}

QString gpu_model(const QString& instance_type) {
  if (instance_type.startsWith(u"g4")) return QStringLiteral("Nvidia T4");
  if (instance_type.startsWith(u"g5")) return QStringLiteral("Nvidia A10");
  if (instance_type.startsWith(u"p3")) return QStringLiteral("Nvidia V100");
  if (instance_type.startsWith(u"p4")) return QStringLiteral("Nvidia A100");
  return QStringLiteral(" ");
}

}  // namespace

CloudLaunchDialog::CloudLaunchDialog(QWidget* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                                     std::optional<QList<InstanceTemplate>> instance_templates)
    : TVXDialog(parent),
      region(std::move(region)),
      _instance_templates(std::move(instance_templates)),
      _common({.dialog = this}) {
  ui.setupUi(this);
  _common = LaunchDialogCommon::over_form(this, ui);
  _common.set_up_form();
  _create_constraints();
  _set_defaults();
  _load_instance_families();
  _set_auto_node_name();
  _adjust_auto_shutdown();
  _create_event_handlers();
  _on_instance_family_changed();
  _on_instance_template_changed();
}

std::optional<CloudInstanceTypeDef> CloudLaunchDialog::selected_cloud_instance_type_def() const {
  return current_record<CloudInstanceTypeDef>(ui.instance_type_combo);
}

std::optional<InstanceTemplate> CloudLaunchDialog::selected_instance_template() const {
  return current_record<InstanceTemplate>(ui.instance_template_combobox);
}

std::optional<int> CloudLaunchDialog::entered_disk_size() const {
  bool ok = false;
  const int size = ui.disk_size_edit->text().toInt(&ok);
  if (!ok) return std::nullopt;
  return size;
}

QString CloudLaunchDialog::entered_name() const { return ui.name_edit->text(); }

void CloudLaunchDialog::_create_constraints() { ui.disk_size_edit->setValidator(new QIntValidator(0, 999, this)); }

void CloudLaunchDialog::_set_defaults() {
  ui.instance_type_warning_label->setText({});
  ui.instance_template_warning_label->setText({});
  ui.instance_details_label->setText({});
  ui.disk_size_edit->setText(QString::number(core_conf().cloud__default_cpu_node_disk_size.get()));
}

void CloudLaunchDialog::_load_instance_families() {
  for (const CloudInstanceFamily family : tavrixcore::CloudInstanceFamily_to_list())
    ui.instance_family_combo->addItem(tavrixcore::value(family), QVariant::fromValue(family));
}

void CloudLaunchDialog::_create_event_handlers() {
  connect(ui.advanced_button, &QToolButton::pressed, this, [this] { _on_advanced_button(); });
  // OK accepts only through its own check.
  disconnect(ui.button_box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(ui.button_box, &QDialogButtonBox::accepted, this, [this] { _on_ok(); });
  connect(ui.instance_type_combo, &QComboBox::currentIndexChanged, this, [this] { _on_instance_type_changed(); });
  connect(ui.instance_family_combo, &QComboBox::currentIndexChanged, this, [this] { _on_instance_family_changed(); });
  connect(ui.instance_template_combobox, &QComboBox::currentIndexChanged, this,
          [this] { _on_instance_template_changed(); });
}

void CloudLaunchDialog::_on_instance_family_changed() {
  const QVariant data = ui.instance_family_combo->currentData();
  if (!data.canConvert<CloudInstanceFamily>()) return;
  _load_instance_types(tavrixcore::CloudInstances::filter(data.value<CloudInstanceFamily>(), region->name,
                                                          core_conf().development_settings__use_development_ami));
  _on_instance_type_changed();
}

void CloudLaunchDialog::_load_instance_types(const QList<CloudInstanceTypeDef>& instance_types) {
  const QSignalBlocker blocker(ui.instance_type_combo);
  ui.instance_type_combo->clear();
  std::optional<CloudInstanceTypeDef> default_type;
  for (const CloudInstanceTypeDef& t : instance_types) {
    if (t.cloud.toLower().startsWith(u"local")) continue;
    ui.instance_type_combo->addItem(_get_instance_type_text(t), QVariant::fromValue(t));
    if (tavrixcore::CoreDef::DEBUG && t.instance_type == u"t3.small")
      default_type = t;
    else if (t.instance_type == u"m5.large")
      default_type = t;
  }
  if (default_type) {
    const int index = ui.instance_type_combo->findData(QVariant::fromValue(*default_type));
    if (index != -1) ui.instance_type_combo->setCurrentIndex(index);
  }
}

void CloudLaunchDialog::_on_instance_type_changed() {
  _hide_instance_type_warning_message();
  QString details = QStringLiteral("<ul><li>Cloud Worker not available</li></ul>");
  if (const auto type = selected_cloud_instance_type_def()) {
    ui.disk_size_edit->setText(QString::number(type->gpu_cores > 0
                                                   ? core_conf().cloud__default_gpu_node_disk_size.get()
                                                   : core_conf().cloud__default_cpu_node_disk_size.get()));
    _populate_instance_template_combobox();
    details = _get_instance_type_text(*type, true);
  }
  ui.instance_details_label->setText(details);
  adjustSize();
}

QString CloudLaunchDialog::_get_instance_type_text(const CloudInstanceTypeDef& t, bool long_text) {
  const QString power = number_text(t.power);
  if (!long_text) return power + QStringLiteral("x | ") + t.instance_type;
  const QString name = t.instance_type.toHtmlEscaped();
  QString text = QStringLiteral("<ul><li><b>") + power + QStringLiteral("x power ") + name +
                 QStringLiteral("</b></li><li>") + QString::number(t.cpu_cores) + QStringLiteral(" Intel vCPUs</li>");
  if (t.gpu_cores > 0)
    text += QStringLiteral("<li>") + QString::number(t.gpu_cores) + QStringLiteral(" ") +
            gpu_model(t.instance_type).toHtmlEscaped() + QStringLiteral(" GPU") +
            (t.gpu_cores > 1 ? QStringLiteral("s") : QString()) + QStringLiteral("</li>");
  text += QStringLiteral("<li>") + number_text(t.memory_gb) + QStringLiteral("GB Memory</li>");
  if (t.local_ssd != 0)
    text += QStringLiteral("<li>") + QString::number(t.local_ssd) + QStringLiteral("GB ") +
            (t.power > 4 ? QStringLiteral("fast & ") : QString()) + QStringLiteral("temporary SSD storage</li>");
  QString network = t.network;
  if (network.startsWith(u'~')) network.replace(u'~', QStringLiteral("Up to "));
  text += QStringLiteral("<li>") + network.toHtmlEscaped() + QStringLiteral("Gb network bandwidth</li></ul>");
  return text;
}

void CloudLaunchDialog::_on_ok() {
  _hide_instance_type_warning_message();
  if (!selected_cloud_instance_type_def()) {
    alert_box.error(QStringLiteral("Please select a Cloud Worker type"), {}, {}, {}, false, true);
    return;
  }
  _persist_auto_shutdown_minutes();
  accept();
}

std::optional<QList<InstanceTemplate>> CloudLaunchDialog::_get_prepared_instance_templates() const {
  if (!_instance_templates || _instance_templates->isEmpty()) return std::nullopt;
  const auto type = selected_cloud_instance_type_def();
  const bool gpu = type && type->gpu_cores > 0;
  QList<InstanceTemplate> out;
  for (const InstanceTemplate& t : *_instance_templates)
    if (t.is_gpu == gpu) out.append(t);
  std::stable_sort(out.begin(), out.end(), [](const InstanceTemplate& a, const InstanceTemplate& b) {
    return a.created_date > b.created_date;
  });
  return out;
}

void CloudLaunchDialog::_populate_instance_template_combobox() {
  ui.instance_template_combobox->clear();
  const auto templates = _get_prepared_instance_templates();
  if (!templates) return;
  for (const InstanceTemplate& t : *templates)
    ui.instance_template_combobox->addItem(t.friendly_name, QVariant::fromValue(t));
}

void CloudLaunchDialog::_on_instance_template_changed() {
  if (selected_instance_template()) _compare_selected_version_with_app_version_and_warn_user();
  adjustSize();
}

void CloudLaunchDialog::_set_auto_node_name() { ui.name_edit->setText(WorkerNodeNamer::get_auto_node_name()); }
