#include "dialogs/k8s_launch_dialog.h"

#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "foundation/app_def.h"
#include "foundation/icon_manager.h"
#include "foundation/notifier.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/util/version_util.h"

using tavrixcore::CloudInstanceTypeDef;
using tavrixcore::InstanceTemplate;

namespace {

constexpr int NO_ORDER = -1000000;
const QString IMAGE_PREFIX = QStringLiteral("tavrix");

// The last "/" segment of an image reference, tag included: a registry host's port or a "-" in the registry
// path is no part of it.
QString image_segment(const QString& id) { return id.mid(id.lastIndexOf(u'/') + 1); }

QString capitalised(const QString& text) { return text.left(1).toUpper() + text.mid(1).toLower(); }

QString number_text(double v) {
  if (std::isfinite(v) && v == std::trunc(v)) return QString::number(qint64(v));
  return QString::number(v);
}

}  // namespace

K8sLaunchDialog::K8sLaunchDialog(QWidget* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                                 std::optional<QList<InstanceTemplate>> instance_templates,
                                 std::optional<QList<CloudInstanceTypeDef>> instance_types, const QString& subtitle,
                                 bool highlight_subtitle, const QString& extension_requested)
    : TVXDialog(parent),
      region(std::move(region)),
      subtitle(subtitle),
      highlight_subtitle(highlight_subtitle),
      extension_requested(extension_requested),
      _instance_templates(std::move(instance_templates)),
      _instance_types(std::move(instance_types)),
      _common({.dialog = this}) {
  ui.setupUi(this);
  _common = LaunchDialogCommon::over_form(this, ui);
  _common.set_up_form();
  _create_event_handlers();
  _set_defaults();
  _load_instance_templates();
  _load_instance_types();
  _on_instance_type_changed();
  _adjust_auto_shutdown();
  _on_instance_template_changed();
  _handle_extras();
  _set_auto_node_name();
}

std::optional<InstanceTemplate> K8sLaunchDialog::selected_instance_template() const {
  return current_record<InstanceTemplate>(ui.instance_template_combobox);
}

std::optional<CloudInstanceTypeDef> K8sLaunchDialog::selected_instance_type() const {
  return current_record<CloudInstanceTypeDef>(ui.instance_type_combo);
}

std::optional<QString> K8sLaunchDialog::startup_script() const {
  const QString text = ui.startup_script_edit->toPlainText();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

QString K8sLaunchDialog::entered_name() const { return ui.name_edit->text(); }

void K8sLaunchDialog::_set_defaults() {
  ui.instance_type_warning_label->setText({});
  ui.instance_template_warning_label->setText({});
  ui.instance_details_label->setText({});
}

void K8sLaunchDialog::_create_event_handlers() {
  connect(ui.advanced_button, &QToolButton::pressed, this, [this] { _on_advanced_button(); });
  // OK accepts only through its own check.
  disconnect(ui.button_box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(ui.button_box, &QDialogButtonBox::accepted, this, [this] { _on_ok(); });
  connect(ui.instance_type_combo, &QComboBox::currentIndexChanged, this, [this] { _on_instance_type_changed(); });
  connect(ui.instance_template_combobox, &QComboBox::currentIndexChanged, this,
          [this] { _on_instance_template_changed(); });
}

void K8sLaunchDialog::_on_ok() {
  if (!selected_instance_type()) {
    alert_box.error(QStringLiteral("Please select cloud worker type"), {}, {}, {}, false, true);
    return;
  }
  _persist_auto_shutdown_minutes();
  accept();
}

void K8sLaunchDialog::_load_instance_templates() {
  if (!_instance_templates) return;
  ui.instance_template_combobox->clear();
  std::stable_sort(_instance_templates->begin(), _instance_templates->end(),
                   [](const InstanceTemplate& a, const InstanceTemplate& b) {
                     return a.order.value_or(NO_ORDER) > b.order.value_or(NO_ORDER);
                   });
  const auto app = tavrixcore::parse_version(AppDef::APP_VERSION);
  for (const InstanceTemplate& t : *_instance_templates) {
    const QString text = _get_instance_template_user_friendly_text(t);
    // A minimum that cannot be read stays listed: the version check refuses it with a warning.
    const auto min = tavrixcore::parse_version(t.min_app_version);
    if (min && app && QVersionNumber::compare(*min, *app) > 0) {
      logger().info(QStringLiteral("Skipping image ") + text + QStringLiteral(" since App version < min version ") +
                    t.min_app_version);
      notifier().show_status_bar(QStringLiteral("Skipping ") + text +
                                 QStringLiteral(" since the minimum supported app version is v") + t.min_app_version +
                                 QStringLiteral(". Please consider upgrading."));
      continue;
    }
    ui.instance_template_combobox->addItem(text, QVariant::fromValue(t));
  }
}

QString K8sLaunchDialog::_get_instance_template_user_friendly_text(const InstanceTemplate& instance_template) {
  const QString& id = instance_template.instance_template_id;
  const QString segment = image_segment(id);
  if (!id.contains(u'/') || !segment.startsWith(IMAGE_PREFIX)) return id;
  QString rest = segment.mid(IMAGE_PREFIX.size());
  if (rest.startsWith(u':')) return QStringLiteral("Core ") + rest.replace(u':', u'v');
  if (rest.startsWith(u'-')) rest.remove(0, 1);
  const qsizetype colon = rest.indexOf(u':');
  const QString tag = colon < 0 ? rest : rest.left(colon);
  const QString extension_name = QString(tag).replace(u'-', u' ').trimmed();
  const std::optional<QString> friendly = tavrixcore::TVXConnNames::get_name_with_str(extension_name);
  if (friendly && !tag.isEmpty()) {
    rest.replace(tag, *friendly);
  } else {
    logger().error(QStringLiteral("Could not get friendly name for ") + tag);
    rest = capitalised(rest);
  }
  return QStringLiteral("Core + ") + rest.replace(u':', QStringLiteral(" v"));
}

void K8sLaunchDialog::_load_instance_types() {
  if (!_instance_types) return;
  const QSignalBlocker blocker(ui.instance_type_combo);
  ui.instance_type_combo->clear();
  std::optional<CloudInstanceTypeDef> default_type;
  for (const CloudInstanceTypeDef& t : *_instance_types) {
    ui.instance_type_combo->addItem(t.instance_type, QVariant::fromValue(t));
    if (t.default_) default_type = t;
  }
  ui.instance_type_combo->addItem(USE_LARGER_CAPACITY);
  if (default_type) {
    const int index = ui.instance_type_combo->findText(default_type->instance_type);
    if (index != -1) ui.instance_type_combo->setCurrentIndex(index);
  }
}

void K8sLaunchDialog::_on_instance_type_changed() {
  _hide_instance_type_warning_message();
  QString details;
  if (const auto type = selected_instance_type()) {
    details = _get_instance_type_text(*type);
    if (type->gpu_cores > 0) _select_gpu_instance_template();
  } else if (ui.instance_type_combo->currentText() == USE_LARGER_CAPACITY) {
    details = QStringLiteral("Your current cloud setup does not offer larger capacity.<br/> Please <a href=\"") +
              ALTERNATIVES_URL.toHtmlEscaped() +
              QStringLiteral(
                  "\">check alternatives</a> for larger options, such as:<br/>4096+ GB memory, 128+ CPUs, "
                  "and parallel GPUs.");
  } else {
    details = QStringLiteral("Cloud Worker not available");
  }
  _update_ok_button();
  ui.instance_details_label->setText(details);
  adjustSize();
}

void K8sLaunchDialog::_update_ok_button() {
  ui.button_box->button(QDialogButtonBox::Ok)->setEnabled(selected_instance_type() && _template_acceptable);
}

QString K8sLaunchDialog::_get_instance_type_text(const CloudInstanceTypeDef& t) {
  const QString gpus = t.gpu_cores > 0 ? QString::number(qint64(t.gpu_cores)) : QStringLiteral("No");
  return QStringLiteral("&bull; ") + QString::number(t.cpu_cores) + QStringLiteral(" CPUs<br/>&bull; ") +
         number_text(t.memory_gb) + QStringLiteral("GB Memory<br/>&bull; ") + gpus + QStringLiteral(" GPUs");
}

void K8sLaunchDialog::_select_gpu_instance_template() {
  if (!advanced_options_on()) _on_advanced_button();
  if (const auto current = selected_instance_template(); current && current->is_gpu) return;
  for (int i = 0; i < ui.instance_template_combobox->count(); ++i) {
    const QVariant data = ui.instance_template_combobox->itemData(i);
    if (data.canConvert<InstanceTemplate>() && data.value<InstanceTemplate>().is_gpu) {
      ui.instance_template_combobox->setCurrentIndex(i);
      return;
    }
  }
}

std::optional<QString> K8sLaunchDialog::_get_extension_name(const InstanceTemplate& instance_template) {
  QString name = image_segment(instance_template.instance_template_id);
  if (const qsizetype colon = name.indexOf(u':'); colon >= 0) name.truncate(colon);
  const qsizetype dash = name.indexOf(u'-');
  if (dash < 0) return std::nullopt;
  return name.mid(dash + 1);
}

QString K8sLaunchDialog::_get_extension_friendly_name(const QString& extension) {
  if (const auto name = tavrixcore::TVXConnNames::get_name_with_str(extension))
    return *name + QStringLiteral(" connectivity");
  return QString(extension).replace(u'-', u' ').trimmed().toUpper();
}

void K8sLaunchDialog::_update_extensions(const InstanceTemplate& selected_instance_template) {
  ui.startup_script_edit->setPlainText(selected_instance_template.startup_script);
  extension = _get_extension_name(selected_instance_template);
  const bool has_script = !selected_instance_template.startup_script.isEmpty();
  QString summary;
  if (has_extension()) {
    summary = _get_extension_friendly_name(*extension).toHtmlEscaped();
    if (has_script) summary += QStringLiteral("<br/> with startup script");
  } else if (has_script) {
    summary = QStringLiteral("Has startup script");
  }
  ui.feature_summary_label->setText(summary);
  const bool show = has_extension() || has_script;
  ui.feature_title_label->setVisible(show);
  ui.feature_summary_label->setVisible(show);
  _set_auto_node_name();
}

void K8sLaunchDialog::_on_instance_template_changed() {
  if (const auto t = selected_instance_template()) {
    _compare_selected_version_with_app_version_and_warn_user();
    _update_extensions(*t);
  } else {
    _template_acceptable = true;
  }
  adjustSize();
}

void K8sLaunchDialog::_handle_extras() {
  if (!subtitle.isEmpty()) {
    ui.subtitle_label->setText(subtitle);
    ui.subtitle_label->setVisible(true);
    if (highlight_subtitle) highlight_widget(ui.subtitle_label, 5000);
  } else {
    ui.subtitle_label->setVisible(false);
  }
  if (extension_requested.isEmpty()) return;
  for (int i = 0; i < ui.instance_template_combobox->count(); ++i) {
    const QVariant data = ui.instance_template_combobox->itemData(i);
    if (!data.canConvert<InstanceTemplate>()) continue;
    if (_get_extension_name(data.value<InstanceTemplate>()) == extension_requested) {
      ui.instance_template_combobox->setCurrentIndex(i);
      return;
    }
  }
}

void K8sLaunchDialog::_set_auto_node_name() {
  QString name = WorkerNodeNamer::get_auto_node_name();
  if (has_extension()) name.replace(u'-', QStringLiteral("-") + *extension + QStringLiteral("-"));
  ui.name_edit->setText(name);
}
