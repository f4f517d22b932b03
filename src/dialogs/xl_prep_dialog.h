#pragma once

#include <QString>
#include <functional>

#include "ui_form_excel_prep.h"
#include "widgets/tvx_dialog.h"

// The spreadsheet round trip's three steps: export a sample of the worksheet to a workbook, edit it outside,
// import the edited workbook (or a detected-changes file). The dialog only collects the choice: after an
// accepted exec() the caller reads operation ("export", "import" or "move_to_cloud"), file_name,
// sampling_technique and the rows edit's text (a whole number after "export").
class XLPrepDialog : public TVXDialog {
  Q_OBJECT

 public:
  static const QString ERR_EXCEL_MAX_ROWS_ERR;

  XLPrepDialog(QWidget* parent, const QString& tab_name, qint64 row_count, bool has_webs_client);

  // The platform file dialogs (parent, caption, proposed path or folder, filter); tests replace them.
  using FileNameAsker =
      std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>;
  static FileNameAsker get_save_file_name;
  static FileNameAsker get_open_file_name;

  Ui_ExcelPrepForm ui;
  qint64 row_count = 0;
  QString operation;
  QString tab_name;
  QString file_name;
  QString sampling_technique = QStringLiteral("ALL");
  bool has_webs_client = false;

 private:
  void _on_sampling_technique_text_changed();
  void _on_export();
  void _on_import();
};
