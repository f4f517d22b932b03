/*
 * Turns a transfer status into the text of its constant's name by a table lookup. A value for
 * which the lookup finds no row comes back as a null QString instead of raising an error.
 */
#include "tavrixcore/file_transfer/file_transfer_status.h"

#include "tavrixcore/core_def/enum_text.h"

namespace tavrixcore {

namespace {
constexpr EnumText<FileTransferStatus> kNames[] = {
    {FileTransferStatus::NOT_STARTED, "NOT_STARTED"},
    {FileTransferStatus::PREPARING, "PREPARING"},
    {FileTransferStatus::READY, "READY"},
    {FileTransferStatus::IN_PROGRESS, "IN_PROGRESS"},
    {FileTransferStatus::COMPLETED, "COMPLETED"},
    {FileTransferStatus::FAILED, "FAILED"},
    {FileTransferStatus::CANCELLED, "CANCELLED"},
};
}  // namespace

QString to_string(FileTransferStatus status) { return enum_text(kNames, status).value_or(QString()); }

}  // namespace tavrixcore
