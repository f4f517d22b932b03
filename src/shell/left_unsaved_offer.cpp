#include "shell/left_unsaved_offer.h"

#include <QStringList>

#include "foundation/msg_box.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/wsm/left_autosave.h"

using tavrixcore::LeftAutosave;

void offer_left_unsaved_worksheets(QWidget* parent, const std::function<void(const QString& path)>& open_file) {
  const QList<LeftAutosave> left = LeftAutosave::find_unsaved_worksheets();
  if (left.isEmpty()) return;
  const QString folder = tavrixcore::CorePaths::working_dir();
  MsgBox box(parent);
  const auto answer =
      box.question(LeftAutosave::unsaved_worksheets_question(left, folder), {}, LeftAutosave::TITLE, std::nullopt,
                   QMessageBox::Open | QMessageBox::Save | QMessageBox::Discard, QMessageBox::Open, {},
                   {{QMessageBox::Open, QStringLiteral("Open")},
                    {QMessageBox::Save, QStringLiteral("Keep Aside")},
                    {QMessageBox::Discard, QStringLiteral("Discard")}});
  if (answer != QMessageBox::Open && answer != QMessageBox::Save && answer != QMessageBox::Discard) return;
  auto& logger = tavrixcore::log_manager_glbl().get_logger();
  QStringList failed, kept;
  for (const LeftAutosave& a : left) {
    try {
      if (answer == QMessageBox::Discard) {
        a.discard();
        logger.info(QStringLiteral("Discarded the unsaved worksheet %1").arg(a.path));
        continue;
      }
      const QString file = a.keep_aside_in(folder, a.name);
      logger.info(QStringLiteral("Kept the unsaved worksheet %1 as %2").arg(a.path, file));
      kept << file;
      if (answer == QMessageBox::Open && open_file) open_file(file);
    } catch (...) {
      failed << tavrixcore::Err::current_exception_user_text().section(QLatin1Char('\n'), 0, 0);
    }
  }
  if (!failed.isEmpty())
    box.error(failed.join(QLatin1Char('\n')), {}, LeftAutosave::TITLE);
  else if (answer == QMessageBox::Save)
    box.information(QStringLiteral("The unsaved worksheets are kept in:\n\n") + kept.join(QLatin1Char('\n')), {},
                    LeftAutosave::TITLE);
}
