// The spreadsheet round trip: the data edited in Excel and read back as steps, or a ".dp" file of steps.
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/xl_export_thread.h"
#include "worksheet/xl_import_thread.h"

using namespace tavrixcore;

namespace {

// Runs when the export job ends. The result is reported in either case, but only a successful
// export leads to the offer to open the file.
void xl_export_finished(MsgBox* alert_box, XLExportThread* xl_export_thread) {
  Tab::notifier().notify_thread_result(xl_export_thread);
  if (!xl_export_thread->success()) return;
  const QString path = xl_export_thread->export_file_path;
  // Cuts at both kinds of separator, since a path may mix them: "C:\out/data.xlsx" gives
  // "data.xlsx".
  const QString base = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
  if (alert_box->question(QStringLiteral("Export to ") + base +
                              QStringLiteral(" is completed.\n\nWould you like to open the file in Excel?"),
                          {}, QStringLiteral("Export completed"), {}, alert_box->Yes | alert_box->No,
                          alert_box->Yes) != alert_box->Yes)
    return;
  // Opening the file can throw; the error is shown here, apart from the export, which has already
  // succeeded.
  try {
    OSHelper::open_file(path);
  } catch (const std::exception& e) {
    Tab::notifier().popup_error(QString::fromUtf8(e.what()), {}, QStringLiteral("Could not open the file"), {}, true);
  }
}

// The steps text read back from the edited workbook; none after a failure or without changes, each with its word.
std::optional<QString> xl_import_content(MsgBox* alert_box, XLImportThread* xl_import_thread) {
  if (!xl_import_thread->success()) {
    // Only a failure is reported through the notifier here; a successful import goes on to the
    // review of its steps instead.
    Tab::notifier().notify_thread_result(xl_import_thread);
    return std::nullopt;
  }
  const QString content = xl_import_thread->dp_content.value_or(QString());
  if (content.trimmed().isEmpty()) {
    alert_box->information(QStringLiteral("No changes were detected in the workbook."));
    return std::nullopt;
  }
  return content;
}

}  // namespace

// Asks what to do with the data and starts it: a move to the cloud, an export to a workbook, or an
// import of edited steps. Export and workbook import run as worksheet jobs and finish in their
// callbacks, while a ".dp" file is read at once.
void WSTab::on_xl_prep() {
  if (!ws_ready_check()) return;
  if (!CloudWorkerServices::get().verify_wn_is_active()) return;
  const bool has_webs_client = wsm()->webs_client() != nullptr;
  // Without a worksheet the dialog is still shown, with a row count of 0.
  const qint64 row_count = wsm()->ws() ? wsm()->ws()->row_count() : 0;
  const std::optional<XLPrepChoice> choice =
      WSDataOpDialogs::get().xl_prep(mainwnd(), tab_name(), row_count, has_webs_client);
  if (!choice) return;
  if (choice->operation == QLatin1String("move_to_cloud")) {
    start_cloud_worker_config_task(CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
    return;
  }
  const QString& file_name = choice->file_name;
  if (choice->operation == QLatin1String("export")) {
    // The row count arrives as text; toLongLong() yields 0 when it is not a number.
    auto* job =
        new XLExportThread(mainwnd(), wsm(), file_name, choice->sampling_technique, choice->rows_text.toLongLong(),
                           QStringLiteral("Excel export completed"), QStringLiteral("Could not export to Excel"));
    core->start_ws_job(job,
                       [this](TVXThread* t) { xl_export_finished(alert_box.get(), static_cast<XLExportThread*>(t)); });
  } else if (choice->operation == QLatin1String("import")) {
    if (file_name.endsWith(QLatin1String(".xlsx"))) {
      auto* job = new XLImportThread(mainwnd(), wsm(), file_name, QStringLiteral("Excel Prep completed"),
                                     QStringLiteral("Could not import from Excel"));
      core->start_ws_job(job, [this](TVXThread* t) {
        auto* import_job = static_cast<XLImportThread*>(t);
        // No content means that the user has already been told why, so nothing more is said.
        // Warnings from the import travel on to the review.
        if (const auto content = xl_import_content(alert_box.get(), import_job))
          _handle_dp_file(*content, import_job->dp_err_warning.value_or(QString()));
      });
    } else if (file_name.endsWith(QLatin1String(".dp"))) {
      QString text;
      try {
        text = ws_steps::read_dp_file(file_name);
      } catch (const std::exception& e) {
        notifier().popup_error(QString::fromUtf8(e.what()), {}, QStringLiteral("Could not read the file"), {}, true);
        return;
      }
      // Remembered before the review opens, so the folder is kept even if the user then rejects
      // the steps. This branch returns on its own and does not reach the assignment at the end; an
      // unreadable file leaves the folder unchanged.
      session_state().last_used_folder = ws_steps::folder_of(file_name);
      if (!text.isEmpty()) _handle_dp_file(text);
      return;
    }
  } else {
    return;
  }
  // Set as soon as a job has been handed over, without waiting for its outcome.
  session_state().last_used_folder = ws_steps::folder_of(file_name);
}

// Both imports, workbook and ".dp" file, end here. The text is reviewed against the worksheet's
// current steps, or against an empty list without a worksheet, and the steps run only if the user
// accepted them and something changed.
void WSTab::_handle_dp_file(const QString& dp_content, const QString& dp_error_and_warning) {
  const QList<Step> current = wsm()->ws() ? wsm()->ws()->step_list() : QList<Step>{};
  StepsReview review = WSReviewDialogs::get().steps(mainwnd(), current, tab_name(), dp_content, dp_error_and_warning);
  if (!review.accepted || !review.change_made) return;
  // The user has reviewed the code these steps carry.
  WorksheetManager::trust_code_steps(review.updated_step_list);
  _run_step_list(review.updated_step_list, false, false);
}
