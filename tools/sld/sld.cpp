// sld: the stand-in SIP load distributor (see README.md).
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "PlsmTopo.h"
#include "SldServer.h"

namespace {

volatile sig_atomic_t sStop = 0;
volatile sig_atomic_t sStatus = 0;
volatile sig_atomic_t sDropHub = 0;
volatile sig_atomic_t sDropLp = 0;

void onSignal(int sig) {
  if (sig == SIGHUP) sStatus = 1;
  else if (sig == SIGUSR1) sDropHub = 1;
  else if (sig == SIGUSR2) sDropLp = 1;
  else sStop = 1;
}

// One command line of standard input; its answer line.
std::string answer(const SldServer& server, const std::string& line) {
  std::istringstream in(line);
  std::string cmd, extra;
  in >> cmd;
  if (cmd.empty()) return "err empty";
  if (cmd == "ping") return "ok";
  if (cmd == "served") {
    unsigned host = 0, inst = 0;
    if (!(in >> host)) return "ok " + server.mServed();
    if (!(in >> inst) || in >> extra) return "err usage: served [HOST INSTANCE]";
    const int i = server.mPrcOf(host, inst);
    if (i < 0) return "err no served process on host " + std::to_string(host) + " instance " + std::to_string(inst);
    return std::string("ok ") + server.mServiceOf(static_cast<size_t>(i));
  }
  return "err unknown command " + cmd;
}

// Reads what standard input has and answers each whole line; false at its
// end (or on an error), after which it is not read again.
bool serveCommands(const SldServer& server, std::string* pending) {
  char buf[4096];
  const ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
  if (n <= 0) return n < 0 && errno == EINTR;
  pending->append(buf, static_cast<size_t>(n));
  for (size_t nl; (nl = pending->find('\n')) != std::string::npos; pending->erase(0, nl + 1))
    printf("%s\n", answer(server, pending->substr(0, nl)).c_str());
  // A line that never ends is not kept without bound.
  if (pending->size() > 4096) pending->clear();
  fflush(stdout);
  return true;
}

int usage() {
  fprintf(stderr,
          "usage: sld -f <topology> [-b <distributor block>] [-s <served block>] [--udp ip:port]... "
          "[--tcp ip:port]... [--ha [address:]port]... [--no-prcinfo-res] [--no-hub-watchdog-res] [--no-lp-watchdog-res]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string topoPath;
  SldOptions opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "-f" && more) topoPath = argv[++i];
    else if (a == "-b" && more) opt.mBlk = argv[++i];
    else if (a == "-s" && more) opt.mServed = argv[++i];
    else if (a == "--udp" && more) opt.mUdp.push_back(argv[++i]);
    else if (a == "--tcp" && more) opt.mTcp.push_back(argv[++i]);
    else if (a == "--ha" && more) opt.mHa.push_back(argv[++i]);
    else if (a == "--no-prcinfo-res") opt.mAnswerPrcInfo = false;
    else if (a == "--no-hub-watchdog-res") opt.mAnswerHubWatchdog = false;
    else if (a == "--no-lp-watchdog-res") opt.mAnswerLpWatchdog = false;
    else return usage();
  }
  if (topoPath.empty()) return usage();
  PlsmTopo topo;
  SldSite site;
  std::string err;
  if (plsmTopoLoad(topoPath.c_str(), &topo, &err) != uTrue ||
      !sldSiteLoad(topo, opt.mBlk, opt.mServed, &site, &err)) {
    fprintf(stderr, "sld: %s\n", err.c_str());
    return 2;
  }
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = onSignal;  // no SA_RESTART: poll returns at once
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) sigaction(s, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  SldServer server(site, opt);
  if (!server.mStart(&err)) {
    fprintf(stderr, "sld: %s\n", err.c_str());
    return 1;
  }
  printf("sld ready hub=%s:%u lp=%u+%d clust=%u\n", site.mVip.c_str(), site.mHubPort, site.mLpBase, site.mLpNum,
         site.mClust);
  fflush(stdout);
  // Commands come on standard input until its end; then sld goes on serving.
  int cmdFd = STDIN_FILENO;
  std::string pending;
  while (!sStop) {
    bool cmdReady = false;
    server.mPass(100, cmdFd, &cmdReady);
    if (cmdReady && !serveCommands(server, &pending)) cmdFd = -1;
    if (sStatus) {
      sStatus = 0;
      printf("%s\n", server.mStatus().c_str());
      fflush(stdout);
    }
    if (sDropHub) {
      sDropHub = 0;
      server.mDrop(false);
    }
    if (sDropLp) {
      sDropLp = 0;
      server.mDrop(true);
    }
  }
  printf("%s\n", server.mStatus().c_str());
  fflush(stdout);
  return 0;
}
