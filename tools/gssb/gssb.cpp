// gssb: the replication server stand-in as a process (README.md).
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BkWorld.h"
#include "GssbServer.h"
#include "Standin.h"

namespace {

void usage(const char* prog) { fprintf(stderr, "usage: %s -f <topology> [-p <port>]\n", prog); }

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
  if (server.mListen(port, mode) != uTrue) {
    fprintf(stderr, "gssb: cannot listen on port %u\n", port);
    return 1;
  }
  if (standinReadCommands(world, [&](const std::string& line) { return server.mCommand(line); },
                          [&] { return server.mQuit == uTrue; }) != uTrue) {
    fprintf(stderr, "gssb: cannot read commands\n");
    return 1;
  }
  // The ready line comes first; every line after it goes out as it comes.
  printf("gssb ready port=%u ipv=%s\n", port, mode == bkIPvModeV6 ? "6" : "4");
  fflush(stdout);
  server.mOut = stdout;
  bkWorldRun(world);
  return 0;
}
