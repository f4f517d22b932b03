/*
 * Finds autosaves left by applications that have ended, words the question about them and carries
 * out the answer. Two searches feed it: find() looks beside a worksheet file and measures each
 * autosave against that file's steps, while find_unsaved_worksheets() scans the autosave folder,
 * where there is no file to compare with. Both read ownership from the file name and pass over
 * autosaves whose owner is still running. The resulting records hold only a path and a summary, so
 * steps(), replaced_sorts(), keep_aside() and discard() go back to the disk and can find the
 * autosave gone.
 */
#include "tavrixcore/wsm/left_autosave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/steps/step_type.h"
#include "tavrixcore/util/app_instance.h"
#include "tavrixcore/util/safe_write.h"
#include "tavrixcore/wsm/ws_file.h"

namespace tavrixcore {

namespace {

// The file name without its folder and worksheet extension; a name with another ending is returned
// whole.
QString base_name(const QString& ws_file) {
  QString name = QFileInfo(ws_file).fileName();
  if (name.endsWith(CoreDef::APP_FILE_TYPE)) name.chop(CoreDef::APP_FILE_TYPE.size());
  return name;
}

QString when_text(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Leaves out load steps wherever they stand, so lists are compared and counted by the work done on
// the data and not by its source.
QList<Step> after_load(const QList<Step>& steps) {
  QList<Step> out;
  for (const Step& s : steps)
    if (!StepType_is_load_step(s.step_type)) out << s;
  return out;
}

QJsonObject dict_of(const Step& s) {
  try {
    return s.to_dict(SecretForm::CLEAR);  // compared only, never kept
  } catch (...) {
    // An empty object marks a step that cannot be written out; common_start() treats it as equal
    // to nothing.
    return {};
  }
}

// How many steps two lists share from their start.
qsizetype common_start(const QList<Step>& a, const QList<Step>& b) {
  qsizetype n = 0;
  while (n < a.size() && n < b.size()) {
    const QJsonObject x = dict_of(a[n]);
    // The isEmpty() test matters: two steps that both fail to convert would otherwise compare as
    // equal empty objects and count as shared.
    if (x.isEmpty() || x != dict_of(b[n])) break;
    ++n;
  }
  return n;
}

// A source whose rows live only in the application that made it, read from an autosave without stored rows.
bool rows_lost_in(const WsFile::ReadResult& rr) {
  // A manifest without include_data reads as false, that is, as an autosave without its rows.
  if (rr.manifest.value(QStringLiteral("include_data")).toBool() || rr.content.steps.isEmpty()) return false;
  const auto source =
      rr.content.steps.first().step_params.value_or(StepParam::CONN_CONF, QVariant()).value<ConnConfPtr>();
  return source && source->conn_type == TVXConn::IN_MEMORY;
}

QString steps_text(int n) { return n == 1 ? QStringLiteral("its 1 step") : QStringLiteral("its %1 steps").arg(n); }

}  // namespace

QList<LeftAutosave> LeftAutosave::find(const QString& ws_file) {
  const QFileInfo fi(ws_file);
  // For sales.tvx and the user ann the stem is ".sales.ann", so autosaves of other users of the
  // same file are not offered.
  const QString stem =
      QStringLiteral(".") + base_name(ws_file) + QStringLiteral(".") + core_conf_glbl().current_username.get();
  const QString ext = CoreDef::APP_FILE_TYPE;
  // The owner id is two numbers joined by a hyphen, then optional alphanumeric parts: "412-88-a1"
  // matches, "412" alone does not. It holds no dot, which lets the dot before it serve as a
  // separator.
  static const QRegularExpression owner(QStringLiteral("^\\d+-\\d+(-[A-Za-z0-9]+)*$"));
  QList<LeftAutosave> left;
  const QByteArray file_stamp = SafeWrite::stamp(ws_file);
  // Stays empty when the worksheet file cannot be read: each autosave step then counts as unsaved
  // and none as dropped.
  QList<Step> file_steps;
  try {
    file_steps = after_load(WsFile::read(ws_file, {}, false).content.steps);
  } catch (...) {
  }
  // QDir::Hidden is needed because these names begin with a dot, which hides them on Unix.
  for (const QFileInfo& e : QDir(fi.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
    const QString n = e.fileName();
    // The length test rules out a name in which stem and extension overlap, which would make the
    // length of the middle part negative.
    if (!n.startsWith(stem) || !n.endsWith(ext) || n.size() < stem.size() + ext.size()) continue;
    const QString middle = n.mid(stem.size(), n.size() - stem.size() - ext.size());
    LeftAutosave a;
    // An empty middle is the older form without an owner: there is no id to check for life, and
    // pid stays empty.
    if (!middle.isEmpty()) {
      const QString id = middle.mid(1);
      // The leading dot keeps a longer user name out: for ann, ".sales.anna.412-88.tvx" leaves
      // "a.412-88", which is skipped.
      if (!middle.startsWith(QLatin1Char('.')) || !owner.match(id).hasMatch() || AppInstance::alive(id)) continue;
      a.pid = id.section(QLatin1Char('-'), 0, 0);
    }
    a.path = e.absoluteFilePath();
    a.made = e.lastModified();
    try {
      const WsFile::ReadResult rr = WsFile::read(a.path, {}, false);
      const QList<Step> mine = after_load(rr.content.steps);
      const qsizetype common = common_start(mine, file_steps);
      // With autosave steps A B C and file steps A B D E the common start is 2, so step_count is 1
      // (C) and dropped_count is 2 (D and E).
      a.step_count = int(mine.size() - common);
      a.dropped_count = int(file_steps.size() - common);
      a.rows_lost = rows_lost_in(rr);
      // Taken from the file as it stood then: any write since (another application's save) changed it. An older
      // autosave without that record counts as changed when the file holds steps it does not.
      const QString base = rr.content.autosave_of.value(QStringLiteral("stamp")).toString();
      // Without a recorded stamp, autosave A against file A B gives dropped_count 1 and counts as
      // changed; autosave A B against file A gives 0 and does not.
      a.file_changed = base.isEmpty() ? a.dropped_count > 0 : base != QString::fromLatin1(file_stamp.toHex());
      // One that holds just what the file holds gives nothing back.
      if (a.step_count == 0 && a.dropped_count == 0 && !a.file_changed) {
        // The search itself deletes such an autosave. If the removal fails, it is listed like the
        // others.
        if (QFile::remove(a.path)) continue;
      }
    } catch (...) {
      // An unreadable autosave is still listed, so it can be kept aside or discarded; steps() on
      // it would throw.
      a.step_count = -1;
    }
    left << a;
  }
  std::sort(left.begin(), left.end(), [](const LeftAutosave& a, const LeftAutosave& b) { return a.made > b.made; });
  return left;
}

// A changed file outranks can_show, so Show Changes is not described for it even when the caller
// passes true.
QString LeftAutosave::question(const QString& ws_file, bool can_show) const {
  const QString file = QDir::toNativeSeparators(QFileInfo(ws_file).absoluteFilePath());
  const QString who = pid.isEmpty() ? QStringLiteral("a Tavrix application that has ended")
                                    : QStringLiteral("a Tavrix application that has ended (process %1)").arg(pid);
  // The counts choose the wording: 3 and 0 give "its 3 steps", 0 and 2 "its Undo of 2 saved
  // steps", 3 and 2 "its 3 steps in place of the last 2 saved".
  QString steps = step_count < 0 ? QStringLiteral("its steps") : steps_text(step_count);
  if (step_count == 0 && dropped_count > 0)
    steps = dropped_count == 1 ? QStringLiteral("its Undo of 1 saved step")
                               : QStringLiteral("its Undo of %1 saved steps").arg(dropped_count);
  else if (step_count > 0 && dropped_count > 0)
    steps += QStringLiteral(" in place of the last %1 saved").arg(dropped_count);
  // One arg() call fills the three places in a single pass, so a "%2" inside a file name is not
  // taken for a place marker.
  QString msg = QStringLiteral("%1 has unsaved changes from %2, autosaved at %3.\n\n").arg(file, who, when_text(made));
  if (file_changed)
    msg += QStringLiteral(
        "The file was saved again after these changes were autosaved: showing them here would drop what was saved "
        "since, so they cannot be shown in it. ");
  else if (can_show)
    msg += QStringLiteral("Show Changes applies %1 to this worksheet, as that application left it. ").arg(steps);
  else
    msg += QStringLiteral("This worksheet already shows other unsaved changes, so these cannot be shown in it. ");
  msg += QStringLiteral(
      "Keep Aside keeps them in a worksheet file of their own beside this one. Discard deletes them.\n\nUntil you "
      "answer, they stay where they are and are offered again at the next opening.");
  return msg;
}

QList<LeftAutosave> LeftAutosave::find_unsaved_worksheets() {
  // "<tab name>[.<worksheet id>].<owner>" + the worksheet extension; the owner is "<pid>-<start>-<tab>".
  static const QRegularExpression owner(QStringLiteral("^\\d+-\\d+(-[A-Za-z0-9]+)*$"));
  static const QRegularExpression uuid(
      QStringLiteral("^\\{?[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\}?$"));
  QList<LeftAutosave> left;
  const QString ext = CoreDef::APP_FILE_TYPE;
  for (const QFileInfo& e : QDir(CoreDef::AUTOSAVE_PATH()).entryInfoList(QDir::Files | QDir::Hidden)) {
    QString n = e.fileName();
    if (!n.endsWith(ext)) continue;
    n.chop(ext.size());
    // The owner id has no dot, so the last dot separates it from the tab name, which may contain
    // dots itself.
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) continue;
    const QString id = n.mid(dot + 1);
    if (!owner.match(id).hasMatch() || AppInstance::alive(id)) continue;
    LeftAutosave a;
    a.path = e.absoluteFilePath();
    a.pid = id.section(QLatin1Char('-'), 0, 0);
    a.made = e.lastModified();
    a.name = n.left(dot);
    const qsizetype ws_dot = a.name.lastIndexOf(QLatin1Char('.'));
    // Only a part shaped like a UUID is cut off, so a tab named "Q1.v2" keeps its full name.
    if (ws_dot > 0 && uuid.match(a.name.mid(ws_dot + 1)).hasMatch()) a.name = a.name.left(ws_dot);
    try {
      const WsFile::ReadResult rr = WsFile::read(a.path, {}, false);
      // Nothing is subtracted here, as there is no worksheet file to compare with; dropped_count
      // and file_changed keep their defaults.
      a.step_count = int(after_load(rr.content.steps).size());
      a.rows_lost = rows_lost_in(rr);
      a.from_file = rr.content.autosave_of.value(QStringLiteral("file")).toString();
    } catch (...) {
      a.step_count = -1;
    }
    left << a;
  }
  std::sort(left.begin(), left.end(), [](const LeftAutosave& a, const LeftAutosave& b) { return a.made > b.made; });
  return left;
}

// Needs a non-empty list sorted newest first, as find_unsaved_worksheets() returns it: the first
// entry supplies the latest time. Process ids are listed once each, while equal worksheet names
// are repeated.
QString LeftAutosave::unsaved_worksheets_question(const QList<LeftAutosave>& left, const QString& folder) {
  QStringList pids, names, lost;
  for (const LeftAutosave& a : left) {
    if (!pids.contains(a.pid)) pids << a.pid;
    names << a.name;
    if (a.rows_lost) lost << a.name;
  }
  const auto what_one = [](const LeftAutosave& a) {
    return a.from_file.isEmpty() ? QStringLiteral("The worksheet %1, never saved, has").arg(a.name)
                                 : QStringLiteral("The worksheet %1, opened from %2 and not saved since it moved, has")
                                       .arg(a.name, QDir::toNativeSeparators(a.from_file));
  };
  // One worksheet with a recorded source file is enough to change the plural wording from "never
  // saved" to "unsaved".
  const bool none_saved =
      std::none_of(left.begin(), left.end(), [](const LeftAutosave& a) { return !a.from_file.isEmpty(); });
  const QString what = left.size() == 1 ? what_one(left.first())
                                        : (none_saved ? QStringLiteral("%1 worksheets never saved (%2) have")
                                                      : QStringLiteral("%1 unsaved worksheets (%2) have"))
                                              .arg(left.size())
                                              .arg(names.join(QStringLiteral(", ")));
  // Begins with a space because its place marker directly follows a full stop; when no rows were
  // lost it adds nothing.
  const QString rows =
      lost.isEmpty()
          ? QString()
          : QStringLiteral(
                " The rows of %1 lived only in that application and were not kept with the changes: Open gives "
                "back the steps without data.")
                .arg(lost.join(QStringLiteral(", ")));
  return QStringLiteral(
             "%1 unsaved changes from Tavrix applications that have ended (process %2), the latest "
             "autosaved at %3.\n\nOpen keeps each as a worksheet file of its own in %4 and opens it.%5 Keep "
             "Aside keeps them there without opening them. Discard deletes them.\n\nUntil you answer, they "
             "stay where they are and are offered again at the next start.")
      .arg(what, pids.join(QStringLiteral(", ")), when_text(left.first().made), QDir::toNativeSeparators(folder), rows);
}

QString LeftAutosave::keep_aside(const QString& ws_file) const {
  return keep_aside_in(QFileInfo(ws_file).absolutePath(), base_name(ws_file));
}

// Afterwards path names a file that has moved: steps() on this record would throw and
// replaced_sorts() would answer an empty list, so call those first.
QString LeftAutosave::keep_aside_in(const QString& folder, const QString& name) const {
  if (!QFile::exists(path))
    throw Error(QStringLiteral("The unsaved changes %1 are no longer there: another application took them")
                    .arg(QDir::toNativeSeparators(path)));
  if (!QDir().mkpath(folder))
    throw Error(QStringLiteral("Could not keep the unsaved changes %1 aside: the folder %2 cannot be made")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder)));
  const QDir dir(folder);
  // The time is written with dots because Windows does not allow colons in file names.
  const QString stem = name + QStringLiteral(" unsaved ") + made.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
  QString target = dir.filePath(stem + CoreDef::APP_FILE_TYPE);
  // A taken name gets " (2)", then " (3)" and so on. QFile::rename() refuses an existing target,
  // so a file that appears after this check leads to the error below.
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = dir.filePath(stem + QStringLiteral(" (%1)").arg(n) + CoreDef::APP_FILE_TYPE);
  // A rename in one folder: the bytes never exist half-written under the new name, and never over another file.
  if (!QFile::rename(path, target))
    throw Error(QStringLiteral("Could not keep the unsaved changes %1 aside as %2")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(target)));
  return target;
}

// Gives the whole list after the load, including the steps shared with the worksheet file, so it
// can be longer than step_count. Read errors reach the caller.
QList<Step> LeftAutosave::steps() const {
  if (!QFile::exists(path))
    throw Error(QStringLiteral("The unsaved changes %1 are no longer there: another application took them")
                    .arg(QDir::toNativeSeparators(path)));
  QList<Step> out;
  for (const Step& s : WsFile::read(path, {}, false).content.steps)
    if (!StepType_is_load_step(s.step_type)) out << s;
  return out;
}

QList<WsFileReplacedSort> LeftAutosave::replaced_sorts() const {
  try {
    return WsFile::read(path, {}, false).content.replaced_sorts;
  } catch (...) {
    // The caller cannot tell a failed read from an autosave without replaced sorts.
    return {};
  }
}

void LeftAutosave::discard() const {
  // An autosave that is already gone counts as discarded, so a second call does no harm.
  if (QFile::exists(path) && !QFile::remove(path))
    throw Error(QStringLiteral("Could not delete the unsaved changes %1").arg(QDir::toNativeSeparators(path)));
}

}  // namespace tavrixcore
