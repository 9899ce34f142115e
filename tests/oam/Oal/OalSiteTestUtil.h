// The site of the agent interface tests: the plsm stand-in with this host,
// the blocks TORQ (40), B x 23 (41) and C x 40 (42),
// SYSTEMID 1 and the keys of the OAM common
// segment, the trace-job segment and the CPU-load segment and semaphore, opened once per test executable; a private QZ_HOME per test with
// the profile data files and COMMON/log. The agent's start leaves its
// objects for the life of the process, so every start runs in a forked
// child that ends with _exit; the parent never makes the event world.
#ifndef OALSITETESTUTIL_H
#define OALSITETESTUTIL_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "OamShmTestUtil.h"

namespace oaltest {

// A writer's segment of the given key and size, removed with the object.
class Seg {
 public:
  Seg(key_t key, size_t size) : mKey(key) {
    mId = shmget(key, size, IPC_CREAT | IPC_EXCL | 0600);
    if (mId >= 0) mPtr = static_cast<uint8_t*>(shmat(mId, nullptr, 0));
    if (mPtr != nullptr) memset(mPtr, 0, size);
  }
  ~Seg() {
    if (mPtr != nullptr) shmdt(mPtr);
    if (mId >= 0) shmctl(mId, IPC_RMID, nullptr);
  }
  uint8_t* mPtr = nullptr;

 private:
  key_t mKey;
  int mId = -1;
};


// Runs body in a child; its line comes back through a pipe.
inline std::string inChild(const std::function<std::string()>& body) {
  int fd[2];
  if (pipe(fd) != 0) return "pipe";
  pid_t pid = oamtest::forkChild([&] {
    close(fd[0]);
    std::string out = body();
    (void)!write(fd[1], out.data(), out.size());
    close(fd[1]);
    return 0;
  });
  close(fd[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fd[0], buf, sizeof(buf))) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd[0]);
  if (oamtest::waitChild(pid) != 0) return "child failed";
  return out;
}

class OalSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sKeys = new scfgtest::Keys;
    sDir = new scfgtest::TempDir;
    sPlsm = new scfgtest::Plsm;
    sShmKey = static_cast<key_t>(0x5D000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8));
    std::string topo = "host 1 @local\nblock 40 TORQ maxinst=4\nblock 41 " + std::string(23, 'B') +
                       " maxinst=2\nblock 42 " + std::string(40, 'C') + " maxinst=2\nparam SYSTEMID 1\nshmkey OAM_COMMON_SHMKEY " +
                       std::to_string(sShmKey) + "\nsemkey OAMA_COMMON_SEMKEY " + std::to_string(sShmKey + 1) +
                       "\nshmkey OAMA_OAMC_SHMKEY " + std::to_string(traceKey()) + "\nshmkey OAMA_OARM_SHMKEY " +
                       std::to_string(cpuKey()) + "\nsemkey OAMA_OARM_SEMKEY " + std::to_string(cpuSemKey()) + "\n";
    sReady = sPlsm->start(sDir->write("oal.topo", topo), sKeys->plsm()) && scfgOpen() == scfgRtnSucc;
  }
  static void TearDownTestSuite() {
    if (scfgIsOpen()) scfgClose();
    delete sPlsm;
    delete sDir;
    delete sKeys;
    oamtest::removeKey(sShmKey);
    oamtest::removeKey(sShmKey + 1);
    oamtest::removeKey(traceKey());
    oamtest::removeKey(cpuKey());
    oamtest::removeKey(cpuSemKey());
  }
  void SetUp() override {
    ASSERT_TRUE(sReady);
    mHome.reset(new oamtest::QzHome);
    mkdir((mHome->dir() + "/COMMON/log").c_str(), 0755);
    mHome->writeData("FLT_THRESHOLD_PROFILE.data", "");
    mHome->writeData("FLT_EVENT_PROFILE.data", "");
  }
  void TearDown() override { mHome.reset(); }

  // The trace-job segment and the CPU-load segment and semaphore.
  static key_t traceKey() { return sShmKey + 2; }
  static key_t cpuKey() { return sShmKey + 3; }
  static key_t cpuSemKey() { return sShmKey + 4; }

  std::unique_ptr<oamtest::QzHome> mHome;
  static inline scfgtest::Keys* sKeys = nullptr;
  static inline scfgtest::TempDir* sDir = nullptr;
  static inline scfgtest::Plsm* sPlsm = nullptr;
  static inline key_t sShmKey = 0;
  static inline bool sReady = false;
};

}  // namespace oaltest

#endif  // OALSITETESTUTIL_H
