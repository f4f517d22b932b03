/*
 * Reports a stop when the token's own flag is set or the current QThread was asked to interrupt,
 * so the answer can depend on the calling thread.
 */
#include "tavrixcore/util/cancel_token.h"

#include <QThread>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

bool CancelToken::is_cancelled() const {
  if (cancelled_.load()) return true;
  QThread* t = QThread::currentThread();
  return t && t->isInterruptionRequested();
}

void CancelToken::throw_if_cancelled(const QString& what) const {
  if (is_cancelled())
    throw CancelledError(what.isEmpty() ? QStringLiteral("Cancelled") : QStringLiteral("%1 was cancelled").arg(what));
}

}  // namespace tavrixcore
