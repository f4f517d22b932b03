/*
 * Wraps a transfer definition in a tab opening and hands that to the hub, which does the actual
 * opening.
 */
#include "explorer/file_transfer_tab_request.h"

TabOpening file_transfer_tab_opening(const SignalRegistry::FileTransferDefPtr& file_transfer_def) {
  // The opening shares ownership of the payload, so the definition stays reachable after this
  // function returns.
  auto payload = std::make_shared<FileTransferTabPayload>();
  payload->file_transfer_def = file_transfer_def;
  return {.kind = TabKind::FILE_TRANSFER,
          .tab_name = QStringLiteral("File Transfer"),
          .payload = payload,
          .error_context = QStringLiteral("Could not start file transfer request"),
          .counts_to_limit = false};
}

void on_file_transfer_request(SignalRegistry& hub, const SignalRegistry::FileTransferDefPtr& file_transfer_def) {
  hub.on_open_tab(file_transfer_tab_opening(file_transfer_def));
}
