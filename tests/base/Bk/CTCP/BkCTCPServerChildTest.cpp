// Listeners in forked children that own the process world: descriptor
// exhaustion at accept, and the removal of a Unix-domain socket file when
// the process is told to hang up. This executable never makes a world of its
// own, so each child can make the process world with the signal policy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>

#include "BkCTCPTestUtil.h"

using namespace bkt;

namespace {

BkWorld* childWorld(Boolean signals) {
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = signals;
  static char arg0[] = "/bin/bk_ctcp_child";
  static char* argv[] = {arg0, nullptr};
  BkWorld* w = nullptr;
  if (bkWorldInit(bkWorld_Select, 1, argv, opt, &w) != bkRtn_SUCCESS) return nullptr;
  return w;
}

// Exit status of the child, or 200 when it had to be killed after timeoutMs.
int waitChild(pid_t pid, int timeoutMs) {
  auto t0 = Clock::now();
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (msSince(t0) > timeoutMs) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return 200;
    }
    usleep(10000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

int lowestFreeFd() {
  int fd = open("/dev/null", O_RDONLY);
  close(fd);
  return fd;
}

// The child: a listener whose accept finds no descriptor left reports FDMAX
// on every readiness and keeps listening; with descriptors back it accepts.
int emfileChild() {
  BkWorld* w = childWorld(uFalse);
  if (w == nullptr) return 10;
  Recorder rec;
  BkCTCPEntity* ent = nullptr;
  if (bkCTCPInit(w, bkCTCPEntityTPKT, Recorder::sRead, Recorder::sEvent, &rec, nullptr, &ent) !=
      bkRtn_SUCCESS)
    return 11;
  unsigned short port = freePort();
  BkCTCPInitServerOpt o;
  bkCTCPInitServerOptSetDefault(&o);
  BkCTCPConn* srv = nullptr;
  if (bkCTCPInitializeServer(ent, bkIPvModeV4, "", port, nullptr, &o, &srv) != bkRtn_SUCCESS)
    return 12;
  // The client socket exists before the limit; its connect needs no new
  // descriptor, the listener's accept does.
  Fd cli(socket(AF_INET, SOCK_STREAM, 0));
  rlimit old;
  getrlimit(RLIMIT_NOFILE, &old);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(lowestFreeFd());
  if (setrlimit(RLIMIT_NOFILE, &low) != 0) return 13;
  sockaddr_storage ss;
  socklen_t len;
  fillLoopback(AF_INET, port, &ss, &len);
  if (connect(cli.fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) return 14;
  runUntil(w, [&] { return rec.count(bkCTCPStateFDMAX) >= 3; }, 2000);
  if (rec.count(bkCTCPStateFDMAX) < 3) return 15;
  if (rec.count(bkCTCPStateCONNECTED) != 0) return 16;
  if (srv->mState != bkCTCPStateLISTEN || rec.last(bkCTCPStateFDMAX) != srv) return 17;
  setrlimit(RLIMIT_NOFILE, &old);
  if (!runUntil(w, [&] { return rec.count(bkCTCPStateCONNECTED) == 1; }, 2000)) return 18;
  std::string f = tpktFrame("after");
  if (!writeAll(cli.fd, f)) return 19;
  if (!runUntil(w, [&] { return rec.frames.size() == 1; }, 2000)) return 20;
  if (rec.frames[0] != tpktDelivered(f)) return 21;
  bkCTCPDestroy(ent);
  return 0;
}

TEST(BkTcpServerChild, DescriptorExhaustionReportsFdMaxAndTheListenerStays) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(emfileChild());
  EXPECT_EQ(waitChild(pid, 20000), 0);
}

TEST(BkTcpServerChild, HangUpRemovesTheUnixSocketFile) {
  TempDir dir;
  std::string path = dir.file("hup.sock");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    BkWorld* w = childWorld(uTrue);
    if (w == nullptr) _exit(10);
    BkCTCPEntity* ent = nullptr;
    if (bkCTCPInit(w, bkCTCPEntityHead, nullptr, nullptr, nullptr, nullptr, &ent) != bkRtn_SUCCESS)
      _exit(11);
    BkCTCPInitServerOpt o;
    bkCTCPInitServerOptSetDefault(&o);
    BkCTCPConn* srv = nullptr;
    if (bkCTCPInitializeServer(ent, path.c_str(), nullptr, &o, &srv) != bkRtn_SUCCESS) _exit(12);
    if (write(ready[1], "r", 1) != 1) _exit(13);
    bkWorldRun(w);  // ends only through the signal policy
    _exit(14);
  }
  close(ready[1]);
  char c = 0;
  ssize_t got = read(ready[0], &c, 1);
  close(ready[0]);
  if (got != 1) {
    ADD_FAILURE() << "child did not get ready, status " << waitChild(pid, 10000);
    return;
  }
  EXPECT_TRUE(exists(path));
  kill(pid, SIGHUP);
  EXPECT_EQ(waitChild(pid, 10000), 0);
  EXPECT_FALSE(exists(path));
}

}  // namespace
