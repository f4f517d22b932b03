#pragma once

#include <QString>
#include <QStringList>

namespace tavrixcore {

// The temporary files this home's writers are filling beside their targets (SafeWrite::temp_path), one record
// each in CONFIG_HOME/writes/ for as long as the write lasts. A writer that was killed leaves its record behind;
// sweep() at the next start removes the temporary it names once no living process writes it. Only a temporary of
// the writer's own form beside its target is ever removed: never the target, nor any other file.
class WriteJournal {
 public:
  // Records that this process writes `tmp` for `target`; the record goes with the entry. A record that cannot be
  // written only leaves the temporary unswept after a kill: the write itself goes on.
  class Entry {
   public:
    Entry(const QString& tmp, const QString& target);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    QString record_;
  };

  // Removes the temporaries of the writes whose application has ended, and their records; the temporaries removed.
  static QStringList sweep();
  // Whether `tmp` has the form of a temporary the writers make for `target`: ".<target name>.<32 hex digits>.tmp"
  // in the target's folder.
  static bool is_temp_of(const QString& tmp, const QString& target);
  static QString folder();
};

}  // namespace tavrixcore
