// The Explore tab's copy, paste, upload and download: each turns the current page's selection into one
// file-transfer request for the tab manager.
#include <QFileDialog>
#include <exception>

#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_object_storage_conn_mgr.h"
#include "explorer/exp2_tab.h"
#include "explorer/file_transfer_tab_request.h"
#include "foundation/app_state.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/file_transfer/file_transfer_def.h"

using tavrixcore::TVXConn;

namespace {

// A chooser or a request that failed, carrying the cause in its details.
class TransferIOError : public tavrixcore::Error {
 public:
  using Error::Error;
  QString type_name() const override { return QStringLiteral("IOError"); }
};

// A missing page and a page without a connection both give nullopt, which the two predicates below
// count as no match and kind_text shows as "None".
std::optional<TVXConn> kind_of(const Exp2ConnMgr* page) {
  if (!page || !page->conn_conf) return std::nullopt;
  return page->conn_conf->conn_type;
}

bool is_file_like(std::optional<TVXConn> kind) {
  return kind && (*kind == TVXConn::LOCAL_FILE || *kind == TVXConn::NODE_FILE || *kind == TVXConn::S3);
}

// Narrower than is_file_like by LOCAL_FILE: upload and download already have the local disk at one
// end, while copy and paste accept it on either side.
bool is_remote_files(std::optional<TVXConn> kind) {
  return kind && (*kind == TVXConn::NODE_FILE || *kind == TVXConn::S3);
}

QString kind_text(std::optional<TVXConn> kind) { return kind ? tavrixcore::to_string(*kind) : QStringLiteral("None"); }

// Runs body; any error leaves as an input/output error with msg, naming the cause.
template <class Body>
void guarded(const QString& msg, Body body) {
  // A tavrixcore::Error puts its type name and message into the details, as in "IOError: disk
  // full"; another std::exception gives just its what() text. Anything else thrown passes through
  // unchanged. A return inside body ends body alone, so callers use it to stop quietly.
  try {
    body();
  } catch (const tavrixcore::Error& e) {
    throw TransferIOError(msg, e.type_name() + QStringLiteral(": ") + e.message());
  } catch (const std::exception& e) {
    throw TransferIOError(msg, QString::fromUtf8(e.what()));
  }
}

}  // namespace

void Exp2Tab::copy() { _on_copy(); }

void Exp2Tab::paste() { _on_paste(); }

void Exp2Tab::_on_copy() {
  // Copy on any other kind of page does nothing and shows no message, unlike paste, which reports
  // an unsupported kind.
  if (!is_file_like(kind_of(current_conn_mgr()))) return;
  _set_copy_source_with_selection();
}

// Fills copy_source from the current page's selection, for copy and download alike. On false the
// user has already been told why, and copy_source still holds whatever it held before.
bool Exp2Tab::_set_copy_source_with_selection() {
  auto* page = dynamic_cast<Exp2ObjectStorageConnMgr*>(current_conn_mgr());
  if (!page) {
    notifier().show_status_bar(QStringLiteral("Wrong connection manager"));
    return false;
  }
  // No selection and an empty key are folded into one case here, so a single test covers both.
  QString key = page->get_selected_key().value_or(QString());
  if (key.isEmpty()) {
    notifier().popup_error(QStringLiteral("Please select an item to copy"), {}, {}, {}, true);
    return false;
  }
  // A folder key can end in a slash. "a/b/" becomes "a/b", so that the parent path is worked out
  // from the folder's own name and not from an empty last part.
  if (key.endsWith(QLatin1Char('/'))) key.chop(1);
  // The connection, region and node are stored next to the key because the paste may happen after
  // the user has moved to another page. emplace replaces an earlier copy, so one source is held at
  // a time.
  copy_source.emplace(page->conn_conf, QStringList{key}, copy_paths::parent_path(key), page->region, page->node);
  return true;
}

// The checks run from the stored source to the target page and then its selection, and the first
// that fails ends the paste. copy_source is not cleared at the end, so one copy can be pasted
// several times.
void Exp2Tab::_on_paste() {
  if (!copy_source) {
    notifier().popup_error(QStringLiteral("Please copy an item first before pasting"), {}, {}, {}, true);
    return;
  }
  Exp2ConnMgr* page = current_conn_mgr();
  if (!page) return;
  const auto kind = kind_of(page);
  if (!is_file_like(kind)) {
    notifier().popup_error(QStringLiteral("Pasting to target type : ") + kind_text(kind) +
                           QStringLiteral(" is not supported yet"));
    return;
  }
  // Regions are compared by hash_key, and a mismatch counts only when both sides have a region and
  // neither is local. Two remote regions with different keys are refused, while a local region on
  // one side, or a page without a region, lets the paste go on.
  const auto& source_region = copy_source->region;
  const auto& target_region = page->region;
  if (source_region && target_region && source_region->hash_key() != target_region->hash_key() &&
      !source_region->is_local() && !target_region->is_local()) {
    notifier().popup_error(QStringLiteral("Transfer file source and destination regions must be same. \nSource : ") +
                               source_region->name + QStringLiteral("\nDestination: ") + target_region->name,
                           {}, {}, {}, true);
    return;
  }
  auto* files_page = dynamic_cast<Exp2ObjectStorageConnMgr*>(page);
  if (!files_page) {
    notifier().show_status_bar(QStringLiteral("Wrong connection manager"));
    return;
  }
  const QString target = files_page->get_selected_key().value_or(QString());
  if (target.isEmpty()) {
    notifier().popup_error(QStringLiteral("Please select a directory to paste"), {}, {}, {}, true);
    return;
  }
  // The source half comes from what was stored at copy time and the target half from the page
  // shown now. The definition is built before the containment check because that check takes the
  // whole definition.
  auto def = std::make_shared<tavrixcore::FileTransferDef>(
      tavrixcore::FileTransferDef::Init{.source_conn_conf = copy_source->conn_conf,
                                        .source_node = copy_source->node,
                                        .source_path_list = copy_source->path_list,
                                        .source_path_to_cut = copy_source->source_path_to_cut,
                                        .target_conn_conf = page->conn_conf,
                                        .target_node = page->node,
                                        .target_dir_path = target,
                                        .skip_unmodified_files = false});
  // A folder pasted into itself or below itself would copy without end.
  if (const auto refusal = copy_paths::refuse_target_inside_source(*def)) {
    notifier().popup_error(*refusal, {}, {}, {}, true);
    return;
  }
  // Nothing is transferred in this method: the finished definition is handed over as a request
  // through the signal hub.
  on_file_transfer_request(*signal_hub(), def);
}

// Cancelling the dialog gives an empty string, which callers must take as "stop". The last used
// folder is read here as the starting point but not updated.
QString Exp2Tab::_choose_directory(const QString& caption) {
  return QFileDialog::getExistingDirectory(tab_widget, caption, session_state().last_used_folder);
}

// Cancelling gives an empty list.
QStringList Exp2Tab::_choose_files(const QString& caption) {
  return QFileDialog::getOpenFileNames(tab_widget, caption, session_state().last_used_folder);
}

// Builds a request from local files or one local folder to the selected remote folder. It leaves
// copy_source alone, so an item copied earlier can still be pasted after an upload.
void Exp2Tab::_on_upload(bool upload_directory) {
  logger().debug(QStringLiteral("Upload beginning"));
  Exp2ConnMgr* page = current_conn_mgr();
  if (!page) return;
  const auto kind = kind_of(page);
  if (!is_remote_files(kind)) {
    notifier().popup_error(QStringLiteral("Target explore type: ") + kind_text(kind) +
                           QStringLiteral(" to upload is not supported yet"));
    return;
  }
  auto* files_page = dynamic_cast<Exp2ObjectStorageConnMgr*>(page);
  if (!files_page) {
    notifier().show_status_bar(QStringLiteral("Wrong connection manager"));
    return;
  }
  // A missing value alone is refused; an empty string is a value and goes on as the target path.
  const std::optional<QString> target = files_page->get_selected_folder();
  if (!target) {
    notifier().popup_error(QStringLiteral("Please select a directory to upload"), {}, {}, {}, true);
    return;
  }
  // The returns in this lambda leave the lambda, not just its inner block, so a cancelled chooser
  // ends the upload with no message and no request.
  guarded(QStringLiteral("Couldn't open file"), [&] {
    QStringList sources;
    if (upload_directory) {
      const QString folder = _choose_directory(QStringLiteral("Open Folder"));
      if (folder.isEmpty()) return;
      sources << folder;
    } else {
      sources = _choose_files(QStringLiteral("Open File"));
      if (sources.isEmpty()) return;
    }
    // One cut path serves the whole list, taken from the first entry. For an S3 target it gets a
    // closing slash: "/data" becomes "/data/", which makes the separator part of the path to cut.
    QString cut = copy_paths::parent_path(sources.first());
    if (kind == TVXConn::S3) cut += QLatin1Char('/');
    // A default LocalFileConnConf with a null node stands for the local side; download uses the
    // same pair as its target.
    auto def = std::make_shared<tavrixcore::FileTransferDef>(
        tavrixcore::FileTransferDef::Init{.source_conn_conf = std::make_shared<tavrixcore::LocalFileConnConf>(),
                                          .source_node = nullptr,
                                          .source_path_list = sources,
                                          .source_path_to_cut = cut,
                                          .target_conn_conf = page->conn_conf,
                                          .target_node = page->node,
                                          .target_dir_path = *target,
                                          .skip_unmodified_files = false});
    // This call is still inside guarded, so an error thrown out of it also surfaces as "Couldn't
    // open file", with the real cause in the details.
    on_file_transfer_request(*signal_hub(), def);
  });
}

// Download is a copy of the selection followed by a transfer to a chosen local folder. It shares
// copy_source with copy, so it replaces an item copied earlier, even when the folder chooser is
// then cancelled, and a later paste uses the downloaded item.
void Exp2Tab::_on_download() {
  logger().debug(QStringLiteral("Download beginning"));
  Exp2ConnMgr* page = current_conn_mgr();
  if (!page) return;
  const auto kind = kind_of(page);
  if (!is_remote_files(kind)) {
    notifier().popup_error(QStringLiteral("Download from Explore type: ") + kind_text(kind) +
                           QStringLiteral(" is not supported yet"));
    return;
  }
  // The helper has already shown the reason for a failure, so a second message is not needed. Past
  // this line copy_source is set, which the dereferences below rely on.
  if (!_set_copy_source_with_selection()) return;
  guarded(QStringLiteral("Couldn't open directory"), [&] {
    const QString folder = _choose_directory(QStringLiteral("Select Folder to download"));
    if (folder.isEmpty()) return;
    auto def = std::make_shared<tavrixcore::FileTransferDef>(
        tavrixcore::FileTransferDef::Init{.source_conn_conf = copy_source->conn_conf,
                                          .source_node = copy_source->node,
                                          .source_path_list = copy_source->path_list,
                                          .source_path_to_cut = copy_source->source_path_to_cut,
                                          .target_conn_conf = std::make_shared<tavrixcore::LocalFileConnConf>(),
                                          .target_node = nullptr,
                                          .target_dir_path = folder,
                                          .skip_unmodified_files = false});
    on_file_transfer_request(*signal_hub(), def);
  });
}
