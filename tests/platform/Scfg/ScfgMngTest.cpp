// The configuration segment manager: layout, the three access modes with
// their failure clean-ups and the stamp check, close, and the typed access to
// every record kind. Segments are real System V segments under keys of the
// test's own; the platform manager's side is the plsm stand-in or the test
// itself in the tool mode.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CfgSHMMng.h"
#include "ScfgTestUtil.h"

using scfgtest::Keys;
using scfgtest::LogCapture;
using scfgtest::Plsm;

namespace {

// Counts the processes attached to the segment under this key, read with IPC_STAT. Returns -1 when
// no segment has the key or the stat fails. Tests use it to tell whether a refused or closed view
// was really detached.
int nattch(key_t key) {
  int id = shmget(key, 0, 0);
  if (id < 0) return -1;
  shmid_ds ds;
  if (shmctl(id, IPC_STAT, &ds) != 0) return -1;
  return static_cast<int>(ds.shm_nattch);
}

// A size of 0 and no flags only look the key up. The result is true exactly while a segment with
// this key exists.
bool segExists(key_t key) { return shmget(key, 0, 0) >= 0; }

// A raw view of a segment, next to whatever the manager maps.
class RawMap {
 public:
  // Attaches a second, independent mapping of an existing segment so a test can read or corrupt it
  // behind the manager's back. On any failure mAddr stays null, which the tests check with
  // ASSERT_NE before use. While alive it adds one to nattch.
  explicit RawMap(key_t key) {
    int id = shmget(key, 0, 0);
    if (id >= 0) {
      void* a = shmat(id, nullptr, 0);
      if (a != reinterpret_cast<void*>(-1)) mAddr = static_cast<char*>(a);
    }
  }
  // Detaches only what the constructor attached; the segment itself is left in place.
  ~RawMap() {
    if (mAddr != nullptr) shmdt(mAddr);
  }
  // Copying is disabled so that exactly one object owns the attachment and detaches it once.
  RawMap(const RawMap&) = delete;
  RawMap& operator=(const RawMap&) = delete;
  char* addr() const { return mAddr; }
  // Reads the first bytes of the segment as the library header, which the layout test places at
  // offset 0.
  LibInfo* lib() const { return reinterpret_cast<LibInfo*>(mAddr); }

 private:
  char* mAddr = nullptr;
};

// ---------------------------------------------------------------------------
// Layout.

class ScfgLayout : public ::testing::Test {
 protected:
  // Closes a segment a test left open, so the global manager starts the next test in the
  // not-opened state; mIsOpen is checked first because a second close is refused.
  void TearDown() override {
    if (gShmMng.mIsOpen() == uTrue) gShmMng.mCloseSHM();
  }
  Keys mKeys;
};

TEST_F(ScfgLayout, ListsSitAtTheirOffsetsFromTheBase) {
  ASSERT_EQ(gShmMng.mOpenSHM(CFGDA_TOOL_MODE), uTrue);
  char* base = static_cast<char*>(gShmMng.sBSPtr);
  ASSERT_NE(base, nullptr);
  // One row per region: its expected offset from the base, its byte size, and for lists the
  // element capacity (0 marks a plain record, not a list).
  struct Item {
    const char* name;
    const void* ptr;
    xui64 off;
    xui64 bytes;
    xui32 cap;
  } items[] = {
      {"LibInfo", gShmMng.sLibInfo, 0, 136, 0},
      {"PlsmInfo", gShmMng.mPlsmInfo, 1024, 16, 0},
      {"HostInfoList", gShmMng.mHIList, 2048, 2147496, 128},
      {"ShmKeyList", gShmMng.mShmKeyList, 2150400, 5800, 64},
      {"SemKeyList", gShmMng.mSemKeyList, 2156544, 5800, 64},
      {"SubsysInfoList", gShmMng.mSIList, 2162688, 88232, 256},
      {"BlkInfoList", gShmMng.mBIList, 2251776, 176296, 256},
      {"BFPList", gShmMng.mBFPList, 2428928, 10408, 256},
      {"BIIList", gShmMng.mBIIList, 2440192, 268456, 256},
      {"VClusInfoList", gShmMng.mVCList, 2709504, 82088, 512},
      {"VClusIPList", gShmMng.mVCIPList, 2792448, 1278120, 1024},
      {"LinkSetList", gShmMng.mLSList, 4071424, 491688, 512},
      {"SysParamShmHash", gShmMng.mSPList, 4563968, 73896, 512},
      {"VServInfoList", gShmMng.mVSList, 4638720, 123048, 1024},
      {"BlkStsList", gShmMng.mBSList, 4762624, 5669032, 4096},
  };
  // Each region must start at or past the end of the one before. Offsets are not packed:
  // HostInfoList at 2048 with 2147496 bytes ends at 2149544, and the next list sits at 2150400,
  // the page boundary the next-page rule gives.
  xui64 prevEnd = 0;
  for (const Item& it : items) {
    SCOPED_TRACE(it.name);
    EXPECT_EQ(static_cast<const char*>(it.ptr) - base, static_cast<ptrdiff_t>(it.off));
    EXPECT_GE(it.off, prevEnd);  // every item starts past the one before
    prevEnd = it.off + it.bytes;
    // Only the list rows are checked for a head; LibInfo and PlsmInfo have cap 0.
    if (it.cap != 0) {
      // Every list head carries its geometry and the segment key as tag.
      const BlkInfoList* head = static_cast<const BlkInfoList*>(it.ptr);
      EXPECT_EQ(head->mMaxEleNum, it.cap);
      EXPECT_EQ(static_cast<xui64>(head->mShmMat.mBuffSize), it.bytes);
      EXPECT_EQ(head->mUserArg, static_cast<xui32>(mKeys.tool()));
      EXPECT_EQ(head->mIsValid, uTrue);
      EXPECT_EQ(head->mMutex.mIsValid, uTrue);
    }
  }
  // The last list starts at 4762624 and holds 5669032 bytes. 5669032 / 1024 = 5536 rem 424, so the
  // next page is 5537 pages on: 4762624 + 5669888 = 10432512, the data size.
  EXPECT_EQ(CFGSHM_DATA_SIZE, 10432512u);
  EXPECT_EQ(plsmGetNextShmPage(gShmMng.mBSList, 5669032), base + 10432512);
  // The tool mode does not stamp the segment.
  LibInfo info;
  // Filling the output with 0xAB first proves that mGetLibInfo overwrote every byte with the
  // zeroes of the unstamped header.
  memset(&info, 0xAB, sizeof(info));
  ASSERT_EQ(gShmMng.mGetLibInfo(&info), uTrue);
  LibInfo zero;
  memset(&zero, 0, sizeof(zero));
  EXPECT_EQ(0, memcmp(&info, &zero, sizeof(info)));
}

// The rule the cases show: the next page is base + (size / 1024 + 1) * 1024, so even size 0 or
// 1023 moves one full page and 1024 moves two. It counts from the pointer passed, not from the
// segment start.
TEST_F(ScfgLayout, NextPageRule) {
  LogCapture log;
  // Static and aligned so the computed addresses stay inside a real buffer.
  alignas(4096) static char page[8192];
  EXPECT_EQ(plsmGetNextShmPage(page, 0), page + 1024);
  EXPECT_EQ(plsmGetNextShmPage(page, 1023), page + 1024);
  EXPECT_EQ(plsmGetNextShmPage(page, 1024), page + 2048);
  EXPECT_EQ(plsmGetNextShmPage(page + 1024, 16), page + 2048);
  // A null base yields null and an error line, not an offset from address zero.
  EXPECT_EQ(plsmGetNextShmPage(nullptr, 16), nullptr);
  EXPECT_TRUE(log.has("[ERR][plsmGetNextShmPage]basePtr is null!!!"));
}

TEST_F(ScfgLayout, PlatformModeStampsTheLibraryInformation) {
  // Unlike the tool mode, the platform mode creates the segment under the plsm key and stamps the
  // header.
  ASSERT_EQ(gShmMng.mOpenSHM(CFGDA_PLSM_MODE), uTrue);
  LibInfo info;
  ASSERT_EQ(gShmMng.mGetLibInfo(&info), uTrue);
  EXPECT_EQ(info.mVersion, 3u);
  EXPECT_STREQ(info.mVersionStr, "0.0.3");
  EXPECT_EQ(info.mRSize, 10432512u);
  EXPECT_STREQ(info.mCrtTimeStr, cfgShmLibBuildTime());
  // "Apr  9 2021 17:13:42": month, day padded to two places, year, time.
  ASSERT_EQ(strlen(info.mCrtTimeStr), 20u);
  EXPECT_EQ(info.mCrtTimeStr[3], ' ');
  EXPECT_EQ(info.mCrtTimeStr[11], ' ');
  EXPECT_EQ(info.mCrtTimeStr[14], ':');
  // Every byte after the terminator must be zero, so the stamp is written into a cleared field.
  for (size_t i = strlen(info.mCrtTimeStr); i < sizeof(info.mCrtTimeStr); ++i) EXPECT_EQ(info.mCrtTimeStr[i], 0);
  // A fresh platform segment reports loading as not complete and a zero signature.
  PlsmInfo* p = gShmMng.mPlsmInfo;
  EXPECT_EQ(p->mLoadingComplete, uFalse);
  EXPECT_EQ(p->mSignature, 0u);
}

// ---------------------------------------------------------------------------
// Access modes, open and close.

class ScfgMng : public ::testing::Test {
 protected:
  void TearDown() override {
    if (gShmMng.mIsOpen() == uTrue) gShmMng.mCloseSHM();
  }
  std::string exampleTopo() { return EXAMPLE_TOPO; }
  Keys mKeys;
};

TEST_F(ScfgMng, ApplicationOpenWithoutSegmentFailsAndCanBeRetried) {
  LogCapture log;
  // With no segment under the plsm key the attach fails. The failed open runs the close path (its
  // SETUP line is logged) and resets the mode to unknown, which is what lets the later open
  // succeed.
  EXPECT_EQ(gShmMng.mOpenSHM(CFGDA_APP_MODE), uFalse);
  EXPECT_TRUE(log.has("[ERR][mOpenSHM]fail uShmAttach() \n"));
  EXPECT_TRUE(log.has("[SETUP][mCloseSHM]CLOSE SHM MEMORY !!!!!!!!!!!!!!"));
  EXPECT_EQ(gShmMng.mIsOpen(), uFalse);
  EXPECT_EQ(gShmMng.sShmMode, CFGDA_UNKOWN_MODE);
  Plsm plsm;
  ASSERT_TRUE(plsm.start(exampleTopo(), mKeys.plsm()));
  EXPECT_EQ(gShmMng.mOpenSHM(CFGDA_APP_MODE), uTrue);
  EXPECT_EQ(gShmMng.sShmMode, CFGDA_APP_MODE);
  EXPECT_TRUE(log.has("[SETUP][mIsRightScfgLib][SCFG LIB VERIOSN OK]"));
  EXPECT_EQ(nattch(mKeys.plsm()), 2);
  // Closing an application's view unmaps it and leaves the segment.
  EXPECT_EQ(gShmMng.mCloseSHM(), uTrue);
  EXPECT_EQ(nattch(mKeys.plsm()), 1);
}

TEST_F(ScfgMng, SecondOpenInAnyModeIsANoOp) {
  ASSERT_EQ(gShmMng.mOpenSHM(CFGDA_TOOL_MODE), uTrue);
  void* base = gShmMng.sBSPtr;
  {
    // The capture is limited to the APP and LIBNCFG categories; the already-opened line is written
    // only when the APP bit is set.
    LogCapture log(scfgtest::ALL_LEVELS, APP | LIBNCFG);
    EXPECT_EQ(gShmMng.mOpenSHM(CFGDA_APP_MODE), uTrue);
    EXPECT_EQ(gShmMng.mOpenSHM(CFGDA_PLSM_MODE), uTrue);
    char want[128];
    // The line prints the manager's own address and the mode already open (3, the tool mode's
    // number here), not the mode asked for, so both calls produce the identical text.
    snprintf(want, sizeof(want), "mOpenSHM : already opened shared memory(%p) mode(3)", static_cast<void*>(&gShmMng));
    EXPECT_EQ(log.count(want), 2);
  }
  {
    // The same no-op without the APP bit writes nothing, while the open still reports success.
    LogCapture log(scfgtest::ALL_LEVELS, LIBNCFG);  // no APP bit: the line is not written
    EXPECT_EQ(gShmMng.mOpenSHM(CFGDA_TOOL_MODE), uTrue);
    EXPECT_FALSE(log.has("already opened"));
  }
  // None of the repeated opens changed the mode or remapped the segment, and none created a
  // platform segment.
  EXPECT_EQ(gShmMng.sShmMode, CFGDA_TOOL_MODE);
  EXPECT_EQ(gShmMng.sBSPtr, base);
  EXPECT_FALSE(segExists(mKeys.plsm()));
}

TEST_F(ScfgMng, UnknownModesAreRefused) {
  LogCapture log;
  // 0 is the unknown mode's own value and 4, -1 and 99 lie outside the enum. Each is refused with
  // its number in the log, and the manager stays unopened.
  for (int m : {0, 4, -1, 99}) {
    EXPECT_EQ(gShmMng.mOpenSHM(static_cast<CFGDA_ACCESS_MODE>(m)), uFalse);
    EXPECT_TRUE(log.has("[ERR][mOpenSHM]invailed scfg access mode (" + std::to_string(m) + ")"));
  }
  EXPECT_EQ(gShmMng.sShmMode, CFGDA_UNKOWN_MODE);
}

TEST_F(ScfgMng, DifferentDataSizeIsRefusedAndTheViewUnmapped) {
  Plsm plsm;
  ASSERT_TRUE(plsm.start(exampleTopo(), mKeys.plsm()));
  RawMap raw(mKeys.plsm());
  ASSERT_NE(raw.addr(), nullptr);
  raw.lib()->mRSize = 10432512 + 1024;
  LogCapture log;
  EXPECT_EQ(gShmMng.mOpenSHM(CFGDA_APP_MODE), uFalse);
  // A size difference refuses the open even though both versions read 0.0.3, and both sides are
  // logged before the refusal.
  EXPECT_TRUE(log.has("[ERR][mIsRightScfgLib][DIFF DATA SIZE][PLSM SCFG DATA SIZE: 0x009f3400][APP SCFG DATA SIZE: "
                      "0x009f3000]"));
  EXPECT_TRUE(log.has("[ERR][mIsRightScfgLib][PLSM SCFG VERSION: 0.0.3][APP SCFG VERSION: 0.0.3]"));
  EXPECT_TRUE(log.has("[ERR][mOpenSHM]This Scfg Lib is not supported version(0.0.3) by the running PLSM!!!!"));
  EXPECT_EQ(gShmMng.mIsOpen(), uFalse);
  EXPECT_EQ(nattch(mKeys.plsm()), 2);  // plsm and the raw view; the refused view is gone
  EXPECT_TRUE(segExists(mKeys.plsm()));
}

TEST_F(ScfgMng, OtherVersionWithTheSameDataSizeIsOnlyAWarning) {
  Plsm plsm;
  ASSERT_TRUE(plsm.start(exampleTopo(), mKeys.plsm()));
  RawMap raw(mKeys.plsm());
  ASSERT_NE(raw.addr(), nullptr);
  // Only the version is changed while the data size still matches, so the open succeeds and logs a
  // warning naming both versions.
  raw.lib()->mVersion = 4;
  snprintf(raw.lib()->mVersionStr, sizeof(raw.lib()->mVersionStr), "0.0.4");
  LogCapture log;
  EXPECT_EQ(gShmMng.mOpenSHM(CFGDA_APP_MODE), uTrue);
  EXPECT_TRUE(log.has("[SETUP][mIsRightScfgLib][WARN][DIFF VERISON][PLSM VERSION: 0.0.4][SCFG VERSION: 0.0.3]"));
}

TEST_F(ScfgMng, OverwrittenListHeadIsRefused) {
  Plsm plsm;
  ASSERT_TRUE(plsm.start(exampleTopo(), mKeys.plsm()));
  RawMap raw(mKeys.plsm());
  ASSERT_NE(raw.addr(), nullptr);
  // Corrupts the capacity in the status list's head. The open checks each head against the layout,
  // refuses it, and detaches (nattch back to 2).
  reinterpret_cast<BlkStsList*>(raw.addr() + CFGSHM_OFF_BLKSTS)->mMaxEleNum = 1u << 30;
  LogCapture log;
  EXPECT_EQ(gShmMng.mOpenSHM(CFGDA_APP_MODE), uFalse);
  EXPECT_TRUE(log.has("list head of BlkStsList does not match this layout"));
  EXPECT_EQ(nattch(mKeys.plsm()), 2);
}

TEST_F(ScfgMng, ToolModeReformatsAnExistingSegment) {
  // Pre-creates a segment under the tool key and fills it with 0x5A bytes. The raw view is scoped
  // so it detaches before the manager opens.
  int id = shmget(mKeys.tool(), CFGSHM_SIZE, IPC_CREAT | 0600);
  ASSERT_GE(id, 0);
  {
    RawMap raw(mKeys.tool());
    ASSERT_NE(raw.addr(), nullptr);
    memset(raw.addr(), 0x5A, CFGSHM_SIZE);
  }
  LogCapture log;
  // The tool mode's create fails because the key is taken, yet the open still succeeds by reusing
  // that segment: it keeps the same id, zeroes it from the first byte to the last and rewrites the
  // list heads. The success line for a fresh create is not written.
  ASSERT_EQ(gShmMng.mOpenSHM(CFGDA_TOOL_MODE), uTrue);
  EXPECT_TRUE(log.has("[ERR][mOpenSHM]cfg uShmCreate() fail\n"));
  EXPECT_FALSE(log.has("OK CFGDA_TOOL_MODE SHM CREATRE"));
  EXPECT_EQ(gShmMng.sShmID, id);
  char* base = static_cast<char*>(gShmMng.sBSPtr);
  EXPECT_EQ(base[0], 0);
  EXPECT_EQ(base[CFGSHM_SIZE - 1], 0);
  EXPECT_EQ(gShmMng.mBSList->mHoldNum, 0u);
  EXPECT_EQ(gShmMng.mBSList->mMaxEleNum, 4096u);
  EXPECT_EQ(gShmMng.mCloseSHM(), uTrue);
  // A tool-mode close removes the segment as well as detaching it.
  EXPECT_FALSE(segExists(mKeys.tool()));  // the tool's close deletes it
}

TEST_F(ScfgMng, PlatformModeRefusesAnExistingSegmentAndLeavesIt) {
  // A platform open refuses a segment that already exists under its key, unlike the tool mode, and
  // leaves both the segment and the manager's id and mode untouched.
  int id = shmget(mKeys.plsm(), CFGSHM_SIZE, IPC_CREAT | 0600);
  ASSERT_GE(id, 0);
  LogCapture log;
  EXPECT_EQ(gShmMng.mOpenSHM(CFGDA_PLSM_MODE), uFalse);
  EXPECT_TRUE(log.has("[ERR][mOpenSHM]cfg uShmCreate() fail\n"));
  EXPECT_EQ(gShmMng.sShmMode, CFGDA_UNKOWN_MODE);
  EXPECT_EQ(gShmMng.sShmID, 0);
  EXPECT_TRUE(segExists(mKeys.plsm()));
}

TEST_F(ScfgMng, CloseEndsEveryUseAndASecondCloseIsRefused) {
  // The platform mode owns the segment it creates.
  ASSERT_EQ(gShmMng.mOpenSHM(CFGDA_PLSM_MODE), uTrue);
  LogCapture log;
  EXPECT_EQ(gShmMng.mCloseSHM(), uTrue);
  // The platform close deletes the segment, not just the view.
  EXPECT_TRUE(log.has("[SETUP][mCloseSHM]DELETE SHM MEMORY !!!!!!!!!!!!!!"));
  EXPECT_FALSE(segExists(mKeys.plsm()));
  LibInfo info;
  EXPECT_EQ(gShmMng.mGetLibInfo(&info), uFalse);
  EXPECT_TRUE(log.has("[mGetLibInfo]cfg manager is not inited!!!"));
  // After close the mode is unknown (0), so a second close is refused as an invalid mode rather
  // than a repeated close.
  EXPECT_EQ(gShmMng.mCloseSHM(), uFalse);
  EXPECT_TRUE(log.has("[ERR][mCloseSHM]invailed scfg access mode (0)"));
  xui32 v = 0;
  // Counters are refused too, and the id and open flag are back to their initial values.
  EXPECT_EQ(gShmMng.mGetMaxEleID(CFGSHM_BLK_INFO, &v), uFalse);
  EXPECT_EQ(gShmMng.sShmID, 0);
  EXPECT_EQ(gShmMng.sIsShmOpen, uFalse);
}

TEST_F(ScfgMng, ExitOfTheCreatingProcessDeletesTheSegment) {
  // The child opens in platform mode and exits normally, so static destructors run and the global
  // manager's destructor closes, deleting the segment. _exit(3) skips destructors and marks a
  // failed open through the exit status.
  pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    if (gShmMng.mOpenSHM(CFGDA_PLSM_MODE) != uTrue) _exit(3);
    exit(0);  // normal exit: the global manager's destructor closes
  }
  int st = 0;
  ASSERT_EQ(waitpid(kid, &st, 0), kid);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_FALSE(segExists(mKeys.plsm()));
}

// ---------------------------------------------------------------------------
// Typed access over a tool-mode segment of the test's own.

class ScfgMngAccess : public ::testing::Test {
 protected:
  // Every access test starts on a freshly formatted tool-mode segment, so all lists are empty.
  void SetUp() override { ASSERT_EQ(gShmMng.mOpenSHM(CFGDA_TOOL_MODE), uTrue); }
  void TearDown() override {
    if (gShmMng.mIsOpen() == uTrue) gShmMng.mCloseSHM();
  }
  Keys mKeys;
};

// Builders zero the whole record first, so unused fields and padding are zero. snprintf cuts the
// name to its field and always terminates it.
HostInfo mkHost(xHostID id, const char* name) {
  HostInfo h;
  memset(&h, 0, sizeof(h));
  h.mID = id;
  snprintf(h.mName, sizeof(h.mName), "%s", name);
  h.mSts = HOST_STS_NORM;
  return h;
}
// Only the id and name are set; the rest of the block record stays zero.
BlkInfo mkBlk(xBlockID id, const char* name) {
  BlkInfo b;
  memset(&b, 0, sizeof(b));
  b.mID = id;
  snprintf(b.mName, sizeof(b.mName), "%s", name);
  return b;
}
// The status record is keyed by the ipc id built from host, block and instance; the pid is used by
// the by-process lookups.
BlkSts mkSts(xHostID h, xBlockID b, xInstID i, pid_t pid) {
  BlkSts s;
  memset(&s, 0, sizeof(s));
  s.mIpcID = ipcIDMake(h, b, i);
  s.mPid = pid;
  s.mBlkSts = BLK_NORM_STS;
  return s;
}
// Copies at most 64 bytes with memcpy and writes no terminator itself. Shorter input is terminated
// by the memset, while a 64-character input is stored without one, as the cut-value case in
// NameLookupsAreExactAndBounded needs.
SysParam mkParam(const std::string& n, const std::string& v) {
  SysParam p;
  memset(&p, 0, sizeof(p));
  memcpy(p.mName, n.data(), n.size() < 64 ? n.size() : 64);
  memcpy(p.mValue, v.data(), v.size() < 64 ? v.size() : 64);
  return p;
}
// The key is stored as given; several records may share a name.
ShmKeyInfo mkShmKey(const char* n, xui32 k) {
  ShmKeyInfo s;
  memset(&s, 0, sizeof(s));
  s.mKey = k;
  snprintf(s.mName, sizeof(s.mName), "%s", n);
  return s;
}

// Every accessor: the not-opened line before any open, the null-pointer line
// for a missing output.
TEST(ScfgMngFrame, EveryAccessorChecksOpenThenItsOutput) {
  // A plain TEST, not a fixture, because the first half must run before any open; it therefore
  // closes the manager itself at the end.
  Keys keys;
  struct Call {
    const char* name;
    // Called with false to pass a real output and with true to pass null. The same name appears
    // once for each overload, and each overload must log under that name.
    std::function<Boolean(bool)> fn;  // argument: pass a null output
  };
  BlkInfo b;
  HostInfo h;
  SubsysInfo su;
  VClusInfo vc;
  VServInfo vs;
  VClusIP vip;
  LinkSet ls;
  ShmKeyInfo sk;
  SemKeyInfo mk;
  SysParam sp;
  BIInfo bii;
  BFProc bfp;
  BlkSts st;
  xui32 u32;
  xui64 u64;
  xHostID hid;
  Boolean flag;
  VServIDList vsl;
  LinkSetIDList lsl;
  char val[64];
  std::vector<Call> calls = {
      {"mGetMaxEleID", [&](bool n) { return gShmMng.mGetMaxEleID(CFGSHM_BLK_INFO, n ? nullptr : &u32); }},
      {"mGetMaxHoldNum", [&](bool n) { return gShmMng.mGetMaxHoldNum(CFGSHM_BLK_INFO, n ? nullptr : &u32); }},
      {"mGetBlkInfo", [&](bool n) { return gShmMng.mGetBlkInfo(xBlockID(1), n ? nullptr : &b); }},
      {"mGetSubsysInfo", [&](bool n) { return gShmMng.mGetSubsysInfo(xSubID(1), n ? nullptr : &su); }},
      {"mGetHostInfo", [&](bool n) { return gShmMng.mGetHostInfo(xHostID(1), n ? nullptr : &h); }},
      {"mGetVClusInfo", [&](bool n) { return gShmMng.mGetVClusInfo(xVClustID(1), n ? nullptr : &vc); }},
      {"mGetVServInfo", [&](bool n) { return gShmMng.mGetVServInfo(xVServerID(1), n ? nullptr : &vs); }},
      {"mGetVClusIP", [&](bool n) { return gShmMng.mGetVClusIP(xVClustIPID(1), n ? nullptr : &vip); }},
      {"mGetLinkSet", [&](bool n) { return gShmMng.mGetLinkSet(xLinkSetID(1), n ? nullptr : &ls); }},
      {"mGetShmKeyInfo", [&](bool n) { return gShmMng.mGetShmKeyInfo(0u, n ? nullptr : &sk); }},
      {"mGetSemKeyInfo", [&](bool n) { return gShmMng.mGetSemKeyInfo(0u, n ? nullptr : &mk); }},
      {"mGetSysParam", [&](bool n) { return gShmMng.mGetSysParam(0u, n ? nullptr : &sp); }},
      {"mGetBIIIDX", [&](bool n) { return gShmMng.mGetBIIIDX(0u, n ? nullptr : &bii); }},
      {"mGetBFPIDX", [&](bool n) { return gShmMng.mGetBFPIDX(0u, n ? nullptr : &bfp); }},
      {"mGetBlkSts", [&](bool n) { return gShmMng.mGetBlkSts(0u, n ? nullptr : &st); }},
      {"mGetBII", [&](bool n) { return gShmMng.mGetBII(xui16(1), n ? nullptr : &bii); }},
      {"mGetBFP", [&](bool n) { return gShmMng.mGetBFP(xBlockID(1), n ? nullptr : &bfp); }},
      {"mGetBlkSts", [&](bool n) { return gShmMng.mGetBlkSts(ipcIDMake(1, 1, 1), n ? nullptr : &st); }},
      {"mGetBlkSts", [&](bool n) { return gShmMng.mGetBlkSts(pid_t(5), n ? nullptr : &st); }},
      {"mGetBlkInfo", [&](bool n) { return gShmMng.mGetBlkInfo("X", n ? nullptr : &b); }},
      {"mGetHostInfo", [&](bool n) { return gShmMng.mGetHostInfo("X", n ? nullptr : &h); }},
      {"mGetShmKeyInfo", [&](bool n) { return gShmMng.mGetShmKeyInfo("X", n ? nullptr : &sk); }},
      {"mGetSysParam", [&](bool n) { return gShmMng.mGetSysParam("X", n ? nullptr : &sp); }},
      {"mGetSysParam", [&](bool n) { return gShmMng.mGetSysParam("X", n ? nullptr : val); }},
      {"mGetMyHostID", [&](bool n) { return gShmMng.mGetMyHostID(n ? nullptr : &hid); }},
      {"mGetHostVservIDList", [&](bool n) { return gShmMng.mGetHostVservIDList(1, n ? nullptr : &vsl); }},
      {"mGetHostLinkSetIDList", [&](bool n) { return gShmMng.mGetHostLinkSetIDList(1, n ? nullptr : &lsl); }},
      {"mGetSubsysInfoByBlock", [&](bool n) { return gShmMng.mGetSubsysInfoByBlock(1, n ? nullptr : &su); }},
      {"mGetDefBFP", [&](bool n) { return gShmMng.mGetDefBFP(n ? nullptr : &bfp); }},
      {"mGetSignature", [&](bool n) { return gShmMng.mGetSignature(n ? nullptr : &u64); }},
      {"mGetLoadingStatus", [&](bool n) { return gShmMng.mGetLoadingStatus(n ? nullptr : &flag); }},
  };
  {
    // Before any open every accessor is refused with its own not-inited line, so the open check
    // comes before any argument check.
    LogCapture log;
    for (const Call& c : calls) {
      SCOPED_TRACE(c.name);
      log.clear();
      EXPECT_EQ(c.fn(false), uFalse);
      EXPECT_TRUE(log.has(std::string("[") + c.name + "]cfg manager is not inited!!!"));
    }
    // A store is refused the same way; only mSetSignature's log line is checked here.
    EXPECT_EQ(gShmMng.mSetBlkInfo(mkBlk(1, "A"), uFalse), uFalse);
    EXPECT_EQ(gShmMng.mSetSignature(1), uFalse);
    EXPECT_TRUE(log.has("[mSetSignature]cfg manager is not inited!!!"));
  }
  ASSERT_EQ(gShmMng.mOpenSHM(CFGDA_TOOL_MODE), uTrue);
  {
    // After the open each call gets a null output and must report the null pointer. Ids 1, slot 0
    // and name "X" refer to absent records, so the pointer check has to come before any lookup.
    LogCapture log;
    for (const Call& c : calls) {
      SCOPED_TRACE(c.name);
      log.clear();
      EXPECT_EQ(c.fn(true), uFalse);
      EXPECT_TRUE(log.has(std::string("[ERR][") + c.name + "]PTR IS NULL!! (ptr addr:"));
    }
  }
  gShmMng.mCloseSHM();
}

TEST_F(ScfgMngAccess, StoresBySlotIdHonourTheForceFlag) {
  LogCapture log;
  BlkInfo a = mkBlk(7, "FIRST"), b = mkBlk(7, "SECOND");
  // Id 7 is free, so a non-forced store succeeds.
  ASSERT_EQ(gShmMng.mSetBlkInfo(a, uFalse), uTrue);
  EXPECT_TRUE(log.has("[DUMP][mSetBlkInfo][OK][ID 7(0x00000007) BLK INFO SET]"));
  // A second record with the same id and no force flag is refused, leaves the stored record
  // unchanged, and puts the reason in the global errorData.
  EXPECT_EQ(gShmMng.mSetBlkInfo(b, uFalse), uFalse);
  EXPECT_STREQ(errorData.string, "Already Used idx(7)");
  EXPECT_TRUE(log.has("[WARN][mSetBlkInfo]>> Already Used idx(7)"));
  EXPECT_TRUE(log.has("[WARN][mSetBlkInfo][FAIL][ID 7(0x00000007) BLK INFO SET]"));
  BlkInfo got;
  ASSERT_EQ(gShmMng.mGetBlkInfo(xBlockID(7), &got), uTrue);
  EXPECT_STREQ(got.mName, "FIRST");
  // With force the same slot is overwritten, so the list still holds one element.
  ASSERT_EQ(gShmMng.mSetBlkInfo(b, uTrue), uTrue);
  ASSERT_EQ(gShmMng.mGetBlkInfo(xBlockID(7), &got), uTrue);
  EXPECT_STREQ(got.mName, "SECOND");
  xui32 hold = 0, maxId = 0;
  ASSERT_EQ(gShmMng.mGetMaxHoldNum(CFGSHM_BLK_INFO, &hold), uTrue);
  ASSERT_EQ(gShmMng.mGetMaxEleID(CFGSHM_BLK_INFO, &maxId), uTrue);
  EXPECT_EQ(hold, 1u);
  // The max element id is one past the highest stored id: id 7 gives 8, and the log prints the
  // kind's number 1.
  EXPECT_EQ(maxId, 8u);
  EXPECT_TRUE(log.has("[DUMP][mGetMaxEleID]TYPE: 1, maxEleID: 8"));

  // Own limits of the id stores and reads.
  log.clear();
  // Host ids run 0..127, so 128 is refused and nothing is counted. Link sets allow 0..511 and
  // virtual cluster IPs 0..1023.
  EXPECT_EQ(gShmMng.mSetHostInfo(mkHost(128, "H"), uFalse), uFalse);
  EXPECT_TRUE(log.has("[ERR][mSetHostInfo]INVAILD IDX: 128 (MAX: 128)"));
  ASSERT_EQ(gShmMng.mGetMaxHoldNum(CFGSHM_HOST_INFO, &hold), uTrue);
  EXPECT_EQ(hold, 0u);
  LinkSet ls;
  memset(&ls, 0, sizeof(ls));
  ls.mID = 511;
  EXPECT_EQ(gShmMng.mSetLinkSet(ls, uFalse), uTrue);
  ls.mID = 512;
  EXPECT_EQ(gShmMng.mSetLinkSet(ls, uFalse), uFalse);
  EXPECT_TRUE(log.has("[ERR][mSetLinkSet]INVAILD IDX: 512 (MAX: 512)"));
  VClusIP vip;
  memset(&vip, 0, sizeof(vip));
  vip.mID = 1024;
  EXPECT_EQ(gShmMng.mSetVClusIP(vip, uFalse), uFalse);
  EXPECT_TRUE(log.has("[ERR][mSetVClusIP]INVAILD IDX: 1024 (MAX: 1024)"));
  HostInfo h;
  // Here the id limit is checked before the output pointer, so the id error is logged even with
  // null.
  EXPECT_EQ(gShmMng.mGetHostInfo(xHostID(200), nullptr), uFalse);  // limit before the pointer
  EXPECT_TRUE(log.has("[ERR][mGetHostInfo]INVAILD IDX: 200 (MAX: 128)"));
  SysParam sp;
  // The system parameter read checks the pointer first, so the out-of-range slot 600 is not
  // reported. Slot 512 with a real pointer is then refused against MAX 512.
  EXPECT_EQ(gShmMng.mGetSysParam(600u, nullptr), uFalse);  // pointer before the limit
  EXPECT_TRUE(log.has("[ERR][mGetSysParam]PTR IS NULL!!"));
  EXPECT_EQ(gShmMng.mGetSysParam(512u, &sp), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetSysParam]INVAILD IDX: 512 (MAX: 512)"));
  EXPECT_EQ(gShmMng.mGetVClusIP(xVClustIPID(1024), &vip), uFalse);
  EXPECT_EQ(gShmMng.mGetLinkSet(xLinkSetID(512), &ls), uFalse);
  ShmKeyInfo sk;
  EXPECT_EQ(gShmMng.mGetShmKeyInfo(64u, &sk), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetShmKeyInfo]INVAILD IDX: 64 (MAX: 64)"));
  // Absent records.
  EXPECT_EQ(gShmMng.mGetHostInfo(xHostID(3), &h), uFalse);
  EXPECT_TRUE(log.has("[WARN][mGetHostInfo][FAIL][ID 3(0x00000003) HOST INFO GET]"));
}

TEST_F(ScfgMngAccess, AppendStoresKeepDuplicatesAndFillUp) {
  LogCapture log;
  // System parameters are appended: the force flag does not replace an existing name, so both
  // entries are kept.
  ASSERT_EQ(gShmMng.mSetSysParam(mkParam("P", "first"), uFalse), uTrue);
  ASSERT_EQ(gShmMng.mSetSysParam(mkParam("P", "second"), uTrue), uTrue);
  xui32 hold = 0;
  ASSERT_EQ(gShmMng.mGetMaxHoldNum(CFGSHM_SYSPARAM, &hold), uTrue);
  EXPECT_EQ(hold, 2u);
  char val[64];
  // A name lookup returns the first entry stored under the name.
  ASSERT_EQ(gShmMng.mGetSysParam("P", val), uTrue);
  EXPECT_STREQ(val, "first");
  // An empty name is refused before storing.
  EXPECT_EQ(gShmMng.mSetSysParam(mkParam("", "x"), uFalse), uFalse);
  EXPECT_TRUE(log.has("[ERR][mSetSysParam]INPUT STRING IS INVAILD (null or len is 0)"));

  // Fills all 64 shared-memory key slots under one name; the dump line reports the count after
  // each store, ending at 64.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(gShmMng.mSetShmKeyInfo(mkShmKey("K", 100 + i), uTrue), uTrue);
  EXPECT_TRUE(log.has("[DUMP][mSetShmKeyInfo]SHM KEY: K, 64"));
  EXPECT_TRUE(log.has("[DUMP][mSetShmKeyInfo][OK][SET][SHM KEY INFO]"));
  // The 65th append is refused even with force, because the lowest free slot has reached the
  // capacity.
  EXPECT_EQ(gShmMng.mSetShmKeyInfo(mkShmKey("K", 1), uTrue), uFalse);
  EXPECT_STREQ(errorData.string, "Array is Full. mMinEmptyId(64)==mMaxEleNum(64)");
  EXPECT_TRUE(log.has("[WARN][mSetShmKeyInfo][FAIL][SET][SHM KEY INFO]"));
  ShmKeyInfo sk;
  ASSERT_EQ(gShmMng.mGetShmKeyInfo("K", &sk), uTrue);
  EXPECT_EQ(sk.mKey, 100u);
  // Slot reads index storage order, so slot 63 holds the last key appended, 100 + 63 = 163.
  ASSERT_EQ(gShmMng.mGetShmKeyInfo(63u, &sk), uTrue);  // by slot, not by key
  EXPECT_EQ(sk.mKey, 163u);

  BFProc f;
  memset(&f, 0, sizeof(f));
  f.mID = 9;
  f.mAct = BFP_HOST_RESTART;
  // The fault-processing record is found by its block id 9; the slot read at 0 reaches the same
  // record.
  ASSERT_EQ(gShmMng.mSetBFP(f, uFalse), uTrue);
  BFProc g;
  ASSERT_EQ(gShmMng.mGetBFP(xBlockID(9), &g), uTrue);
  EXPECT_EQ(g.mAct, BFP_HOST_RESTART);
  EXPECT_TRUE(log.has("[DUMP][mGetBFP][OK][GET][Block Fault Info.][9:0x00000009]"));
  EXPECT_EQ(gShmMng.mGetBFP(xBlockID(8), &g), uFalse);
  EXPECT_TRUE(log.has("[WARN][mGetBFP][FAIL][Block Fault Info.][8 is not exsit!!]"));
  ASSERT_EQ(gShmMng.mGetBFPIDX(0u, &g), uTrue);
  EXPECT_TRUE(log.has("[DUMP][mGetBFPIDX][OK][ID 0(0x00000000) Block Fault Proc. GET]"));
}

TEST_F(ScfgMngAccess, ReplaceByKeyStoresAndStatusListLimits) {
  LogCapture log;
  BlkSts a = mkSts(1, 2, 3, 100);
  // Status records are keyed by ipc id; the log prints ipcIDMake(1,2,3) as 0x00010203.
  ASSERT_EQ(gShmMng.mSetBlkSts(a, uFalse), uTrue);
  EXPECT_TRUE(log.has("[DUMP][mSetBlkSts][OK][ID 0x00010203 SET]"));
  BlkSts a2 = a;
  a2.mPid = 200;
  // The same identity without force is refused with the slot it occupies (0), and the stored pid
  // stays 100 until the forced store below.
  EXPECT_EQ(gShmMng.mSetBlkSts(a2, uFalse), uFalse);
  EXPECT_STREQ(errorData.string, "Already Used idx(0)");
  EXPECT_TRUE(log.has("[ERR][mSetBlkSts][FAIL][ID 0x00010203 SET]"));
  ASSERT_EQ(gShmMng.mSetBlkSts(a2, uTrue), uTrue);
  BlkSts got;
  ASSERT_EQ(gShmMng.mGetBlkSts(a.mIpcID, &got), uTrue);
  EXPECT_EQ(got.mPid, 200);
  // A new identity takes the lowest free slot.
  ASSERT_EQ(gShmMng.mSetBlkSts(mkSts(1, 2, 4, 300), uFalse), uTrue);
  ASSERT_EQ(gShmMng.mSetBlkSts(mkSts(1, 2, 5, 301), uFalse), uTrue);
  // Slots 0, 1 and 2 hold instances 3, 4 and 5. Resetting slot 1 frees it, and instance 6 then
  // lands in slot 1, not at the end.
  ASSERT_EQ(gShmMng.mBSList->mReset(1), uTrue);
  ASSERT_EQ(gShmMng.mSetBlkSts(mkSts(1, 2, 6, 302), uFalse), uTrue);
  ASSERT_EQ(gShmMng.mGetBlkSts(1u, &got), uTrue);
  EXPECT_EQ(got.mIpcID.ipcid_i, ipcIDMake(1, 2, 6).ipcid_i);
  // Slot reads: at the high-water mark, and a free slot below it.
  EXPECT_EQ(gShmMng.mGetBlkSts(3u, &got), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetBlkSts]array idx(3) is invailed (max:3)"));
  ASSERT_EQ(gShmMng.mBSList->mReset(1), uTrue);
  // Slot 1 is below the limit but empty after the reset, which is reported as not found.
  EXPECT_EQ(gShmMng.mGetBlkSts(1u, &got), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetBlkSts][IDX: 1][ DON'T FIND]"));

  BIInfo bi;
  memset(&bi, 0, sizeof(bi));
  bi.mID = 500;
  snprintf(bi.mArg, sizeof(bi.mArg), "one");
  // Instance records are keyed by their mID (500); a second store needs force to replace the
  // argument.
  ASSERT_EQ(gShmMng.mSetBII(bi, uFalse), uTrue);
  snprintf(bi.mArg, sizeof(bi.mArg), "two");
  EXPECT_EQ(gShmMng.mSetBII(bi, uFalse), uFalse);
  EXPECT_TRUE(log.has("[WARN][mSetBII][FAIL][SET][BII]"));
  ASSERT_EQ(gShmMng.mSetBII(bi, uTrue), uTrue);
  BIInfo gb;
  ASSERT_EQ(gShmMng.mGetBII(xui16(500), &gb), uTrue);
  EXPECT_STREQ(gb.mArg, "two");
  ASSERT_EQ(gShmMng.mGetBIIIDX(0u, &gb), uTrue);
  EXPECT_EQ(gShmMng.mGetBII(xui16(501), &gb), uFalse);
  EXPECT_TRUE(log.has("[WARN][mGetBII][FAIL][Block Instance Info.][501 is not exsit!!]"));
}

TEST_F(ScfgMngAccess, FullStatusListStillReplacesExistingIdentities) {
  // Fills every status slot with distinct identities: block 1, instance i % 256, and host 1 + i /
  // 256, so 4096 slots use hosts 1..16.
  for (xui32 i = 0; i < CFGSHM_BLKSTS_NUM; ++i) {
    BlkSts s = mkSts(static_cast<xHostID>(1 + i / 256), 1, static_cast<xInstID>(i % 256), 1);
    ASSERT_EQ(gShmMng.mSetBlkSts(s, uFalse), uTrue) << i;
  }
  LogCapture log;
  BlkSts again = mkSts(1, 1, 5, 999);
  // An identity already stored is replaced in place even though no slot is free.
  EXPECT_EQ(gShmMng.mSetBlkSts(again, uTrue), uTrue);
  BlkSts fresh = mkSts(100, 1, 1, 1);
  // A new identity needs a free slot and is refused as full. The overflow check does not fire
  // because the high-water mark is still within the list.
  EXPECT_EQ(gShmMng.mSetBlkSts(fresh, uTrue), uFalse);
  EXPECT_STREQ(errorData.string, "Array is Full. mMinEmptyId(4096)==mMaxEleNum(4096)");
  EXPECT_FALSE(log.has("OVERFLOW MAX BLOCK INSTANCE NUMBER"));
  // A high-water mark past the capacity is refused up front with its own line. The value is
  // restored so the following close sees the list as the stores left it.
  gShmMng.mBSList->mMaxEleId = 4097;  // beyond the list: refused before any walk
  EXPECT_EQ(gShmMng.mSetBlkSts(again, uTrue), uFalse);
  EXPECT_TRUE(log.has("[ERR][mSetBlkSts]OVERFLOW MAX BLOCK INSTANCE NUMBER"));
  gShmMng.mBSList->mMaxEleId = 4096;
}

TEST_F(ScfgMngAccess, ListCountersRefuseKindsWithoutAList) {
  LogCapture log;
  xui32 v = 0;
  // 0, 12, 15 and 99 have no list, and both counters refuse them. Exactly one warning per kind is
  // logged under the mGetMaxEleID tag.
  for (int kind : {0, 12, 15, 99}) {
    EXPECT_EQ(gShmMng.mGetMaxEleID(static_cast<CFGSHM_DATA_TYPE>(kind), &v), uFalse);
    EXPECT_EQ(gShmMng.mGetMaxHoldNum(static_cast<CFGSHM_DATA_TYPE>(kind), &v), uFalse);
    EXPECT_EQ(log.count("[WARN][mGetMaxEleID]UNKOWN DATA TYPE: " + std::to_string(kind)), 1);
  }
  // Every other kind from 1 to 14 has a list; on a freshly formatted segment each reports a max
  // element id of 1.
  for (int kind = 1; kind <= 14; ++kind) {
    if (kind == 12) continue;
    EXPECT_EQ(gShmMng.mGetMaxEleID(static_cast<CFGSHM_DATA_TYPE>(kind), &v), uTrue) << kind;
    EXPECT_EQ(v, 1u);
  }
}

TEST_F(ScfgMngAccess, NameLookupsAreExactAndBounded) {
  LogCapture log;
  VClusInfo vc;
  memset(&vc, 0, sizeof(vc));
  vc.mID = 4;
  snprintf(vc.mName, sizeof(vc.mName), "VcOne");
  // The cluster is stored under id 4 and then found by its name.
  ASSERT_EQ(gShmMng.mSetVClusInfo(vc, uFalse), uTrue);
  VClusInfo got;
  ASSERT_EQ(gShmMng.mGetVClusInfo("VcOne", &got), uTrue);
  EXPECT_TRUE(log.has("[DUMP][mGetVClusInfo][OK][NAME VcOne VCLUSTER INFO GET]"));
  // Name matching is exact and case-sensitive, with no prefix match or match of a longer query. An
  // empty name is refused.
  EXPECT_EQ(gShmMng.mGetVClusInfo("vcone", &got), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetVClusInfo]name vcone VCLUSTER INFO is not exsit!!!"));
  EXPECT_EQ(gShmMng.mGetVClusInfo("VcOn", &got), uFalse);     // no prefix match
  EXPECT_EQ(gShmMng.mGetVClusInfo("VcOneX", &got), uFalse);   // no length-limited match
  EXPECT_EQ(gShmMng.mGetVClusInfo("", &got), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetVClusInfo]INPUT STRING IS INVAILD (null or len is 0)"));

  // System parameter names: 63 characters are searched, 64 are refused.
  std::string n63(63, 'a'), n64(64, 'a');
  // A 63-character parameter name is stored and found; a 64-character query is refused by its
  // length before any search.
  ASSERT_EQ(gShmMng.mSetSysParam(mkParam(n63, "v63"), uFalse), uTrue);
  SysParam sp;
  ASSERT_EQ(gShmMng.mGetSysParam(n63.c_str(), &sp), uTrue);
  EXPECT_STREQ(sp.mValue, "v63");
  EXPECT_EQ(gShmMng.mGetSysParam(n64.c_str(), &sp), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetSysParam][SYSPARAM NAME/VAULE LEN][MAX: 64][LEN: 64]"));

  // A stored value without a terminator is delivered cut to 63 characters.
  ASSERT_EQ(gShmMng.mSetSysParam(mkParam("FULL", std::string(64, 'v')), uFalse), uTrue);
  char val[80];
  // Z fill shows how much the read writes: 63 characters plus a terminator at val[63], with
  // val[64] left untouched.
  memset(val, 'Z', sizeof(val));
  ASSERT_EQ(gShmMng.mGetSysParam("FULL", val), uTrue);
  EXPECT_EQ(strlen(val), 63u);
  EXPECT_EQ(val[64], 'Z');
  // A stored name without a terminator matches only the full 64 characters.
  BlkInfo b = mkBlk(3, "");
  // A name filling the whole field with no terminator matches only a query of all 64 characters,
  // not the 63-character prefix.
  memset(b.mName, 'n', sizeof(b.mName));
  ASSERT_EQ(gShmMng.mSetBlkInfo(b, uFalse), uTrue);
  BlkInfo gb;
  EXPECT_EQ(gShmMng.mGetBlkInfo(std::string(63, 'n').c_str(), &gb), uFalse);
  EXPECT_EQ(gShmMng.mGetBlkInfo(std::string(64, 'n').c_str(), &gb), uTrue);
}

TEST_F(ScfgMngAccess, OwnHostAndStatusByProcessId) {
  LogCapture log;
  xHostID hid = 0;
  BlkSts st;
  // The own host is found by looking up this machine's name among the host records, so the lookup
  // fails while none is stored.
  EXPECT_EQ(gShmMng.mGetMyHostID(&hid), uFalse);
  std::string me = scfgtest::hostName();
  EXPECT_TRUE(log.has("[ERR][mGetHostInfo]name " + me + " HOST INFO is not exsit!!!"));
  EXPECT_TRUE(log.has("[ERR][mGetMyHostID]Host(" + me + ") is not registered in SCFG"));
  // Lookup by process id first needs the own host id and fails without it. Pid 0 is refused as its
  // own case.
  EXPECT_EQ(gShmMng.mGetBlkSts(pid_t(4242), &st), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetBlkSts]fail to get my hostid"));
  EXPECT_EQ(gShmMng.mGetBlkSts(pid_t(0), &st), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetBlkSts]pid is 0 !!!!"));

  // A host named like this machine (id 6) and another host (id 9) are stored; only id 6 is
  // returned as our own.
  ASSERT_EQ(gShmMng.mSetHostInfo(mkHost(6, me.c_str()), uFalse), uTrue);
  ASSERT_EQ(gShmMng.mSetHostInfo(mkHost(9, "elsewhere"), uFalse), uTrue);
  ASSERT_EQ(gShmMng.mGetMyHostID(&hid), uTrue);
  EXPECT_EQ(hid, 6);
  // The same process id on another host is not ours.
  ASSERT_EQ(gShmMng.mSetBlkSts(mkSts(9, 1, 0, 4242), uFalse), uTrue);
  EXPECT_EQ(gShmMng.mGetBlkSts(pid_t(4242), &st), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetBlkSts][FAIL][IPC PID: 4242 IS NOT EXIST]"));
  // The same pid under host 6 is found and returns that record's ipc id.
  ASSERT_EQ(gShmMng.mSetBlkSts(mkSts(6, 1, 2, 4242), uFalse), uTrue);
  ASSERT_EQ(gShmMng.mGetBlkSts(pid_t(4242), &st), uTrue);
  EXPECT_EQ(st.mIpcID.ipcid_i, ipcIDMake(6, 1, 2).ipcid_i);
  // The three overloads reach three different keys.
  ASSERT_EQ(gShmMng.mGetBlkSts(1u, &st), uTrue);
  EXPECT_EQ(st.mIpcID.ipcid_i, ipcIDMake(6, 1, 2).ipcid_i);
  ASSERT_EQ(gShmMng.mGetBlkSts(ipcIDMake(9, 1, 0), &st), uTrue);
  EXPECT_EQ(st.mPid, 4242);
}

TEST_F(ScfgMngAccess, DerivedListsOfAHostAndSubsystemOfABlock) {
  LogCapture log;
  VServIDList vl;
  // A host with no virtual servers gives an empty list and success; host id 128 is out of range
  // and refused.
  ASSERT_EQ(gShmMng.mGetHostVservIDList(5, &vl), uTrue);
  EXPECT_EQ(vl.mCnt, 0u);
  EXPECT_EQ(gShmMng.mGetHostVservIDList(128, &vl), uFalse);
  for (xVServerID id : {3, 4, 8}) {
    VServInfo v;
    memset(&v, 0, sizeof(v));
    v.mID = id;
    v.mHostID = 5;
    ASSERT_EQ(gShmMng.mSetVServInfo(v, uFalse), uTrue);
  }
  // The 0xEE fill shows that entries past the count are not written.
  memset(&vl, 0xEE, sizeof(vl));
  ASSERT_EQ(gShmMng.mGetHostVservIDList(5, &vl), uTrue);
  // The list has room for two ids, so server 8 is only reported in a warning. The dump line's IDX
  // is the count after adding (2 for server 4).
  EXPECT_EQ(vl.mCnt, 2u);  // room for two: the third is reported, not written
  EXPECT_EQ(vl.mList[0], 3);
  EXPECT_EQ(vl.mList[1], 4);
  EXPECT_TRUE(log.has("[DUMP][mGetHostVservIDList][IDX: 2][HOSTID: 5][VSERVID: 4]"));
  EXPECT_TRUE(log.has("[WARN][mGetHostVservIDList]host(5) has more than 2 virtual servers, vserver(8)"));

  LinkSet ls;
  memset(&ls, 0, sizeof(ls));
  ls.mHostID = 5;
  // Link sets 0, 2 and 7 of host 5 are stored, but the walk skips id 0, so only 2 and 7 are
  // listed.
  for (xLinkSetID id : {0, 2, 7}) {
    ls.mID = id;
    ASSERT_EQ(gShmMng.mSetLinkSet(ls, uFalse), uTrue);
  }
  LinkSetIDList ll;
  ASSERT_EQ(gShmMng.mGetHostLinkSetIDList(5, &ll), uTrue);
  ASSERT_EQ(ll.mCnt, 2u);  // the set stored under id 0 is never listed
  EXPECT_EQ(ll.mList[0], 2);
  EXPECT_EQ(ll.mList[1], 7);
  EXPECT_TRUE(log.has("[INFO][mGetHostLinkSetIDList]ok mGetHostLinkSetIDList"));

  SubsysInfo s;
  // Block id 0 is refused before any search.
  EXPECT_EQ(gShmMng.mGetSubsysInfoByBlock(0, &s), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetSubsysInfoByBlock]blkID is 0 !!!!"));
  SubsysInfo a, b;
  memset(&a, 0, sizeof(a));
  memset(&b, 0, sizeof(b));
  a.mID = 2;
  b.mID = 6;
  a.mBlkIDList.mCnt = 2;
  a.mBlkIDList.mList[0] = 4;
  a.mBlkIDList.mList[1] = 9;
  // A count past the list is read as the list's size, so entries 200 and 255 of subsystem 6 are
  // still searched.
  b.mBlkIDList.mCnt = 100000;  // a count past the list is read as the list's size
  b.mBlkIDList.mList[255] = 9;
  b.mBlkIDList.mList[200] = 11;
  // Subsystem 6 is stored first, yet block 9 resolves to subsystem 2: the search walks slots in id
  // order, not store order.
  ASSERT_EQ(gShmMng.mSetSubsysInfo(b, uFalse), uTrue);
  ASSERT_EQ(gShmMng.mSetSubsysInfo(a, uFalse), uTrue);
  ASSERT_EQ(gShmMng.mGetSubsysInfoByBlock(9, &s), uTrue);
  EXPECT_EQ(s.mID, 2);  // the lower slot wins
  ASSERT_EQ(gShmMng.mGetSubsysInfoByBlock(11, &s), uTrue);
  EXPECT_EQ(s.mID, 6);
  EXPECT_EQ(gShmMng.mGetSubsysInfoByBlock(12, &s), uFalse);
  EXPECT_TRUE(log.has("[ERR][mGetSubsysInfoByBlock]BlockID[12] don't placed any subsystem"));

  BFProc f;
  memset(&f, 0, sizeof(f));
  f.mID = 0;
  f.mAct = BFP_DONT_CARE;
  // A record is stored under id 0 with BFP_DONT_CARE. mGetDefBFP still returns its own default
  // actions, not that record.
  ASSERT_EQ(gShmMng.mSetBFP(f, uFalse), uTrue);
  ASSERT_EQ(gShmMng.mGetDefBFP(&f), uTrue);
  EXPECT_EQ(f.mID, 0);
  EXPECT_EQ(f.mAct, BFP_SWITCH_OVER);
  EXPECT_EQ(f.mStby, BFP_SYSTEM_DOWN);
  EXPECT_EQ(f.mActAlone, BFP_SYSTEM_RESTART);
  EXPECT_EQ(f.mStbyAlone, BFP_SYSTEM_DOWN);
}

TEST_F(ScfgMngAccess, PlatformFlags) {
  LogCapture log;
  Boolean done = uTrue;
  // A freshly formatted segment reports loading as not complete.
  ASSERT_EQ(gShmMng.mGetLoadingStatus(&done), uTrue);
  EXPECT_EQ(done, uFalse);
  ASSERT_EQ(gShmMng.mSetSignature(1234567890123ULL), uTrue);
  EXPECT_TRUE(log.has("<mSetSignature> : Signature(1234567890123) Set OK"));
  ASSERT_EQ(gShmMng.mSetLoadingStatus(uTrue), uTrue);
  EXPECT_TRUE(log.has("<mSetLoadingStatus> : loadingComplete(1) Set OK"));
  xui64 sig = 0;
  ASSERT_EQ(gShmMng.mGetSignature(&sig), uTrue);
  EXPECT_EQ(sig, 1234567890123ULL);
  ASSERT_EQ(gShmMng.mGetLoadingStatus(&done), uTrue);
  EXPECT_EQ(done, uTrue);
  // Null platform info makes all four flag calls fail with the same line. The pointer is restored
  // afterwards so the teardown close sees the real value.
  PlsmInfo* saved = gShmMng.mPlsmInfo;
  gShmMng.mPlsmInfo = nullptr;
  log.clear();
  EXPECT_EQ(gShmMng.mSetSignature(1), uFalse);
  EXPECT_EQ(gShmMng.mGetSignature(&sig), uFalse);
  EXPECT_EQ(gShmMng.mSetLoadingStatus(uTrue), uFalse);
  EXPECT_EQ(gShmMng.mGetLoadingStatus(&done), uFalse);
  EXPECT_EQ(log.count("mPlsmInfo is null"), 4);
  // With a null output the pointer check comes before the platform-info check.
  EXPECT_EQ(gShmMng.mGetSignature(nullptr), uFalse);  // pointer checked first
  EXPECT_TRUE(log.has("[ERR][mGetSignature]PTR IS NULL!!"));
  gShmMng.mPlsmInfo = saved;
}

TEST_F(ScfgMngAccess, InPlaceStatusUpdateTouchesOnlyTheRecord) {
  ASSERT_EQ(gShmMng.mSetBlkSts(mkSts(2, 3, 4, 77), uFalse), uTrue);
  Boolean missing = uTrue;
  // The callback runs on the stored record itself, writing only the stamp; the pid written by the
  // store is unchanged afterwards.
  auto bump = [](BlkSts* s, void* arg) { s->mStamp = *static_cast<xui32*>(arg); };
  xui32 v = 41;
  // missing starts as true, so the false after the call shows the update writes the flag when the
  // record exists.
  ASSERT_EQ(gShmMng.mUpdateBlkSts(ipcIDMake(2, 3, 4), bump, &v, &missing), uTrue);
  EXPECT_EQ(missing, uFalse);
  BlkSts st;
  ASSERT_EQ(gShmMng.mGetBlkSts(ipcIDMake(2, 3, 4), &st), uTrue);
  EXPECT_EQ(st.mStamp, 41u);
  EXPECT_EQ(st.mPid, 77);
  // For an ipc id with no record the update fails, sets the missing flag and does not run the
  // callback.
  EXPECT_EQ(gShmMng.mUpdateBlkSts(ipcIDMake(2, 3, 5), bump, &v, &missing), uFalse);
  EXPECT_EQ(missing, uTrue);
}

}  // namespace
