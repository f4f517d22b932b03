#include "explorer/exp2_preview_widget.h"

#include "models/tvxtm.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "ui_form_explorer_preview.h"
#include "widgets/tvx_python_highlighter.h"
#include "widgets/tvx_sql_highlighter.h"

Exp2PreviewWidget::Exp2PreviewWidget(QWidget* parent)
    : QWidget(parent), logger(&tavrixcore::log_manager_glbl().get_logger()), ui(new Ui_ExplorerPreviewForm) {
  ui->setupUi(this);
  _register_events();
  _initialize();
}

Exp2PreviewWidget::~Exp2PreviewWidget() {
  // The view must not outlive its model's owner with the model still set.
  ui->table_view->setModel(nullptr);
}

void Exp2PreviewWidget::_initialize() {
  hide();
  df.reset();
  ui->table_view->setModel(nullptr);
  grid_model.reset();
  ui->table_view->hide();
  ui->text_edit->setPlainText(QString());
  ui->text_edit->hide();
  ui->selected_columns_label->hide();
  ui->read_all_columns_check->hide();
}

void Exp2PreviewWidget::display_data(const std::optional<QString>& preview_text, tavrixcore::DataFramePtr preview_df,
                                     const std::optional<QString>& file_path) {
  if (!preview_text && !preview_df) {
    df.reset();
    ui->table_view->setModel(nullptr);
    grid_model.reset();
    disable();
    return;
  }
  if (preview_df) {
    df = std::move(preview_df);
    auto model = std::make_unique<TVXTM>(nullptr, df, false);
    ui->table_view->setModel(model.get());
    grid_model = std::move(model);
    _display_table();
    return;
  }
  df.reset();
  ui->table_view->setModel(nullptr);
  grid_model.reset();
  if (file_path) _assign_highlighter(*file_path);
  ui->text_edit->setPlainText(*preview_text);
  _display_text();
}

void Exp2PreviewWidget::refresh() { _initialize(); }

void Exp2PreviewWidget::display_as_loading() {
  setVisible(true);
  ui->loading_label->show();
  ui->table_view->hide();
  ui->text_edit->hide();
}

void Exp2PreviewWidget::disable() {
  ui->table_view->setEnabled(false);
  ui->text_edit->setEnabled(false);
}

void Exp2PreviewWidget::hide() { setVisible(false); }

QString Exp2PreviewWidget::path_suffix(const QString& path) {
  QString name = path;
  while (name.endsWith(QLatin1Char('/'))) name.chop(1);
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot == name.size() - 1) return {};
  return name.mid(dot);
}

void Exp2PreviewWidget::_assign_highlighter(const QString& file_path) {
  try {
    const QString suffix = path_suffix(file_path);
    // The highlighter no longer held is detached first, so the document keeps only the current one.
    delete highlighter.data();
    QTextDocument* document = ui->text_edit->document();
    if (suffix == QLatin1String(".py") || suffix == QLatin1String(".json") || suffix == QLatin1String(".ipynb"))
      highlighter = new TVXPythonHighlighter(document);
    else if (suffix == QLatin1String(".sql"))
      highlighter = new TVXSQLHighlighter(document);
  } catch (...) {
    logger->error(QStringLiteral("Could not set highlighter for file ") + file_path);
  }
}

void Exp2PreviewWidget::_display_table() {
  ui->table_view->setEnabled(true);
  ui->table_view->show();
  ui->text_edit->setEnabled(false);
  ui->text_edit->hide();
  ui->loading_label->hide();
}

void Exp2PreviewWidget::_display_text() {
  ui->text_edit->show();
  ui->text_edit->setEnabled(true);
  ui->table_view->setEnabled(false);
  ui->table_view->hide();
  ui->loading_label->hide();
}
