#pragma once

#include <QHash>
#include <QStringList>

#include "foundation/tvx_thread.h"
#include "tabs/plot/plot_column.h"
#include "tavrixcore/frame/data_frame.h"

// Reads the columns a chart draws from, in bulk, off the window's thread: a large worksheet's columns come
// from the engine. A failure ends the job with the error's text.
class ChartColumnsThread : public TVXThread {
  Q_OBJECT

 public:
  ChartColumnsThread(QObject* parent, tavrixcore::DataFramePtr df, const QStringList& names);

  QHash<QString, PlotColumn> columns;

 protected:
  void _run() override;

 private:
  tavrixcore::DataFramePtr _df;
  QStringList _names;
};
