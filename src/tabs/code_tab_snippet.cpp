// Saving the tab's Python code as a snippet of the user's snippet library.
#include <QDir>
#include <QFileDialog>

#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tabs/code_tab.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"
#include "tavrixcore/util/safe_write.h"

using namespace tavrixcore;

std::optional<SnippetMeta> CodeTab::_validate_snippet() {
  MsgBox& box = *alert_box;
  try {
    const SnippetMeta meta = SnippetHelper::get_snippet_meta(std::nullopt, current_code());
    if (!meta.last_func_name.isEmpty()) return meta;
    QString message, details;
    if (!meta.short_desc.isEmpty()) {
      message = QStringLiteral("Could not parse snippet code.\n\n") + meta.short_desc +
                QStringLiteral("\n\nPlease view details in log.");
      details = meta.long_desc;
    } else {
      message = QStringLiteral("Could not locate a funtion. E.g. def my_snippet(df, ..):");
    }
    add_to_console_text(QStringLiteral("Error validating snippet.\n") + details);
    box.error(message, {}, {}, std::nullopt, false, true);
  } catch (const std::exception& e) {
    add_to_console_text(QStringLiteral("Error validating snippet."), true, false, true);
    box.error(QStringLiteral("Error validating snippet.\n\n") + QString::fromUtf8(e.what()) +
                  QStringLiteral("\nPlease view details in the log."),
              {}, {}, std::nullopt, false, true);
  }
  return std::nullopt;
}

QString CodeTab::_ask_snippet_path(const QString& proposed) {
  const QString filter = QStringLiteral("Snippet Python File (*.py);;");
  QString selected = filter;
  return QFileDialog::getSaveFileName(mainwnd(), QStringLiteral("Save Snippet File"), proposed, filter, &selected);
}

void CodeTab::_on_save_as_snippet() {
  const std::optional<SnippetMeta> meta = _validate_snippet();
  if (!meta) return;
  QString target = last_saved_snippet_location.value_or(QString());
  if (target.isEmpty()) {
    target =
        _ask_snippet_path(QDir(AppDef::USER_SNIPPET_PATH()).filePath(meta->last_func_name + QStringLiteral(".py")));
    if (target.isEmpty()) return;
    last_saved_snippet_location = target;
  }
  // Written beside the target and moved over it at the end: a failed write keeps the earlier file.
  const QString problem = tavrixcore::SafeWrite::try_write_file(target, current_code().toLocal8Bit());
  if (!problem.isEmpty()) {
    alert_box->error(problem);
    return;
  }
  alert_box->success(QStringLiteral("Saved snippet to:\n\n") + target);
}
