// The scfg client against a store built by the plsm stand-in in another
// process: open and close, results and texts, and every lookup with its
// result for each kind of failure. A failing lookup leaves the caller's
// output untouched.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Scfg.h"
#include "ScfgTestUtil.h"

using scfgtest::Keys;
using scfgtest::LogCapture;
using scfgtest::Plsm;
using scfgtest::TempDir;

namespace {

const char* kTopo =
    "signature 424242\n"
    "host 1 peer-a subsys=2\n"
    "host 2 peer-b subsys=2\n"
    "host 3 @local subsys=1,2\n"
    "host 5 peer-down sts=DOWN\n"
    "subsys 1 CSCF blocks=7,9\n"
    "subsys 2 PLATFORM blocks=9\n"
    "subsys 4 SPARE\n"
    "block 7 TORQ maxinst=3 maxstamp=10 prio=CRI portbase=30100\n"
    "block 9 QMIM maxinst=0 maxstamp=5 prio=MAJ zuber=1 ports=30200\n"
    "block 12 WIDE maxinst=300 prio=ONES\n"
    "inst 3 7 0 sts=NORM pid=4242 port=31000 loglevel=0x1f00 logmask=0x81\n"
    "inst 3 7 1 sts=ALVE pid=4243\n"
    "inst 3 9 0 sts=WAIT pid=4244\n"
    "inst 1 9 0 sts=FAIL pid=4242 drsn=TOUT rwho=PLSM\n"
    "inst 5 9 0 pid=4245\n"
    "shmkey IPC_SHMKEY 0xF001\n"
    "semkey OAMA_COMMON_SEMKEY 0x4001\n"
    "param SYSTEMID 7\n"
    "param TEN_CHARS 0123456789\n"
    "param EMPTY_PARAM\n"
    "linkset 1 mc-lan 3 0x2 127.0.0.2 mask=255.0.0.0\n"
    "linkset 2 ipc-lan 3 0x6 127.0.0.1 mask=255.0.0.0 links=lo\n"
    "linkset 3 long-lan 1 0x4 aaaa:bbbb:cccc:dddd:eeee:ffff:111.222.123.2345 ipv=6\n";

// Wraps an output so that a failing lookup can be shown to have written nothing into it.
template <typename T>
struct Canary {
  T v;
  // Fills every byte with 0xA5, so any byte a call writes differs from the fill unless it happens
  // to write that same value.
  Canary() { memset(static_cast<void*>(&v), 0xA5, sizeof(v)); }
  // True only while every byte of v still holds the fill byte.
  bool untouched() const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
    for (size_t i = 0; i < sizeof(T); ++i)
      if (p[i] != 0xA5) return false;
    return true;
  }
};
// A char array of exactly N bytes, so that a lookup's size argument can match the real buffer and
// a write past a smaller size would hit canary bytes.
template <size_t N>
struct Buf {
  char s[N];
};
// A one-byte placeholder output for calls that take no output or get nullptr; its canary always
// stays intact.
struct Nothing {
  char c;
};

// One table entry: the call text (stringised by SCASE), the expected result, and a runner that
// reports whether the canary survived.
struct Case {
  std::string label;
  ScfgRtn want;
  std::function<ScfgRtn(bool*)> fn;
};

// One case: `call` writes into o.v; a failure must leave o.v as it was.
#define SCASE(want, OutT, call)                     \
  Case {                                            \
    #call, want, [&](bool* untouched) {             \
      Canary<OutT> o;                               \
      ScfgRtn r = call;                             \
      *untouched = o.untouched();                   \
      return r;                                     \
    }                                               \
  }

// Checks every case's result. The canary is checked only on failure, because a successful call is
// expected to write its output.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    bool untouched = false;
    ScfgRtn r = c.fn(&untouched);
    EXPECT_EQ(r, c.want) << c.label;
    if (r != scfgRtnSucc) {
      EXPECT_TRUE(untouched) << c.label << ": output written on failure";
    }
  }
}

class ScfgClientStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mPlsm.start(mDir.write("site.topo", kTopo), mKeys.plsm()));
  }
  // Closes both the scfg library and the shared-memory manager if a test left them open, so that
  // the next test starts from the closed state that the before-open checks depend on.
  void TearDown() override {
    if (scfgIsOpen() == uTrue) scfgClose();
    if (gShmMng.mIsOpen() == uTrue) gShmMng.mCloseSHM();
  }
  Keys mKeys;
  TempDir mDir;
  Plsm mPlsm;
};

// ---------------------------------------------------------------------------
// Results, open and close.

TEST(ScfgClient, ResultTexts) {
  // Codes 0 to 6 each have a text. The buffer is pre-filled with 'x', so STREQ also proves that
  // the text was terminated.
  LogCapture log;
  const char* want[] = {"SUCC", "FAIL", "NOT_OPEN", "BAD_ARG", "BAD_VAL", "NOT_EXIST", "BAD_STATE"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(scfgRtn2Str(static_cast<ScfgRtn>(i), nullptr), want[i]);
    ScfgRtnText buf;
    memset(&buf, 'x', sizeof(buf));
    EXPECT_EQ(scfgRtn2Str(static_cast<ScfgRtn>(i), &buf), buf.mText);
    EXPECT_STREQ(buf.mText, want[i]);
  }
  // scfgRtnEND (7 in the log) and -1 return nullptr, and the caller's buffer keeps its old text.
  ScfgRtnText buf = {"keep"};
  EXPECT_EQ(scfgRtn2Str(scfgRtnEND, &buf), nullptr);
  EXPECT_STREQ(buf.mText, "keep");
  EXPECT_EQ(scfgRtn2Str(static_cast<ScfgRtn>(-1), nullptr), nullptr);
  EXPECT_TRUE(log.has("[ERR][scfgRtn2Str]invailed rtn code (7)"));
  EXPECT_TRUE(log.has(">>>>> [START scfgRtn2Str]"));
}

TEST(ScfgClient, OpenFailsWithoutAStoreAndStaysClosed) {
  Keys keys;
  LogCapture log;
  EXPECT_EQ(scfgOpen(), scfgRtnFail);
  EXPECT_TRUE(log.has("[ERR][scfgOpen]FAIL TO OPEN SCFG LIB"));
  EXPECT_EQ(scfgIsOpen(), uFalse);
  EXPECT_EQ(scfgClose(), scfgRtnFail);
  EXPECT_TRUE(log.has("[WARN][scfgClose]SCFG Lib is already closed"));
  EXPECT_EQ(scfgGetLibVersion(nullptr), nullptr);
  EXPECT_TRUE(log.has("[ERR][scfgGetLibVersion]fail to get scfg lib info"));
}

TEST_F(ScfgClientStore, OpensAreNotCountedAndOneCloseEndsThemAll) {
  // Opens are not counted: the second open only logs and does not attach again, and one close ends
  // both.
  LogCapture log;
  ASSERT_EQ(scfgOpen(), scfgRtnSucc);
  ASSERT_EQ(scfgOpen(), scfgRtnSucc);
  EXPECT_TRUE(log.has("[SETUP][scfgOpen]SCFG Lib is already opened!!"));
  int id = shmget(mKeys.plsm(), 0, 0);
  shmid_ds ds;
  ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
  EXPECT_EQ(ds.shm_nattch, 2u);  // the stand-in and one view of ours
  EXPECT_EQ(scfgIsOpen(), uTrue);
  ASSERT_EQ(scfgClose(), scfgRtnSucc);
  EXPECT_TRUE(log.has("[FLOW][scfgClose]Success to close scfg lib"));
  EXPECT_EQ(scfgIsOpen(), uFalse);
  // Once closed, lookups answer NotOpen, and a second close fails.
  xHostID hid = 0;
  EXPECT_EQ(scfgGetMyHostID(&hid), scfgRtnNotOpen);
  EXPECT_TRUE(log.has("[ERR][scfgGetMyHostID]SCFG LIB IS NOT OPENED!!!!"));
  EXPECT_EQ(scfgClose(), scfgRtnFail);
  ASSERT_EQ(scfgOpen(), scfgRtnSucc);
  EXPECT_EQ(scfgGetMyHostID(&hid), scfgRtnSucc);
  // Reopening works again, and the own host resolves to 3, the @local host.
  EXPECT_EQ(hid, 3);
}

TEST_F(ScfgClientStore, LibraryInformationSignatureAndLoadingStatus) {
  ASSERT_EQ(scfgOpen(), scfgRtnSucc);
  // The version comes back in a static buffer when none is given, or in the caller's buffer, which
  // is then returned.
  char* v = scfgGetLibVersion(nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "0.0.3");
  char buf[64];
  EXPECT_EQ(scfgGetLibVersion(buf), buf);
  EXPECT_STREQ(buf, "0.0.3");
  char* t = scfgGetLibCrtTime(nullptr);
  ASSERT_NE(t, nullptr);
  LibInfo info;
  ASSERT_EQ(gShmMng.mGetLibInfo(&info), uTrue);
  // The creation time is the creator's text stored in the library information: 20 characters.
  EXPECT_STREQ(t, info.mCrtTimeStr);  // the creator's build time, "Apr  9 2021 17:13:42"
  EXPECT_EQ(strlen(t), 20u);
  xui64 sig = 0;
  EXPECT_EQ(scfgGetSignature(&sig), scfgRtnSucc);
  // The signature line of kTopo.
  EXPECT_EQ(sig, 424242u);
  // A null output gives BadArg here, but the loading-status call below answers Fail for the same
  // case.
  EXPECT_EQ(scfgGetSignature(nullptr), scfgRtnBadArg);
  Boolean done = uFalse;
  EXPECT_EQ(scfgGetLoadingStatus(&done), scfgRtnSucc);
  EXPECT_EQ(done, uTrue);
  LogCapture log;
  EXPECT_EQ(scfgGetLoadingStatus(nullptr), scfgRtnFail);
  EXPECT_TRUE(log.has("<scfgGetLoadingStatus> : get loading status fail"));
}

// Before the store is open every lookup answers NOT_OPEN, except those that
// leave the open check to the manager or to an inner lookup.
TEST_F(ScfgClientStore, EveryFunctionBeforeOpen) {
  // Declared outside the table because the SCASE lambdas capture by reference. The canary covers
  // only o.v, not this output.
  BkIPvMode mode;
  // The two expected values that differ from NotOpen are the Fail of scfgGetHostBlkName and the
  // NotExist of scfgSetBlkInfo.
  std::vector<Case> cases = {
      SCASE(scfgRtnNotOpen, xui64, scfgGetSignature(&o.v)),
      SCASE(scfgRtnNotOpen, Boolean, scfgGetLoadingStatus(&o.v)),
      SCASE(scfgRtnNotOpen, HostIDList, scfgGetHostIDList(&o.v)),
      SCASE(scfgRtnNotOpen, BlkIDList, scfgGetBlkIDList(&o.v)),
      SCASE(scfgRtnNotOpen, IpcIDList, scfgGetBlkInstIDList(&o.v)),
      SCASE(scfgRtnNotOpen, SubsysIDList, scfgGetSubsysIDList(&o.v)),
      SCASE(scfgRtnNotOpen, xHostID, scfgGetMyHostID(&o.v)),
      SCASE(scfgRtnNotOpen, xHostID, scfgGetHostID("peer-a", &o.v)),
      SCASE(scfgRtnNotOpen, Buf<64>, scfgGetHostName(1, o.v.s)),
      SCASE(scfgRtnNotOpen, ScfgHostInfo, scfgGetMyHostInfo(&o.v)),
      SCASE(scfgRtnNotOpen, ScfgHostInfo, scfgGetHostInfo(xHostID(1), &o.v)),
      SCASE(scfgRtnNotOpen, BlkIDList, scfgGetHostBlkIDList(3, &o.v)),
      SCASE(scfgRtnNotOpen, xBlockID, scfgGetBlkID("TORQ", &o.v)),
      SCASE(scfgRtnNotOpen, ScfgBlkInfo, scfgGetBlkInfo("TORQ", &o.v)),
      SCASE(scfgRtnFail, Nothing, scfgGetHostBlkName(3, "TORQ")),
      SCASE(scfgRtnNotOpen, xSubID, scfgGetSubsysID("CSCF", &o.v)),
      SCASE(scfgRtnNotOpen, IpcID, scfgGetBlkIpcID(xHostID(3), xBlockID(7), xInstID(1), &o.v)),
      SCASE(scfgRtnNotOpen, IpcID, scfgGetBlkIpcID(xHostID(3), "TORQ", xInstID(1), &o.v)),
      SCASE(scfgRtnNotOpen, IpcID, scfgGetBlkIpcID("TORQ", xHostID(3), xInstID(1), &o.v)),
      SCASE(scfgRtnNotOpen, IpcID, scfgGetMyIpcID("TORQ", 1, &o.v)),
      SCASE(scfgRtnNotOpen, xui16, scfgGetBlkInstPort("TORQ", 1, &o.v)),
      SCASE(scfgRtnNotOpen, xui32, scfgGetShmKey("IPC_SHMKEY", &o.v)),
      SCASE(scfgRtnNotOpen, Buf<64>, scfgGetSysParamValue("SYSTEMID", o.v.s)),
      SCASE(scfgRtnNotOpen, Buf<47>, scfgGetHostIpcAddr(3, &mode, o.v.s, 47)),
      SCASE(scfgRtnNotOpen, LinkSet, scfgGetLinkSet(2, &o.v)),
      SCASE(scfgRtnNotOpen, ScfgBlkInstInfo, scfgGetBlkInstInfo(ipcIDMake(3, 7, 0), &o.v)),
      SCASE(scfgRtnNotOpen, Nothing, scfgPutVersion(ipcIDMake(3, 7, 0), "v", "t")),
      SCASE(scfgRtnNotOpen, Nothing, scfgSetBlkTimestamp(ipcIDMake(3, 7, 0), uTrue)),
      SCASE(scfgRtnNotExist, Nothing, scfgSetBlkInfo(ipcIDMake(3, 7, 0), 1, 2)),
  };
  runCases(cases);
  // With the store closed there is no creation time to return.
  EXPECT_EQ(scfgGetLibCrtTime(nullptr), nullptr);
  // The hosts of a block: the list is cleared before anything is read.
  HostIDList hl;
  // Filled so that the count starts non-zero. This call writes its list even when it fails, which
  // is why it is checked here and not in the canary table.
  memset(&hl, 0x7F, sizeof(hl));
  EXPECT_EQ(scfgGetBlkHostIDList(7, &hl), scfgRtnFail);
  // Fail with a count of 0 proves the list was cleared before the lookup failed.
  EXPECT_EQ(hl.mCnt, 0u);
}

// ---------------------------------------------------------------------------
// Every lookup once the store is open.

class ScfgLookup : public ScfgClientStore {
 protected:
  // Opens after the base fixture has built the store; the base TearDown closes it again.
  void SetUp() override {
    ScfgClientStore::SetUp();
    ASSERT_EQ(scfgOpen(), scfgRtnSucc);
  }
};

TEST_F(ScfgLookup, EveryFunctionByKindOfFailure) {
  // Like mode, lvl and msk are outputs the canary does not cover; the table checks only the text
  // buffer of those calls.
  BkIPvMode mode;
  xui32 lvl = 0, msk = 0;
  // A 64-character parameter name is not rejected as an argument; it simply answers NotExist.
  std::string n64(64, 'P');
  // One character over the 63-character limit on version texts, so scfgPutVersion answers Fail.
  std::string v64(64, 'v');
  // Patterns in the table: a null output or empty name gives BadArg; a sized buffer without room
  // for the terminator gives BadVal (6 bytes for "peer-b" fails, 7 passes); unknown ids mostly
  // give NotExist. Lookups that first resolve a name give Fail. Block ids up to 12 answer with a
  // list even if unused (8), and instance 3 of TORQ still has a port. The pid lookups fail on pid
  // 0, a WAIT instance, or a FAIL instance on another host.
  std::vector<Case> cases = {
      // Lists of the whole store.
      SCASE(scfgRtnBadArg, Nothing, scfgGetHostIDList(nullptr)),
      SCASE(scfgRtnSucc, HostIDList, scfgGetHostIDList(&o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkIDList(nullptr)),
      SCASE(scfgRtnSucc, BlkIDList, scfgGetBlkIDList(&o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkInstIDList(nullptr)),
      SCASE(scfgRtnSucc, IpcIDList, scfgGetBlkInstIDList(&o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetSubsysIDList(nullptr)),
      SCASE(scfgRtnSucc, SubsysIDList, scfgGetSubsysIDList(&o.v)),
      // Hosts.
      SCASE(scfgRtnBadArg, Nothing, scfgGetMyHostID(nullptr)),
      SCASE(scfgRtnSucc, xHostID, scfgGetMyHostID(&o.v)),
      SCASE(scfgRtnBadArg, xHostID, scfgGetHostID(nullptr, &o.v)),
      SCASE(scfgRtnBadArg, xHostID, scfgGetHostID("", &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetHostID("peer-a", nullptr)),
      SCASE(scfgRtnNotExist, xHostID, scfgGetHostID("Peer-a", &o.v)),
      SCASE(scfgRtnSucc, xHostID, scfgGetHostID("peer-b", &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetHostName(1, nullptr)),
      SCASE(scfgRtnNotExist, Buf<64>, scfgGetHostName(4, o.v.s)),
      SCASE(scfgRtnNotExist, Buf<64>, scfgGetHostName(200, o.v.s)),
      SCASE(scfgRtnSucc, Buf<64>, scfgGetHostName(1, o.v.s)),
      SCASE(scfgRtnBadVal, Buf<6>, scfgGetHostName(2, o.v.s, 6)),
      SCASE(scfgRtnSucc, Buf<7>, scfgGetHostName(2, o.v.s, 7)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetMyHostInfo(nullptr)),
      SCASE(scfgRtnSucc, ScfgHostInfo, scfgGetMyHostInfo(&o.v)),
      SCASE(scfgRtnBadArg, ScfgHostInfo, scfgGetHostInfo("", &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetHostInfo("peer-a", nullptr)),
      SCASE(scfgRtnNotExist, ScfgHostInfo, scfgGetHostInfo("nope", &o.v)),
      SCASE(scfgRtnSucc, ScfgHostInfo, scfgGetHostInfo("peer-a", &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetHostInfo(xHostID(1), nullptr)),
      SCASE(scfgRtnNotExist, ScfgHostInfo, scfgGetHostInfo(xHostID(4), &o.v)),
      SCASE(scfgRtnSucc, ScfgHostInfo, scfgGetHostInfo(xHostID(2), &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetHostBlkIDList(3, nullptr)),
      SCASE(scfgRtnNotExist, BlkIDList, scfgGetHostBlkIDList(4, &o.v)),
      SCASE(scfgRtnSucc, BlkIDList, scfgGetHostBlkIDList(3, &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetHostBlkIpcIDList(3, nullptr)),
      SCASE(scfgRtnNotExist, IpcIDList, scfgGetHostBlkIpcIDList(4, &o.v)),
      SCASE(scfgRtnSucc, IpcIDList, scfgGetHostBlkIpcIDList(3, &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetHostSubsysIDList(3, nullptr)),
      SCASE(scfgRtnNotExist, SubsysIDList, scfgGetHostSubsysIDList(4, &o.v)),
      SCASE(scfgRtnNotExist, SubsysIDList, scfgGetSubsysIDList(xHostID(4), &o.v)),
      SCASE(scfgRtnSucc, SubsysIDList, scfgGetSubsysIDList(xHostID(3), &o.v)),
      // Blocks.
      SCASE(scfgRtnBadArg, xBlockID, scfgGetBlkID("", &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkID("TORQ", nullptr)),
      SCASE(scfgRtnFail, xBlockID, scfgGetBlkID("NOPE", &o.v)),
      SCASE(scfgRtnSucc, xBlockID, scfgGetBlkID("TORQ", &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkName(7, nullptr)),
      SCASE(scfgRtnNotExist, Buf<64>, scfgGetBlkName(8, o.v.s)),
      SCASE(scfgRtnSucc, Buf<64>, scfgGetBlkName(7, o.v.s)),
      SCASE(scfgRtnBadVal, Buf<4>, scfgGetBlkName(9, o.v.s, 4)),
      SCASE(scfgRtnSucc, Buf<5>, scfgGetBlkName(9, o.v.s, 5)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkInfo(xBlockID(7), nullptr)),
      SCASE(scfgRtnNotExist, ScfgBlkInfo, scfgGetBlkInfo(xBlockID(8), &o.v)),
      SCASE(scfgRtnSucc, ScfgBlkInfo, scfgGetBlkInfo(xBlockID(7), &o.v)),
      SCASE(scfgRtnBadArg, ScfgBlkInfo, scfgGetBlkInfo("", &o.v)),
      SCASE(scfgRtnNotExist, ScfgBlkInfo, scfgGetBlkInfo("NOPE", &o.v)),
      SCASE(scfgRtnSucc, ScfgBlkInfo, scfgGetBlkInfo("QMIM", &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkMaxInstNum(7, nullptr)),
      SCASE(scfgRtnNotExist, xui8, scfgGetBlkMaxInstNum(8, &o.v)),
      SCASE(scfgRtnSucc, xui8, scfgGetBlkMaxInstNum(12, &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkMaxStamp(7, nullptr)),
      SCASE(scfgRtnNotExist, xui32, scfgGetBlkMaxStamp(8, &o.v)),
      SCASE(scfgRtnSucc, xui32, scfgGetBlkMaxStamp(7, &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkHostIDList(7, nullptr)),
      SCASE(scfgRtnSucc, HostIDList, scfgGetBlkHostIDList(9, &o.v)),
      SCASE(scfgRtnSucc, HostIDList, scfgGetBlkHostIDList(8, &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetHostBlkName(3, nullptr)),
      SCASE(scfgRtnFail, Nothing, scfgGetHostBlkName(3, "NOPE")),
      SCASE(scfgRtnFail, Nothing, scfgGetHostBlkName(0, "TORQ")),
      SCASE(scfgRtnNotExist, Nothing, scfgGetHostBlkName(2, "TORQ")),
      SCASE(scfgRtnSucc, Nothing, scfgGetHostBlkName(3, "TORQ")),
      // Subsystems.
      SCASE(scfgRtnBadArg, xSubID, scfgGetSubsysID(nullptr, &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetSubsysID("CSCF", nullptr)),
      SCASE(scfgRtnNotExist, xSubID, scfgGetSubsysID("NOPE", &o.v)),
      SCASE(scfgRtnSucc, xSubID, scfgGetSubsysID("CSCF", &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetSubsysName(1, nullptr)),
      SCASE(scfgRtnNotExist, Buf<64>, scfgGetSubsysName(3, o.v.s)),
      SCASE(scfgRtnSucc, Buf<64>, scfgGetSubsysName(1, o.v.s)),
      SCASE(scfgRtnBadVal, Buf<4>, scfgGetSubsysName(1, o.v.s, 4)),
      SCASE(scfgRtnSucc, Buf<5>, scfgGetSubsysName(1, o.v.s, 5)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetSubsysBlkIDList(1, nullptr)),
      SCASE(scfgRtnNotExist, BlkIDList, scfgGetSubsysBlkIDList(3, &o.v)),
      SCASE(scfgRtnSucc, BlkIDList, scfgGetSubsysBlkIDList(1, &o.v)),
      // IPC identities and ports.
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkIpcID(xHostID(3), xBlockID(7), xInstID(1), nullptr)),
      SCASE(scfgRtnNotExist, IpcID, scfgGetBlkIpcID(xHostID(3), xBlockID(7), xInstID(2), &o.v)),
      SCASE(scfgRtnSucc, IpcID, scfgGetBlkIpcID(xHostID(3), xBlockID(7), xInstID(1), &o.v)),
      SCASE(scfgRtnBadArg, IpcID, scfgGetBlkIpcID(xHostID(3), "", xInstID(1), &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkIpcID(xHostID(3), "TORQ", xInstID(1), nullptr)),
      SCASE(scfgRtnNotExist, IpcID, scfgGetBlkIpcID(xHostID(3), "NOPE", xInstID(1), &o.v)),
      SCASE(scfgRtnSucc, IpcID, scfgGetBlkIpcID(xHostID(3), "TORQ", xInstID(1), &o.v)),
      SCASE(scfgRtnBadArg, IpcID, scfgGetBlkIpcID(static_cast<const char*>(nullptr), xHostID(3), xInstID(1), &o.v)),
      SCASE(scfgRtnFail, IpcID, scfgGetBlkIpcID("", xHostID(3), xInstID(1), &o.v)),
      SCASE(scfgRtnFail, IpcID, scfgGetBlkIpcID("NOPE", xHostID(3), xInstID(1), &o.v)),
      SCASE(scfgRtnNotExist, IpcID, scfgGetBlkIpcID("TORQ", xHostID(3), xInstID(3), &o.v)),
      SCASE(scfgRtnSucc, IpcID, scfgGetBlkIpcID("TORQ", xHostID(3), xInstID(0), &o.v)),
      SCASE(scfgRtnBadArg, IpcID, scfgGetMyIpcID("", 1, &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetMyIpcID("TORQ", 1, nullptr)),
      SCASE(scfgRtnNotExist, IpcID, scfgGetMyIpcID("NOPE", 1, &o.v)),
      SCASE(scfgRtnNotExist, IpcID, scfgGetMyIpcID("TORQ", 2, &o.v)),
      SCASE(scfgRtnSucc, IpcID, scfgGetMyIpcID("TORQ", 1, &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetMyIpcID(xBlockID(7), 1, nullptr)),
      SCASE(scfgRtnSucc, IpcID, scfgGetMyIpcID(xBlockID(9), 0, &o.v)),
      SCASE(scfgRtnBadVal, IpcID, scfgGetBlkIpcID(xHostID(3), pid_t(0), &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkIpcID(xHostID(3), pid_t(4242), nullptr)),
      SCASE(scfgRtnNotExist, IpcID, scfgGetBlkIpcID(xHostID(4), pid_t(4242), &o.v)),
      SCASE(scfgRtnFail, IpcID, scfgGetBlkIpcID(xHostID(3), pid_t(4244), &o.v)),
      SCASE(scfgRtnFail, IpcID, scfgGetBlkIpcID(xHostID(1), pid_t(4242), &o.v)),
      SCASE(scfgRtnSucc, IpcID, scfgGetBlkIpcID(xHostID(3), pid_t(4243), &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkInstPID(ipcIDMake(3, 7, 0), nullptr)),
      SCASE(scfgRtnNotExist, pid_t, scfgGetBlkInstPID(ipcIDMake(3, 7, 2), &o.v)),
      SCASE(scfgRtnBadState, pid_t, scfgGetBlkInstPID(ipcIDMake(3, 7, 1), &o.v)),
      SCASE(scfgRtnSucc, pid_t, scfgGetBlkInstPID(ipcIDMake(3, 7, 0), &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkInstPort(ipcIDMake(3, 7, 0), nullptr)),
      SCASE(scfgRtnNotExist, xui16, scfgGetBlkInstPort(ipcIDMake(3, 7, 2), &o.v)),
      SCASE(scfgRtnSucc, xui16, scfgGetBlkInstPort(ipcIDMake(1, 9, 0), &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkInstPort(xBlockID(7), xInstID(3), nullptr)),
      SCASE(scfgRtnFail, xui16, scfgGetBlkInstPort(xBlockID(8), xInstID(0), &o.v)),
      SCASE(scfgRtnFail, xui16, scfgGetBlkInstPort(xBlockID(7), xInstID(4), &o.v)),
      SCASE(scfgRtnSucc, xui16, scfgGetBlkInstPort(xBlockID(7), xInstID(3), &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkInstPort("QMIM", xInstID(0), nullptr)),
      SCASE(scfgRtnBadArg, xui16, scfgGetBlkInstPort(static_cast<const char*>(nullptr), xInstID(0), &o.v)),
      SCASE(scfgRtnFail, xui16, scfgGetBlkInstPort("NOPE", xInstID(0), &o.v)),
      SCASE(scfgRtnSucc, xui16, scfgGetBlkInstPort("QMIM", xInstID(0), &o.v)),
      // Keys, parameters and link sets.
      SCASE(scfgRtnBadArg, xui32, scfgGetShmKey(nullptr, &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetShmKey("IPC_SHMKEY", nullptr)),
      SCASE(scfgRtnNotExist, xui32, scfgGetShmKey("", &o.v)),
      SCASE(scfgRtnNotExist, xui32, scfgGetShmKey("ipc_shmkey", &o.v)),
      SCASE(scfgRtnSucc, xui32, scfgGetShmKey("IPC_SHMKEY", &o.v)),
      SCASE(scfgRtnBadArg, xui32, scfgGetSemKey(nullptr, &o.v)),
      SCASE(scfgRtnNotExist, xui32, scfgGetSemKey("IPC_SHMKEY", &o.v)),
      SCASE(scfgRtnSucc, xui32, scfgGetSemKey("OAMA_COMMON_SEMKEY", &o.v)),
      SCASE(scfgRtnBadArg, Buf<64>, scfgGetSysParamValue("", o.v.s)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetSysParamValue("SYSTEMID", nullptr)),
      SCASE(scfgRtnNotExist, Buf<64>, scfgGetSysParamValue(n64.c_str(), o.v.s)),
      SCASE(scfgRtnNotExist, Buf<64>, scfgGetSysParamValue("systemid", o.v.s)),
      SCASE(scfgRtnSucc, Buf<64>, scfgGetSysParamValue("EMPTY_PARAM", o.v.s)),
      SCASE(scfgRtnBadVal, Buf<10>, scfgGetSysParamValue("TEN_CHARS", o.v.s, 10)),
      SCASE(scfgRtnSucc, Buf<11>, scfgGetSysParamValue("TEN_CHARS", o.v.s, 11)),
      SCASE(scfgRtnNotExist, Buf<11>, scfgGetSysParamValue("NOPE", o.v.s, 11)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetHostLinkSetIDList(3, nullptr)),
      SCASE(scfgRtnNotExist, LinkSetIDList, scfgGetHostLinkSetIDList(200, &o.v)),
      SCASE(scfgRtnSucc, LinkSetIDList, scfgGetHostLinkSetIDList(2, &o.v)),
      SCASE(scfgRtnFail, Nothing, scfgGetHostIpcAddr(3, &mode, nullptr, 47)),
      SCASE(scfgRtnBadArg, Buf<47>, scfgGetHostIpcAddr(3, nullptr, o.v.s, 47)),
      SCASE(scfgRtnBadVal, Buf<47>, scfgGetHostIpcAddr(3, &mode, o.v.s, 0)),
      SCASE(scfgRtnBadVal, Buf<47>, scfgGetHostIpcAddr(3, &mode, o.v.s, -4)),
      SCASE(scfgRtnNotExist, Buf<47>, scfgGetHostIpcAddr(200, &mode, o.v.s, 47)),
      SCASE(scfgRtnFail, Buf<47>, scfgGetHostIpcAddr(2, &mode, o.v.s, 47)),
      SCASE(scfgRtnFail, Buf<47>, scfgGetHostMcLocAddr(1, &mode, o.v.s, 47)),
      SCASE(scfgRtnBadVal, Buf<8>, scfgGetHostIpcAddr(1, &mode, o.v.s, 8)),
      SCASE(scfgRtnBadVal, Buf<46>, scfgGetHostIpcAddr(1, &mode, o.v.s, 46)),
      SCASE(scfgRtnSucc, Buf<47>, scfgGetHostIpcAddr(1, &mode, o.v.s, 47)),
      SCASE(scfgRtnSucc, Buf<10>, scfgGetHostIpcAddr(xHostID(3), &mode, o.v.s, 10)),
      SCASE(scfgRtnBadArg, xLinkSetID, scfgGetLinkSetID("", &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetLinkSetID("ipc-lan", nullptr)),
      SCASE(scfgRtnNotExist, xLinkSetID, scfgGetLinkSetID("IPC-LAN", &o.v)),
      SCASE(scfgRtnSucc, xLinkSetID, scfgGetLinkSetID("ipc-lan", &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetLinkSet(2, nullptr)),
      SCASE(scfgRtnNotExist, LinkSet, scfgGetLinkSet(9, &o.v)),
      SCASE(scfgRtnNotExist, LinkSet, scfgGetLinkSet(512, &o.v)),
      SCASE(scfgRtnSucc, LinkSet, scfgGetLinkSet(2, &o.v)),
      // Block instances.
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkInstInfo(ipcIDMake(3, 7, 0), nullptr)),
      SCASE(scfgRtnNotExist, ScfgBlkInstInfo, scfgGetBlkInstInfo(ipcIDMake(3, 7, 2), &o.v)),
      SCASE(scfgRtnSucc, ScfgBlkInstInfo, scfgGetBlkInstInfo(ipcIDMake(1, 9, 0), &o.v)),
      SCASE(scfgRtnNotExist, ScfgBlkInstInfo, scfgGetBlkInstInfo(xHostID(3), xBlockID(9), xInstID(1), &o.v)),
      SCASE(scfgRtnSucc, ScfgBlkInstInfo, scfgGetBlkInstInfo(xHostID(3), xBlockID(9), xInstID(0), &o.v)),
      SCASE(scfgRtnBadArg, ScfgBlkInstInfo, scfgGetBlkInstInfo(xHostID(3), "", xInstID(0), &o.v)),
      SCASE(scfgRtnFail, ScfgBlkInstInfo, scfgGetBlkInstInfo(xHostID(3), "NOPE", xInstID(0), &o.v)),
      SCASE(scfgRtnSucc, ScfgBlkInstInfo, scfgGetBlkInstInfo(xHostID(3), "TORQ", xInstID(1), &o.v)),
      SCASE(scfgRtnNotExist, ScfgBlkInstInfo, scfgGetMyBlkInstInfo(xBlockID(9), xInstID(1), &o.v)),
      SCASE(scfgRtnSucc, ScfgBlkInstInfo, scfgGetMyBlkInstInfo(xBlockID(9), xInstID(0), &o.v)),
      SCASE(scfgRtnBadArg, ScfgBlkInstInfo, scfgGetMyBlkInstInfo("", xInstID(0), &o.v)),
      SCASE(scfgRtnNotExist, ScfgBlkInstInfo, scfgGetMyBlkInstInfo("NOPE", xInstID(0), &o.v)),
      SCASE(scfgRtnSucc, ScfgBlkInstInfo, scfgGetMyBlkInstInfo("TORQ", xInstID(0), &o.v)),
      SCASE(scfgRtnBadVal, ScfgBlkInstInfo, scfgGetMyBlkInstInfo(pid_t(0), &o.v)),
      SCASE(scfgRtnBadVal, ScfgBlkInstInfo, scfgGetMyBlkInstInfo(pid_t(4245), &o.v)),
      SCASE(scfgRtnSucc, ScfgBlkInstInfo, scfgGetMyBlkInstInfo(pid_t(4243), &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkInstSts(ipcIDMake(3, 7, 0), nullptr)),
      SCASE(scfgRtnNotExist, SCFG_BLK_STS, scfgGetBlkInstSts(ipcIDMake(3, 7, 2), &o.v)),
      SCASE(scfgRtnSucc, SCFG_BLK_STS, scfgGetBlkInstSts(ipcIDMake(3, 9, 0), &o.v)),
      SCASE(scfgRtnBadArg, Nothing, scfgGetBlkInstStsStr(ipcIDMake(3, 7, 0), nullptr)),
      SCASE(scfgRtnFail, Buf<5>, scfgGetBlkInstStsStr(ipcIDMake(3, 7, 2), o.v.s)),
      SCASE(scfgRtnSucc, Buf<5>, scfgGetBlkInstStsStr(ipcIDMake(3, 7, 0), o.v.s)),
      SCASE(scfgRtnFail, Buf<5>, scfgGetBlkInstStsStr(ipcIDMake(3, 7, 2), o.v.s, 5)),
      SCASE(scfgRtnBadVal, Buf<4>, scfgGetBlkInstStsStr(ipcIDMake(3, 7, 0), o.v.s, 4)),
      SCASE(scfgRtnSucc, Buf<5>, scfgGetBlkInstStsStr(ipcIDMake(3, 7, 0), o.v.s, 5)),
      SCASE(scfgRtnBadArg, Buf<241>, scfgGetBlkLogInfo(3, "", 0, &lvl, &msk, o.v.s)),
      SCASE(scfgRtnBadArg, Buf<241>, scfgGetBlkLogInfo(3, "TORQ", 0, nullptr, &msk, o.v.s)),
      SCASE(scfgRtnBadArg, Buf<241>, scfgGetBlkLogInfo(3, "TORQ", 0, &lvl, nullptr, o.v.s)),
      SCASE(scfgRtnNotExist, Buf<241>, scfgGetBlkLogInfo(3, "NOPE", 0, &lvl, &msk, o.v.s)),
      SCASE(scfgRtnNotExist, Buf<241>, scfgGetBlkLogInfo(3, "TORQ", 2, &lvl, &msk, o.v.s)),
      SCASE(scfgRtnSucc, Nothing, scfgGetBlkLogInfo(3, "TORQ", 0, &lvl, &msk, nullptr)),
      SCASE(scfgRtnBadArg, Nothing, scfgPutVersion(ipcIDMake(3, 7, 0), nullptr, "t")),
      SCASE(scfgRtnBadArg, Nothing, scfgPutVersion(ipcIDMake(3, 7, 0), "v", nullptr)),
      SCASE(scfgRtnNotExist, Nothing, scfgPutVersion(ipcIDMake(3, 7, 2), "v", "t")),
      SCASE(scfgRtnFail, Nothing, scfgPutVersion(ipcIDMake(3, 7, 0), v64.c_str(), "t")),
      SCASE(scfgRtnFail, Nothing, scfgPutVersion(ipcIDMake(3, 7, 0), "v", v64.c_str())),
      SCASE(scfgRtnNotExist, Nothing, scfgSetBlkStartupComp(ipcIDMake(3, 7, 2))),
      SCASE(scfgRtnNotExist, Nothing, scfgSetBlkTimestamp(ipcIDMake(3, 7, 2), uTrue)),
      SCASE(scfgRtnBadArg, Nothing, scfgStartTimestamp(nullptr, ipcIDMake(3, 7, 0))),
      SCASE(scfgRtnNotExist, Nothing, scfgSetBlkInfo(ipcIDMake(3, 7, 2), 1, 2)),
  };
  // Every row is checked; failing rows must also leave their output untouched.
  runCases(cases);
}

// ---------------------------------------------------------------------------
// Answers.

TEST_F(ScfgLookup, StoreWideListsWalkFromIdOne) {
  // Hosts are walked upward from id 1, skipping the missing id 4, so the list is 1, 2, 3, 5.
  LogCapture log;
  HostIDList hl;
  ASSERT_EQ(scfgGetHostIDList(&hl), scfgRtnSucc);
  ASSERT_EQ(hl.mCnt, 4u);
  EXPECT_EQ(hl.mList[0], 1);
  EXPECT_EQ(hl.mList[1], 2);
  EXPECT_EQ(hl.mList[2], 3);
  EXPECT_EQ(hl.mList[3], 5);
  // Exactly one such warning: the walk probes only the gap at 4 and stops after host 5.
  EXPECT_EQ(log.count("[WARN][scfgGetHostIDList]fail to get host info hid("), 1);
  EXPECT_TRUE(log.has("[WARN][scfgGetHostIDList]fail to get host info hid(4) "));
  BlkIDList bl;
  ASSERT_EQ(scfgGetBlkIDList(&bl), scfgRtnSucc);
  ASSERT_EQ(bl.mCnt, 3u);
  // Blocks 7, 9 and 12 in id order, so the third is 12.
  EXPECT_EQ(bl.mList[2], 12);
  IpcIDList il;
  ASSERT_EQ(scfgGetBlkInstIDList(&il), scfgRtnSucc);
  ASSERT_EQ(il.mCnt, 5u);
  // Instances come in record order, and an id packs host, block and instance bytes: 0x00030700 is
  // the first record (host 3, block 7, instance 0), and index 3 is the fourth record (host 1,
  // block 9, instance 0).
  EXPECT_EQ(il.mList[0].ipcid_i, 0x00030700u);  // record order, from record 0
  EXPECT_EQ(il.mList[3].ipcid_i, 0x00010900u);
  SubsysIDList sl;
  ASSERT_EQ(scfgGetSubsysIDList(&sl), scfgRtnSucc);
  ASSERT_EQ(sl.mCnt, 3u);
  // Subsystems 1, 2 and 4, so the third is 4.
  EXPECT_EQ(sl.mList[2], 4);
}

TEST_F(ScfgLookup, HostAndBlockAnswers) {
  LogCapture log;
  ScfgHostInfo h;
  // The own host: two subsystems, blocks 7 and 9 (block 9 is counted once although both subsystems
  // list it), three instance records and link sets 1 and 2.
  ASSERT_EQ(scfgGetMyHostInfo(&h), scfgRtnSucc);
  EXPECT_EQ(h.mID, 3);
  // @local stands for this machine's name, so the expected name comes from scfgtest::hostName.
  EXPECT_EQ(std::string(h.mName), scfgtest::hostName());
  EXPECT_EQ(h.mSubIDList.mCnt, 2u);
  EXPECT_EQ(h.mBlkIDList.mCnt, 2u);
  EXPECT_EQ(h.mIpcIDList.mCnt, 3u);
  ASSERT_EQ(h.mLinkSetIDList.mCnt, 2u);
  EXPECT_EQ(h.mLinkSetIDList.mList[1], 2);
  ASSERT_EQ(scfgGetHostInfo(xHostID(2), &h), scfgRtnSucc);
  // Host 2 has no link sets and no instance records.
  EXPECT_EQ(h.mLinkSetIDList.mCnt, 0u);
  EXPECT_EQ(h.mIpcIDList.mCnt, 0u);
  char name[64];
  ASSERT_EQ(scfgGetHostName(2, name, 7), scfgRtnSucc);
  EXPECT_STREQ(name, "peer-b");

  ScfgBlkInfo b;
  ASSERT_EQ(scfgGetBlkInfo("TORQ", &b), scfgRtnSucc);
  EXPECT_EQ(b.mID, 7);
  EXPECT_EQ(b.mMaxInst, 3);
  EXPECT_EQ(b.mPrio, BLK_PRIO_CRI);
  EXPECT_STREQ(b.mPrioStr, "CRI");
  EXPECT_TRUE(log.has("[DUMP][scfgGetBlkInfo] block(TORQ:7) prio(CRI) maxInst(3) zuber(uFalse)"));
  xui8 maxInst = 0;
  ASSERT_EQ(scfgGetBlkMaxInstNum(12, &maxInst), scfgRtnSucc);
  // 300 stored in 8 bits: 300 - 256 = 44.
  EXPECT_EQ(maxInst, 44);  // 300, low 8 bits
  ASSERT_EQ(scfgGetBlkInfo(xBlockID(12), &b), scfgRtnSucc);
  EXPECT_EQ(b.mMaxInst, 44);
  EXPECT_STREQ(b.mPrioStr, "ONES");
  // A priority with no name is printed as hex.
  b.mPrio = static_cast<SCFG_BLK_PRIO>(9);
  EXPECT_STREQ(scfgBlkInfo2Str(&b), "block(WIDE:12) prio(0x00000009) maxInst(44) zuber(uFalse)");
  EXPECT_STREQ(scfgBlkInfo2Str(nullptr), "");

  HostIDList hl;
  memset(&hl, 0x7F, sizeof(hl));
  // Block 0 is refused with BadVal, yet the whole list is zeroed first; the 0x7F fill proves this
  // up to the last entry, mList[127].
  EXPECT_EQ(scfgGetBlkHostIDList(0, &hl), scfgRtnBadVal);
  EXPECT_EQ(hl.mCnt, 0u);  // cleared first
  EXPECT_EQ(hl.mList[127], 0);
  EXPECT_TRUE(log.has("[ERR][scfgGetBlkHostIDList]invailed block id(0), block elem id(13)"));
  // Id 13 lies past the highest block, 12, and is also refused.
  EXPECT_EQ(scfgGetBlkHostIDList(13, &hl), scfgRtnBadVal);
  // The answer matches the hosts that have a block 9 instance record (1, 3 and 5), not host 2,
  // whose subsystem lists the block; the missing host 4 logs one warning.
  ASSERT_EQ(scfgGetBlkHostIDList(9, &hl), scfgRtnSucc);
  ASSERT_EQ(hl.mCnt, 3u);
  EXPECT_EQ(hl.mList[0], 1);
  EXPECT_EQ(hl.mList[1], 3);
  EXPECT_EQ(hl.mList[2], 5);
  EXPECT_EQ(log.count("[WARN][scfgGetBlkHostIDList]fail to get host sts (hid: 4"), 1);
  // Block 12 has no instance record, so the answer is a successful empty list.
  ASSERT_EQ(scfgGetBlkHostIDList(12, &hl), scfgRtnSucc);
  EXPECT_EQ(hl.mCnt, 0u);
  // Cleared so that the next checks see only the lines of the calls that follow.
  log.clear();
  EXPECT_EQ(scfgGetHostBlkName(2, "TORQ"), scfgRtnNotExist);
  EXPECT_TRUE(log.has("[DUMP][scfgGetHostBlkName]Not Exist] BlkName[TORQ], HostId(2)"));
  EXPECT_EQ(scfgGetBlkID("NOPE", nullptr), scfgRtnBadArg);
  xBlockID bid = 0;
  EXPECT_EQ(scfgGetBlkID("NOPE", &bid), scfgRtnFail);
  EXPECT_TRUE(log.has("[ERR][scfgGetBlkID]fail to get blk info (name: NOPE)"));
}

TEST_F(ScfgLookup, IdentitiesProcessIdsAndPorts) {
  LogCapture log;
  IpcID id;
  ASSERT_EQ(scfgGetBlkIpcID(xHostID(3), xBlockID(7), xInstID(1), &id), scfgRtnSucc);
  // Host 3 in the third byte, block 7 in the second, instance 1 in the low byte, with the padding
  // byte zero.
  EXPECT_EQ(id.ipcid_i, 3u * 65536 + 7 * 256 + 1);
  EXPECT_EQ(id.ipcid_s.mPadding, 0);
  ASSERT_EQ(scfgGetMyIpcID("TORQ", 0, &id), scfgRtnSucc);
  EXPECT_EQ(id.ipcid_i, 0x00030700u);
  EXPECT_EQ(scfgGetBlkIpcID(xHostID(3), xBlockID(7), xInstID(2), &id), scfgRtnNotExist);
  EXPECT_TRUE(log.has("[WARN][scfgGetBlkIpcID]invailed ipcid HostID[3] BlockID[7] InstID[2]"));
  // The pid lookup accepts an ALVE instance.
  ASSERT_EQ(scfgGetBlkIpcID(xHostID(3), pid_t(4243), &id), scfgRtnSucc);  // ALVE is live
  EXPECT_EQ(id.ipcid_i, 0x00030701u);
  EXPECT_TRUE(log.has("[DUMP][scfgGetBlkIpcID]HOST ID: 3, PID: 4243, IPCID: 0x00030701"));
  pid_t pid = 0;
  // The pid itself is given only for NORM, so instance 1 answers BadState.
  EXPECT_EQ(scfgGetBlkInstPID(ipcIDMake(3, 7, 1), &pid), scfgRtnBadState);  // only NORM gives the pid
  EXPECT_TRUE(log.has("[WARN][scfgGetBlkInstPID] HostID[3] BlockID[7] InstID[1] Other(ALVE) status"));
  ASSERT_EQ(scfgGetBlkInstPID(ipcIDMake(3, 7, 0), &pid), scfgRtnSucc);
  EXPECT_EQ(pid, 4242);
  xui16 port = 0;
  ASSERT_EQ(scfgGetBlkInstPort(ipcIDMake(3, 7, 0), &port), scfgRtnSucc);
  // The port= on instance 0's record, not the configured port.
  EXPECT_EQ(port, 31000);  // the running port
  ASSERT_EQ(scfgGetBlkInstPort(ipcIDMake(1, 9, 0), &port), scfgRtnSucc);  // failed instance: still its port
  // The failed instance still answers with QMIM's configured port.
  EXPECT_EQ(port, 30200);
  ASSERT_EQ(scfgGetBlkInstPort(xBlockID(7), xInstID(0), &port), scfgRtnSucc);
  // Looking up by block and instance gives the configured port: portbase 30100 plus the instance.
  EXPECT_EQ(port, 30100);  // the configured port
  ASSERT_EQ(scfgGetBlkInstPort(xBlockID(7), xInstID(3), &port), scfgRtnSucc);
  // Instance 3 passes because only an instance above maxinst (3) is refused: 30100 + 3 = 30103.
  EXPECT_EQ(port, 30103);
  EXPECT_EQ(scfgGetBlkInstPort(xBlockID(7), xInstID(4), &port), scfgRtnFail);
  EXPECT_TRUE(log.has("<scfgGetBlkInstPort> blk(7) maxInst(3) > input inst(4)"));
  EXPECT_EQ(scfgGetBlkInstPort("NOPE", xInstID(0), &port), scfgRtnFail);
  EXPECT_TRUE(log.has("<scfgGetBlkInstPort> : get block(NOPE) ID fail."));
}

TEST_F(ScfgLookup, KeysParametersAndHostAddresses) {
  LogCapture log;
  xui32 key = 0;
  ASSERT_EQ(scfgGetShmKey("IPC_SHMKEY", &key), scfgRtnSucc);
  // The shmkey line's value; the log prints it as lowercase hex without a prefix.
  EXPECT_EQ(key, 0xF001u);
  EXPECT_TRUE(log.has("[DUMP][scfgGetShmKey] Shm(IPC_SHMKEY) Key = f001"));
  // Key names are case-sensitive.
  EXPECT_EQ(scfgGetShmKey("ipc_shmkey", &key), scfgRtnNotExist);
  EXPECT_TRUE(log.has("[WARN][scfgGetShmKey] ShmKey(ipc_shmkey) not exist"));
  char v[64];
  ASSERT_EQ(scfgGetSysParamValue("EMPTY_PARAM", v), scfgRtnSucc);
  EXPECT_STREQ(v, "");
  // A parameter with no value gives the empty string, which atol reads as 0.
  EXPECT_EQ(atol(v), 0);
  char v11[11];
  ASSERT_EQ(scfgGetSysParamValue("TEN_CHARS", v11, 11), scfgRtnSucc);
  EXPECT_STREQ(v11, "0123456789");
  // Ten characters need 11 bytes; a size of 10 is refused.
  EXPECT_EQ(scfgGetSysParamValue("TEN_CHARS", v11, 10), scfgRtnBadVal);
  EXPECT_TRUE(log.has("[ERR][scfgGetSysParamValue]buf size(10) is less then sub name (10)"));
  EXPECT_EQ(scfgGetSysParamValue(std::string(64, 'P').c_str(), v), scfgRtnNotExist);
  EXPECT_TRUE(log.has("[WARN][scfgGetSysParamValue] param(" + std::string(64, 'P') + ") not exist"));

  // Host 3 has link sets of types 0x2 then 0x6: each role takes its first.
  BkIPvMode mode = bkIPvModeAll;
  char addr[47];
  ASSERT_EQ(scfgGetHostMcLocAddr(3, &mode, addr, sizeof(addr)), scfgRtnSucc);
  EXPECT_STREQ(addr, "127.0.0.2");
  ASSERT_EQ(scfgGetHostIpcAddr(3, &mode, addr, sizeof(addr)), scfgRtnSucc);
  EXPECT_STREQ(addr, "127.0.0.1");
  EXPECT_EQ(mode, bkIPvModeV4);
  EXPECT_TRUE(log.has("scfgGetHostLinkSetIpAddr >> hName(3) lcType(4)"));
  EXPECT_TRUE(log.has("scfgGetHostLinkSetIpAddr >> LinkSet[ipc-lan, 6, 127.0.0.1]"));
  // Role 0 takes the host's first link set whatever its type, here mc-lan.
  ASSERT_EQ(scfgGetHostLinkSetIpAddr(3, &mode, addr, sizeof(addr), 0), scfgRtnSucc);  // role 0: the first set
  EXPECT_STREQ(addr, "127.0.0.2");
  // A 46-character address needs 47 bytes.
  ASSERT_EQ(scfgGetHostIpcAddr(1, &mode, addr, 47), scfgRtnSucc);
  EXPECT_EQ(strlen(addr), 46u);
  // Link set 3 carries ipv=6, so host 1's address comes back as V6.
  EXPECT_EQ(mode, bkIPvModeV6);
  // Reset so that the next check proves a refused call leaves the mode as it was.
  mode = bkIPvModeAll;
  char small[8];
  EXPECT_EQ(scfgGetHostIpcAddr(1, &mode, small, sizeof(small)), scfgRtnBadVal);
  EXPECT_EQ(mode, bkIPvModeAll);
  // A null address buffer answers Fail, not BadArg; the refusal is logged by the inner link-set
  // address lookup.
  EXPECT_EQ(scfgGetHostIpcAddr(3, &mode, nullptr, 47), scfgRtnFail);
  EXPECT_TRUE(log.has("scfgGetHostLinkSetIpAddr >> input parameter is NULL. ipAddr("));
  // An unknown host fails because its link-set list cannot be read, which gives NotExist.
  EXPECT_EQ(scfgGetHostIpcAddr(200, &mode, addr, 47), scfgRtnNotExist);
  EXPECT_TRUE(log.has("scfgGetHostLinkSetIpAddr >> scfgGetHostLinkSetIDList(200) fail"));
  LinkSet ls;
  ASSERT_EQ(scfgGetLinkSet(2, &ls), scfgRtnSucc);
  EXPECT_STREQ(scfgLinkSet2Str(&ls), "Link(ipc-lan:2) hostID(3) HostIP(127.0.0.1:255.0.0.0) linkNum(1)");
  EXPECT_STREQ(scfgLinkSet2Str(nullptr), "");
}

TEST_F(ScfgLookup, InstanceAnswersAndTexts) {
  LogCapture log;
  ScfgBlkInstInfo bi;
  ASSERT_EQ(scfgGetBlkInstInfo(ipcIDMake(1, 9, 0), &bi), scfgRtnSucc);
  EXPECT_STREQ(bi.mName, "QMIM");
  // The FAIL record, with its reason and its reporter given as texts.
  EXPECT_EQ(bi.mSts, BLK_FAIL_STS);
  EXPECT_STREQ(bi.mStsStr, "FAIL");
  EXPECT_STREQ(bi.mDRsnStr, "TOUT");
  EXPECT_STREQ(bi.mRWhoStr, "PLSM");
  EXPECT_TRUE(log.has("[DUMP][scfgGetBlkInstInfo] HostID[1] BlockID[9] InstID[0] pid(4242) port(30200) sts(FAIL) "
                      "reason(TOUT) by(PLSM)"));
  ASSERT_EQ(scfgGetMyBlkInstInfo(pid_t(4243), &bi), scfgRtnSucc);
  // Pid 4243 belongs to host 3, block 7, instance 1.
  EXPECT_EQ(bi.mIpcID.ipcid_i, 0x00030701u);
  // Values with no name print as hex (77 is 0x4D, and BLK_DRSN_MAX is 7). The port is 30101,
  // portbase plus 1, because this record has no port=, and by(NONE) because it has no rwho=.
  bi.mSts = static_cast<SCFG_BLK_STS>(77);
  bi.mDRsn = BLK_DRSN_MAX;
  EXPECT_STREQ(scfgBlkInstInfo2Str(&bi),
               "HostID[3] BlockID[7] InstID[1] pid(4243) port(30101) sts(0x0000004D) reason(0x00000007) by(NONE)");
  EXPECT_STREQ(scfgBlkInstInfo2Str(nullptr), "");
  // Five bytes fit a four-letter status and its terminator; four are refused in the table.
  char s5[5];
  ASSERT_EQ(scfgGetBlkInstStsStr(ipcIDMake(3, 9, 0), s5), scfgRtnSucc);
  EXPECT_STREQ(s5, "WAIT");
  ASSERT_EQ(scfgGetBlkInstStsStr(ipcIDMake(3, 7, 0), s5, 5), scfgRtnSucc);
  EXPECT_STREQ(s5, "NORM");
  xui32 lvl = 0, msk = 0;
  char txt[241];
  // Level and mask come from instance 0's loglevel= and logmask=; the text names the levels and
  // includes CRIT and LIBNCFG.
  ASSERT_EQ(scfgGetBlkLogInfo(3, "TORQ", 0, &lvl, &msk, txt), scfgRtnSucc);
  EXPECT_EQ(lvl, 0x1f00u);
  EXPECT_EQ(msk, 0x81u);
  EXPECT_NE(std::string(txt).find("CRIT"), std::string::npos);
  EXPECT_NE(std::string(txt).find("LIBNCFG"), std::string::npos);
  EXPECT_TRUE(log.has("[DUMP][scfgGetBlkLogInfo]LogLevel:0x00001f00, LogMask:0x00000081, Str:"));

  BlkSts sts;
  // Zeroed so that only the set fields affect the printed text.
  memset(&sts, 0, sizeof(sts));
  sts.mIpcID = ipcIDMake(3, 7, 0);
  sts.mBlkSts = BLK_ALVE_STS;
  sts.mTmID = 12;
  sts.mPid = 99;
  EXPECT_STREQ(scfgUtilBlkSts2Str(&sts), "HostID[3] BlockID[7] InstID[0] sts(ALVE) tmID(12) pid(99)");
  EXPECT_STREQ(scfgUtilBlkSts2Str(nullptr), "");
  // Time 0 is printed in local time, so the expected text is built with localtime_r and the check
  // holds in any time zone.
  time_t zero = 0;
  struct tm tmv;
  localtime_r(&zero, &tmv);
  char want[64];
  snprintf(want, sizeof(want), "%04d/%02d/%02d %02d:%02d:%02d", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday,
           tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
  EXPECT_STREQ(scfgUtilTimeStamp2Str(0), want);
}

TEST_F(ScfgLookup, ReportsWriteOnlyTheirFields) {
  LogCapture log;
  // 63 characters is the longest version text accepted; t19 is a 19-character time text.
  std::string v63(63, 'v'), t19 = "Apr  9 202117:13:42";
  ASSERT_EQ(scfgPutVersion(ipcIDMake(3, 7, 0), v63.c_str(), t19.c_str()), scfgRtnSucc);
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 version"), "ok " + v63);
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 time"), "ok " + t19);
  EXPECT_TRUE(log.has("[VERSION] " + v63 + " " + t19));
  std::string v64(64, 'w');
  EXPECT_EQ(scfgPutVersion(ipcIDMake(3, 7, 0), v64.c_str(), "x"), scfgRtnFail);
  EXPECT_TRUE(log.has("[WARN][scfgPutVersion] too large version_release(" + v64 + ") > max(63)"));
  // The refused report changes nothing, and the earlier texts remain.
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 version"), "ok " + v63);  // old texts kept

  // The stamp is set first, so the next check shows that scfgSetBlkInfo writes the pid and leaves
  // the stamp alone.
  ASSERT_EQ(mPlsm.cmd("set 3.7.0 stamp 9"), "ok");
  ASSERT_EQ(scfgSetBlkInfo(ipcIDMake(3, 7, 0), 5151, 1700000000), scfgRtnSucc);
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 pid"), "ok 5151");
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 stamp"), "ok 9");

  // The process's own log settings, which the completion report copies into the record.
  xui32 savedLev = g_logLev, savedMask = g_procMask;
  // Completing startup sets comp to 1 and writes this process's level and mask into instance 1's
  // record.
  ASSERT_EQ(scfgSetBlkStartupComp(ipcIDMake(3, 7, 1)), scfgRtnSucc);
  EXPECT_EQ(mPlsm.cmd("get 3.7.1 comp"), "ok 1");
  char want[32];
  snprintf(want, sizeof(want), "ok 0x%08x", savedLev);
  EXPECT_EQ(mPlsm.cmd("get 3.7.1 loglevel"), want);
  snprintf(want, sizeof(want), "ok 0x%08x", savedMask);
  EXPECT_EQ(mPlsm.cmd("get 3.7.1 logmask"), want);

  // A renewal without the log check leaves the process's settings alone.
  ASSERT_EQ(mPlsm.cmd("set 3.7.1 loglevel 0x1"), "ok");
  ASSERT_EQ(mPlsm.cmd("set 3.7.1 comp 0"), "ok");
  ASSERT_EQ(scfgSetBlkTimestamp(ipcIDMake(3, 7, 1), uFalse), scfgRtnSucc);
  // After the renewal without the log check, the process level is unchanged, the stamp is back to
  // 0, comp is 1 again, and the record keeps level 0x1.
  EXPECT_EQ(g_logLev, savedLev);
  EXPECT_EQ(mPlsm.cmd("get 3.7.1 stamp"), "ok 0");
  EXPECT_EQ(mPlsm.cmd("get 3.7.1 comp"), "ok 1");
  EXPECT_TRUE(log.has("[DUMP][scfgSetBlkTimestamp] HostID[3] BlockID[7] InstID[1] complete \n"));
  EXPECT_EQ(mPlsm.cmd("get 3.7.1 loglevel"), "ok 0x00000001");
}

// More subsystems than the 32-entry answer holds.
TEST(ScfgLookupLimits, SubsystemListThatDoesNotFitIsRefused) {
  // No fixture is used, so this test builds its own 33-subsystem store and closes scfg itself at
  // the end.
  Keys keys;
  TempDir dir;
  std::string topo = "host 1 @local\n";
  for (int i = 1; i <= 33; ++i) topo += "subsys " + std::to_string(i) + " S" + std::to_string(i) + "\n";
  Plsm plsm;
  ASSERT_TRUE(plsm.start(dir.write("many.topo", topo), keys.plsm()));
  ASSERT_EQ(scfgOpen(), scfgRtnSucc);
  LogCapture log;
  Canary<SubsysIDList> out;
  // One subsystem more than the answer holds gives BadVal, and nothing is written.
  EXPECT_EQ(scfgGetSubsysIDList(&out.v), scfgRtnBadVal);
  EXPECT_TRUE(out.untouched());
  EXPECT_TRUE(log.has("[ERR][scfgGetSubsysIDList]more than 32 subsystems"));
  scfgClose();
}

// A machine whose host name is not in the store.
TEST(ScfgLookupLimits, UnknownOwnHost) {
  // The only host is not this machine, so every lookup of the own host fails.
  Keys keys;
  TempDir dir;
  Plsm plsm;
  ASSERT_TRUE(plsm.start(dir.write("other.topo",
                                   "host 1 not-this-machine\nblock 7 TORQ\ninst 1 7 0\n"),
                         keys.plsm()));
  ASSERT_EQ(scfgOpen(), scfgRtnSucc);
  LogCapture log;
  IpcID id;
  EXPECT_EQ(scfgGetMyIpcID("TORQ", 0, &id), scfgRtnFail);
  EXPECT_EQ(scfgGetMyIpcID(xBlockID(7), 0, &id), scfgRtnFail);
  EXPECT_TRUE(log.has("is not registered in SCFG"));
  ScfgHostInfo h;
  // The host-info lookup cannot find the current host id and fails.
  EXPECT_EQ(scfgGetMyHostInfo(&h), scfgRtnFail);
  EXPECT_TRUE(log.has("[ERR][scfgGetMyHostInfo]fail to get current host id"));
  ScfgBlkInstInfo bi;
  EXPECT_EQ(scfgGetMyBlkInstInfo("TORQ", 0, &bi), scfgRtnFail);
  // The pid form answers BadVal here instead of Fail.
  EXPECT_EQ(scfgGetMyBlkInstInfo(pid_t(1), &bi), scfgRtnBadVal);
  scfgClose();
}

}  // namespace
