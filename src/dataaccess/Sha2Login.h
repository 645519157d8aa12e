#pragma once
// Our own client side of the two SHA-256 logins of MySQL
// (caching_sha2_password, MySQL 8's default, and sha256_password), used in
// place of the client library's. The library's caching_sha2_password sends
// the password as typed whenever TLS was asked for, also when the server
// offered none and the session went on without it; ours sends it as typed
// only inside TLS that is up, and otherwise encrypted with the RSA key the
// server sends when asked.

namespace harvoln {

// Registers both with the client library, once per process. False when the
// library had already loaded its own: then neither may be allowed.
bool UseOwnSha2Logins();

}  // namespace harvoln
