#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

#include "tavrixcore/core_def/sampling_technique.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/activity_log.h"
#include "tavrixcore/ws/col_view_stat.h"
#include "tavrixcore/ws/sampling_settings.h"

namespace tavrixcore {

// Kept opaque here so that users of the worksheet manager never see the engine.
namespace engine {
class TableHandle;
using TableHandlePtr = std::shared_ptr<TableHandle>;
}  // namespace engine

// The Cloud Worker a worksheet was saved from: its instance and its region's hash key.
struct WsFileWorker {
  QString instance_id;
  QString region_key;
};

// A sort that replaced recorded sorts: the steps after the load before and after it (Undo gives back before).
struct WsFileReplacedSort {
  QList<Step> before, after;
};

// Everything a worksheet file holds besides its rows.
struct WsFileContent {
  QString ws_uuid;
  QString name;
  QList<Step> steps;  // LOAD first
  SamplingSettings sampling;
  QList<ActivityLog> activity;
  QList<ColViewStat> col_views;
  std::optional<Step> export_data_step;
  std::optional<Step> build_model_step;
  qint64 row_count = 0;
  QList<QPair<QString, QString>> columns;  // name, dtype name
  std::optional<WsFileWorker> worker;      // none for a local worksheet and for older files
  // An autosave's record of the worksheet file its steps continue: "file" and its "stamp" (hex) as the tab last
  // read or wrote it. Empty in a saved file and in older autosaves.
  QJsonObject autosave_of;
  // The record of replaced sorts Undo may still give back, oldest first; a signed step record.
  QList<WsFileReplacedSort> replaced_sorts;
};

// Which of the load table's rows a file stores: all, or the first or last n (any other technique: all).
struct WsFileData {
  engine::TableHandlePtr table;  // null = no rows
  SamplingTechnique sampling_method = SamplingTechnique::ALL;
  std::optional<qint64> sample_size;
};

// The activity lines of one worksheet's last save and their texts: an autosave writes the whole log again after every
// step, Undo and Redo, and takes the text of each line the last write held in the same place from it. One for each
// worksheet (a cache shared by worksheets saved in turn would hold only the last one's lines); saves may run on any
// thread.
class WsFileActivityTexts {
 public:
  // activity.json as the lines give it, the same bytes as without a cache.
  QByteArray json_of(const QList<ActivityLog>& lines);
  // How many lines the last json_of took from the write before.
  qsizetype last_reused() const;

 private:
  mutable QMutex mutex_;
  QList<ActivityLog> lines_;
  QList<QByteArray> texts_;
  qsizetype reused_ = 0;
};

// The worksheet file (a ZIP archive): manifest.json, steps.json, sampling.json, activity.json,
// col_view.json, the optional step records and data.parquet with the stored rows. Written atomically. The stored
// rows hold bytes and nested values as text; the manifest's column_origins names, by entry, the types they stand for.
class WsFile {
 public:
  static constexpr int FORMAT_VERSION = 1;

  // An existing file keeps its permission bits; a new one gets new_file_mode when given. Every step record
  // (steps.json and the optional step records) is signed with this installation's key. activity_texts: the
  // worksheet's texts of its last save's activity lines, kept up to date (none: every line written anew).
  static void write(const QString& path, const WsFileContent& content, const WsFileData& data,
                    std::optional<unsigned> new_file_mode = std::nullopt,
                    WsFileActivityTexts* activity_texts = nullptr);

  struct ReadResult {
    WsFileContent content;
    bool has_data = false;
    engine::TableHandlePtr table;  // the stored rows with their labels, when has_data
    QJsonObject manifest;
  };
  // Reads a file; code-carrying steps and step records come back untrusted unless the part they are in is
  // signed by this installation (and the step was not marked untrusted), or code_from_files is "always". Throws Error
  // naming the file. with_rows = false skips the stored rows and frames (previews).
  static ReadResult read(const QString& path, const QString& table_name, bool with_rows = true);
};

}  // namespace tavrixcore
