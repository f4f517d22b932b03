#pragma once

// What the node daemon's parts share: the answers they send and the processes they end.

#include <QByteArray>

#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/api_manager/wire_codec.h"

class QTcpSocket;

namespace tavrixsim {

// The answer to a request: the record under its type name, carrying the result.
tavrixcore::WireEnvelope answer(qint64 id, const tavrixcore::OPResult& r,
                                tavrixcore::Response&& record = tavrixcore::Response());
// Writes a whole HTTP answer (JSON body) and closes the connection.
void http_reply(QTcpSocket* sock, const QByteArray& status, const QByteArray& body = {});
// Ends a process and whatever it started (Python runs and scripts live in process groups of their own).
void kill_tree(qint64 pid);

}  // namespace tavrixsim
