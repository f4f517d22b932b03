/*
 * Collects what the user wants from the Excel round trip and checks it before the dialog closes.
 * The sampling combo and the rows edit are kept in step by one slot, which also runs when the code
 * itself changes the combo, so several methods rely on it to update sampling_technique. Export
 * checks the row count against the worksheet and the sheet limit and then asks for a path; import
 * asks for a file or offers a move to a Cloud Worker. Both fill in the result fields and accept
 * last.
 */
#include "dialogs/xl_prep_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>

#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/core_def/core_def.h"

using tavrixcore::CoreDef;

const QString XLPrepDialog::ERR_EXCEL_MAX_ROWS_ERR =
    QStringLiteral(
        "Excel doesn't support more than %1 rows in a single sheet. \n\nPlease select a sampling technique and "
        "number of rows to export")
        .arg(QString::number(CoreDef::MAX_EXCEL_ROWS));

// Held in a replaceable std::function because the native file dialog blocks until the user
// answers. An empty string means the user cancelled, and a replacement has to keep to that.
XLPrepDialog::FileNameAsker XLPrepDialog::get_save_file_name = [](QWidget* parent, const QString& caption,
                                                                  const QString& dir, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, dir, filter);
};

XLPrepDialog::FileNameAsker XLPrepDialog::get_open_file_name = [](QWidget* parent, const QString& caption,
                                                                  const QString& dir, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
};

namespace {

const QString BUTTON_STYLE =
    QStringLiteral("padding-left: 10px; padding-right: 10px; padding-top: 5px; padding-bottom:5px;");
const QString DEFAULT_SAMPLE = QString::number(AppDef::EXCEL_EXPORT_DEFAULT_SAMPLE_COUNT);

}  // namespace

XLPrepDialog::XLPrepDialog(QWidget* parent, const QString& tab_name, qint64 row_count, bool has_webs_client)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().xl_prep_icon());
  for (QLabel* label : {ui.label_10, ui.label_5, ui.label_9})
    change_font_size(label, {.increment_size = 1, .weight = QFont::Medium});
  adjustSize();
  // The slots read these members, so they are set before any signal is connected.
  this->row_count = row_count;
  this->tab_name = tab_name;
  this->has_webs_client = has_webs_client;
  ui.exportPushButton->setStyleSheet(BUTTON_STYLE);
  ui.importPushButton->setStyleSheet(BUTTON_STYLE);
  // The field is as wide as the row count plus two spare digits: for 4500 rows it measures
  // "450000".
  const QFontMetrics metrics(ui.numberofRowsLineEdit->font());
  ui.numberofRowsLineEdit->setMaximumWidth(
      metrics.horizontalAdvance(QString::number(row_count) + QStringLiteral("00")));
  connect(ui.exportPushButton, &QPushButton::clicked, this, &XLPrepDialog::_on_export);
  connect(ui.importPushButton, &QPushButton::clicked, this, &XLPrepDialog::_on_import);
  // Items are added before the slot is connected, so filling the combo cannot change
  // sampling_technique.
  ui.samplingTechniqueComboBox->addItems({QStringLiteral("Top"), QStringLiteral("Random"), QStringLiteral("Bottom")});
  connect(ui.samplingTechniqueComboBox, &QComboBox::currentTextChanged, this,
          &XLPrepDialog::_on_sampling_technique_text_changed);
  // A small worksheet goes out whole: the edit shows its real size and is locked, while
  // sampling_technique keeps its initial "ALL".
  if (row_count <= AppDef::EXCEL_EXPORT_DEFAULT_SAMPLE_COUNT) {
    ui.numberofRowsLineEdit->setText(QString::number(row_count));
    ui.numberofRowsLineEdit->setEnabled(false);
  } else {
    // This normally fires the slot, which records "TOP" and leaves the edit enabled for the
    // default sample set next.
    ui.samplingTechniqueComboBox->setCurrentText(QStringLiteral("Top"));
    ui.numberofRowsLineEdit->setText(DEFAULT_SAMPLE);
  }
}

// Turns the combo's text into the fixed word the caller reads. Matching is by part of the
// upper-cased text, so "Save All" becomes "SAVE ALL", contains "AL" and gives "ALL". An unknown
// text leaves the previous technique in place.
void XLPrepDialog::_on_sampling_technique_text_changed() {
  const QString text = ui.samplingTechniqueComboBox->currentText().toUpper();
  QString technique;
  if (text.contains(QLatin1String("AL")))
    technique = QStringLiteral("ALL");
  else if (text.contains(QLatin1String("TOP")))
    technique = QStringLiteral("TOP");
  else if (text.contains(QLatin1String("RANDOM")))
    technique = QStringLiteral("RANDOM");
  else if (text.contains(QLatin1String("BOTTOM")))
    technique = QStringLiteral("BOTTOM");
  else {
    // The combo is not editable and offers only the four choices.
    logger().error(QStringLiteral("Unknown sampling technique ") + text);
    return;
  }
  sampling_technique = technique;
  if (technique != QLatin1String("ALL")) {
    ui.numberofRowsLineEdit->setEnabled(true);
    return;
  }
  // Below the limit the whole worksheet fits one sheet, so the count is fixed to its size and
  // cannot be edited.
  if (row_count < CoreDef::MAX_EXCEL_ROWS) {
    ui.numberofRowsLineEdit->setText(QString::number(row_count));
    ui.numberofRowsLineEdit->setEnabled(false);
    return;
  }
  alert_box.error(ERR_EXCEL_MAX_ROWS_ERR);
  // Changing the combo calls this slot again before the next line runs. The inner call replaces
  // the "ALL" stored above with "RANDOM" and enables the edit; only then is the default sample
  // filled in.
  ui.samplingTechniqueComboBox->setCurrentText(QStringLiteral("Random"));
  ui.numberofRowsLineEdit->setText(DEFAULT_SAMPLE);
}

void XLPrepDialog::_on_export() {
  bool ok = false;
  // ok turns false for empty text, letters or a number too large for 64 bits; the dialog then
  // stays open.
  qint64 count = ui.numberofRowsLineEdit->text().trimmed().toLongLong(&ok);
  if (!ok) {
    alert_box.error(QStringLiteral("Please enter a number for rows."), {}, {}, {}, false, true);
    return;
  }
  // Asking for more rows than exist means all of them. With 500 rows and 900 typed, the edit
  // becomes 500, the combo goes to "Save All" and the export carries on with 500.
  if (count > row_count) {
    ui.numberofRowsLineEdit->setText(QString::number(row_count));
    ui.samplingTechniqueComboBox->setCurrentText(QStringLiteral("Save All"));
    // A worksheet too large for one sheet cannot be saved whole: the switch has already said so and
    // offered a random sample instead, which the user has not asked for yet.
    if (sampling_technique != QLatin1String("ALL")) return;
    // count was parsed before the edit was rewritten, so it has to be brought into line for the
    // check below.
    count = row_count;
  }
  // Reached with a count the worksheet can supply but one sheet cannot hold. The form is reset to
  // a random sample and the user has to press export again.
  if (count > CoreDef::MAX_EXCEL_ROWS) {
    alert_box.error(ERR_EXCEL_MAX_ROWS_ERR);
    ui.samplingTechniqueComboBox->setCurrentText(QStringLiteral("Random"));
    ui.numberofRowsLineEdit->setText(DEFAULT_SAMPLE);
    return;
  }
  // For a tab named "sales" the proposed file is "sales.xlsx" in the last used folder.
  const QString path = get_save_file_name(this, QStringLiteral("Excel for Data Prep"),
                                          QDir(session_state().last_used_folder).filePath(tab_name + ".xlsx"),
                                          QStringLiteral("Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  // The result fields are set before accept(), since the caller reads them once exec() returns.
  file_name = path;
  operation = QStringLiteral("export");
  accept();
}

void XLPrepDialog::_on_import() {
  if (!has_webs_client) {
    const auto answer = alert_box.question(
        QStringLiteral("This operation requires a Cloud Worker.\n\nWould you like to upload your data to a Cloud "
                       "Worker?"),
        {}, QStringLiteral("Cloud Worker required"), {}, alert_box.Yes | alert_box.No, alert_box.Yes,
        QStringLiteral(":/rc/img/toolbar/cloud.png"));
    // Any answer but Yes leaves the dialog open with nothing chosen.
    if (answer != alert_box.Yes) return;
    // No file is asked for on this path, so the caller must not expect file_name to be filled.
    operation = QStringLiteral("move_to_cloud");
    accept();
    return;
  }
  const QString path = get_open_file_name(this, QStringLiteral("Open Excel or Tavrix AI Data Prep File"),
                                          session_state().last_used_folder,
                                          QStringLiteral("Excel or Tavrix AI Data Prep files (*.xlsx *.dp)"));
  if (path.isEmpty()) return;
  file_name = path;
  // Only the folder is remembered: "/data/in/book.xlsx" leaves "/data/in" for the next file
  // dialog.
  session_state().last_used_folder = QFileInfo(path).absolutePath();
  operation = QStringLiteral("import");
  accept();
}
