#pragma once
// A server failure that ends a run gets a Polish head before its message,
// saying in plain words what went wrong, when the failure is one the
// operator can act on; the server's own text follows unchanged.
#include <QString>

namespace harvoln {

// The head for the server's `errorCode` and its message (the server's own
// line, Exception::OwnMessage); empty when the failure gets none. `galera`:
// the server is a node of a Galera cluster.
QString FailureHead(unsigned errorCode, const QString& serverMessage, bool galera);

}  // namespace harvoln
