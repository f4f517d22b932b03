#pragma once

#include <QStringList>

namespace tavrixsim {

// Developer commands that store settings into a home (TAVRIX_HOME or the user's) through the same core calls
// as the application's dialogs. Secrets are read from standard input, never from the command line. Each
// returns the process exit code and prints the core's message on failure.
class DevCommands {
 public:
  // add-aws-account --region <name> --access-key <AKIA...> [--account-id <digits>] [--user-name <name>]
  static int add_aws_account(const QStringList& args);
  // add-connection --region <hash key> --name <name> --kind s3|postgresql|mysql|sqlite [--tree-path t]
  //   s3: --bucket b --access-key k [--endpoint url] [--prefix p]; postgresql, mysql: --host h --database d --user u
  //   [--port p]; sqlite: --file <worker path>. Options of another kind are refused.
  static int add_connection(const QStringList& args);
  // k8s-login --url <service address> --email <e-mail>  (password on standard input)
  // Signs in to a Kubernetes-hosted service as the sign-in dialog does and stores the sign-in in core.conf
  // (a sign-in of the same address and e-mail is replaced).
  static int k8s_login(const QStringList& args);
  // The service address with a scheme, as the sign-in dialog completes it.
  static QString complete_host_url(const QString& typed);
};

}  // namespace tavrixsim
