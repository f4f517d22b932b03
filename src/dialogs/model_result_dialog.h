#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/core_def/model_type.h"
#include "ui_form_model_result.h"
#include "widgets/tvx_dialog.h"

// Reports a completed model build: its duration, its score and what it means, and the next steps, which the
// worksheet reads from the form after exec().
class ModelResultDialog : public TVXDialog {
  Q_OBJECT

 public:
  ModelResultDialog(QWidget* parent, const tavrixcore::ModelConfig& model_config, qint64 total_seconds);

  // "<model> model build is completed in[ H hours][ M minutes][ S seconds]."
  static QString build_time_sentence(const QString& model_name, qint64 total_seconds);

  Ui_model_result_dialog ui;
  tavrixcore::ModelConfig model_config;
  qint64 total_seconds = 0;
  std::optional<tavrixcore::ModelType> model_type;
  QString help_text;

  // File choice of the spreadsheet model's path, replaceable by tests.
  std::function<QString(QWidget*, const QString&, const QString&, const QString&)> get_save_file_name;

 protected:
  void _on_xl_check();
  void _on_xl_path_button();
  void _on_help_button();

 private:
  QString _set_up_for_model_type(const std::optional<QString>& score_text,
                                 const std::optional<QString>& excel_score_text);
};
