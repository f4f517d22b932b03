/*
 * Runs a profile download as a background job and shows the resulting page in a browser tab. open
 * starts the job and a timer; the finish handler renames the downloaded file, remembers its path
 * and displays it, and save later copies from that path. The flag profiler_completed links these
 * steps: once the job has ended or the tab is being deleted, the timer's hint no longer appears.
 * Until a download succeeds there is no remembered path, so save only reports that the profile is
 * not ready.
 */
#include "tabs/profile_tab.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/thread_manager.h"
#include "tabs/download_profile_thread.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/util/safe_write.h"

ProfileTab::ProfileTab(int tab_id, const QString& tab_name, SignalRegistry::CloudNodePtr cloud_node,
                       const QString& profile_uuid, TabState state, const QString& tool_tip)
    : WebPageTab(tab_id, tab_name, std::move(cloud_node), QString(), tool_tip, state), profile_uuid(profile_uuid) {}

void ProfileTab::_create_widgets() {
  // The base call comes first because the lines below work on the label of the browser view.
  WebPageTab::_create_widgets();
  // The waiting hint holds code to copy.
  browser_view->label_working->setWordWrap(true);
  browser_view->label_working->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

bool ProfileTab::open(const std::optional<QVariantMap>&) {
  download_profile();
  return true;
}

DownloadProfileThread* ProfileTab::_make_download_thread() {
  return new DownloadProfileThread(mainwnd(), node, profile_uuid, QStringLiteral("Started advanced profile"),
                                   QStringLiteral("Could not create advanced profile"));
}

void ProfileTab::download_profile() {
  DownloadProfileThread* job = _make_download_thread();
  // Kept before the job starts so that delete_ can reach it. As a QPointer it turns null when the
  // thread object is destroyed, which makes the test in delete_ valid after the job is gone.
  download_profile_thread = job;
  profiler_completed = false;
  thread_manager->start_thread(job, [this](TVXThread* t) { _on_download_profile_finished(t); });
  // The interval is 10 * 60 * 1000 = 600000 ms. The timer is not cancelled when the job ends; its
  // handler checks profiler_completed instead. With this as the context object, the call is
  // dropped if the tab is destroyed first.
  QTimer::singleShot(PROFILER_TAKING_TOO_LONG_HINT_MIN * 60 * 1000, this,
                     [this] { _profiler_taking_too_long_warning(); });
}

// For example, the tab name "Sales 2024/Q1" and the tag "2025-01-31_14.05" give
// "Sales_2024_Q1_2025-01-31_14.05.html". An empty tab name is accepted and leaves just "_", the
// tag and the ending.
QString ProfileTab::readable_file_name(const QString& tab_name, const QString& time_tag) {
  static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_.\\-]"));
  QString name = tab_name;
  name.replace(other, QStringLiteral("_"));
  if (name.startsWith(u'.')) name[0] = u'_';
  return name + u'_' + time_tag + QStringLiteral(".html");
}

void ProfileTab::_on_download_profile_finished(TVXThread* thread) {
  profiler_completed = true;
  if (browser_view && browser_view->label_working)
    browser_view->label_working->setText(QStringLiteral("Displaying profile.."));
  notifier().notify_thread_result(thread);
  if (!thread->success()) return;
  // The cast holds because this handler is only given to start_thread together with a job from
  // _make_download_thread.
  auto* job = static_cast<DownloadProfileThread*>(thread);
  const QString temp_file = job->temp_file.value_or(QString());
  // A job can report success and still leave no usable file, so the path is tested before anything
  // is renamed or shown.
  if (temp_file.isEmpty() || !QFileInfo::exists(temp_file)) {
    notifier().popup_error(QStringLiteral("Could not locate profile file. Please try again later"), {}, {}, {}, false,
                           true, temp_file);
    return;
  }
  const QString folder = QFileInfo(temp_file).absolutePath();
  const QString time_tag = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH.mm"));
  QString target = QDir(folder).filePath(readable_file_name(tab_name(), time_tag));
  // The tag stops at minutes, so a second profile of the same tab within one minute meets a name
  // already taken. The earlier file stays as it is and the new page is shown under its temporary
  // name.
  if (QFileInfo::exists(target) || !QFile::rename(temp_file, target)) {
    // A name already taken is an expected case and is not logged; the error is for a rename that
    // failed with the target still absent.
    if (!QFileInfo::exists(target))
      logger().error(QStringLiteral("Could not rename the profile %1 to %2").arg(temp_file, target));
    target = temp_file;
  }
  // save reads this path, so it has to name the file that really exists, whether or not the rename
  // worked.
  profile_to_display = target;
  display_web_page(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
  notifier().show_status_bar(tab_name() + QStringLiteral(" is ready"));
}

void ProfileTab::_profiler_taking_too_long_warning() {
  if (profiler_completed) return;
  if (browser_view && browser_view->label_working) browser_view->label_working->setText(TAKING_TOO_LONG_HINT);
}

QString ProfileTab::_ask_save_path() {
  QFileDialog dialog;
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({QStringLiteral("Html file (*.html)")});
  dialog.selectNameFilter(QStringLiteral("Html file (*.html)"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void ProfileTab::save(SaveMode) {
  if (!profile_to_display || profile_to_display->isEmpty()) {
    alert_box->error(QStringLiteral("Profile not ready yet"), {}, {}, std::nullopt, false, true);
    return;
  }
  // The page stays in the folder it was downloaded to and may have been removed since it was
  // shown, so its presence is checked again before the user is asked for a path.
  if (!QFileInfo::exists(*profile_to_display)) {
    logger().error(QStringLiteral("Could not find ") + *profile_to_display);
    alert_box->error(QStringLiteral("Could not locate profile "));
    return;
  }
  const QString path = _ask_save_path();
  if (path.isEmpty()) return;
  // An earlier file there is replaced only by a whole copy.
  const QString problem = tavrixcore::SafeWrite::try_copy_file(*profile_to_display, path);
  if (!problem.isEmpty()) {
    alert_box->error(problem);
    return;
  }
  alert_box->information(QStringLiteral("Profile saved to: ") + path);
}

void ProfileTab::delete_() {
  // Set before the job is interrupted, so that a timer still pending finds the wait over and
  // leaves the label alone.
  profiler_completed = true;
  // This only asks the job to stop and does not wait for it.
  if (download_profile_thread) download_profile_thread->requestInterruption();
  WebPageTab::delete_();
}

QStringList ProfileTab::get_mainwnd_actions_to_hide() {
  return {QStringLiteral("copy"),   QStringLiteral("save_as"),     QStringLiteral("save_toolbar"),
          QStringLiteral("rename"), QStringLiteral("export_data"), QStringLiteral("apply_steps")};
}

std::optional<QIcon> ProfileTab::icon() const { return icons().profile_icon(); }
