#pragma once

#include <QString>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/ordered_map.h"

// Tries a snippet on a sample of a worksheet's data: samples the frame, runs one RUN_SNIPPET step on the
// sample in the core's Python subprocess and keeps the resulting frame. The worksheet is never changed. What
// the snippet printed is the run's own console output, so trials and code-tab tests at once keep theirs apart.
class TestSnippetThread : public TVXThread {
  Q_OBJECT

 public:
  TestSnippetThread(QObject* parent, tavrixcore::DataFramePtr df, QString sampling_method,
                    std::optional<qint64> sample_size, QString snippet_path, QString code_block,
                    tavrixcore::OrderedMap snippet_params, const QString& success_msg = {},
                    const QString& error_msg = {});

  tavrixcore::DataFramePtr df;
  QString sampling_method;  // "TOP", "BOTTOM", "RANDOM" or "ALL"
  std::optional<qint64> sample_size;
  QString snippet_path;
  QString code_block;
  tavrixcore::OrderedMap snippet_params;
  tavrixcore::DataFramePtr test_df;

 protected:
  void _run() override;
};
