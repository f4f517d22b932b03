#pragma once

#include <QString>

#include "foundation/signal_registry.h"

// One transfer request, shown in a tab of its own.
namespace TabKind {
inline const QString FILE_TRANSFER = QStringLiteral("file_transfer");
}  // namespace TabKind

struct FileTransferTabPayload : TabPayload {
  SignalRegistry::FileTransferDefPtr file_transfer_def;
};

TabOpening file_transfer_tab_opening(const SignalRegistry::FileTransferDefPtr& file_transfer_def);

void on_file_transfer_request(SignalRegistry& hub, const SignalRegistry::FileTransferDefPtr& file_transfer_def);
