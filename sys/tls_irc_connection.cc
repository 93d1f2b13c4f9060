/*
 * Carries an IRC stream over a non-blocking GnuTLS session on a TCP socket. Opening runs in a
 * fixed order: library, credentials, TCP connect, then the handshake, which also checks the
 * server's certificate. After that the base stream moves bytes through the raw read and write
 * hooks, where success with zero bytes moved means "nothing now, try again later". Closing undoes
 * the steps in reverse and also runs at the start of each open, so one object can be opened
 * repeatedly.
 */
#include "sys/tls_irc_connection.h"

#include <arpa/inet.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "sys/descriptor_handle.h"
#include "sys/gnutls_library.h"
#include "sys/hangup_signals.h"
#include "sys/irc_stream.h"
#include "sys/tcp_connect.h"

namespace gabline {
namespace {

// Monotonic, so setting the wall clock cannot stretch or cut the handshake deadline; 12 s and
// 345678901 ns give 12345.
int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The 16 bytes hold the larger IPv6 form; the parsed address itself is not used.
bool IsIpAddress(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

class TlsIrcConnection : public IrcStream {
 public:
  explicit TlsIrcConnection(IrcEndpoint endpoint) : endpoint_(std::move(endpoint)) {}
  ~TlsIrcConnection() override { Close(); }

  Status Open() override {
    Close();
    // Loaded at the first TLS connection: a process that never makes one
    // never maps the library.
    std::string problem;
    tls_ = LoadGnuTls(problem);
    if (tls_ == nullptr) return Status::Failure(problem);
    if (Status made = MakeCredentials(); !made.ok()) return made;
    if (Status connected =
            TcpConnect(endpoint_.host, endpoint_.port, endpoint_.open_timeout_ms, fd_);
        !connected.ok()) {
      return connected;
    }
    if (Status shaken = Handshake(); !shaken.ok()) {
      Close();
      return shaken;
    }
    return Status();
  }
  WaitHandle Handle() const override { return DescriptorHandles::Of(fd_); }
  void Close() override {
    // The order matters: the closing alert still needs the open socket, and the session refers to
    // the credentials, so it goes before them. GNUTLS_SHUT_WR sends the alert without waiting for
    // the peer's answer.
    if (session_ != nullptr) {
      if (handshaken_) tls_->bye(session_, GNUTLS_SHUT_WR);
      tls_->deinit(session_);
      session_ = nullptr;
    }
    handshaken_ = false;
    pending_ = 0;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (cred_ != nullptr) {
      tls_->certificate_free_credentials(cred_);
      cred_ = nullptr;
    }
    ResetStream();
  }

 protected:
  Status RawRead(char* buf, size_t size, size_t& moved) override {
    moved = 0;
    ssize_t n = tls_->record_recv(session_, buf, size);
    if (n > 0) moved = size_t(n);
    // An end without the peer's closing alert counts as an ordinary close, not as a read error.
    if (n == 0 || n == GNUTLS_E_PREMATURE_TERMINATION) return Closed();
    if (n > 0 || n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) return Status();
    if (!tls_->error_is_fatal(int(n))) return Status();
    return Status::Failure(std::string("TLS read failed: ") + tls_->strerror(int(n)));
  }
  Status RawWrite(const char* buf, size_t size, size_t& moved) override {
    moved = 0;
    // After an interrupted send GnuTLS finishes the record it began: it is
    // resumed with no data, and only then are new bytes passed. The queue
    // keeps the bytes of that record in place until it reports them sent.
    ssize_t n = pending_ > 0 ? tls_->record_send(session_, nullptr, 0)
                             : tls_->record_send(session_, buf, std::min(size, kRecord));
    if (n >= 0) {
      pending_ = 0;
      moved = size_t(n);
      return Status();
    }
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
      // Set only when a record is first held up, and kept through repeated "again" results. With
      // 20000 bytes queued, 16384 are passed and held up; the resumed send reports those 16384,
      // and the next call passes the remaining 3616.
      if (pending_ == 0) pending_ = std::min(size, kRecord);
      return Status();
    }
    return Status::Failure(std::string("TLS write failed: ") + tls_->strerror(int(n)));
  }

 private:
  Status MakeCredentials() {
    if (int err = tls_->certificate_allocate_credentials(&cred_); err < 0) {
      return Status::Failure(std::string("TLS set-up failed: ") + tls_->strerror(err));
    }
    int loaded = endpoint_.ca_file.empty()
                     ? tls_->certificate_set_x509_system_trust(cred_)
                     : tls_->certificate_set_x509_trust_file(cred_, endpoint_.ca_file.c_str(),
                                                             GNUTLS_X509_FMT_PEM);
    // The result is the number of certificates loaded. Zero is refused as well, since no server
    // could be verified against an empty list.
    if (loaded <= 0) {
      return Status::Failure(
          endpoint_.ca_file.empty()
              ? std::string("no trusted certificate authorities on this system")
              : "no certificate authority could be read from " + endpoint_.ca_file +
                    (loaded < 0 ? std::string(": ") + tls_->strerror(loaded) : ""));
    }
    return Status();
  }

  Status Handshake() {
    int err = tls_->init(&session_, GNUTLS_CLIENT | GNUTLS_NONBLOCK);
    if (err >= 0) err = tls_->set_default_priority(session_);
    if (err >= 0) err = tls_->credentials_set(session_, GNUTLS_CRD_CERTIFICATE, cred_);
    // The server name extension carries DNS names only, so a literal address is left out of it;
    // the certificate check below still uses the host as given.
    if (err >= 0 && !IsIpAddress(endpoint_.host)) {
      err = tls_->server_name_set(session_, GNUTLS_NAME_DNS, endpoint_.host.data(),
                                  endpoint_.host.size());
    }
    if (err < 0) return Status::Failure(std::string("TLS set-up failed: ") + tls_->strerror(err));
    // The certificate must chain to a trusted authority and name the host.
    tls_->session_set_verify_cert(session_, endpoint_.host.c_str(), 0);
    tls_->transport_set_int2(session_, fd_, fd_);
    // GnuTLS's own timer is off because the loop keeps the deadline. The handshake gets a full
    // open_timeout_ms of its own, counted from here and not from the start of the connect.
    tls_->handshake_set_timeout(session_, GNUTLS_INDEFINITE_TIMEOUT);
    const int64_t deadline = NowMs() + endpoint_.open_timeout_ms;
    for (;;) {
      err = tls_->handshake(session_);
      if (err == GNUTLS_E_SUCCESS) break;
      if (err == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
        unsigned status = tls_->session_get_verify_cert_status(session_);
        gnutls_datum_t text{};
        std::string why = "not trusted";
        if (tls_->certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
          why.assign(reinterpret_cast<const char*>(text.data), text.size);
          (*tls_->free)(text.data);
        }
        return Status::Failure("the server's certificate was refused: " + why);
      }
      if (tls_->error_is_fatal(err)) {
        return Status::Failure(std::string("TLS handshake failed: ") + tls_->strerror(err));
      }
      const int64_t left = deadline - NowMs();
      if (left <= 0) return Status::Failure("TLS handshake timed out");
      // A hang-up signal ends the wait at once.
      if (WaitUnlessHangup(fd_, short(tls_->record_get_direction(session_) ? POLLOUT : POLLIN),
                           int(left)) < 0) {
        return Status::Failure("TLS handshake stopped by a hang-up signal");
      }
    }
    handshaken_ = true;
    return Status();
  }

  // The most bytes passed to one send (a TLS record's size).
  static constexpr size_t kRecord = 16384;
  IrcEndpoint endpoint_;
  int fd_ = -1;
  size_t pending_ = 0;  // bytes of a send that returned "again"
  // Set before cred_ or session_ can be non-null, so Close() calls through it without a check.
  const GnuTls* tls_ = nullptr;
  gnutls_certificate_credentials_t cred_ = nullptr;
  gnutls_session_t session_ = nullptr;
  // Close() sends the closing alert only when this is set.
  bool handshaken_ = false;
};

}  // namespace

// Nothing is loaded or connected until Open() is called.
std::unique_ptr<IrcConnection> MakeTlsIrcConnection(const IrcEndpoint& endpoint) {
  return std::make_unique<TlsIrcConnection>(endpoint);
}

}  // namespace gabline
