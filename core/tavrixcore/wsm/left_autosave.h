#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/ws_file.h"

namespace tavrixcore {

// The unsaved work an application that ended (killed, or quit without saving) left beside a worksheet file: its
// autosave. It is never taken or removed without the user's answer: shown (its steps applied), kept aside as a
// worksheet file of its own, or discarded.
struct LeftAutosave {
  QString path;               // the autosave file
  QString pid;                // the process that wrote it; empty for an autosave of the older form, without an owner
  QDateTime made;             // its last write
  int step_count = 0;         // its steps the worksheet file does not hold (after their common start); -1: unreadable
  int dropped_count = 0;      // the file's steps after that common start that it took back (Undo)
  bool file_changed = false;  // the file was written after the autosave's steps were taken from it
  bool rows_lost = false;     // its source lived only in memory and its rows were not kept with it
  QString from_file;          // the worksheet file its steps came from, when it is not beside it (moved sheet)

  // The autosaves of the worksheet file `ws_file` that no living application writes, newest first.
  static QList<LeftAutosave> find(const QString& ws_file);

  // The question asked for it: the file, when and by which process; can_show: whether Show Changes is offered
  // (never for a file changed since the autosave).
  QString question(const QString& ws_file, bool can_show) const;
  // Renames it to a visible worksheet file beside `ws_file` ("<name> unsaved <when>.tvx", never over another
  // file) and answers that file; throws Error naming the cause.
  QString keep_aside(const QString& ws_file) const;
  // The same into `folder` (made when missing) under `name`.
  QString keep_aside_in(const QString& folder, const QString& name) const;

  // The autosaves of worksheets never saved (in the autosave folder) that applications which ended left, newest
  // first; `name` is the worksheet's tab name.
  static QList<LeftAutosave> find_unsaved_worksheets();
  QString name;
  // The question asked at a start for them: how many, which processes, the latest time, and where they go.
  static QString unsaved_worksheets_question(const QList<LeftAutosave>& left, const QString& folder);
  // Its steps after the load; throws Error naming the file when it cannot be read.
  QList<Step> steps() const;
  // Its record of replaced sorts (Undo gives them back); none when it cannot be read.
  QList<WsFileReplacedSort> replaced_sorts() const;
  // Removes it; throws Error naming the file when it stays.
  void discard() const;

  inline static const QString TITLE = QStringLiteral("Unsaved changes found");
};

}  // namespace tavrixcore
