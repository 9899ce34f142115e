// gssb: the replication server stand-in as a process (README.md).
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BkWorld.h"
#include "GssbServer.h"

namespace {

GssbServer* g_server = nullptr;
Boolean* g_running = nullptr;
std::string g_pending;

void usage(const char* prog) { fprintf(stderr, "usage: %s -f <topology> [-p <port>]\n", prog); }

// Standard input: one command per line, one answer line each.
void onStdin(BkWorld* world, BkSensorRdFd* sensor) {
  (void)world;
  char buf[4096];
  ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
  if (n <= 0) {
    // No more commands; keep serving until a signal ends the process.
    bkSensorRdFdDisable(sensor);
    return;
  }
  g_pending.append(buf, static_cast<size_t>(n));
  size_t nl;
  while ((nl = g_pending.find('\n')) != std::string::npos) {
    std::string line = g_pending.substr(0, nl);
    g_pending.erase(0, nl + 1);
    printf("%s\n", g_server->mCommand(line).c_str());
    fflush(stdout);
    if (g_server->mQuit == uTrue && g_running != nullptr) *g_running = uFalse;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* topoPath = nullptr;
  long portArg = 0;
  int c;
  while ((c = getopt(argc, argv, "f:p:")) != -1) {
    switch (c) {
      case 'f': topoPath = optarg; break;
      case 'p': portArg = strtol(optarg, nullptr, 10); break;
      default: usage(argv[0]); return 2;
    }
  }
  if (topoPath == nullptr) {
    usage(argv[0]);
    return 2;
  }
  // Goes when the process that started it goes.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  signal(SIGPIPE, SIG_IGN);

  xui16 port = 0;
  BkIPvMode mode = bkIPvModeV4;
  std::string err;
  if (GssbServer::sReadTopo(topoPath, &port, &mode, &err) != uTrue) {
    fprintf(stderr, "gssb: %s\n", err.c_str());
    return 2;
  }
  if (portArg > 0 && portArg < 65536) port = static_cast<xui16>(portArg);

  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  BkWorld* world = nullptr;
  if (bkWorldInit(bkWorld_Select, argc, argv, opt, &world) != bkRtn_SUCCESS) {
    fprintf(stderr, "gssb: no event world\n");
    return 1;
  }
  GssbServer server(world);
  g_server = &server;
  if (server.mListen(port, mode) != uTrue) {
    fprintf(stderr, "gssb: cannot listen on port %u\n", port);
    return 1;
  }
  BkSensorRdFdOpt in;
  bkSensorRdFdOptSetDefault(&in);
  in.mFd = STDIN_FILENO;
  in.mHandleRdFd = onStdin;
  BkSensorRdFd* sensor = nullptr;
  if (bkWorldRegister(world, &in, &sensor) != bkRtn_SUCCESS) {
    fprintf(stderr, "gssb: cannot read commands\n");
    return 1;
  }
  bkWorldGetRunningFlag(world, &g_running);
  // The ready line comes first; every line after it goes out as it comes.
  printf("gssb ready port=%u ipv=%s\n", port, mode == bkIPvModeV6 ? "6" : "4");
  fflush(stdout);
  server.mOut = stdout;
  bkWorldRun(world);
  return 0;
}
