#pragma once

// Installs the shell's services: the Cloud Worker manager and the about, log and settings dialogs.
void install_shell_services();
