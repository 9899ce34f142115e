// libchldshim.so: puts a shell where a loaded site's supervisor was seen:
// SIGCHLD blocked for good, so that no child it started is reaped until
// the shell waits for it by name, and an ended stand-in lingers as a
// zombie. (Bash 5.2 can restore its signal mask from an uninitialised set
// after a short `read -t` times out; the mask it then keeps blocks
// SIGCHLD.) Preloaded into a bash, it adds SIGCHLD to every mask the shell
// sets or waits with and takes it out of every set it unblocks; the process
// it was preloaded into, not the children it forks, keeps the mask, and any
// other program it is loaded into (a stand-in the shell starts inherits
// LD_PRELOAD) runs with SIGCHLD unblocked, as it would have been started.
//
// Test equipment: built without the sanitizers, so that it loads into bash.
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

pid_t sShell = 0;  // the bash the library holds SIGCHLD blocked in

bool shell() { return sShell != 0 && getpid() == sShell; }

// The set the caller asked for, made to keep SIGCHLD blocked.
const sigset_t* held(int how, const sigset_t* set, sigset_t* copy) {
  if (set == nullptr || !shell()) return set;
  *copy = *set;
  if (how == SIG_UNBLOCK)
    sigdelset(copy, SIGCHLD);
  else
    sigaddset(copy, SIGCHLD);
  return copy;
}

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void start() {
  char exe[256];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  if (n > 0) {
    exe[n] = '\0';
    const char* base = strrchr(exe, '/');
    if (strcmp(base != nullptr ? base + 1 : exe, "bash") == 0) {
      sShell = getpid();
      next<int (*)(int, const sigset_t*, sigset_t*)>("sigprocmask")(SIG_BLOCK, &chld, nullptr);
      return;
    }
  }
  // Not a shell: a child started by one inherits its blocked SIGCHLD.
  next<int (*)(int, const sigset_t*, sigset_t*)>("sigprocmask")(SIG_UNBLOCK, &chld, nullptr);
}

}  // namespace

extern "C" {

// A sanitized program the shell starts inherits the preload: its runtime
// must not insist on coming first.
const char* __asan_default_options() { return "verify_asan_link_order=0"; }

int sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  static const auto real = next<int (*)(int, const sigset_t*, sigset_t*)>("sigprocmask");
  sigset_t copy;
  return real(how, held(how, set, &copy), old);
}

int pthread_sigmask(int how, const sigset_t* set, sigset_t* old) {
  static const auto real = next<int (*)(int, const sigset_t*, sigset_t*)>("pthread_sigmask");
  sigset_t copy;
  return real(how, held(how, set, &copy), old);
}

int sigsuspend(const sigset_t* mask) {
  static const auto real = next<int (*)(const sigset_t*)>("sigsuspend");
  sigset_t copy;
  return real(held(SIG_SETMASK, mask, &copy));
}

int pselect(int n, fd_set* r, fd_set* w, fd_set* e, const struct timespec* t, const sigset_t* mask) {
  static const auto real =
      next<int (*)(int, fd_set*, fd_set*, fd_set*, const struct timespec*, const sigset_t*)>("pselect");
  sigset_t copy;
  return real(n, r, w, e, t, held(SIG_SETMASK, mask, &copy));
}

int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* t, const sigset_t* mask) {
  static const auto real = next<int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*)>("ppoll");
  sigset_t copy;
  return real(fds, n, t, held(SIG_SETMASK, mask, &copy));
}

}  // extern "C"
