#pragma once

#include <QString>

#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore::engine {

// Writes a frame's rows (without labels) to a file. Each writer writes a temporary file in the target
// folder and renames it when complete, so a failed export never leaves a half file. Throws Error naming
// the file on failure.
class Exporter {
 public:
  // Header, ",", "\n", UTF-8 without BOM; value text forms (a float's NaN "nan", a missing value nothing).
  static void write_csv(const DataFrame& frame, const QString& path);
  // write_csv's path for an engine-backed frame whose every column type the engine's own CSV writer writes
  // in the same text forms: false, with nothing written, for any other frame or when the engine stops.
  static bool write_csv_with_engine(const DataFrame& frame, const QString& path);
  // A UTF-8 array of row objects in column order; timestamps ISO 8601; null for missing values; "nan", "inf" and
  // "-inf" as text for a float's NaN and infinities (JSON has no numbers for them).
  static void write_json(const DataFrame& frame, const QString& path);
  // The same row objects one a line, each line ended by "\n", no array around them (a .jsonl or .ndjson file).
  static void write_json_lines(const DataFrame& frame, const QString& path);
  // Whether a path's extension is that of JSON lines (.jsonl, .ndjson, any case); of JSON or JSON lines.
  static bool json_lines_path(const QString& path);
  static bool json_path(const QString& path);
  // DuckDB's Parquet writer, rows in frame order.
  static void write_parquet(const DataFrame& frame, const QString& path);
};

}  // namespace tavrixcore::engine
