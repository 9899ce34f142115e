// Replays every saved input of fuzz/corpus/<target>/ through the target's
// entry point in the sanitizer build: the seeds and every input that once
// made a target fail stay regression tests here, where CI runs them
// without clang. An input fails the test by a sanitizer report or by an
// entry point's own abort on a broken promise (a message or transaction
// left behind, an encoder that claims to fit what cannot).
#include <dirent.h>
#include <errno.h>
#include <sys/shm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace {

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

// The HA link's client opens the HA segment at its default key, which it
// makes where the host has none: the target lets it go at once, so a
// replay leaves no segment behind that would keep a site, or a test run on
// the host, from the key.
TEST(ReplayCorpus, TheHaLinkLeavesNoSegmentAtTheDefaultKey) {
  constexpr key_t kHaDefaultKey = 12289;
  if (shmget(kHaDefaultKey, 0, 0) >= 0) GTEST_SKIP() << "a segment at key 12289 exists already (a site's)";
  const uint8_t input[] = {0, 0, 0};  // no contexts, no bindings, an empty stream
  EXPECT_EQ(fuzzOne_ha_msg(input, sizeof(input)), 0);
  errno = 0;
  EXPECT_LT(shmget(kHaDefaultKey, 0, 0), 0);
  EXPECT_EQ(errno, ENOENT) << "the replay left a segment at key 12289";
}

}  // namespace
