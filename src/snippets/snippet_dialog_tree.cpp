// The snippets dialog's tree: binding, column sizes, scrolling to an item and the search while typing.
#include <QTreeView>

#include "snippets/snippet_dialog.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "ui_form_snippet_picker.h"

void SnippetDialog::bind_snippets_tree(const QList<SnippetTreeElement::Ptr>& elements) {
  QAbstractItemModel* old_model = ui->snippets_tree->model();
  ui->snippets_tree->setModel(new SnippetTreeModel(ui->snippets_tree, elements));
  // Each binding builds a model of its own; the one it replaces is no longer shown.
  if (old_model && old_model != snippet_tree_original_model) old_model->deleteLater();
  _resize_columns_to_navigate_tree_view_contents();
}

void SnippetDialog::_resize_columns_to_navigate_tree_view_contents() {
  ui->snippets_tree->resizeColumnToContents(SnippetTreeModel::COLUMN_INDEX_SNIPPET);
  ui->snippets_tree->resizeColumnToContents(SnippetTreeModel::COLUMN_INDEX_DESC);
}

void SnippetDialog::_on_tree_view_expand(const QModelIndex&) { _resize_columns_to_navigate_tree_view_contents(); }

void SnippetDialog::_make_tree_item_visible(const QModelIndex& index) {
  try {
    ui->snippets_tree->scrollTo(index, QAbstractItemView::EnsureVisible);
  } catch (...) {
    logger().error(QStringLiteral("Could not scroll tree view"), true);
  }
}

void SnippetDialog::_on_search_text_changed() {
  const QString search_text = ui->search_edit->text().toLower();
  if (search_text.size() < 3) {
    if (displaying_tree_subset) {
      bind_snippets_tree(snippet_tree_elements);
      displaying_tree_subset = false;
    }
    return;
  }
  displaying_tree_subset = true;
  bind_snippets_tree(_search_snippets(search_text));
}

QList<SnippetTreeElement::Ptr> SnippetDialog::_search_snippets(const QString& search_text) {
  const auto* model = snippet_tree_original_model ? snippet_tree_original_model
                                                  : qobject_cast<const SnippetTreeModel*>(ui->snippets_tree->model());
  QList<SnippetTreeElement::Ptr> out;
  if (!model) return out;
  for (const QModelIndex& hit : model->find_by_text(search_text)) {
    if (const auto* node = dynamic_cast<const SnippetTreeNode*>(TreeModel::get_node(hit))) out << node->element_ptr();
  }
  return out;
}
