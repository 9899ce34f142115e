// What a host's P-CSCF context store holds, read from outside the process:
// a forked child joins the host's IPC and UTS namespaces and runs the site
// tests' store viewer there (torq_site_view, which opens the host's
// configuration store for the key and the sizes and attaches as a reader:
// nothing is created, formatted or registered, and it never deletes the
// store, so on a host whose process was killed it cannot remove the
// segment the restarted process must find).
#ifndef TWOHOSTSTOREVIEW_H
#define TWOHOSTSTOREVIEW_H

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TorqSiteView.h"
#include "TwoHostTestUtil.h"

namespace twohost {

using torqsipp::StoreView;

inline std::string text(const StoreView& v) {
  char buf[160];
  snprintf(buf, sizeof(buf), "calls %d (stable %d), bindings %d (registered %d), subscriptions %d (stable %d)",
           v.mCalls, v.mStableCalls, v.mBinds, v.mRegistered, v.mSubs, v.mStableSubs);
  return buf + (v.mOk ? std::string() : "\n" + v.mText());
}

// The store of cluster clustId on the host that inHost (any process of the
// host's stand-ins) runs in; hostRun holds the host's QZ_HOME ("qz").
// mOk false (counts -1) when it cannot be read.
inline StoreView viewStore(pid_t inHost, const std::string& hostRun, xui32 clustId = 1) {
  int fd[2];
  if (pipe(fd) != 0) return StoreView();
  const std::string home = hostRun + "/qz", clust = std::to_string(clustId);
  const twohost::HostEntry host(inHost);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    if (!host.enter()) _exit(126);
    dup2(fd[1], STDOUT_FILENO);
    dup2(fd[1], STDERR_FILENO);
    setenv("QZ_HOME", home.c_str(), 1);
    execl(TORQ_SITE_VIEW, TORQ_SITE_VIEW, clust.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fd[1]);
  if (pid < 0) {
    close(fd[0]);
    return StoreView();
  }
  std::string out;
  char buf[4096];
  for (ssize_t k; (k = read(fd[0], buf, sizeof(buf))) > 0;) out.append(buf, static_cast<size_t>(k));
  close(fd[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  return torqsipp::parseStoreView(out, WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

}  // namespace twohost

#endif
