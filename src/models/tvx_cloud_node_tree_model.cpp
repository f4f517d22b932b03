#include "models/tvx_cloud_node_tree_model.h"

#include <QBrush>
#include <QColor>
#include <QIcon>

#include "foundation/icon_manager.h"

using tavrixcore::NodeState;

namespace {

QVariant text_or_none(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

QVariant state_icon(const TVXCloudNodeTreeElement& e) {
  auto& icons = icons_glbl();
  switch (e.state) {
    case NodeState::RUNNING:
      return e.ready ? icons.start_icon() : icons.start_orange_icon();
    case NodeState::PENDING:
    case NodeState::STARTING:
    case NodeState::CAPACITY_NOT_AVAILABLE:
      return icons.start_orange_icon();
    case NodeState::STOPPING:
    case NodeState::SHUTTING_DOWN:
    case NodeState::STOPPED:
      return icons.stop_icon();
    case NodeState::TERMINATED:
      return icons.terminate_icon();
  }
  return {};
}

const char* state_colour(const TVXCloudNodeTreeElement& e) {
  switch (e.state) {
    case NodeState::RUNNING:
      return e.ready ? "green" : "orange";
    case NodeState::PENDING:
    case NodeState::STARTING:
    case NodeState::CAPACITY_NOT_AVAILABLE:
      return "orange";
    case NodeState::STOPPING:
    case NodeState::SHUTTING_DOWN:
      return "darkGray";
    case NodeState::STOPPED:
    case NodeState::TERMINATED:
      return "gray";
  }
  return "gray";
}

}  // namespace

int TVXCloudNodeTreeModel::columnCount(const QModelIndex&) const { return COLUMN_COUNT; }

QVariant TVXCloudNodeTreeModel::data(const QModelIndex& index, int role) const {
  const auto* element = _element_at(index);
  if (!element) return {};
  const auto& e = *element;
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case COLUMN_INDEX_STATE:
          return tavrixcore::value(e.state);
        case COLUMN_INDEX_READY:
          return e.ready_text;
        case COLUMN_INDEX_NAME:
          return e.name;
        case COLUMN_INDEX_TYPE:
          return e.instance_type;
        case COLUMN_INDEX_CPU_CORES:
          return e.cpu_cores;
        case COLUMN_INDEX_GPU_CORES:
          return e.gpu_cores > 0 ? QVariant(e.gpu_cores) : QVariant(QString());
        case COLUMN_INDEX_TOTAL_MEM:
          return text_or_none(e.total_mem_text);
        case COLUMN_INDEX_FREE_MEM:
          return text_or_none(e.free_mem_text);
        case COLUMN_INDEX_FREE_MEM_PERCENTAGE:
          return text_or_none(e.free_memory_percentage_text);
        case COLUMN_INDEX_DISK_TOTAL:
          return text_or_none(e.disk_total_text);
        case COLUMN_INDEX_DISK_FREE:
          return text_or_none(e.disk_free_text);
        case COLUMN_INDEX_DISK_FREE_PERCENTAGE:
          return text_or_none(e.disk_free_percentage_text);
        case COLUMN_INDEX_WORKERS:
          return e.workers ? QVariant(*e.workers) : QVariant();
        case COLUMN_INDEX_MAX_WORKERS:
          return e.max_workers ? QVariant(*e.max_workers) : QVariant();
        case COLUMN_INDEX_INSTANCE_ID:
          return e.instance_id;
        default:
          return {};
      }
    case Qt::WhatsThisRole:
      return e.uuid;
    case Qt::DecorationRole:
      return index.column() == COLUMN_INDEX_STATE ? state_icon(e) : QVariant();
    case Qt::ForegroundRole:
      if (index.column() == COLUMN_INDEX_DISK_FREE_PERCENTAGE && e.disk_free_percentage &&
          *e.disk_free_percentage < 10.0)
        return QBrush(QColor(QStringLiteral("red")));
      return QBrush(QColor(QLatin1String(state_colour(e))));
    default:
      return {};
  }
}

QVariant TVXCloudNodeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const QStringList headers{
      HEADER_COLUMN_STATE_TEXT,      HEADER_COLUMN_READY_TEXT,       HEADER_COLUMN_NAME_TEXT,
      HEADER_COLUMN_TYPE_TEXT,       HEADER_COLUMN_CPU_CORES_TEXT,   HEADER_COLUMN_GPU_CORES_TEXT,
      HEADER_COLUMN_TOTAL_MEM_TEXT,  HEADER_COLUMN_FREE_MEM_TEXT,    HEADER_COLUMN_FREE_MEM_PERCENTAGE_TEXT,
      HEADER_COLUMN_DISK_TOTAL_TEXT, HEADER_COLUMN_DISK_FREE_TEXT,   HEADER_COLUMN_DISK_FREE_PERCENTAGE_TEXT,
      HEADER_COLUMN_WORKERS_TEXT,    HEADER_COLUMN_MAX_WORKERS_TEXT, HEADER_COLUMN_INSTANCE_ID_TEXT};
  if (section < 0 || section >= headers.size()) return {};
  return headers[section];
}
