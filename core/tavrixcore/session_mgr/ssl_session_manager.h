#pragma once

#include <QString>
#include <array>

namespace tavrixcore {

// Certificates for a worker launch: (server certificate, server private key, application CA certificate,
// server root CA, application user certificate), self-signed PEM texts made on this machine once per process.
// The server key only ever goes to a simulated worker on this machine.
class SSLSessionManager {
 public:
  std::array<QString, 5> get_final_package();
};

}  // namespace tavrixcore
