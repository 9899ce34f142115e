// libhostshim.so: a host of a two-host site where the machine cannot make
// the System V IPC and UTS namespaces a host is (a container under a
// default seccomp profile). Preloaded into every process of the host, it
// gives the process the host's name and moves the keys the process asks for
// by the host's mask, so two hosts on one machine each hold their own
// segment under the same configured key, as two machines would. Processes
// without "TORQ_HOST_KEYS" are left as they are.
//
// Built without the sanitizers, so that it also loads into the shells and
// tools a host runs (bash, ipcrm).
#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "HostShim.h"

namespace {

key_t moved(key_t key) {
  unsigned mask = 0;
  return hostShimMask(getenv(HOSTSHIM_ENV_KEYS), &mask) ? hostShimKey(key, mask) : key;
}

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int shmget(key_t key, size_t size, int flags) {
  static const auto real = next<int (*)(key_t, size_t, int)>("shmget");
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(moved(key), size, flags);
}

int semget(key_t key, int nsems, int flags) {
  static const auto real = next<int (*)(key_t, int, int)>("semget");
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(moved(key), nsems, flags);
}

int msgget(key_t key, int flags) {
  static const auto real = next<int (*)(key_t, int)>("msgget");
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(moved(key), flags);
}

int gethostname(char* name, size_t len) {
  const char* host = getenv(HOSTSHIM_ENV_NAME);
  if (host == nullptr || *host == '\0') {
    static const auto real = next<int (*)(char*, size_t)>("gethostname");
    if (real == nullptr) {
      errno = ENOSYS;
      return -1;
    }
    return real(name, len);
  }
  const size_t n = strlen(host);
  if (n + 1 > len) {
    errno = ENAMETOOLONG;
    return -1;
  }
  memcpy(name, host, n + 1);
  return 0;
}

int uname(struct utsname* u) {
  static const auto real = next<int (*)(struct utsname*)>("uname");
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int rc = real(u);
  const char* host = getenv(HOSTSHIM_ENV_NAME);
  if (rc == 0 && host != nullptr && *host != '\0' && strlen(host) < sizeof(u->nodename))
    strcpy(u->nodename, host);
  return rc;
}

// A sanitized program checks that its runtime comes first among the
// libraries loaded; a preloaded library comes before it. The check guards
// against a second runtime, which this library is not.
const char* __asan_default_options() { return "verify_asan_link_order=0"; }

}  // extern "C"
