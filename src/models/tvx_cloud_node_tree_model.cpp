/*
 * Supplies the cells, icons and colours of the worker table. Display values come from a column
 * table that the base class reads by index, and all other roles arrive in _role_data. Icon and
 * text colour both follow the element's state, with the ready flag splitting RUNNING into two
 * looks. The model only reads the texts prepared by the element and formats no figures itself.
 */
#include "models/tvx_cloud_node_tree_model.h"

#include <QBrush>
#include <QColor>
#include <QIcon>

#include "foundation/icon_manager.h"

using tavrixcore::NodeState;

namespace {

// A missing text becomes an invalid QVariant, which views show as an empty cell.
QVariant text_or_none(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

// A RUNNING worker that is not ready shares the orange icon with the states before it. The switch
// has no default, so a compiler can warn when a new state is not handled.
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
  // Reached only for a value outside the cases above; the cell then has no icon.
  return {};
}

// Groups the states almost like state_icon, but sets the two stopping states apart from STOPPED,
// which shares gray with TERMINATED. A new state needs a case in both functions.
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

const QList<TVXCloudNodeTreeModel::Column>& TVXCloudNodeTreeModel::_columns() const {
  // The position in this list is the column number, so the order must match the COLUMN_INDEX
  // constants in the header. The list is built on the first call and shared by all instances, and
  // its functions capture nothing because display is a plain function pointer. A GPU count of 0
  // gives an empty text, whereas a CPU count of 0 is shown.
  static const QList<Column> columns{
      {HEADER_COLUMN_STATE_TEXT, [](const Element& e) -> QVariant { return tavrixcore::value(e.state); }},
      {HEADER_COLUMN_READY_TEXT, [](const Element& e) -> QVariant { return e.ready_text; }},
      {HEADER_COLUMN_NAME_TEXT, [](const Element& e) -> QVariant { return e.name; }},
      {HEADER_COLUMN_TYPE_TEXT, [](const Element& e) -> QVariant { return e.instance_type; }},
      {HEADER_COLUMN_CPU_CORES_TEXT, [](const Element& e) -> QVariant { return e.cpu_cores; }},
      {HEADER_COLUMN_GPU_CORES_TEXT,
       [](const Element& e) { return e.gpu_cores > 0 ? QVariant(e.gpu_cores) : QVariant(QString()); }},
      {HEADER_COLUMN_TOTAL_MEM_TEXT, [](const Element& e) { return text_or_none(e.total_mem_text); }},
      {HEADER_COLUMN_FREE_MEM_TEXT, [](const Element& e) { return text_or_none(e.free_mem_text); }},
      {HEADER_COLUMN_FREE_MEM_PERCENTAGE_TEXT,
       [](const Element& e) { return text_or_none(e.free_memory_percentage_text); }},
      {HEADER_COLUMN_DISK_TOTAL_TEXT, [](const Element& e) { return text_or_none(e.disk_total_text); }},
      {HEADER_COLUMN_DISK_FREE_TEXT, [](const Element& e) { return text_or_none(e.disk_free_text); }},
      {HEADER_COLUMN_DISK_FREE_PERCENTAGE_TEXT,
       [](const Element& e) { return text_or_none(e.disk_free_percentage_text); }},
      {HEADER_COLUMN_WORKERS_TEXT, [](const Element& e) { return e.workers ? QVariant(*e.workers) : QVariant(); }},
      {HEADER_COLUMN_MAX_WORKERS_TEXT,
       [](const Element& e) { return e.max_workers ? QVariant(*e.max_workers) : QVariant(); }},
      {HEADER_COLUMN_INSTANCE_ID_TEXT, [](const Element& e) -> QVariant { return e.instance_id; }},
  };
  return columns;
}

QVariant TVXCloudNodeTreeModel::_role_data(const Element& e, int column, int role) const {
  switch (role) {
    case Qt::WhatsThisRole:
      // This is the text find_by_uuid searches.
      return e.uuid;
    case Qt::DecorationRole:
      return column == COLUMN_INDEX_STATE ? state_icon(e) : QVariant();
    case Qt::ForegroundRole:
      // Compares the unrounded figure: 9.6 is displayed as 10 but still turns red, while exactly
      // 10.0 keeps the state colour. Only this one cell is affected.
      if (column == COLUMN_INDEX_DISK_FREE_PERCENTAGE && e.disk_free_percentage && *e.disk_free_percentage < 10.0)
        return QBrush(QColor(QStringLiteral("red")));
      // Does not depend on the column, so the whole row takes the state's colour.
      return QBrush(QColor(QLatin1String(state_colour(e))));
    default:
      return {};
  }
}
