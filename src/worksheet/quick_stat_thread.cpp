#include "worksheet/quick_stat_thread.h"

#include "tavrixcore/core_def/errors.h"

QuickStatThread::QuickStatThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in, const QString& success_msg,
                                 const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), wsm(std::move(wsm_in)) {}

void QuickStatThread::_run() {
  const auto ws = wsm->ws();
  const auto df = ws ? ws->df() : nullptr;
  if (!df) throw tavrixcore::InvalidInputError(QStringLiteral("The worksheet holds no data"));
  quick_stat_df = df->describe();
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_quick_stat_thread.cpp"
