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

void usage(const char* prog) {
  fprintf(stderr, "usage: %s -f <topology> [-p <port>] [-m <mate address:port> [-l <own address:port>] [-t <ms>]]\n",
          prog);
}

// "address:port" (the address may hold colons: the port follows the last).
bool splitAddr(const char* text, std::string* addr, xui16* port) {
  const std::string s = text;
  // Splitting at the last colon keeps IPv6 addresses whole: "[::1]:7000" gives "[::1]" and 7000,
  // and the brackets are stripped below. A leading colon, which leaves an empty address, is
  // refused.
  const size_t colon = s.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  char* end = nullptr;
  const unsigned long p = strtoul(s.c_str() + colon + 1, &end, 10);
  // The port must be digits to the end of the text and lie in 1..65535.
  if (end == s.c_str() + colon + 1 || *end != '\0' || p == 0 || p > 65535) return false;
  *addr = s.substr(0, colon);
  // Brackets are stripped only when something lies between them.
  if (addr->size() > 2 && addr->front() == '[' && addr->back() == ']') *addr = addr->substr(1, addr->size() - 2);
  *port = static_cast<xui16>(p);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* topoPath = nullptr;
  long portArg = 0;
  const char* mateArg = nullptr;
  const char* ownArg = nullptr;
  long hbMs = 1000;
  int c;
  while ((c = getopt(argc, argv, "f:p:m:l:t:")) != -1) {
    switch (c) {
      case 'f': topoPath = optarg; break;
      // The -p value is not checked here; later only a value in 1..65535 replaces the topology
      // port.
      case 'p': portArg = strtol(optarg, nullptr, 10); break;
      case 'm': mateArg = optarg; break;
      case 'l': ownArg = optarg; break;
      case 't': hbMs = strtol(optarg, nullptr, 10); break;
      default: usage(argv[0]); return 2;
    }
  }
  std::string mateHost, ownHost;
  xui16 matePort = 0, ownPort = 0;
  // -l without -m is a usage error, and the heartbeat must lie between 100 and 600000 ms.
  if (topoPath == nullptr || (mateArg != nullptr && !splitAddr(mateArg, &mateHost, &matePort)) ||
      (ownArg != nullptr && !splitAddr(ownArg, &ownHost, &ownPort)) || (mateArg == nullptr && ownArg != nullptr) ||
      hbMs < 100 || hbMs > 600000) {
    usage(argv[0]);
    return 2;
  }
  // Goes when the process that started it goes.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // With SIGPIPE ignored, writing to a closed peer returns an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  xui16 port = 0;
  BkIPvMode mode = bkIPvModeV4;
  std::string err;
  if (GssbServer::sReadTopo(topoPath, &port, &mode, &err) != uTrue) {
    fprintf(stderr, "gssb: %s\n", err.c_str());
    return 2;
  }
  // The topology port is used unless -p gave a valid one.
  if (portArg > 0 && portArg < 65536) port = static_cast<xui16>(portArg);
  if (mateArg != nullptr && ownArg == nullptr) {
    // The mate listens on its host's address; this one on its own host's,
    // at the same port.
    if (GssbServer::sReadOwnAddr(topoPath, &ownHost) != uTrue) {
      fprintf(stderr, "gssb: -m without -l needs this host's IPC address in the topology\n");
      return 2;
    }
    ownPort = matePort;
  }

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
  if (mateArg != nullptr &&
      server.mStartPair(ownHost.c_str(), ownPort, mateHost.c_str(), matePort, static_cast<xui32>(hbMs),
                        GssbServer::sReadHostID(topoPath), &err) != uTrue) {
    fprintf(stderr, "gssb: %s\n", err.c_str());
    return 1;
  }
  // Each input line goes to server.mCommand; the second callback lets the reader stop once a quit
  // command has set mQuit.
  if (standinReadCommands(world, [&](const std::string& line) { return server.mCommand(line); },
                          [&] { return server.mQuit == uTrue; }) != uTrue) {
    fprintf(stderr, "gssb: cannot read commands\n");
    return 1;
  }
  // The ready line comes first; every line after it goes out as it comes.
  if (mateArg != nullptr)
    printf("gssb ready port=%u ipv=%s pair=%s:%u mate=%s:%u\n", port, mode == bkIPvModeV6 ? "6" : "4", ownHost.c_str(),
           ownPort, mateHost.c_str(), matePort);
  else
    printf("gssb ready port=%u ipv=%s\n", port, mode == bkIPvModeV6 ? "6" : "4");
  fflush(stdout);
  server.mOut = stdout;
  bkWorldRun(world);
  return 0;
}
