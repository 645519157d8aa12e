#pragma once
// Our own client side of the two SHA-256 logins of MySQL
// (caching_sha2_password, MySQL 8's default, and sha256_password), used in
// place of the client library's. The library's caching_sha2_password sends
// the password as typed whenever TLS was asked for, also when the server
// offered none and the session went on without it, and in place of the
// proof MySQL 8 expects first. Ours follows MySQL 8's exchange: for
// caching_sha2_password the proof first, and the password only when the
// server asks for it; as typed only inside TLS that is up at that moment,
// otherwise encrypted with the RSA key the server sends when asked.

#include <QByteArray>

namespace harvoln {

// Registers both with the client library, once per process, and loads
// client_ed25519 from the library's folder. False when the library had
// already loaded one of its own: then neither may be allowed.
bool UseOwnSha2Logins();

// The plugins registered in place of the library's to refuse them, naming
// each: mysql_clear_password and dialog (PAM), which would send the
// password as typed, and others a server may ask for that we do not use.
// Each name after a comma, for the list of allowed plugins: the library
// lets only those run, and runs ours. A name the library had loaded a
// plugin of before is left out.
QByteArray RefusedPluginNames();

}  // namespace harvoln
