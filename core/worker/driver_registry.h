#pragma once

#include <QString>

#include "tavrixcore/core_def/tvx_conn.h"

namespace tavrixcore {
namespace driver_registry {

// Whether the driver of a kind is installed in a Cloud Worker's home: the mark file
// home/.tavrix/drivers/<lower_name>. Kinds that are not extensions always have their driver.
bool driver_installed(const QString& home_dir, TVXConn kind);
void mark_installed(const QString& home_dir, TVXConn kind);
// "tavrix/connectors/install_<lower_name>_driver.sh", relative to the home.
QString install_script_rel_path(TVXConn kind);
// Writes every extension kind's install script into the home (rewritten when missing or different).
void ensure_install_scripts(const QString& home_dir);
// Marks the extension an image template carries ("oracle"; "" or an unknown name marks nothing).
void mark_template_extension(const QString& home_dir, const QString& extension);

}  // namespace driver_registry
}  // namespace tavrixcore
