#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

namespace tavrixcore {

// Files of a model folder and the steps that predict with them.
class ModelFiles {
 public:
  struct LogChunk {
    QByteArray text;  // whole lines only
    qint64 next = 0;  // where the next chunk starts
  };
  // The log from `from` up to its last complete line (every line ends with a line feed, so no line and no
  // UTF-8 character is ever split). A position inside a line starts at the next line; one past the end gives
  // nothing and the file's size. With `all`, a last line without a line feed is included too.
  static LogChunk log_chunk(const QString& path, qint64 from, bool all = false);
  static QString sha256_of_file(const QString& path);
  // model.json of a folder; throws Error naming the file when it cannot be read.
  static QJsonObject read_model_json(const QString& path);
  inline static const QString MISMATCH = QStringLiteral("The model file does not match its definition");

  // Where a prediction step's model lives: model.json's real path for the step's MODEL_CONF_FILE or model
  // URI, "" and *error when unknown or outside. Set by a Cloud Worker's process; unset elsewhere, where
  // NODE_PREDICT fails.
  using Locator = std::function<QString(const QString& conf_file, const QString& uri, QString* error)>;
  static void set_locator(Locator locator);
  static Locator locator();
};

}  // namespace tavrixcore
