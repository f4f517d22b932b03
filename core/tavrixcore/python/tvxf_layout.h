#pragma once

// The frame file's layout, and the writer of a planned file, shared by the writers of in-memory and engine-backed
// frames.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>
#include <vector>

#include "tavrixcore/python/tvxf.h"

namespace tavrixcore::tvxf_layout {

constexpr qint64 kBlockRows = 1 << 16;

inline qint64 align8(qint64 n) { return (n + 7) & ~qint64(7); }

// Where one column goes in the file.
struct ColPlan {
  QString name;
  DType dtype;
  QString tz;
  bool date_only = false;
  bool decimal = false;   // the texts of an exact decimal
  bool ended = false;     // texts each followed by a NUL
  int scaled = -1;        // an exact decimal as 64-bit integers: its digits after the point
  bool wide = false;      // scaled, as 128-bit integers
  qint64 text_bytes = 0;  // text columns: the data buffer's size
  bool validity = false;
  int data = -1, offsets = -1, valid = -1;  // buffer numbers
};

struct Plan {
  qint64 n = 0;
  QString index_kind;  // "range", "int64", "text"
  qint64 index_text_bytes = 0;
  int index_data = -1, index_offsets = -1;
  std::vector<ColPlan> cols;
  std::vector<qint64> sizes;    // buffer sizes
  std::vector<qint64> offsets;  // buffer file offsets
  QByteArray header;
};

int add_buffer(Plan& p, qint64 size);
// Settles every buffer's offset and the header that names them.
void finish_plan(Plan& p);
void add_column_buffers(Plan& p, ColPlan& c);
// A column's texts of `bytes` bytes in all, each followed by a NUL where exact decimals are written ended (or
// scaled, for a column whose values the writer cannot scale).
void plan_texts(ColPlan& c, qint64 bytes, qint64 n, Tvxf::Decimals decimals);

// Writes a planned file: the preamble and header first, then each buffer's bytes at its planned place as they come.
class Writer {
 public:
  Writer(const QString& path, const Plan& plan);
  void put(int buf, const void* data, qint64 size);
  // One block of rows of a column (or of the labels) into its buffers.
  void put_column(const Column& c, int data, int offsets, int valid, qint64& text_base, bool ended = false);
  void put_block(const std::vector<const Column*>& cols, const Column* labels);
  // After put_block: the closing entry of every offsets buffer, then close().
  void finish();
  void close();

 private:
  void put_raw(qint64 at, const void* data, qint64 size);

  QFile file_;
  const Plan& plan_;
  std::vector<qint64> cursor_;
  std::vector<qint64> text_base_;
  qint64 index_text_base_ = 0;
};

// An engine-backed frame, from one scan of its table.
void write_engine_backed(const DataFrame& f, const QString& path, Tvxf::Decimals decimals);

}  // namespace tavrixcore::tvxf_layout
