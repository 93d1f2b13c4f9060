/*
 * Binds a table of typed pointers to a shared library's functions by name at run time. Loading is
 * all or nothing: one absent symbol empties the table and closes the library. The first outcome,
 * success or failure, is kept for later callers.
 */
#include "sys/gnutls_library.h"

#include <dlfcn.h>

namespace gabline {
namespace {

template <typename Call>
bool Bind(void* library, const char* name, Call& call, std::string& missing) {
  call = reinterpret_cast<Call>(::dlsym(library, name));
  // Only the first absent name is kept, so libc.so.6 is reported as lacking gnutls_bye, the head
  // of the list.
  if (call == nullptr && missing.empty()) missing = name;
  return call != nullptr;
}

}  // namespace

bool LoadGnuTlsFrom(const char* soname, GnuTls& calls, std::string& problem) {
  calls = GnuTls{};
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    problem = std::string("the TLS library ") + soname + " cannot be loaded (" +
              (why ? why : "not found") + "); install GnuTLS (Debian's package libgnutls30)";
    return false;
  }
  std::string missing;
#define GABLINE_GNUTLS_BIND(name) Bind(library, "gnutls_" #name, calls.name, missing);
  GABLINE_GNUTLS_CALLS(GABLINE_GNUTLS_BIND)
#undef GABLINE_GNUTLS_BIND
  Bind(library, "gnutls_free", calls.free, missing);
  if (!missing.empty()) {
    problem = std::string("the TLS library ") + soname + " has no " + missing +
              ": it is not the GnuTLS 3 the program was built for";
    // Pointers bound before the gap was found must not outlive the handle closed next.
    calls = GnuTls{};
    ::dlclose(library);
    return false;
  }
  return true;
}

const GnuTls* LoadGnuTls(std::string& problem) {
  static GnuTls calls;
  static std::string failure;
  static const bool loaded = LoadGnuTlsFrom(kGnuTlsLibrary, calls, failure);
  if (!loaded) problem = failure;
  return loaded ? &calls : nullptr;
}

}  // namespace gabline
