// Helpers of the two-host tests: whether this machine can make the IPC and
// UTS namespaces a host needs, the namespaces of a process, the processes
// left in a set of IPC namespaces, and a temporary directory removed however
// the test ends.
#ifndef TWOHOSTTESTUTIL_H
#define TWOHOSTTESTUTIL_H

#include <dirent.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace twohost {

// "" or why this machine cannot make IPC and UTS namespaces.
inline std::string namespacesRefused() {
  int fd[2];
  if (pipe(fd) != 0) return "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    const int e = unshare(CLONE_NEWIPC | CLONE_NEWUTS) == 0 ? 0 : errno;
    ssize_t n = write(fd[1], &e, sizeof(e));
    (void)n;
    _exit(0);
  }
  close(fd[1]);
  int e = -1;
  const ssize_t n = read(fd[0], &e, sizeof(e));
  close(fd[0]);
  waitpid(pid, nullptr, 0);
  if (n != sizeof(e)) return "the probe did not answer";
  return e == 0 ? "" : std::string("unshare(CLONE_NEWIPC | CLONE_NEWUTS): ") + strerror(e);
}

inline std::string nsOf(pid_t pid, const char* kind) {
  char buf[128] = {0};
  const std::string link = "/proc/" + std::to_string(pid) + "/ns/" + kind;
  const ssize_t n = readlink(link.c_str(), buf, sizeof(buf) - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// Processes whose IPC namespace is one of these.
inline std::vector<pid_t> inNamespaces(const std::set<std::string>& ns) {
  std::vector<pid_t> found;
  DIR* d = opendir("/proc");
  if (d == nullptr) return found;
  while (dirent* e = readdir(d)) {
    const pid_t pid = static_cast<pid_t>(atoi(e->d_name));
    if (pid > 0 && ns.count(nsOf(pid, "ipc")) != 0) found.push_back(pid);
  }
  closedir(d);
  return found;
}

// A directory made under /tmp from a pattern ending in XXXXXX; removed with
// everything in it when the object goes (also after a failed assertion).
class TempDir {
 public:
  explicit TempDir(const char* pattern) : mPath(pattern) {
    if (mkdtemp(&mPath[0]) == nullptr) mPath.clear();
  }
  ~TempDir() {
    if (!mPath.empty()) (void)!system(("rm -rf '" + mPath + "'").c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return mPath; }  // "" when it could not be made

 private:
  std::string mPath;
};

}  // namespace twohost

#endif  // TWOHOSTTESTUTIL_H
