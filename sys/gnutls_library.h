// The TLS library, loaded when the bridge opens its first TLS connection:
// only the bridge speaks TLS, and a caller's session must not have the
// library's start-up code run (and its pages mapped) before its first
// instruction of its own, so the program is not linked against it. The
// library's calls are reached through the table it fills.
#pragma once

#include <gnutls/gnutls.h>

#include <string>

namespace gabline {

// The library's name as the dynamic loader looks it up: the ABI the
// headers describe (GnuTLS 3, Debian's libgnutls30).
inline constexpr const char* kGnuTlsLibrary = "libgnutls.so.30";

// The calls of the library the TLS connection makes (one list, for the
// table and for its loading).
// clang-format off
#define GABLINE_GNUTLS_CALLS(X) \
  X(bye) \
  X(certificate_allocate_credentials) \
  X(certificate_free_credentials) \
  X(certificate_set_x509_system_trust) \
  X(certificate_set_x509_trust_file) \
  X(certificate_verification_status_print) \
  X(credentials_set) \
  X(deinit) \
  X(error_is_fatal) \
  X(handshake) \
  X(handshake_set_timeout) \
  X(init) \
  X(record_get_direction) \
  X(record_recv) \
  X(record_send) \
  X(server_name_set) \
  X(session_get_verify_cert_status) \
  X(session_set_verify_cert) \
  X(set_default_priority) \
  X(strerror) \
  X(transport_set_int2)
// clang-format on

struct GnuTls {
#define GABLINE_GNUTLS_MEMBER(name) decltype(&::gnutls_##name) name = nullptr;
  GABLINE_GNUTLS_CALLS(GABLINE_GNUTLS_MEMBER)
#undef GABLINE_GNUTLS_MEMBER
  // The library's deallocator (a variable of the library, not a function).
  gnutls_free_function* free = nullptr;
};

// The library's calls, loaded at the first call and kept for the life of
// the process. Null when it cannot be loaded, with `problem` naming the
// library and the loader's reason.
const GnuTls* LoadGnuTls(std::string& problem);

// Loads the library `soname` and fills `calls` from it; false with
// `problem` set when it cannot be loaded or lacks a call (also the tests'
// way to meet a missing library). A loaded library stays loaded.
bool LoadGnuTlsFrom(const char* soname, GnuTls& calls, std::string& problem);

}  // namespace gabline
