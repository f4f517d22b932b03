/*
 * Maps each of the nine transfer directions to the text of its constant's name by a table lookup.
 * A direction added to the enum needs a row here as well, otherwise its text is a null QString.
 */
#include "tavrixcore/file_transfer/file_transfer_type.h"

#include "tavrixcore/core_def/enum_text.h"

namespace tavrixcore {

namespace {
constexpr EnumText<FileTransferType> kNames[] = {
    {FileTransferType::LOCAL_TO_LOCAL, "LOCAL_TO_LOCAL"}, {FileTransferType::LOCAL_TO_NODE, "LOCAL_TO_NODE"},
    {FileTransferType::LOCAL_TO_CLOUD, "LOCAL_TO_CLOUD"}, {FileTransferType::NODE_TO_LOCAL, "NODE_TO_LOCAL"},
    {FileTransferType::NODE_TO_NODE, "NODE_TO_NODE"},     {FileTransferType::NODE_TO_CLOUD, "NODE_TO_CLOUD"},
    {FileTransferType::CLOUD_TO_LOCAL, "CLOUD_TO_LOCAL"}, {FileTransferType::CLOUD_TO_NODE, "CLOUD_TO_NODE"},
    {FileTransferType::CLOUD_TO_CLOUD, "CLOUD_TO_CLOUD"},
};
}  // namespace

QString to_string(FileTransferType type) { return enum_text(kNames, type).value_or(QString()); }

}  // namespace tavrixcore
