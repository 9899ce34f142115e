// Replays every saved input of fuzz/corpus/<target>/ through the target's
// entry point in the sanitizer build: the seeds and every input that once
// made a target fail stay regression tests here, where CI runs them
// without clang. An input fails the test by a sanitizer report or by an
// entry point's own abort on a broken promise (a message or transaction
// left behind, an encoder that claims to fit what cannot). The replay runs
// beside sites and the tests that run on the host (outside their lock), so
// it asks for no System V key that a site takes.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BcmUtil.h"
#include "CcFailCodeShm.h"
#include "CcOvlc.h"
#include "CcSysParaShm.h"
#include "CfgSHMMng.h"
#include "FuzzTargets.h"
#include "FuzzWorld.h"
#include "HaShm.h"
#include "IpcShm.h"

namespace {

// Every named key this process asked for a segment or a semaphore set.
std::mutex& sAskedLock() {
  static std::mutex sLock;
  return sLock;
}
std::vector<key_t>& sAsked() {
  static std::vector<key_t> sKeys;
  return sKeys;
}
void sAsk(key_t key) {
  if (key == IPC_PRIVATE) return;
  std::lock_guard<std::mutex> lock(sAskedLock());
  sAsked().push_back(key);
}

}  // namespace

// The executable's own definitions come before the C library's: every
// segment and semaphore set a target asks for passes here.
extern "C" int shmget(key_t key, size_t size, int flags) noexcept {
  using Fn = int (*)(key_t, size_t, int);
  static const Fn sNext = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "shmget"));
  sAsk(key);
  return sNext(key, size, flags);
}
extern "C" int semget(key_t key, int nsems, int flags) noexcept {
  using Fn = int (*)(key_t, int, int);
  static const Fn sNext = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "semget"));
  sAsk(key);
  return sNext(key, nsems, flags);
}

namespace {

// The keys a site on this host takes: the platform's and the process's
// defaults, and the example site's (its topology's shmkey and semkey lines).
std::set<key_t> sSiteKeys() {
  std::set<key_t> keys = {CFGSHM_PLSM_KEY,
                          CFGSHM_TOOL_KEY,
                          static_cast<key_t>(IPC_DEFAULT_SHMKEY),
                          HA_DEFAULT_SHMKEY,
                          static_cast<key_t>(CC_SYS_PARAM_SHMKEY_DEF),
                          static_cast<key_t>(CC_FAIL_CODE_SHMKEY_DEF),
                          static_cast<key_t>(CC_OVLD_SHMKEY_DEF)};
  for (xui32 i = 0; i < g_BcmDefaultParmNum; ++i)
    if (strstr(g_BcmDefaultParm[i].mName, "SHMKEY") != nullptr)
      keys.insert(static_cast<key_t>(strtoul(g_BcmDefaultParm[i].mValue, nullptr, 0)));
  std::ifstream topo(TORQ_SITE_TOPO);
  for (std::string line; std::getline(topo, line);) {
    std::istringstream in(line);
    std::string kind, name, key;
    if (in >> kind >> name >> key && (kind == "shmkey" || kind == "semkey"))
      keys.insert(static_cast<key_t>(strtoul(key.c_str(), nullptr, 0)));
  }
  return keys;
}

// How many keys this process asked for so far: a case's mark.
size_t sAskedSoFar() {
  std::lock_guard<std::mutex> lock(sAskedLock());
  return sAsked().size();
}
// The keys of a site this process asked for since the mark `from`.
std::set<key_t> sSiteKeysAsked(size_t from) {
  const std::set<key_t> site = sSiteKeys();
  std::set<key_t> hit;
  std::lock_guard<std::mutex> lock(sAskedLock());
  for (size_t i = from; i < sAsked().size(); ++i)
    if (site.count(sAsked()[i]) != 0) hit.insert(sAsked()[i]);
  return hit;
}

struct Target {
  const char* mName;
  int (*mFn)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"sip_msg", fuzzOne_sip_msg},       {"sip_push", fuzzOne_sip_push},   {"ipc_read", fuzzOne_ipc_read},
    {"cmp_block", fuzzOne_cmp_block},   {"oam_pack", fuzzOne_oam_pack},   {"bcm_abnf", fuzzOne_bcm_abnf},
    {"mime_body", fuzzOne_mime_body},   {"sldc_frame", fuzzOne_sldc_frame}, {"regevt_doc", fuzzOne_regevt_doc},
    {"sip_getters", fuzzOne_sip_getters}, {"ipc_app", fuzzOne_ipc_app},
    {"ctcp_stream", fuzzOne_ctcp_stream}, {"udp_dgram", fuzzOne_udp_dgram}, {"oam_tcp_first", fuzzOne_oam_tcp_first},
    {"gss_msg", fuzzOne_gss_msg},         {"ulog_net", fuzzOne_ulog_net},     {"ha_msg", fuzzOne_ha_msg},
};

std::vector<std::string> sEntries(const std::string& dir, bool wantDirs) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const bool isDir = e->d_type == DT_DIR;
    if (isDir == wantDirs) out.push_back(name);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

class Replay : public ::testing::TestWithParam<Target> {};

TEST_P(Replay, EverySavedInputRunsClean) {
  // No target reaches the store of a site on this host, whether or not it
  // points the store away itself.
  fuzzNoStore();
  const size_t mark = sAskedSoFar();
  const std::string dir = std::string(FUZZ_CORPUS_DIR) + "/" + GetParam().mName;
  const std::vector<std::string> files = sEntries(dir, false);
  ASSERT_FALSE(files.empty()) << "no saved inputs in " << dir;
  for (const std::string& f : files) {
    SCOPED_TRACE(dir + "/" + f);
    std::ifstream in(dir + "/" + f, std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(GetParam().mFn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
  EXPECT_EQ(sSiteKeysAsked(mark), std::set<key_t>()) << "keys a site takes";
}

INSTANTIATE_TEST_SUITE_P(Corpus, Replay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& i) { return std::string(i.param.mName); });

// A folder without a target would never be replayed.
TEST(ReplayCorpus, EveryFolderBelongsToATarget) {
  std::set<std::string> known;
  for (const Target& t : kTargets) known.insert(t.mName);
  const std::vector<std::string> dirs = sEntries(FUZZ_CORPUS_DIR, true);
  EXPECT_EQ(std::set<std::string>(dirs.begin(), dirs.end()), known);
}

// The check of the replays can fail: the list has the defaults and the
// example site's keys, and a call for one of them is seen.
TEST(ReplayCorpus, AKeyOfASiteAskedForIsSeen) {
  const std::set<key_t> site = sSiteKeys();
  for (key_t k : {CFGSHM_PLSM_KEY, HA_DEFAULT_SHMKEY, static_cast<key_t>(IPC_DEFAULT_SHMKEY), static_cast<key_t>(0x68541518),
                  static_cast<key_t>(1577058306)})
    EXPECT_EQ(site.count(k), 1u) << k;
  const size_t mark = sAskedSoFar();
  EXPECT_EQ(sSiteKeysAsked(mark), std::set<key_t>());
  (void)shmget(HA_DEFAULT_SHMKEY, 0, 0);  // a look-up: nothing is made without IPC_CREAT
  EXPECT_EQ(sSiteKeysAsked(mark), std::set<key_t>{HA_DEFAULT_SHMKEY});
}

}  // namespace
