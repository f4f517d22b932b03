#include "cloud/k8s_login_dialog.h"

K8sLoginDialog::K8sConfigPtr K8sLoginDialog::ask(QWidget*, const K8sConfigPtr&) { return nullptr; }
