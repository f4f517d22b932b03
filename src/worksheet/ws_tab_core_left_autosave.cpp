// The autosaves ended applications left for an opened worksheet file: offered one at a time, each kept until
// its answer.

#include <QFile>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

const LeftAutosave* WSTabCore::offered_left_autosave() const {
  return _left_offered && !_left_autosaves.isEmpty() ? &_left_autosaves.first() : nullptr;
}

bool WSTabCore::can_show_left_autosave() const {
  // Shown over a file saved again since, it would drop what was saved: it goes aside instead.
  const LeftAutosave* first = _left_autosaves.isEmpty() ? nullptr : &_left_autosaves.first();
  return !has_changes() && !_restoring_left && !(first && first->file_changed);
}

void WSTabCore::_offer_left_autosave() {
  if (_left_offered || _restoring_left || _left_autosaves.isEmpty() || !ready()) return;
  // One that went meanwhile (another application answered for it) is no longer offered.
  while (!_left_autosaves.isEmpty() && !QFile::exists(_left_autosaves.first().path)) _left_autosaves.removeFirst();
  if (_left_autosaves.isEmpty()) return;
  _left_offered = true;
  emit left_autosave_offered(_left_autosaves.first().question(_left_ws_file, can_show_left_autosave()),
                             can_show_left_autosave());
}

bool WSTabCore::answer_left_autosave(LeftAutosaveAnswer answer) {
  const LeftAutosave* offered = offered_left_autosave();
  if (!offered || _deleted) return false;
  const LeftAutosave left = *offered;
  auto& logger = log_manager_glbl().get_logger();
  try {
    switch (answer) {
      case LeftAutosaveAnswer::SHOW: {
        if (left.file_changed) {
          emit error_box(QStringLiteral("%1 was saved again after the unsaved changes %2 were autosaved: showing "
                                        "them would drop what was saved since. Keep them aside or discard them.")
                             .arg(_left_ws_file, left.path));
          return false;
        }
        if (!can_show_left_autosave()) {
          emit error_box(QStringLiteral("This worksheet has unsaved changes of its own: the unsaved changes of %1 "
                                        "cannot be shown in it. Keep them aside or discard them.")
                             .arg(left.path));
          return false;
        }
        const QList<Step> steps = left.steps();
        if (!ws_ready_check()) return false;
        _restoring_left = true;
        // The sorts Undo gave back in that application come back with its steps.
        const QList<Replacement> before = _replacements;
        _replacements = left.replaced_sorts();
        if (!run_step_list(steps, false, true)) {
          _replacements = before;
          _restoring_left = false;
          return false;
        }
        logger.info(QStringLiteral("Showing the unsaved changes %1 in %2").arg(left.path, _tab_name));
        return true;
      }
      case LeftAutosaveAnswer::KEEP_ASIDE: {
        const QString kept = left.keep_aside(_left_ws_file);
        logger.info(QStringLiteral("Kept the unsaved changes %1 aside as %2").arg(left.path, kept));
        emit status_message(QStringLiteral("The unsaved changes are kept in %1").arg(kept));
        break;
      }
      case LeftAutosaveAnswer::DISCARD:
        left.discard();
        logger.info(QStringLiteral("Discarded the unsaved changes %1").arg(left.path));
        emit status_message(QStringLiteral("The unsaved changes of the ended application were discarded"));
        break;
    }
  } catch (...) {
    _restoring_left = false;
    emit error_box(Err::current_exception_user_text());
    return false;
  }
  _left_autosaves.removeFirst();
  _left_offered = false;
  _offer_left_autosave();
  return true;
}

void WSTabCore::_left_autosave_restored(bool success) {
  _restoring_left = false;
  if (_left_autosaves.isEmpty()) return;
  const LeftAutosave left = _left_autosaves.first();
  // Its steps now live in this tab's own autosave (or equal the saved file's); one that did not apply, or whose
  // steps no file here holds yet, stays for the next opening.
  bool own_written = false;
  try {
    own_written = QFile::exists(get_autosave_path());
  } catch (...) {
  }
  if (!success || (has_changes() && !own_written)) {
    emit error_box(QStringLiteral("The unsaved changes %1 could not all be applied: the file is kept and offered "
                                  "again at the next opening.")
                       .arg(left.path));
    _left_autosaves.removeFirst();
    _left_offered = false;
    return;
  }
  QFile::remove(left.path);
  log_manager_glbl().get_logger().info(
      QStringLiteral("The unsaved changes %1 are shown in %2").arg(left.path, _tab_name));
  _left_autosaves.removeFirst();
  _left_offered = false;
}
