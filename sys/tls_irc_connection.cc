#include "sys/tls_irc_connection.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "sys/descriptor_handle.h"
#include "sys/irc_stream.h"
#include "sys/tcp_connect.h"

namespace gabline {
namespace {

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool IsIpAddress(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

class TlsIrcConnection : public IrcStream {
 public:
  explicit TlsIrcConnection(IrcEndpoint endpoint) : endpoint_(std::move(endpoint)) {}
  ~TlsIrcConnection() override { Close(); }

  bool Open(std::string& problem) override {
    Close();
    if (!MakeCredentials(problem)) return false;
    fd_ = TcpConnect(endpoint_.host, endpoint_.port, endpoint_.open_timeout_ms, problem);
    if (fd_ < 0) return false;
    if (!Handshake(problem)) {
      Close();
      return false;
    }
    return true;
  }
  WaitHandle Handle() const override { return DescriptorHandles::Of(fd_); }
  void Close() override {
    if (session_ != nullptr) {
      if (handshaken_) gnutls_bye(session_, GNUTLS_SHUT_WR);
      gnutls_deinit(session_);
      session_ = nullptr;
    }
    handshaken_ = false;
    pending_ = 0;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (cred_ != nullptr) {
      gnutls_certificate_free_credentials(cred_);
      cred_ = nullptr;
    }
    ResetStream();
  }

 protected:
  ssize_t RawRead(char* buf, size_t size, std::string& problem) override {
    ssize_t n = gnutls_record_recv(session_, buf, size);
    if (n > 0) return n;
    if (n == 0) return kClosed;
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) return kAgain;
    if (n == GNUTLS_E_PREMATURE_TERMINATION) return kClosed;
    if (!gnutls_error_is_fatal(int(n))) return kAgain;
    problem = std::string("TLS read failed: ") + gnutls_strerror(int(n));
    return kFailed;
  }
  ssize_t RawWrite(const char* buf, size_t size, std::string& problem) override {
    // After an interrupted send GnuTLS finishes the record it began: it is
    // resumed with no data, and only then are new bytes passed. The queue
    // keeps the bytes of that record in place until it reports them sent.
    ssize_t n = pending_ > 0 ? gnutls_record_send(session_, nullptr, 0)
                             : gnutls_record_send(session_, buf, std::min(size, kRecord));
    if (n >= 0) {
      pending_ = 0;
      return n;
    }
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
      if (pending_ == 0) pending_ = std::min(size, kRecord);
      return kAgain;
    }
    problem = std::string("TLS write failed: ") + gnutls_strerror(int(n));
    return kFailed;
  }

 private:
  bool MakeCredentials(std::string& problem) {
    if (int err = gnutls_certificate_allocate_credentials(&cred_); err < 0) {
      problem = std::string("TLS set-up failed: ") + gnutls_strerror(err);
      return false;
    }
    int loaded = endpoint_.ca_file.empty()
                     ? gnutls_certificate_set_x509_system_trust(cred_)
                     : gnutls_certificate_set_x509_trust_file(cred_, endpoint_.ca_file.c_str(),
                                                              GNUTLS_X509_FMT_PEM);
    if (loaded <= 0) {
      problem = endpoint_.ca_file.empty()
                    ? std::string("no trusted certificate authorities on this system")
                    : "no certificate authority could be read from " + endpoint_.ca_file +
                          (loaded < 0 ? std::string(": ") + gnutls_strerror(loaded) : "");
      return false;
    }
    return true;
  }

  bool Handshake(std::string& problem) {
    int err = gnutls_init(&session_, GNUTLS_CLIENT | GNUTLS_NONBLOCK);
    if (err >= 0) err = gnutls_set_default_priority(session_);
    if (err >= 0) err = gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, cred_);
    if (err >= 0 && !IsIpAddress(endpoint_.host)) {
      err = gnutls_server_name_set(session_, GNUTLS_NAME_DNS, endpoint_.host.data(),
                                   endpoint_.host.size());
    }
    if (err < 0) {
      problem = std::string("TLS set-up failed: ") + gnutls_strerror(err);
      return false;
    }
    // The certificate must chain to a trusted authority and name the host.
    gnutls_session_set_verify_cert(session_, endpoint_.host.c_str(), 0);
    gnutls_transport_set_int(session_, fd_);
    gnutls_handshake_set_timeout(session_, GNUTLS_INDEFINITE_TIMEOUT);
    const int64_t deadline = NowMs() + endpoint_.open_timeout_ms;
    for (;;) {
      err = gnutls_handshake(session_);
      if (err == GNUTLS_E_SUCCESS) break;
      if (err == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
        unsigned status = gnutls_session_get_verify_cert_status(session_);
        gnutls_datum_t text{};
        std::string why = "not trusted";
        if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
          why.assign(reinterpret_cast<const char*>(text.data), text.size);
          gnutls_free(text.data);
        }
        problem = "the server's certificate was refused: " + why;
        return false;
      }
      if (gnutls_error_is_fatal(err)) {
        problem = std::string("TLS handshake failed: ") + gnutls_strerror(err);
        return false;
      }
      const int64_t left = deadline - NowMs();
      if (left <= 0) {
        problem = "TLS handshake timed out";
        return false;
      }
      pollfd p{fd_, short(gnutls_record_get_direction(session_) ? POLLOUT : POLLIN), 0};
      poll(&p, 1, int(left));
    }
    handshaken_ = true;
    return true;
  }

  // The most bytes passed to one send (a TLS record's size).
  static constexpr size_t kRecord = 16384;
  IrcEndpoint endpoint_;
  int fd_ = -1;
  size_t pending_ = 0;  // bytes of a send that returned "again"
  gnutls_certificate_credentials_t cred_ = nullptr;
  gnutls_session_t session_ = nullptr;
  bool handshaken_ = false;
};

}  // namespace

std::unique_ptr<IrcConnection> MakeTlsIrcConnection(const IrcEndpoint& endpoint) {
  return std::make_unique<TlsIrcConnection>(endpoint);
}

}  // namespace gabline
