/*
 * Fills the form that reports a finished model build and reacts to its check box and two buttons.
 * The constructor copies the configuration, derives the model type from it and turns the raw
 * scores into display text. It then lets the per-type set-up pick the visible controls, the help
 * text and the sentence on the score. The type has to be known before the scores are formatted,
 * because it decides whether they are percentages, plain numbers or left out. The user's choices
 * stay in the widgets, where the caller finds them.
 */
#include "dialogs/model_result_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <cmath>

#include "foundation/app_state.h"
#include "foundation/number_format_util.h"
#include "foundation/tvx_generic_util.h"
#include "tavrixcore/core_def/core_def.h"

using namespace tavrixcore;

namespace {

const QString CLASSIFICATION_HELP = QStringLiteral(
    "Classification Accuracy % in plain English: \n\nLet's say you make predictions today and save the results. "
    "\nAfter the real event happens, you compare the actual classes and the predicted ones. Your model estimates "
    "that 'accuracy %' times out of 100, you prediction will be correct.\n\nHigh Accuracy % = better classification "
    "model.");
const QString REGRESSION_HELP = QStringLiteral(
    "Regression MAE in plain English: \n\nLet's say you make several predictions today and save the results. \nAfter "
    "the real event happens, you compare the actual and the predicted values to get the errors (always as a positive "
    "value) in your prediction. Then you calculate the 'average' of these errors, which will give you the MAE.\n\nLow "
    "MAE = better regression model.");

// Two scores give a comparison, one gives a plain statement, and none gives an empty string, which
// the constructor tests before it adds a line break. The texts go in as they are, so percentages
// must already be scaled and rounded by shown_scores.
QString accuracy_sentence(const std::optional<QString>& s, const std::optional<QString>& e) {
  if (s && e)
    return QStringLiteral("<b>Accuracy</b> of the full fledged model is <b>") + *s +
           QStringLiteral("%</b>, and the accuracy of the Excel model is <b>") + *e + QStringLiteral("%</b>.");
  if (s) return QStringLiteral("<b>Accuracy</b> of the model is <b>") + *s + QStringLiteral("%</b>.");
  if (e) return QStringLiteral("<b>Accuracy</b> of the Excel model is <b>") + *e + QStringLiteral("%</b>.");
  return {};
}

QString mae_sentence(const std::optional<QString>& s, const std::optional<QString>& e) {
  if (s && e)
    return QStringLiteral("Mean Absolute Error (<b>MAE</b>) of the full fledged model is <b>") + *s +
           QStringLiteral("</b>, and the MAE for the Excel model is <b>") + *e + QStringLiteral("</b>.");
  if (s) return QStringLiteral("Mean Absolute Error (<b>MAE</b>) of the model is <b>") + *s + QStringLiteral("</b>.");
  if (e)
    return QStringLiteral("Mean Absolute Error (<b>MAE</b>) of the Excel model is <b>") + *e + QStringLiteral("</b>.");
  return {};
}

// Turns the exception of the lookup into an empty optional, so an unrecognised problem type does
// not keep the dialog from opening. An empty optional compares unequal to every ModelType, so the
// type tests below then take their "none of these" path.
std::optional<ModelType> model_type_of(const QString& problem_type) {
  try {
    return ModelType_get_from_str(problem_type);
  } catch (const std::exception&) {
    return std::nullopt;  // an unknown type keeps the form's states
  }
}

// The scores as the dialog shows them (a classifier's as percentages); none for anomaly and clustering models.
struct ShownScores {
  std::optional<QString> score, excel_score;
};

ShownScores shown_scores(const ModelConfig& config, std::optional<ModelType> model_type) {
  ShownScores out;
  if (model_type == ModelType::ANOMALY || model_type == ModelType::CLUSTERING) return out;
  std::optional<double> score = config.score;
  std::optional<double> excel_score = config.excel_score;
  if (model_type == ModelType::CLASSIFICATION) {
    // Scales a fraction to a percentage with two decimals: 0.87654 becomes 8765.4, is rounded to
    // 8765 and divided to 87.65.
    const auto percent = [](double v) { return std::round(v * 100.0 * 100.0) / 100.0; };
    if (score) score = percent(*score);
    if (excel_score) excel_score = percent(*excel_score);
  }
  // A score that is absent stays absent here, so the sentence functions can tell which models were
  // scored.
  const NumberFormatUtil fmt;
  if (score) out.score = fmt.format_float(score);
  if (excel_score) out.excel_score = fmt.format_float(excel_score);
  return out;
}

}  // namespace

// Splits the seconds by repeated division: 3725 gives 62 full minutes and 5 seconds, and the 62
// minutes give 1 hour and 2 minutes. A part that is zero is dropped together with its leading
// space, so 3600 mentions hours alone.
QString ModelResultDialog::build_time_sentence(const QString& model_name, qint64 total_seconds) {
  const qint64 minutes_all = total_seconds / 60;
  const qint64 seconds = total_seconds % 60;
  const qint64 hours = minutes_all / 60;
  const qint64 minutes = minutes_all % 60;
  const auto part = [](qint64 n, const char* unit) {
    return n > 0 ? QStringLiteral(" %1 ").arg(n) + QLatin1String(unit) : QString();
  };
  return model_name + QStringLiteral(" model build is completed in") + part(hours, "hours") + part(minutes, "minutes") +
         part(seconds, "seconds") + QLatin1Char('.');
}

ModelResultDialog::ModelResultDialog(QWidget* parent, const ModelConfig& config, qint64 seconds) : TVXDialog(parent) {
  ui.setupUi(this);
  model_config = config;
  total_seconds = seconds;
  connect(ui.download_xl_check, &QCheckBox::clicked, this, [this] { _on_xl_check(); });
  connect(ui.help_button, &QPushButton::clicked, this, [this] { _on_help_button(); });
  // Must come before the scores are formatted and before the set-up call, since both branch on it.
  model_type = model_type_of(model_config.problem_type);
  connect(ui.xl_path_button, &QToolButton::clicked, this, [this] { _on_xl_path_button(); });
  // The path row starts hidden and appears once the spreadsheet box is ticked.
  ui.xl_path_frame->hide();
  // The suggested path is built from the short model name and the version, joined by underscores,
  // so different versions of a model get different files. Native separators are used because the
  // user sees and edits this text.
  ui.xl_path_edit->setText(QDir::toNativeSeparators(
      QDir(CoreDef::WORKING_DIR())
          .filePath(QStringLiteral("models/excel/") + model_config.short_model_name + QLatin1Char('_') +
                    model_config.version_name + QLatin1Char('_') + CoreDef::XL_MODEL_FILE_NAME)));
  ui.model_summary_label->setText(build_time_sentence(model_config.model_name, total_seconds));

  const ShownScores scores = shown_scores(model_config, model_type);
  // Without a spreadsheet score there is no spreadsheet model to offer. Anomaly and clustering
  // models are left out of the test because their own set-up branch hides the box anyway.
  if (model_type != ModelType::ANOMALY && model_type != ModelType::CLUSTERING && !model_config.excel_score)
    ui.download_xl_check->hide();
  // The note is added after this sentence. It is escaped because the label receives markup, while
  // the note is plain text that could contain characters such as "<".
  QString score_sentence = _set_up_for_model_type(scores.score, scores.excel_score);
  // How the score was measured, and the rows used when they were a sample.
  if (!model_config.score_note.isEmpty())
    score_sentence += (score_sentence.isEmpty() ? QString() : QStringLiteral("<br>")) +
                      model_config.score_note.toHtmlEscaped() + QLatin1Char('.');
  ui.model_summary_label_2->setText(score_sentence);
  change_font_size(ui.header_label, {.increment_size = 1});
  // Comes last, because the hidden controls and the label texts set above change the size the
  // dialog needs.
  adjustSize();
}

// The controls that apply to the model's type, and the sentence on its score.
QString ModelResultDialog::_set_up_for_model_type(const std::optional<QString>& score_text,
                                                  const std::optional<QString>& excel_score_text) {
  if (model_type == ModelType::CLASSIFICATION || model_type == ModelType::REGRESSION) {
    ui.forecast_horizon_widget->hide();
    ui.visualize_now_check->hide();
    // One flag drives the button caption, the help text and the sentence, so the three cannot
    // disagree about the measure.
    const bool classification = model_type == ModelType::CLASSIFICATION;
    ui.help_button->setText(classification ? QStringLiteral("What is Accuracy%?") : QStringLiteral("What is MAE?"));
    help_text = classification ? CLASSIFICATION_HELP : REGRESSION_HELP;
    return classification ? accuracy_sentence(score_text, excel_score_text)
                          : mae_sentence(score_text, excel_score_text);
  } else if (model_type == ModelType::TIME_SERIES) {
    ui.predict_now_check->setChecked(true);
    ui.forecast_horizon_widget->show();
    ui.forecast_horizon_spinbox->setValue(CoreDef::MODEL_BUILD_TIME_SERIES_FORECAST_HORIZON_DEFAULT_VALUE);
    // With no frequency, or with an alias the option list does not contain, the label keeps the
    // text it has in the form.
    const QString frequency = model_config.time_frequency.value_or(QString());
    if (!frequency.isEmpty()) {
      for (const auto& [alias, shown] : TVXGenericUtil::get_time_series_frequency_options(true).first) {
        if (alias == frequency) {
          ui.frequency_label->setText(shown.toLower());
          break;
        }
      }
    }
    ui.visualize_now_check->show();
    ui.visualize_now_check->setChecked(true);
    ui.download_xl_check->hide();
    ui.help_button->setText(QStringLiteral("What is MAE?"));
    help_text = REGRESSION_HELP;
    // No spreadsheet score is passed on, in line with the download box hidden above, so the
    // sentence speaks of one model.
    return mae_sentence(score_text, std::nullopt);
  } else if (model_type == ModelType::ANOMALY || model_type == ModelType::CLUSTERING) {
    ui.predict_now_check->setChecked(true);
    ui.forecast_horizon_widget->hide();
    ui.visualize_now_check->hide();
    ui.download_xl_check->hide();
    ui.help_button->hide();
  }
  // An empty sentence makes the constructor show the score note alone, without a line break before
  // it.
  return {};
}

void ModelResultDialog::_on_xl_check() {
  ui.xl_path_frame->setVisible(ui.download_xl_check->isChecked());
  adjustSize();
}

// The injected function takes the place of the native file dialog and gets the same four
// arguments.
void ModelResultDialog::_on_xl_path_button() {
  const QString caption = QStringLiteral("Save Excel File");
  const QString start = QDir(session_state().last_used_folder).filePath(QStringLiteral("model.xlsx"));
  const QString filter = QStringLiteral("Excel (*.xlsx)");
  const QString path = get_save_file_name ? get_save_file_name(this, caption, start, filter)
                                          : QFileDialog::getSaveFileName(this, caption, start, filter);
  // An empty path means the choice was cancelled: the previous path and the remembered folder both
  // stay.
  if (path.isEmpty()) return;
  // The folder is session state, so the next file dialog that starts from it, such as the one for
  // saving the build log, opens here.
  session_state().last_used_folder = QFileInfo(path).path();
  ui.xl_path_edit->setText(path);
}

void ModelResultDialog::_on_help_button() { alert_box.information(help_text, {}, QStringLiteral("Help")); }
