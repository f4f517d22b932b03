/*
 * Fills a combo box with workers and command entries and turns picks into events. The item data
 * tells the entries apart: a shared CloudNode pointer for a worker, a text marker for the others,
 * and node_of() is the one place that separates them. bind_nodes() rebuilds the entries with the
 * combo's signals blocked and then announces once, while a user's pick goes through
 * _on_selected_cloud_node_changed().
 */
#include "explorer/exp2_worker_node_widget.h"

#include <QMetaType>
#include <QVariant>
#include <exception>

#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/frame/value_text.h"
#include "ui_form_explorer_node.h"

namespace {

using NodePtr = Exp2WorkerNodeWidget::NodePtr;

const QString HELP_PICTURE = QStringLiteral(":/rc/img/toolbar/cloud.png");

// "Worker-1 (3.5GB free memory)"; a worker not measured yet says so in place of a figure.
QString entry_text(const tavrixcore::CloudNode& node) {
  const std::optional<double> free_gb = node.free_mem_gb();
  if (!free_gb) return node.name() + QStringLiteral(" (free memory not measured yet)");
  return node.name() + QStringLiteral(" (") + tavrixcore::float_text(*free_gb) + QStringLiteral("GB free memory)");
}

// The type is compared exactly, so a text marker, or the invalid value of a combo without a
// current entry, gives null and no conversion is tried.
NodePtr node_of(const QVariant& data) {
  return data.metaType() == QMetaType::fromType<NodePtr>() ? data.value<NodePtr>() : nullptr;
}

}  // namespace

Exp2WorkerNodeWidget::Exp2WorkerNodeWidget(QWidget* parent)
    : QWidget(parent),
      logger(&tavrixcore::log_manager_glbl().get_logger()),
      ui(new Ui_ExplorerNodeForm),
      alert_box(std::make_unique<MsgBox>(this)),
      icons(&icons_glbl()) {
  qRegisterMetaType<NodePtr>();
  // setupUi() creates the combo and the help button, so it must run before _combo is taken and the
  // handlers are connected.
  ui->setupUi(this);
  _combo = ui->worker_node_combo;
  _create_event_handlers();
}

Exp2WorkerNodeWidget::~Exp2WorkerNodeWidget() = default;

void Exp2WorkerNodeWidget::_create_event_handlers() {
  connect(ui->worker_node_combo, &QComboBox::currentIndexChanged, this,
          &Exp2WorkerNodeWidget::_on_selected_cloud_node_changed);
  connect(ui->cloud_worker_help_button, &QToolButton::clicked, this,
          &Exp2WorkerNodeWidget::_on_cloud_worker_help_button);
}

// Disabling stops only the user; setCurrentIndex() still works from code, so refills can select
// the worker. Nothing is selected until the next bind_nodes().
void Exp2WorkerNodeWidget::set_constant_node(const QString& node_uuid) {
  _constant_node_uuid = node_uuid;
  ui->worker_node_combo->setEnabled(false);
}

void Exp2WorkerNodeWidget::bind_nodes(const QList<NodePtr>& node_list, const QString& extension_name) {
  if (!_combo) {
    logger->warning(
        QStringLiteral("worker_node_combo underlying c/c++ object is deleted. Please make sure threads/events are "
                       "handled correctly"));
    return;
  }
  QComboBox* combo = _combo;
  // Refilling reaches subscribers only through the one event below, also when a step fails.
  combo->blockSignals(true);
  std::exception_ptr failure;
  try {
    // Read before clear(), which discards the item data. The shared pointer keeps the worker alive
    // during the rebuild.
    const NodePtr current_node = get_current_node();
    NodePtr first_node;
    combo->clear();
    combo->addItem(icons->cloud_icon, QStringLiteral("Please select"), PLEASE_SELECT);
    for (const NodePtr& node : node_list) {
      if (!node || !node->ready()) continue;
      combo->addItem(icons->cloud_icon, entry_text(*node), QVariant::fromValue(node));
      // The name decides only the preselection, not the listing: with "spark" and the ready
      // workers "Worker-1" and "Spark-2", both get entries and "Spark-2" becomes first_node.
      const bool qualifies = extension_name.isEmpty() || node->name().contains(extension_name, Qt::CaseInsensitive);
      if (qualifies && !first_node) first_node = node;
    }
    combo->addItem(icons->launch_icon(), QStringLiteral("Start New Worker"), LAUNCH_NEW);
    combo->addItem(icons->reload_icon(), QStringLiteral("Reload Workers"), RELOAD);

    // The branch depends on whether a worker was current, not on whether it is still listed. If A
    // was current and only B is ready now, no entry matches A and the combo stays on "Please
    // select", the entry it took as the first one added.
    if (current_node)
      _set_current_node(current_node->uuid());
    else if (_constant_node_uuid && !_constant_node_uuid->isEmpty())
      _set_current_node(*_constant_node_uuid);
    else if (first_node)
      _set_current_node(first_node->uuid());
  } catch (...) {
    // The failure is held back so that the signals are unblocked and the event is sent before the
    // caller sees it; otherwise the combo would stay silent for good.
    failure = std::current_exception();
  }
  combo->blockSignals(false);
  events.on_worker_node_changed();
  if (failure) std::rethrow_exception(failure);
}

NodePtr Exp2WorkerNodeWidget::get_current_node() const {
  if (!_combo) return nullptr;
  return node_of(_combo->currentData());
}

// bind_nodes() calls this with signals blocked. Without that, setCurrentIndex() would run the
// selection handler and announce the change a second time.
void Exp2WorkerNodeWidget::_set_current_node(const QString& node_uuid) {
  QComboBox* combo = ui->worker_node_combo;
  for (int i = 0; i < combo->count(); ++i) {
    const NodePtr node = node_of(combo->itemData(i));
    if (node && node->uuid() == node_uuid) combo->setCurrentIndex(i);
  }
}

void Exp2WorkerNodeWidget::_on_selected_cloud_node_changed() {
  const QVariant data = ui->worker_node_combo->currentData();
  if (node_of(data)) {
    events.on_worker_node_changed();
    return;
  }
  // A command entry stays current after its pick, so get_current_node() is null until a worker is
  // selected. A combo emptied of entries has no data and matches no marker, so it ends in the last
  // branch as a changed worker.
  const QString value = data.toString();
  if (value == PLEASE_SELECT) return;
  if (value == LAUNCH_NEW)
    events.on_launch_new_requested();
  else if (value == RELOAD)
    events.on_reload_worker_node_requested();
  else
    events.on_worker_node_changed();
}

void Exp2WorkerNodeWidget::_on_cloud_worker_help_button() {
  // The button's tooltip doubles as the dialog's text, so changing one changes the other.
  alert_box->information(ui->cloud_worker_help_button->toolTip(), QString(), HELP_TITLE, std::nullopt, HELP_PICTURE);
}
