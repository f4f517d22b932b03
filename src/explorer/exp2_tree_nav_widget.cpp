/*
 * Shows a directory tree that fills in step by step. Expanding a row whose element still needs its
 * children sends a load event with the element's key and uuid, and the listing comes back through
 * bind_elements, which finds the folder again by that uuid. Clicks and double-clicks also leave
 * through events, so the widget lists nothing itself. Rows are backed by shared elements that this
 * widget changes directly, after which the model has to be told. Paths are looked up by key,
 * listings and parents by uuid.
 */
#include "explorer/exp2_tree_nav_widget.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "models/tvx_directory_tree_model.h"
#include "models/tvx_directory_tree_node.h"
#include "models/tvx_tree_view.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "ui_form_tree_view_nav.h"

namespace {

// The element behind an index of a directory model; null for any other index.
TVXDirectoryTreeElement::Ptr element_at(const QModelIndex& index) {
  // The model check protects the static_cast below: an index from another kind of model would
  // carry a node of another type.
  if (!index.isValid() || !qobject_cast<const TVXDirectoryTreeModel*>(index.model())) return nullptr;
  auto* node = static_cast<TVXDirectoryTreeNode*>(TreeModel::get_node(index));
  return node ? node->element_ptr() : nullptr;
}

}  // namespace

Exp2TreeNavWidget::Exp2TreeNavWidget(QWidget* parent)
    : QWidget(parent), logger(&tavrixcore::log_manager_glbl().get_logger()), ui(new Ui_TreeViewNavForm) {
  ui->setupUi(this);
  _create_tree_view();
  _create_event_handlers();
  // The slots connected above use events when they run, not when they are connected. It must exist
  // before a model is bound, since bind_elements reports through it.
  events = std::make_unique<Exp2TreeNavWidgetEvents>();
}

// Defined here rather than in the header because the unique_ptr to the form needs the complete
// form type to delete it, and the header has just a forward declaration.
Exp2TreeNavWidget::~Exp2TreeNavWidget() = default;

void Exp2TreeNavWidget::_create_tree_view() {
  navigate_tree_view = new TVXTreeView(this);
  navigate_tree_view->setAutoScroll(false);
  navigate_tree_view->setObjectName(QStringLiteral("navigate_tree_view"));
  navigate_tree_view->setHeaderHidden(false);
  ui->exp2_tree_view_nav_widget_vl->addWidget(navigate_tree_view);
}

void Exp2TreeNavWidget::hide() { setVisible(false); }

void Exp2TreeNavWidget::display() { setVisible(true); }

void Exp2TreeNavWidget::_create_event_handlers() {
  connect(navigate_tree_view, &QTreeView::clicked, this, &Exp2TreeNavWidget::_on_tree_view_item_click);
  connect(navigate_tree_view, &QTreeView::expanded, this, &Exp2TreeNavWidget::_on_tree_view_expand);
  connect(navigate_tree_view, &QTreeView::doubleClicked, this, &Exp2TreeNavWidget::_on_tree_view_item_double_click);
}

void Exp2TreeNavWidget::_on_tree_view_item_double_click(const QModelIndex& index) {
  const ElementPtr element = element_at(index);
  // Folders are left out, since a double-click on them is not a pick; a single click reports them
  // like files. Rows with an empty key are ignored by both.
  if (element && !element->key.isEmpty() && !element->is_folder) events->on_nav_element_double_clicked(element);
}

void Exp2TreeNavWidget::_on_tree_view_expand(const QModelIndex& index) {
  const ElementPtr element = element_at(index);
  // Collapsing and expanding a folder again asks for a listing only while needs_load holds. The
  // columns are resized either way, because the rows that appear may be wider.
  if (element && element->needs_load()) _load_elements(element->key, element->uuid);
  _resize_columns_to_navigate_tree_view_contents();
}

void Exp2TreeNavWidget::_load_elements(const QString& prefix, const QString& element_uuid) {
  events->on_load_elements(prefix, element_uuid);
}

void Exp2TreeNavWidget::_item_selected(const ElementPtr& element) { events->on_nav_element_selected(element); }

void Exp2TreeNavWidget::_on_tree_view_item_click(const QModelIndex& index) {
  const ElementPtr element = element_at(index);
  if (element && !element->key.isEmpty()) _item_selected(element);
}

Exp2TreeNavWidget::ElementPtr Exp2TreeNavWidget::selected_element() const {
  const ElementPtr element = element_at(navigate_tree_view->currentIndex());
  return element && !element->disabled ? element : nullptr;
}

Exp2TreeNavWidget::ElementPtr Exp2TreeNavWidget::parent_element(const ElementPtr& element) const {
  TVXDirectoryTreeModel* m = model();
  if (!m || !element) return nullptr;
  const std::optional<QModelIndex> index = m->find_by_uuid(element->uuid);
  // A top-level row has an invalid parent index, which element_at turns into null.
  return index ? element_at(index->parent()) : nullptr;
}

TVXDirectoryTreeModel* Exp2TreeNavWidget::model() const {
  return qobject_cast<TVXDirectoryTreeModel*>(navigate_tree_view->model());
}

bool Exp2TreeNavWidget::bind_elements(const QList<ElementPtr>& elements,
                                      const std::optional<QString>& parent_element_uuid) {
  // An empty uuid counts as no parent, so the elements replace the whole tree.
  if (!parent_element_uuid || parent_element_uuid->isEmpty()) {
    QAbstractItemModel* old = navigate_tree_view->model();
    navigate_tree_view->setModel(new TVXDirectoryTreeModel(navigate_tree_view, elements));
    // Qt's setModel does not delete the model it replaces, so the old one is released here if the
    // view owns it. deleteLater waits for the event loop, which lets a slot still using that
    // model's indexes finish first.
    if (old && old->parent() == navigate_tree_view) old->deleteLater();
  } else {
    TVXDirectoryTreeModel* m = model();
    const std::optional<QModelIndex> index = m ? m->find_by_uuid(*parent_element_uuid) : std::nullopt;
    const ElementPtr element = index ? element_at(*index) : nullptr;
    if (!element) {
      logger->debug(QStringLiteral("Dropped a listing for an element no longer in the tree: ") + *parent_element_uuid);
      return false;
    }
    // The flag is set for an empty listing too, so a folder without children still counts as
    // loaded. Element and model are updated together to keep the two in step.
    element->sub_elements = elements;
    element->children_loaded = true;
    m->refresh_children(*index, elements);
  }
  _resize_columns_to_navigate_tree_view_contents();
  // Sent for a new top level and for a folder's children alike. A dropped listing has returned
  // above, so listeners waiting for completion hear nothing in that case.
  events->on_load_completed();
  return true;
}

void Exp2TreeNavWidget::_resize_columns_to_navigate_tree_view_contents() {
  navigate_tree_view->resizeColumnToContents(TVXDirectoryTreeModel::COLUMN_INDEX_NAME);
  navigate_tree_view->resizeColumnToContents(TVXDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED);
  navigate_tree_view->resizeColumnToContents(TVXDirectoryTreeModel::COLUMN_INDEX_SIZE);
}

QString Exp2TreeNavWidget::root_path() const {
  const TVXDirectoryTreeModel* m = model();
  if (m && !m->root_elements.isEmpty() && !m->root_elements.first()->prefix.isEmpty())
    return m->root_elements.first()->prefix;
  return QStringLiteral("/");
}

std::optional<QModelIndex> Exp2TreeNavWidget::_find_by_key(const QString& key) const {
  const TVXDirectoryTreeModel* m = model();
  return m ? m->find_by_key(key) : std::nullopt;
}

bool Exp2TreeNavWidget::go_to_path(const QString& path) {
  const std::optional<QModelIndex> index = _find_by_key(path);
  if (!index) return false;
  // Expanding a collapsed row emits expanded, which runs _on_tree_view_expand and so requests the
  // listing. The result true means that the element was found, not that its children have arrived.
  navigate_tree_view->expand(*index);
  return true;
}

void Exp2TreeNavWidget::scroll_to_path(const QString& path) {
  if (const std::optional<QModelIndex> index = _find_by_key(path))
    navigate_tree_view->scrollTo(*index, QAbstractItemView::EnsureVisible);
}

void Exp2TreeNavWidget::delete_element(const QString& key) {
  const std::optional<QModelIndex> index = _find_by_key(key);
  if (!index) return;
  // The index came from model() through _find_by_key, so the model cannot be null here.
  model()->delete_node(*index);
  // The view would move the highlight to a neighbour the page never heard of; nothing stays selected instead.
  if (QItemSelectionModel* selection = navigate_tree_view->selectionModel()) selection->clear();
}

void Exp2TreeNavWidget::set_total_rows(const QString& key, std::optional<qint64> total_rows) {
  // A missing count is ignored rather than stored, so it does not erase a count set earlier.
  if (key.isEmpty() || !total_rows) return;
  TVXDirectoryTreeModel* m = model();
  if (!m) {
    logger->error(QStringLiteral("model is not TVXDirectoryTreeModel or is none"));
    return;
  }
  const std::optional<QModelIndex> index = m->find_by_key(key);
  const ElementPtr element = index ? element_at(*index) : nullptr;
  if (!element) {
    logger->error(QStringLiteral("model index for TVXDirectoryTreeModel is none"));
    return;
  }
  element->total_rows = total_rows;
  // The count was written straight into the shared element, which the view cannot notice by
  // itself.
  m->reset_data();
}
