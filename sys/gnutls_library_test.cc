#include "sys/gnutls_library.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

TEST(GnuTlsLibraryTest, TheLibraryIsLoadedWithEveryCall) {
  std::string problem;
  const GnuTls* tls = LoadGnuTls(problem);
  ASSERT_NE(tls, nullptr) << problem;
  EXPECT_NE(tls->handshake, nullptr);
  EXPECT_NE(tls->free, nullptr);
  EXPECT_NE(std::string(tls->strerror(GNUTLS_E_AGAIN)), "");
  EXPECT_EQ(LoadGnuTls(problem), tls);  // loaded once
}

// A machine without the library, or with something else under its name:
// the bridge's complaint names the library and says what to install.
TEST(GnuTlsLibraryTest, AMissingOrWrongLibraryIsNamed) {
  GnuTls calls;
  std::string problem;
  EXPECT_FALSE(LoadGnuTlsFrom("libgabline-no-such-tls.so.30", calls, problem));
  EXPECT_EQ(problem.rfind("the TLS library libgabline-no-such-tls.so.30 cannot be loaded (", 0), 0u)
      << problem;
  EXPECT_NE(problem.find("install GnuTLS (Debian's package libgnutls30)"), std::string::npos);
  EXPECT_EQ(calls.handshake, nullptr);
  EXPECT_FALSE(LoadGnuTlsFrom("libc.so.6", calls, problem));
  EXPECT_EQ(problem,
            "the TLS library libc.so.6 has no gnutls_bye: it is not the GnuTLS 3 the program was "
            "built for");
  EXPECT_EQ(calls.strerror, nullptr);
}

}  // namespace
}  // namespace gabline
