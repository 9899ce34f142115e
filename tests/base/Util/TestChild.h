// Ending what a test started, passed or failed: a child process of the
// test is asked to end (a signal), given a bounded time, then killed, and
// with it whatever it started itself that is still in its process group (a
// shell's command, a site's stand-ins), also when the child is gone
// already. Fixtures call end() from their teardown or destructor.
#ifndef TESTCHILD_H
#define TESTCHILD_H

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testchild {

// In the child after fork(), and in the parent with the child's pid (so
// that neither order of the two matters): the child leads a process group
// of its own, which what it starts inherits.
inline void lead(pid_t pid = 0) { setpgid(pid, 0); }

// True when the child pid has ended within ms; it is left unreaped, so its
// pid, and its process group's, stay its own.
inline bool endedWithin(pid_t pid, int ms) {
  for (int waited = 0;; waited += 10) {
    siginfo_t si;
    si.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(pid), &si, WEXITED | WNOHANG | WNOWAIT) != 0) return true;  // not ours
    if (si.si_pid == pid) return true;
    if (waited >= ms) return false;
    poll(nullptr, 0, 10);
  }
}

// The exit code of the child pid once it has ended (within ms); -1 when it
// was ended by a signal, has not ended in time or is no child of this
// process. It is left unreaped, for end().
inline int exitCode(pid_t pid, int ms) {
  if (pid <= 0 || !endedWithin(pid, ms)) return -1;
  siginfo_t si;
  si.si_pid = 0;
  if (waitid(P_PID, static_cast<id_t>(pid), &si, WEXITED | WNOHANG | WNOWAIT) != 0 || si.si_pid != pid) return -1;
  return si.si_code == CLD_EXITED ? si.si_status : -1;
}

// Ends the child pid: sig (0: none) and up to graceMs for it to end, then
// SIGKILL; with group, SIGKILL as well to what is left of its process group
// (a child that called lead()), whether the child ended in time or not.
// Reaps it: its wait status, -1 when pid is no child of this process.
inline int end(pid_t pid, int sig, int graceMs, bool group = false) {
  if (pid <= 0) return -1;
  siginfo_t si;
  si.si_pid = 0;
  if (waitid(P_PID, static_cast<id_t>(pid), &si, WEXITED | WNOHANG | WNOWAIT) != 0) return -1;
  if (sig != 0 && si.si_pid != pid) kill(pid, sig);
  const bool ended = si.si_pid == pid || endedWithin(pid, graceMs);
  // Until it is reaped, no other process can take its pid as its group.
  if (group) kill(-pid, SIGKILL);
  if (!ended) kill(pid, SIGKILL);
  int st = -1;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  return st;
}

}  // namespace testchild

#endif  // TESTCHILD_H
