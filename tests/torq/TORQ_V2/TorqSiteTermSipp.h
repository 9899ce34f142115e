// What the terminating runs read of the site besides the sipp traces and
// the stand-ins' records: when a traced message came, the process's context
// store (the tests-only viewer), the distributor's status line and the
// process's pid. The terminating dialog of scripts/sipp has fixed tags
// (kScscfTag, kUeTag) and a Call-ID the test gives the S-CSCF's sipp with
// -cid_str, so a later sipp run (after a take-over) can go on with it.
#ifndef TORQSITETERMSIPP_H
#define TORQSITETERMSIPP_H

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TorqSiteCallSipp.h"
#include "TorqSiteView.h"

namespace torqsipp {

constexpr const char kScscfTag[] = "scscf-term-1";
constexpr const char kUeTag[] = "ue-term-1";

// When a sipp trace has a message starting with startLine: the seconds of
// the day of its trace stamp, -1 when there is none.
inline double tracedAt(const std::string& trace, const std::string& startLine) {
  const size_t at = trace.find("\n\n" + startLine);
  if (at == std::string::npos) return -1;
  const size_t sep = trace.rfind("----------------------------------------------- ", at);
  if (sep == std::string::npos) return -1;
  int h = 0, m = 0;
  double sec = 0;
  if (sscanf(trace.c_str() + sep + 48, "%*d-%*d-%*d %d:%d:%lf", &h, &m, &sec) != 3) return -1;
  return h * 3600.0 + m * 60.0 + sec;
}

// ---------------------------------------------------------------------------
// The site around the process.

// The status line of the distributor (its pid from the site's output):
// SIGHUP makes it print one to its output FIFO, where the line is read
// (older lines passed over); "" when none came within 5 s.
inline std::string sldStatus(const std::string& rundir, const std::string& siteSeen) {
  const size_t at = siteSeen.find("site started sld pid=");
  if (at == std::string::npos) return "";
  const pid_t pid = static_cast<pid_t>(atol(siteSeen.c_str() + at + 21));
  const int fd = open((rundir + "/sld.out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (pid <= 0 || fd < 0) {
    if (fd >= 0) close(fd);
    return "";
  }
  std::string buf, found;
  char chunk[4096];
  while (read(fd, chunk, sizeof(chunk)) > 0) {
  }  // lines printed before the question
  kill(pid, SIGHUP);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (found.empty() && std::chrono::steady_clock::now() < end) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t k = read(fd, chunk, sizeof(chunk));
    if (k <= 0) continue;
    buf.append(chunk, static_cast<size_t>(k));
    for (size_t nl; found.empty() && (nl = buf.find('\n')) != std::string::npos; buf.erase(0, nl + 1))
      if (buf.compare(0, 10, "sld status") == 0) found = buf.substr(0, nl);
  }
  close(fd);
  return found;
}

// The pid of this process's child running exe (a process the test started
// itself), 0 when there is none.
inline pid_t childRunning(const std::string& exe) {
  DIR* d = opendir("/proc");
  if (d == nullptr) return 0;
  pid_t found = 0;
  char path[64], target[4096];
  for (dirent* e; found == 0 && (e = readdir(d)) != nullptr;) {
    const pid_t pid = static_cast<pid_t>(atol(e->d_name));
    if (pid <= 0) continue;
    snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = fopen(path, "r");
    if (f == nullptr) continue;
    int ppid = 0;
    const int n = fscanf(f, "%*d (%*[^)]) %*c %d", &ppid);
    fclose(f);
    if (n != 1 || ppid != getpid()) continue;
    snprintf(path, sizeof(path), "/proc/%d/exe", static_cast<int>(pid));
    const ssize_t k = readlink(path, target, sizeof(target) - 1);
    if (k > 0 && std::string(target, static_cast<size_t>(k)) == exe) found = pid;
  }
  closedir(d);
  return found;
}

}  // namespace torqsipp

#endif
