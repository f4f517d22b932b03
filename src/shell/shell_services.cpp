/*
 * Gives the shell's two service interfaces inert base versions, so a call that reaches them has no
 * effect: the manager is null, the worker count zero, and the dialogs that report a result return
 * false.
 */
#include "shell/shell_services.h"

QObject* CloudWorkerManagerAccess::create_manager(QWidget*) { return nullptr; }

QObject* CloudWorkerManagerAccess::get_manager() const { return nullptr; }

int CloudWorkerManagerAccess::known_worker_count() const { return 0; }

void CloudWorkerManagerAccess::clean_up_workers_for_all_regions() {}

void ShellDialogs::show_about(QWidget*) {}

bool ShellDialogs::show_log(QWidget*, const QString&, const QString&) { return false; }

bool ShellDialogs::show_settings(QWidget*, const QString&) { return false; }

void ShellDialogs::show_settings_with_config(QWidget*, const QString&, const QString&) {}
