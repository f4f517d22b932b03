// Construction, the library, tree clicks, the details pane, OK and the step.
#include "snippets/snippet_dialog.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTimer>

#include "foundation/app_def.h"
#include "foundation/icon_manager.h"
#include "shell/tab.h"
#include "snippets/snippet_step.h"
#include "snippets/snippet_texts.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"
#include "ui_form_snippet_param.h"
#include "ui_form_snippet_picker.h"
#include "widgets/tvx_python_highlighter.h"

using namespace tavrixcore;

namespace {

SnippetTreeElement::Ptr snippet_element(const SnippetMeta& meta) {
  return std::make_shared<SnippetTreeElement>(meta.name_for_users, SnippetTreeElementType::SNIPPET,
                                              QList<SnippetTreeElement::Ptr>{}, meta);
}

// The whole file as UTF-8 with "\n" line ends; throws naming the file.
QString read_utf8_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    throw Error(QStringLiteral("Could not read the snippet file %1: %2").arg(path, f.errorString()));
  const QByteArray bytes = f.readAll();
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(bytes);
  if (decoder.hasError()) throw Error(QStringLiteral("The snippet file %1 is not UTF-8 text").arg(path));
  return text;
}

}  // namespace

SnippetDialog::SnippetDialog(QWidget* parent, Tab* parent_datasheet_tab, DataFramePtr df)
    : TVXDialog(parent), ui(std::make_unique<Ui_SnippetsDialog>()) {
  ui->setupUi(this);
  setWindowIcon(icons().snippets_icon());
  ui->snippets_tree->setStyleSheet(QStringLiteral("QTreeView::item { padding: 2px 0; }"));
  this->parent_datasheet_tab = parent_datasheet_tab;
  this->df = std::move(df);
  _connect_events();
  _initial_view();
}

SnippetDialog::~SnippetDialog() = default;

void SnippetDialog::_connect_events() {
  connect(ui->buttonBox, &QDialogButtonBox::accepted, this, [this] { _on_ok(); });
  connect(ui->buttonBox, &QDialogButtonBox::rejected, this, [this] { _on_cancel(); });
  connect(ui->view_code_button, &QToolButton::pressed, this, [this] { _on_view_code_button(); });
  connect(ui->snippets_tree, &QTreeView::expanded, this, [this](const QModelIndex& i) { _on_tree_view_expand(i); });
  connect(ui->snippets_tree, &QTreeView::clicked, this, [this](const QModelIndex& i) { _on_tree_view_item_click(i); });
  connect(ui->test_button, &QPushButton::clicked, this, [this] { _on_test(); });
  connect(ui->test_back_button, &QPushButton::clicked, this, [this] { _on_test_back_button(); });
  connect(ui->customize_snippet_button, &QPushButton::clicked, this, [this] { _on_customize_snippet(); });
  connect(ui->new_snippet_button, &QPushButton::clicked, this, [this] { _on_new_snippet(); });
  connect(ui->search_edit, &QLineEdit::textChanged, this, [this] { _on_search_text_changed(); });
}

void SnippetDialog::_initial_view() {
  change_font_size(ui->view_code_button, {.increment_size = 1, .is_bold = true});
  change_font_size(ui->code_edit, {.increment_size = 1});
  for (QWidget* w : {static_cast<QWidget*>(ui->test_table_view), static_cast<QWidget*>(ui->snippet_groupbox),
                     static_cast<QWidget*>(ui->code_container_groupbox), static_cast<QWidget*>(ui->code_edit),
                     ui->snippet_actions_widget, static_cast<QWidget*>(ui->test_back_button)})
    w->hide();
  // Parented to the document, so it lives as long as the editor.
  new TVXPythonHighlighter(ui->code_edit->document());
  snippet_tree_elements = _generate_snippet_elements();
  snippet_tree_original_model = new SnippetTreeModel(this, snippet_tree_elements);
  bind_snippets_tree(snippet_tree_elements);
  set_ok_button_enabled(false);
  ui->test_table_view->setContentsMargins(0, 0, 0, 0);
  test_table_view_font = QFont();
  test_table_view_font.setPointSize(test_table_view_font.pointSize() + AppDef::TBL_VIEW_FONT_SIZE_INCREMENT);
  ui->test_table_view->setFont(test_table_view_font);
  ui->test_table_view->verticalHeader()->setDefaultSectionSize(test_table_view_font.pointSize() +
                                                               AppDef::TBL_VIEW_VERTICAL_HEADER_INCREMENT);
  adjustSize();
}

QList<SnippetTreeElement::Ptr> SnippetDialog::_generate_snippet_tree_elements_from_tuple(
    const QList<QPair<QString, QList<SnippetMeta>>>& snippet_tuple_list) {
  QList<SnippetTreeElement::Ptr> out;
  for (const auto& [category, metas] : snippet_tuple_list) {
    QList<SnippetTreeElement::Ptr> snippets;
    for (const SnippetMeta& meta : metas) snippets << snippet_element(meta);
    out << std::make_shared<SnippetTreeElement>(category, SnippetTreeElementType::CATEGORY, snippets);
  }
  return out;
}

QList<SnippetTreeElement::Ptr> SnippetDialog::_generate_snippet_elements() {
  QList<SnippetTreeElement::Ptr> out = _generate_snippet_tree_elements_from_tuple(
      SnippetHelper::generate_snippets_for_root_dir(AppDef::SYSTEM_SNIPPET_PATH(), true));
  out << _generate_snippet_tree_elements_from_tuple(
      SnippetHelper::generate_snippets_for_root_dir(AppDef::USER_SNIPPET_PATH(), false));
  for (const SnippetMeta& meta : SnippetHelper::generate_snippets_for_dir(AppDef::USER_SNIPPET_PATH(), false))
    out << snippet_element(meta);
  return out;
}

void SnippetDialog::_show_snippet_widgets(bool shown) {
  ui->snippet_groupbox->setVisible(shown);
  ui->code_container_groupbox->setVisible(shown);
  ui->snippet_actions_widget->setVisible(shown);
}

void SnippetDialog::_on_tree_view_item_click(const QModelIndex& index) {
  const TreeNode* node = TreeModel::get_node(index);
  const auto* snippet_node = dynamic_cast<const SnippetTreeNode*>(node);
  if (!snippet_node) return;
  const SnippetTreeElement::Ptr element = snippet_node->element_ptr();
  if (element->element_type == SnippetTreeElementType::CATEGORY) {
    _show_snippet_widgets(false);
    selected_snippet.reset();
    set_ok_button_enabled(false);
    return;
  }
  selected_snippet = element;
  try {
    _prepare_snippet_details();
  } catch (...) {
    // No step may carry another snippet's code: the selection goes with the failed read.
    const QString reason = Err::current_exception_user_text();
    logger().error(QStringLiteral("Could not show the snippet ") + element->key, true);
    selected_snippet.reset();
    set_ok_button_enabled(false);
    _show_snippet_widgets(false);
    ui->code_edit->clear();
    alert_box.error(reason, {}, {}, std::nullopt, true);
    return;
  }
  _show_snippet_widgets(true);
  if (view_code_on()) ui->code_edit->show();
  // The index may be gone (a search bound a new model, the dialog closed) when the timer fires.
  const QPersistentModelIndex target(index);
  QTimer::singleShot(100, this, [this, target] {
    if (target.isValid() && target.model() == ui->snippets_tree->model()) _make_tree_item_visible(target);
  });
  set_ok_button_enabled(true);
}

void SnippetDialog::_clear_param_rows() {
  while (QLayoutItem* item = ui->all_params_widget_vl->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  snippet_param_container_list.clear();
}

int SnippetDialog::param_label_width(const QList<SnippetParam>& params) {
  int width = 0;
  for (const SnippetParam& p : params) width = std::max(width, SnippetParamContainer::get_text_width(p.label_text));
  return std::min(width, static_cast<int>(MAX_SNIPPET_PARAM_LABEL_WIDTH));
}

void SnippetDialog::_prepare_snippet_details() {
  const SnippetMeta& meta = *selected_snippet->snippet_meta;
  _clear_param_rows();
  ui->snippet_scroll_area->verticalScrollBar()->setValue(0);
  const QString details = snippet_texts::details_html(meta);
  const int label_width = param_label_width(meta.params);
  const QStringList columns = df ? df->columns() : QStringList();
  for (const SnippetParam& p : meta.params) {
    auto row = std::make_unique<SnippetParamContainer>(ui->all_params_widget, p, columns, label_width);
    ui->all_params_widget_vl->addWidget(row->ui->snippet_param_widget);
    snippet_param_container_list.push_back(std::move(row));
  }
  ui->snippet_details_label->setText(details);
  _populate_code_edit();
}

void SnippetDialog::_populate_code_edit() {
  const SnippetMeta& meta = *selected_snippet->snippet_meta;
  const QString code = read_utf8_file(meta.snippet_path);
  ui->code_edit->setPlainText(code);
  const int line = snippet_texts::def_line(code, meta.last_func_name);
  if (line >= 0) ui->code_edit->verticalScrollBar()->setValue(line);
}

QStringList SnippetDialog::_get_mandatory_params_with_missing_values() {
  QStringList missing;
  for (const auto& row : snippet_param_container_list) {
    const SnippetParam& p = row->snippet_param;
    // A number whose default is a number is needed as much as a value without a default: empty, Python gets None.
    const bool number_needed = !p.is_list && p.default_value.isValid() && !p.default_value.isNull() &&
                               (p.param_type == SnippetParamTypes::INT || p.param_type == SnippetParamTypes::FLOAT);
    if (p.optional && !number_needed) continue;
    const QVariant value = row->get_current_value();
    if (!value.isValid() || (row->snippet_param.is_list && value.toList().isEmpty()))
      missing << row->snippet_param.name_for_users;
  }
  return missing;
}

bool SnippetDialog::_refuse_missing_values() {
  const QString names = snippet_texts::missing_names_text(_get_mandatory_params_with_missing_values());
  if (names.isEmpty()) return false;
  alert_box.error(QStringLiteral("Please fill in the below mandatory parameters to continue.\n\n") + names, {},
                  QStringLiteral("Missing parameter values"), std::nullopt, false, true, snippet_err_icon_resource);
  return true;
}

void SnippetDialog::_on_ok() {
  if (_refuse_missing_values()) return;
  accept();
}

void SnippetDialog::_on_cancel() { reject(); }

void SnippetDialog::set_ok_button_enabled(bool enabled) {
  if (QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok)) ok->setEnabled(enabled);
}

std::optional<QString> SnippetDialog::get_snippet_sharing_friendly_path() const {
  if (!selected_snippet || !selected_snippet->snippet_meta) return std::nullopt;
  return snippet_texts::portable_path(selected_snippet->snippet_meta->snippet_path,
                                      QDir::toNativeSeparators(CorePaths::home()));
}

std::optional<QString> SnippetDialog::get_snippet_code() const {
  if (!selected_snippet) return std::nullopt;
  return ui->code_edit->toPlainText();
}

std::optional<OrderedMap> SnippetDialog::get_snippet_params() {
  if (!selected_snippet) return std::nullopt;
  OrderedMap params;
  for (const auto& row : snippet_param_container_list) params.insert(row->snippet_param.name, row->get_current_value());
  return params;
}

std::optional<Step> SnippetDialog::get_current_snippet_as_step() {
  const auto path = get_snippet_sharing_friendly_path();
  if (!path || path->isEmpty()) return std::nullopt;
  return snippet_step(*path, get_snippet_code().value_or(QString()), get_snippet_params().value_or(OrderedMap()));
}
