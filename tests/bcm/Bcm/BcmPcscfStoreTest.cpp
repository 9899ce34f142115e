// The P-CSCF context store over real segments: the layout, instance 0 and a
// forked instance 1 sharing the store (replicated through the gssb server
// in-process), waits and their limits, a restarted master, a segment of
// another size, the viewer, leaving a segment others still map, the
// transaction table and the call-context lookup; the S-CSCF and I-CSCF
// creators' replicated tables through the same gssb server. One site for
// the suite: plsm and hamgr with TORQ in two clusters here and a small
// capacity.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ApTestLog.h"
#include "BcmCtx.h"
#include "BcmEvt.h"
#include "BcmIcscfCTX.h"
#include "BcmPcscfCTX.h"
#include "BcmScscfCTX.h"
#include "BcmTestFrame.h"
#include "BcmUtil.h"
#include "BkCTCPTestUtil.h"
#include "BkTestWorld.h"
#include "GenUtil.h"
#include "GssApp.h"
#include "GssbServer.h"
#include "HaTestUtil.h"
#include "ShmTestUtil.h"

namespace {

// The two cluster ids of the site topology (vcluster 1 and 2). Every store parameter lists them in
// this order.
constexpr xui32 kClust[2] = {1, 2};

// Starts one site for the whole suite, with a fresh segment key, a free port and a running hamgr.
// Each test then clears the store singleton, restores the retry limit and assigns fresh table ids
// on a new test frame.
class BcmStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sViewerKey = new shmtest::KeyGuard();
    sKey = sViewerKey->mNew();
    sPort = bkt::freePort();
    sSite = new hatest::Site();
    // Block 7 (TORQ) has instances 0 and 1 on one host, and each vserver has its own
    // active-standby vcluster, which gives clusters 1 and 2. GSSB_PORT is the free port the
    // in-process gssb server listens on. The CSCF parameters feed the capacity the viewer
    // computes, and the shmkey line names sKey as the store key.
    const std::string topo =
        "host 1 @local subsys=1\n"
        "subsys 1 PCSCF blocks=7\n"
        "block 7 TORQ maxinst=2\n"
        "inst 1 7 0\n"
        "inst 1 7 1\n"
        "vserver 1 vs-a 1 subsys=1\n"
        "vserver 2 vs-b 1 subsys=1\n"
        "vcluster 1 vc-a type=ACT_STBY vservers=1\n"
        "vcluster 2 vc-b type=ACT_STBY vservers=2\n"
        "linkset 2 ipc-lan 1 0x6 127.0.0.1\n"
        "param GSSB_PORT " +
        std::to_string(sPort) +
        "\n"
        "param CSCF_BINDING_NUM 10\n"
        "param CSCF_CALL_CPS 2\n"
        "param CSCF_CALL_AHT 5\n"
        "shmkey CSCF_TORQ_CONTEXT_SHMKEY " +
        std::to_string(sKey) + "\n";
    // An ASSERT here only returns from SetUpTestSuite, so a failed start leaves sSite set for
    // TearDownTestSuite to delete.
    ASSERT_TRUE(sSite->start(topo));
    ASSERT_TRUE(sSite->startHamgr());
    ASSERT_EQ(haOpen(), haRtn_SUCCESS);
  }
  static void TearDownTestSuite() {
    delete sSite;
    sSite = nullptr;
    delete sViewerKey;
    sViewerKey = nullptr;
  }
  void SetUp() override {
    // A valid store registers itself in sInstance, so a leftover pointer from an earlier test
    // would hide whether this test's store registered.
    BcmPcscfCtxMgr::sInstance = nullptr;
    // Tests lower the retry limit to 1 to end waits quickly, and SetUp and TearDown put it back to
    // 60 for the next test.
    BcmPcscfCtxMgr::sMaxRetryCnt = 60;
    mFrame = bcmTestFrame();
    // Block 7 is the TORQ block of the topology.
    mFrame->mBlkID = 7;
    // The application's order of assignment: call, subscription, binding,
    // public user id; the IP-association hash keeps 0.
    mIds[bcmPShmTbl_call] = mFrame->mAssignTblID();
    mIds[bcmPShmTbl_subs] = mFrame->mAssignTblID();
    mIds[bcmPShmTbl_bind] = mFrame->mAssignTblID();
    mIds[bcmPShmTbl_puid] = mFrame->mAssignTblID();
    // A table id of 0 for the IP-association hash means its changes are sent under table id 0, as
    // the replication test expects.
    mIds[bcmPShmTbl_ipAssoc] = 0;
  }
  void TearDown() override {
    BcmPcscfCtxMgr::sInstance = nullptr;
    BcmPcscfCtxMgr::sMaxRetryCnt = 60;
    bcmTestFrame();
  }

  // Capacities default to 4 calls, 3 bindings and 2 subscriptions. mGssEntity and mInitTrsNum stay
  // zero, which means no replication and a default-sized transaction table.
  BcmPcscfParam param(key_t key, Boolean master, xui32 calls = 4, xui32 binds = 3, xui32 subs = 2,
                      xui32 clustNum = 2) const {
    BcmPcscfParam p;
    memset(&p, 0, sizeof(p));
    p.mMaxBindNum = binds;
    p.mMaxSubsNum = subs;
    p.mMaxCallNum = calls;
    p.mShmKey = static_cast<xui32>(key);
    for (xui32 k = 0; k < bcmPShmTbl_max; ++k) p.mTblId[k] = mIds[k];
    p.mClustNum = clustNum;
    p.mClustIDs[0] = kClust[0];
    p.mClustIDs[1] = kClust[1];
    p.mIsMaster = master;
    return p;
  }

  // shmget with size 0 and no create flag succeeds only when a segment with that key still exists.
  static bool segmentExists(key_t key) { return shmget(key, 0, 0) >= 0; }

  static shmtest::KeyGuard* sViewerKey;
  static key_t sKey;  // the site's store key
  static unsigned short sPort;
  static hatest::Site* sSite;
  shmtest::KeyGuard mKeys;
  BcmTestFrame* mFrame = nullptr;
  xi32 mIds[bcmPShmTbl_max] = {};
};
shmtest::KeyGuard* BcmStore::sViewerKey = nullptr;
key_t BcmStore::sKey = 0;
unsigned short BcmStore::sPort = 0;
hatest::Site* BcmStore::sSite = nullptr;

// A call record with the given URIs.
std::unique_ptr<BcmPCallCTX> callOf(const char* calling, const char* called) {
  // Zeroes the record so that no constructor defaults remain. The URIs are copied with truncation,
  // and the local SDP is "v=0 " plus the calling URI, which the lookup test reads back.
  std::unique_ptr<BcmPCallCTX> c(new BcmPCallCTX);
  memset(static_cast<void*>(c.get()), 0, sizeof(*c));
  c->mUsed = uTrue;
  snprintf(c->mCallingURI, sizeof(c->mCallingURI), "%s", calling);
  snprintf(c->mCalledURI, sizeof(c->mCalledURI), "%s", called);
  snprintf(c->mLocalSdp, sizeof(c->mLocalSdp), "v=0 %s", calling);
  return c;
}

// ---------------------------------------------------------------------------
// Layout.

TEST_F(BcmStore, LayoutGoldensAndBucketRule) {
  // Record images shared by all instances and the standby: frozen sizes,
  // and the rows the id tables keep them in (element + 16).
  struct Row {
    const char* mName;
    xui32 mClustNum;
    xui64 mSize[bcmPShmTbl_max];
  };
  // 7200 calls, 3600 bindings and 3600 subscriptions in one cluster.
  BcmPcscfParam p = param(1, uTrue, 7200, 3600, 3600, 1);
  xui64 size[bcmPShmTbl_max], off[bcmPShmTbl_max];
  // Id tables: a 264-byte head, then per cluster a 168-byte head, 8 bytes
  // per row and the rows (element + 16: call 39,208, binding 4,296,
  // subscription 2,200 bytes). The hashes as their family sizes 1801 buckets of 4 entries, keys of 128.
  auto puid = [](xui32 n) { return BcmPPuidHashMgr::mGetRequiredSize(n, 128, 1801, 4); };
  auto assoc = [](xui32 n) { return BcmPIPAssocHashMgr::mGetRequiredSize(n, 128, 1801, 4); };
  // For the call table, 264 + 168 + 7200 × 8 + 7200 × 39,208 = 282,355,632. Two clusters share one
  // 264-byte head: 2 × 282,355,632 − 264 = 564,711,000.
  const Row rows[] = {
      {"one cluster", 1, {282355632, 15494832, puid(1), 7949232, assoc(1)}},
      {"two clusters", 2, {282355632 * 2 - 264, 15494832 * 2 - 264, puid(2), 7949232 * 2 - 264, assoc(2)}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mName);
    p.mClustNum = r.mClustNum;
    // Offsets must run back to back in table order, each a multiple of 8. The total is their plain
    // sum, with no padding after the last table.
    const xui64 total = BcmPcscfCtxMgr::sCalcLayout(p, size, off);
    xui64 sum = 0;
    for (xui32 k = 0; k < bcmPShmTbl_max; ++k) {
      EXPECT_EQ(size[k], r.mSize[k]) << k;
      EXPECT_EQ(off[k], sum) << k;
      EXPECT_EQ(off[k] % 8, 0u) << k;
      sum += size[k];
    }
    EXPECT_EQ(total, sum);
  }
  // Both hashes are asked for (2 x 3600) / 4 + 1 buckets, a prime they keep;
  // no bindings asks for 1, which becomes 2.
  EXPECT_EQ(bcmPHashNumBucket(3600), 1801u);
  EXPECT_EQ(genUtilGetPrimNum(1801), 1801u);
  EXPECT_EQ(bcmPHashNumBucket(0), 1u);
  EXPECT_EQ(genUtilGetPrimNum(1), 2u);
}

TEST_F(BcmStore, FormattedHashesKeepThePrimeBucketCount) {
  ApTestLog log(L_MIN);
  const key_t key = mKeys.mNew();
  struct Row {
    xui32 mBinds;
    xui32 mAsked;
    xui32 mMade;
  };
  // A store with no bindings asks for 1 bucket and gets 2. A store with 3600 bindings asks for
  // 1801 and keeps it. Each bucket holds 4 entries, so the element capacity is 8 or 7204.
  for (const Row& r : {Row{0, 1, 2}, Row{3600, 1801, 1801}}) {
    SCOPED_TRACE(r.mBinds);
    BcmPcscfParam p = param(key, uTrue, 1, r.mBinds, 1, 1);
    std::unique_ptr<BcmPcscfCtxMgr> s(new BcmPcscfCtxMgr(&p));
    ASSERT_EQ(s->mIsValid, uTrue) << log.mText();
    EXPECT_TRUE(log.mHas("numBucket(" + std::to_string(r.mAsked) + ") numEnteryPerBucket(4)")) << log.mText();
    EXPECT_EQ(s->mPuidHashMgr->mShmVC[0]->mHead->mMaxBucketNum, r.mMade);
    EXPECT_EQ(s->mIPAssocHashMgr->mShmVC[0]->mHead->mMaxBucketNum, r.mMade);
    EXPECT_EQ(s->mIPAssocHashMgr->mGetMaxEleNum(), 4 * r.mMade);
    s.reset();
    // The only store on the key removes the segment when deleted.
    EXPECT_FALSE(segmentExists(key));  // alone: the segment goes
  }
}

// ---------------------------------------------------------------------------
// Instance 1 started first, instance 0 with replication.

// Polls a file until it holds `what` (the other process writes it).
bool fileHas(const std::string& path, const std::string& what, int timeoutMs) {
  // Re-reads the whole file every 20 ms. A timeout of 0 still gives at least one read.
  auto t0 = std::chrono::steady_clock::now();
  for (;;) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    if (ss.str().find(what) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(timeoutMs)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Sent through the pipe as raw bytes. mShmPtr is the child's mapping address, compared with the
// parent's. mLine carries the calling URI the child found.
struct ChildReport {
  char mOk;
  char* mShmPtr;
  char mLine[128];
};

TEST_F(BcmStore, InstanceOneStartedFirstWaitsAttachesAndChangesTheParentsCall) {
  const key_t key = mKeys.mNew();
  scfgtest::TempDir dir;
  const std::string childLog = dir.file("child.log");
  shmtest::Children kids;
  shmtest::Pipe up, down;
  const BcmPcscfParam childParam = param(key, uFalse);
  // A reservation of the segment's size made before the fork: instance 1
  // frees it and maps the store there, the parent keeps it, so the two
  // mappings lie at different addresses.
  xui64 sizes[bcmPShmTbl_max], offs[bcmPShmTbl_max];
  // The segment's full size is the tables plus the shared head.
  const size_t whole = BcmPcscfCtxMgr::sCalcLayout(childParam, sizes, offs) + sizeof(UShmHead);
  void* hole = mmap(nullptr, whole, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(hole, MAP_FAILED);
  // The parent unmaps its reservation when the test ends.
  std::shared_ptr<void> unmapHole(hole, [whole](void* h) { munmap(h, whole); });
  const pid_t child = kids.mFork([&]() {
    // The child logs to a file so that the parent can poll it for the wait and attach lines.
    snprintf(g_destFile, sizeof(g_destFile), "%s", childLog.c_str());
    g_logLev = L_FILE | L_MIN | L_MAJ;
    g_procMask = 0xFFFFFFFFu;
    munmap(hole, whole);  // the store maps into the hole the parent keeps filled
    BcmPcscfCtxMgr store(&childParam);
    // The child reports whether its store is valid and where it mapped the segment.
    ChildReport rep = {store.mIsValid == uTrue ? char(1) : char(0), store.mShmHandler->mShmPtr, ""};
    up.mSend(&rep, sizeof(rep));
    if (rep.mOk != 1) return 1;
    xi32 uid = 0;
    if (!down.mRecv(&uid, sizeof(uid))) return 2;
    BcmPCallCTX* call = nullptr;
    rep.mOk = 0;
    // The child looks up the call by the uid the parent sent, in cluster 2, copies its calling
    // URI, and writes back a changed called URI through its own mapping.
    if (store.mCallCtxMgr->mFind(kClust[1], uid, &call, nullptr) == uTrue) {
      snprintf(rep.mLine, sizeof(rep.mLine), "%s", call->mCallingURI);
      std::unique_ptr<BcmPCallCTX> changed(new BcmPCallCTX(*call));
      snprintf(changed->mCalledURI, sizeof(changed->mCalledURI), "sip:changed-by-1@b");
      rep.mOk = store.mCallCtxMgr->mModify(kClust[1], uid, changed.get(), nullptr) == uTrue ? 1 : 0;
    }
    up.mSend(&rep, sizeof(rep));
    // Blocks until the parent sends a byte, so the segment stays mapped while the parent checks.
    down.mRecvByte();  // keep the mapping until the parent is done
    return 0;
  });
  // Instance 1 waits for a segment that is not there yet.
  ASSERT_TRUE(fileHas(childLog, "Wait for shmKey", 20000));

  BkWorld* world = bkTestMainWorld();
  // An in-process gssb server on the site's port. The master store gets the gss entity, so its
  // table announcements and changes go there.
  GssbServer server(world);
  ASSERT_EQ(server.mListen(sPort, bkIPvModeV4), uTrue);
  GssEntity* gss = nullptr;
  ASSERT_EQ(gssAppInit(world, &gss), uTrue);
  BcmPcscfParam p = param(key, uTrue);
  p.mGssEntity = gss;
  ApTestLog log(L_MIN);
  std::unique_ptr<BcmPcscfCtxMgr> store(new BcmPcscfCtxMgr(&p));
  ASSERT_EQ(store->mIsValid, uTrue) << log.mText();
  // A valid store registers itself as the singleton.
  EXPECT_EQ(BcmPcscfCtxMgr::sInstance, store.get());
  EXPECT_TRUE(log.mHas("<mOpenShm> : Shared memory Open OK~~~ (master)"));
  EXPECT_TRUE(log.mHas("<mInitBindCtxMgr> : Binding Table for BindCtxMgr OK. key(")) << log.mText();
  EXPECT_TRUE(log.mHas("<mInitCallCtxMgr> : notifyFn(0x"));

  ChildReport rep;
  ASSERT_TRUE(up.mRecv(&rep, sizeof(rep)));
  ASSERT_EQ(rep.mOk, 1);
  // Both processes use one segment at different addresses, so records must be found by table and
  // uid rather than by pointer.
  EXPECT_NE(rep.mShmPtr, store->mShmHandler->mShmPtr);
  EXPECT_TRUE(fileHas(childLog, "<mOpenShm> : Shared memory Open OK~~~ (slave)", 0));
  EXPECT_TRUE(fileHas(childLog, "<mInitCallCtxMgr> : mCallCtxMgr Initialize Completed. tableId(", 0));
  EXPECT_TRUE(fileHas(childLog, "<mInitIPAssocHashMgr> : 1th ClustID[2]", 0));

  // One change in each table, each committed on its own.
  auto commit = [&](size_t wantMsgs) {
    ASSERT_EQ(gssAppCommit(gss), uTrue);
    ASSERT_TRUE(bkt::runUntil(world, [&] { return server.mMsgs.size() >= wantMsgs; }, 5000));
  };
  // The first message is the table announcement, and msgs starts counting after it.
  ASSERT_TRUE(bkt::runUntil(world, [&] { return gss->mCanSend() == uTrue && !server.mMsgs.empty(); }, 5000));
  size_t msgs = server.mMsgs.size();
  xi32 uid = 0;
  std::unique_ptr<BcmPCallCTX> c = callOf("sip:alice@a", "sip:bob@b");
  // mSet returns the stored record, or null on failure, and writes the new uid into uid.
  ASSERT_NE(store->mCallCtxMgr->mSet(kClust[1], &uid, c.get(), nullptr), nullptr) << errorData.string;
  commit(++msgs);
  std::unique_ptr<BcmPBindCTX> b(new BcmPBindCTX);
  memset(static_cast<void*>(b.get()), 0, sizeof(*b));
  xi32 bindUid = 0;
  ASSERT_NE(store->mBindCtxMgr->mSet(kClust[0], &bindUid, b.get(), nullptr), nullptr) << errorData.string;
  commit(++msgs);
  const std::string puid = "sip:" + std::string(40, 'p') + "@ims";
  BcmPPuid2Bind obj = {1, {0x77}};
  ASSERT_NE(store->mPuidHashMgr->mInsert(kClust[0], puid.data(), bcmPPuidKeyLen(puid.c_str()), &obj, nullptr,
                                         nullptr),
            nullptr)
      << errorData.string;
  commit(++msgs);
  std::unique_ptr<BcmPSubsCTX> sc(new BcmPSubsCTX);
  memset(static_cast<void*>(sc.get()), 0, sizeof(*sc));
  xi32 subsUid = 0;
  ASSERT_NE(store->mSubsCtxMgr->mSet(kClust[0], &subsUid, sc.get(), nullptr), nullptr) << errorData.string;
  commit(++msgs);
  BcmPIPAssocKey assocKey;
  // The key is built from the UE address and the remote address.
  bcmPMakeIPAssocKey(&assocKey, "10.0.0.1:5060", "10.9.9.9:5060");
  std::unique_ptr<BcmPIPAssocInfo> ai(new BcmPIPAssocInfo);
  memset(static_cast<void*>(ai.get()), 0, sizeof(*ai));
  ASSERT_NE(store->mIPAssocHashMgr->mInsert(kClust[1], &assocKey, sizeof(assocKey), ai.get(), nullptr, nullptr),
            nullptr)
      << errorData.string;
  commit(++msgs);

  // Instance 1 finds the call through its own mapping and changes it.
  ASSERT_TRUE(down.mSend(&uid, sizeof(uid)));
  ASSERT_TRUE(up.mRecv(&rep, sizeof(rep)));
  EXPECT_EQ(rep.mOk, 1);
  EXPECT_STREQ(rep.mLine, "sip:alice@a");
  BcmPCallCTX* seen = nullptr;
  // The parent sees the child's change through its own mapping, so both wrote the same segment.
  ASSERT_EQ(store->mCallCtxMgr->mFind(kClust[1], uid, &seen, nullptr), uTrue);
  EXPECT_STREQ(seen->mCalledURI, "sip:changed-by-1@b");

  // The server: the five tables of the segment, then each change once, the
  // IP-association hash under table id 0.
  std::vector<GssMsgTblInfo> tbls;
  std::map<std::tuple<xui32, xui32, xui32>, int> chg;  // (table, cluster, op) -> count
  for (const GssbServer::Msg& m : server.mMsgs) {
    // Keeps the table list of the last message that carried one.
    if (!m.mTbls.empty()) tbls = m.mTbls;
    for (const GenShmChgInfo& ci : m.mChgs) ++chg[std::make_tuple(ci.mTblId, ci.mClustId, xui32(ci.mOp))];
  }
  ASSERT_EQ(tbls.size(), 5u);
  // The server proved each announced table against the segment itself.
  int proved = 0;
  for (const std::string& l : server.mLines) {
    // Only the server's "TBL " lines report the check of an announced table.
    if (l.rfind("TBL ", 0) != 0) continue;
    EXPECT_NE(l.find(" ok"), std::string::npos) << l;
    ++proved;
  }
  EXPECT_GE(proved, 5);
  // Tables are announced in the store's table order. Each names the store's key, the whole segment
  // size and that table's offset.
  for (xui32 k = 0; k < bcmPShmTbl_max; ++k) {
    EXPECT_EQ(tbls[k].mShmKey, key);
    EXPECT_EQ(tbls[k].mShmSize, store->mShmHandler->mSize);
    EXPECT_EQ(static_cast<xui64>(tbls[k].mTblOffset), store->mShmOffset[k]);
  }
  // Each of the five changes arrives exactly once, under its table id and cluster. The
  // IP-association change arrives under id 0.
  const std::map<std::tuple<xui32, xui32, xui32>, int> want = {
      {std::make_tuple(xui32(mIds[bcmPShmTbl_call]), kClust[1], xui32(genShmOp_Set)), 1},
      {std::make_tuple(xui32(mIds[bcmPShmTbl_bind]), kClust[0], xui32(genShmOp_Set)), 1},
      {std::make_tuple(xui32(mIds[bcmPShmTbl_puid]), kClust[0], xui32(genShmOp_Set)), 1},
      {std::make_tuple(xui32(mIds[bcmPShmTbl_subs]), kClust[0], xui32(genShmOp_Set)), 1},
      {std::make_tuple(0u, kClust[1], xui32(genShmOp_Set)), 1},
  };
  EXPECT_EQ(chg, want);

  // Releases the child. Once both processes have left, the parent's delete removes the segment.
  down.mSendByte('x');
  EXPECT_EQ(kids.mWait(child), 0);
  store.reset();
  gssAppTerm(gss);
  EXPECT_FALSE(segmentExists(key));
}

// The S-CSCF creator announces its three shared tables and the I-CSCF
// creator its call table, each at its own offset in its own segment, and
// every change reaches the server once under its table id and cluster.
TEST_F(BcmStore, CscfCreatorsReplicateEachTableTheyGiveAnId) {
  const key_t keyS = mKeys.mNew(), keyI = mKeys.mNew();
  BkWorld* world = bkTestMainWorld();
  GssbServer server(world);
  ASSERT_EQ(server.mListen(sPort, bkIPvModeV4), uTrue);
  GssEntity* gss = nullptr;
  ASSERT_EQ(gssAppInit(world, &gss), uTrue);
  // Four fresh ids: three for the S-CSCF tables and one for the I-CSCF call table.
  const xi32 regId = mFrame->mAssignTblID(), callId = mFrame->mAssignTblID(), subsId = mFrame->mAssignTblID(),
             iCallId = mFrame->mAssignTblID();

  BcmScscfParam sp;
  memset(&sp, 0, sizeof(sp));
  sp.mMaxRegNum = 3;
  sp.mMaxCallNum = 2;
  sp.mMaxSubsNum = 40;
  sp.mShmKey = static_cast<xui32>(keyS);
  sp.mRegTblId = regId;
  sp.mCallTblId = callId;
  sp.mSubsTblId = subsId;
  sp.mClustNum = 2;
  sp.mClustIDs[0] = kClust[0];
  sp.mClustIDs[1] = kClust[1];
  sp.mIsMaster = uTrue;
  sp.mGssEntity = gss;
  BcmIcscfParam ip;
  memset(&ip, 0, sizeof(ip));
  ip.mMaxCallNum = 2;
  ip.mShmKey = static_cast<xui32>(keyI);
  // The I-CSCF registration table gets id 0, and wantTbls below lists no announcement for it.
  ip.mRegTblId = 0;
  ip.mCallTblId = iCallId;
  ip.mClustNum = 2;
  ip.mClustIDs[0] = kClust[0];
  ip.mClustIDs[1] = kClust[1];
  ip.mIsMaster = uTrue;
  ip.mGssEntity = gss;
  std::unique_ptr<BcmScscfCtxMgr> s(new BcmScscfCtxMgr(&sp));
  ASSERT_EQ(s->mIsValid, uTrue);
  std::unique_ptr<BcmIcscfCtxMgr> i(new BcmIcscfCtxMgr(&ip));
  ASSERT_EQ(i->mIsValid, uTrue);

  ASSERT_TRUE(bkt::runUntil(world, [&] { return gss->mCanSend() == uTrue && !server.mMsgs.empty(); }, 5000));
  size_t msgs = server.mMsgs.size();
  // Each commit expects one more message, and the loop runs until the server holds it.
  auto commit = [&]() {
    ASSERT_EQ(gssAppCommit(gss), uTrue);
    ++msgs;
    ASSERT_TRUE(bkt::runUntil(world, [&] { return server.mMsgs.size() >= msgs; }, 5000));
  };
  xi32 uid = 0;
  std::unique_ptr<BcmSRegCTX> reg(new BcmSRegCTX);
  memset(static_cast<void*>(reg.get()), 0, sizeof(*reg));
  ASSERT_NE(s->mRegMgr->mSet(kClust[0], &uid, reg.get(), nullptr), nullptr) << errorData.string;
  commit();
  std::unique_ptr<BcmSCallCTX> call(new BcmSCallCTX);
  memset(static_cast<void*>(call.get()), 0, sizeof(*call));
  ASSERT_NE(s->mCallMgr->mSet(kClust[1], &uid, call.get(), nullptr), nullptr) << errorData.string;
  commit();
  std::unique_ptr<BcmSSubsCTX> subs(new BcmSSubsCTX);
  memset(static_cast<void*>(subs.get()), 0, sizeof(*subs));
  const char puid[] = "sip:replicated@ims";
  snprintf(subs->mPUID, sizeof(subs->mPUID), "%s", puid);
  // The key length leaves out the terminating NUL.
  ASSERT_NE(s->mSubsMgr->mInsert(kClust[0], puid, sizeof(puid) - 1, subs.get(), nullptr, nullptr), nullptr)
      << errorData.string;
  commit();
  std::unique_ptr<BcmICallCTX> iCall(new BcmICallCTX);
  memset(static_cast<void*>(iCall.get()), 0, sizeof(*iCall));
  ASSERT_NE(i->mCallMgr->mSet(kClust[1], &uid, iCall.get(), nullptr), nullptr) << errorData.string;
  commit();

  // Announced tables by (key, offset) with the segment size they gave.
  std::map<std::pair<xui32, xui64>, xui64> tbls;
  std::map<std::tuple<xui32, xui32, xui32>, int> chg;  // (table, cluster, op) -> count
  for (const GssbServer::Msg& m : server.mMsgs) {
    for (const GssMsgTblInfo& t : m.mTbls)
      tbls[std::make_pair(xui32(t.mShmKey), static_cast<xui64>(t.mTblOffset))] = t.mShmSize;
    for (const GenShmChgInfo& ci : m.mChgs) ++chg[std::make_tuple(ci.mTblId, ci.mClustId, xui32(ci.mOp))];
  }
  const std::map<std::pair<xui32, xui64>, xui64> wantTbls = {
      {std::make_pair(xui32(keyS), xui64(s->mRegMgrOffset)), s->mShmHandler->mSize},
      {std::make_pair(xui32(keyS), xui64(s->mCallMgrOffset)), s->mShmHandler->mSize},
      {std::make_pair(xui32(keyS), xui64(s->mSubsMgrOffset)), s->mShmHandler->mSize},
      {std::make_pair(xui32(keyI), xui64(i->mCallMgrOffset)), i->mShmHandler->mSize},
  };
  EXPECT_EQ(tbls, wantTbls);
  int proved = 0;
  for (const std::string& l : server.mLines) {
    if (l.rfind("TBL ", 0) != 0) continue;
    EXPECT_NE(l.find(" ok"), std::string::npos) << l;
    ++proved;
  }
  EXPECT_GE(proved, 4);
  const std::map<std::tuple<xui32, xui32, xui32>, int> want = {
      {std::make_tuple(xui32(regId), kClust[0], xui32(genShmOp_Set)), 1},
      {std::make_tuple(xui32(callId), kClust[1], xui32(genShmOp_Set)), 1},
      {std::make_tuple(xui32(subsId), kClust[0], xui32(genShmOp_Set)), 1},
      {std::make_tuple(xui32(iCallId), kClust[1], xui32(genShmOp_Set)), 1},
  };
  EXPECT_EQ(chg, want);

  // Each creator alone on its key removes its segment when deleted.
  s.reset();
  i.reset();
  gssAppTerm(gss);
  EXPECT_FALSE(segmentExists(keyS));
  EXPECT_FALSE(segmentExists(keyI));
}

// ---------------------------------------------------------------------------
// Waits and refusals.

TEST_F(BcmStore, WaitsEndAtTheRetryLimitWhateverTheLogLevel) {
  // With a limit of 1, each wait gives up after its second try, logged as count(2/1).
  BcmPcscfCtxMgr::sMaxRetryCnt = 1;
  const key_t key = mKeys.mNew();
  // A segment of the store's size whose tables were never formatted (a
  // creator that died while formatting).
  BcmPcscfParam p = param(key, uTrue);
  xui64 size[bcmPShmTbl_max], off[bcmPShmTbl_max];
  // blank keeps the segment mapped for the whole test, so no store here is the last one out.
  UShmHandler blank;
  ASSERT_EQ(blank.mOpen(key, BcmPcscfCtxMgr::sCalcLayout(p, size, off), uTrue), uTrue);
  struct Row {
    const char* mName;
    Boolean mMaster;
    xui32 mLev;
  };
  const Row rows[] = {
      {"instance 1", uFalse, L_MIN},
      {"instance 0 finding a half-formatted segment", uTrue, L_MIN},
      {"log off", uFalse, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mName);
    ApTestLog log(r.mLev);
    p.mIsMaster = r.mMaster;
    // A master that finds the segment already there opens it as a slave and waits for formatting,
    // like instance 1.
    std::unique_ptr<BcmPcscfCtxMgr> s(new BcmPcscfCtxMgr(&p));
    EXPECT_EQ(s->mIsValid, uFalse);
    EXPECT_EQ(BcmPcscfCtxMgr::sInstance, nullptr);
    if (r.mLev != 0) {
      EXPECT_TRUE(log.mHas("<mOpenShm> : Shared memory Open OK~~~ (slave)"));
      // The wait logs once per try, so a limit of 1 gives two lines before the timeout.
      EXPECT_EQ(log.mCount("<mInitCallCtxMgr> : Wait for Initialize. count("), 2) << log.mText();
      EXPECT_TRUE(log.mHas("count(2/1) err(<mChkInitCompleted> mInit is NOT Completed)"));
      EXPECT_TRUE(log.mHas("<mInitCallCtxMgr> mCallCtxMgr Initialize fail. (polling timeout)"));
      EXPECT_TRUE(log.mHas("<mInitShm> : mInitCallCtxMgr(0) fail"));
      EXPECT_TRUE(log.mHas("<mInit> : InitShm() fail"));
      EXPECT_TRUE(log.mHas("<BcmPcscfCtxMgr> : mInit() fail"));
      EXPECT_FALSE(log.mHas("mInitBindCtxMgr"));  // later tables untouched
    }
    s.reset();
    // The failed store detaches, and blank still holds the segment.
    EXPECT_TRUE(segmentExists(key));  // another process maps it
  }
}

TEST_F(BcmStore, AnotherTableIdKeepsWaitingAndMinusOneTakesAny) {
  const key_t key = mKeys.mNew();
  BcmPcscfParam p = param(key, uTrue);
  // The master formats the segment, and sInstance is then cleared so the next store's registration
  // stands on its own.
  std::unique_ptr<BcmPcscfCtxMgr> master(new BcmPcscfCtxMgr(&p));
  ASSERT_EQ(master->mIsValid, uTrue);
  BcmPcscfCtxMgr::sInstance = nullptr;
  BcmPcscfCtxMgr::sMaxRetryCnt = 1;
  {
    ApTestLog log(L_MIN);
    BcmPcscfParam other = param(key, uFalse);
    // A subscription table id different from the one the master formatted with. The slave waits
    // and reports both ids until the limit.
    other.mTblId[bcmPShmTbl_subs] = mIds[bcmPShmTbl_subs] + 100;
    std::unique_ptr<BcmPcscfCtxMgr> s(new BcmPcscfCtxMgr(&other));
    EXPECT_EQ(s->mIsValid, uFalse);
    char want[160];
    snprintf(want, sizeof(want),
             "<mInitSubsCtxMgr> : Wait for Initialize. count(2/1) err(<mChkInitCompleted> Inputed tblId(%d) is "
             "invalid.(MyID:%d))",
             other.mTblId[bcmPShmTbl_subs], mIds[bcmPShmTbl_subs]);
    EXPECT_TRUE(log.mHas(want)) << log.mText();
    EXPECT_TRUE(log.mHas("<mInitSubsCtxMgr> mSubsCtxMgr Initialize fail. (polling timeout)"));
    // maxPuidNum(6) is two per binding of the three.
    EXPECT_TRUE(log.mHas("<mInitPuidHashMgr> : mPuidHashMgr->mChgNtfyUser() OK. maxPuidNum(6)  TableId("));
  }
  {
    ApTestLog log(L_MIN);
    BcmPcscfParam any = param(key, uFalse);
    // A table id of -1 accepts whatever id the segment was formatted with, and registers no notify
    // function.
    for (xi32& id : any.mTblId) id = -1;
    std::unique_ptr<BcmPcscfCtxMgr> s(new BcmPcscfCtxMgr(&any));
    EXPECT_EQ(s->mIsValid, uTrue) << log.mText();
    EXPECT_TRUE(log.mHas("<mInitCallCtxMgr> : notifyFn((nil))"));
    EXPECT_TRUE(log.mHas("<mInitCallCtxMgr> : mCallCtxMgr->mChgNtfyUser() OK. CallNum(4) TableId(-1) ClustNum(2) "
                         "userNtfyFn(0)"));
  }
  master.reset();
  EXPECT_FALSE(segmentExists(key));
}

TEST_F(BcmStore, SegmentOfAnotherSizeIsRefused) {
  const key_t key = mKeys.mNew();
  BcmPcscfParam p = param(key, uTrue);
  std::unique_ptr<BcmPcscfCtxMgr> running(new BcmPcscfCtxMgr(&p));
  ASSERT_EQ(running->mIsValid, uTrue);
  BcmPcscfCtxMgr::sInstance = nullptr;
  ApTestLog log(L_MIN);
  BcmPcscfCtxMgr::sMaxRetryCnt = 1;
  // One call fewer: the segment is found and its stamped size refused.
  BcmPcscfParam changed = param(key, uFalse, 3);
  std::unique_ptr<BcmPcscfCtxMgr> s(new BcmPcscfCtxMgr(&changed));
  EXPECT_EQ(s->mIsValid, uFalse);
  EXPECT_EQ(BcmPcscfCtxMgr::sInstance, nullptr);
  char want[128];
  snprintf(want, sizeof(want), "<mOpenShm> : Open shared memory fail. key(0x%08x) size(", static_cast<unsigned>(key));
  EXPECT_TRUE(log.mHas(want)) << log.mText();
  EXPECT_TRUE(log.mHas(") isMaster(0)"));
  EXPECT_TRUE(log.mHas("<mInit> : OpenShm() fail"));
  s.reset();
  // The running store is untouched.
  std::unique_ptr<BcmPCallCTX> c = callOf("sip:a@x", "sip:b@y");
  xi32 uid = 0;
  // The running store can still add a call, so the refused open changed nothing in its segment.
  EXPECT_NE(running->mCallCtxMgr->mSet(kClust[0], &uid, c.get(), nullptr), nullptr) << errorData.string;
}


// ---------------------------------------------------------------------------
// Restarts and leaving.

TEST_F(BcmStore, RestartedMasterLogsSlaveAndKeepsItsContexts) {
  const key_t key = mKeys.mNew();
  const BcmPcscfParam p = param(key, uTrue);
  shmtest::Children kids;
  // The first run: formats, fills and ends without deleting its store.
  const pid_t first = kids.mFork([&]() {
    // Never deleted, so the segment outlives this process when it exits.
    BcmPcscfCtxMgr* s = new BcmPcscfCtxMgr(&p);
    if (s->mIsValid != uTrue) return 1;
    std::unique_ptr<BcmPCallCTX> c = callOf("sip:kept@a", "sip:kept@b");
    xi32 uid = 0;
    // Stores the call at uid 3 given outright. The binding below gets the first free uid, 1.
    if (s->mCallCtxMgr->mSet(kClust[0], 3, c.get(), nullptr) == nullptr) return 2;
    std::unique_ptr<BcmPBindCTX> b(new BcmPBindCTX);
    memset(static_cast<void*>(b.get()), 0, sizeof(*b));
    snprintf(b->mAor, sizeof(b->mAor), "sip:aor@ims");
    if (s->mBindCtxMgr->mSet(kClust[1], &uid, b.get(), nullptr) == nullptr) return 3;
    std::unique_ptr<BcmPSubsCTX> sc(new BcmPSubsCTX);
    memset(static_cast<void*>(sc.get()), 0, sizeof(*sc));
    snprintf(sc->mEvent, sizeof(sc->mEvent), "reg");
    if (s->mSubsCtxMgr->mSet(kClust[1], 2, sc.get(), nullptr) == nullptr) return 4;
    return 0;
  });
  ASSERT_EQ(kids.mWait(first), 0);
  ASSERT_TRUE(segmentExists(key));

  ApTestLog log(L_MIN);
  // Although it is a master, it finds the formatted segment, opens it as a slave and reads the
  // first run's records as they were.
  std::unique_ptr<BcmPcscfCtxMgr> s(new BcmPcscfCtxMgr(&p));
  ASSERT_EQ(s->mIsValid, uTrue) << log.mText();
  EXPECT_TRUE(log.mHas("<mOpenShm> : Shared memory Open OK~~~ (slave)"));
  EXPECT_TRUE(log.mHas("<mInitCallCtxMgr> : mCallCtxMgr Initialize Completed. tableId("));
  EXPECT_FALSE(log.mHas("->mInit() OK"));  // nothing formatted again
  BcmPCallCTX* c = nullptr;
  ASSERT_EQ(s->mCallCtxMgr->mFind(kClust[0], 3, &c, nullptr), uTrue);
  EXPECT_STREQ(c->mCallingURI, "sip:kept@a");
  BcmPBindCTX* b = nullptr;
  ASSERT_EQ(s->mBindCtxMgr->mFind(kClust[1], 1, &b, nullptr), uTrue);
  EXPECT_STREQ(b->mAor, "sip:aor@ims");
  BcmPSubsCTX* sc = nullptr;
  ASSERT_EQ(s->mSubsCtxMgr->mFind(kClust[1], 2, &sc, nullptr), uTrue);
  EXPECT_STREQ(sc->mEvent, "reg");
  s.reset();
  // This store is the only one left, so deleting it removes the segment.
  EXPECT_FALSE(segmentExists(key));
}

// Instance 0 leaves while instance 1 runs: the segment and its locks stay;
// instance 1 goes on locking and changing; a new instance 0 takes the
// store over; the last one out removes it.
TEST_F(BcmStore, LeavingWhileAnotherInstanceRunsOnlyDetaches) {
  const key_t key = mKeys.mNew();
  BcmPcscfParam p = param(key, uTrue);
  // Forked before instance 0 maps anything, so that the child holds only
  // the mapping of its own store.
  shmtest::Children kids;
  shmtest::Pipe up, down;
  const BcmPcscfParam oneParam = param(key, uFalse);
  // Instance 1 waits inside its constructor until instance 0 has formatted the segment.
  const pid_t one = kids.mFork([&]() {
    BcmPcscfCtxMgr* s = new BcmPcscfCtxMgr(&oneParam);
    char ok = s->mIsValid == uTrue ? 1 : 0;
    up.mSend(&ok, 1);
    if (ok != 1) return 1;
    down.mRecvByte();  // instance 0 has left
    std::unique_ptr<BcmPCallCTX> c = callOf("sip:after@a", "sip:after@b");
    xi32 uid = 0;
    // Changes take the part locks instance 0 made.
    ok = s->mCallCtxMgr->mSet(kClust[1], &uid, c.get(), nullptr) != nullptr && uid == 1 &&
                 s->mCallCtxMgr->mModify(kClust[1], uid, c.get(), nullptr) == uTrue &&
                 s->mCallCtxMgr->mMutexLock(kClust[0]) == uTrue && s->mCallCtxMgr->mMutexUnlock(kClust[0]) == uTrue
             ? 1
             : 0;
    up.mSend(&ok, 1);
    down.mRecvByte();  // the new instance 0 has looked
    delete s;          // the last one out
    return 0;
  });
  std::unique_ptr<BcmPcscfCtxMgr> zero(new BcmPcscfCtxMgr(&p));
  ASSERT_EQ(zero->mIsValid, uTrue);
  // Cleared so that the later new instance 0 registers afresh.
  BcmPcscfCtxMgr::sInstance = nullptr;
  ASSERT_EQ(up.mRecvByte(), 1);

  ApTestLog log(L_MIN | L_MAJ);
  // Instance 1 still maps the segment, so instance 0 only detaches and logs that the store is left
  // to the others.
  zero.reset();
  EXPECT_TRUE(segmentExists(key));
  EXPECT_TRUE(log.mHas("left to the others")) << log.mText();
  ASSERT_TRUE(down.mSendByte('g'));
  ASSERT_EQ(up.mRecvByte(), 1);

  // The new instance 0 finds the segment and attaches as a slave, then reads instance 1's call.
  zero.reset(new BcmPcscfCtxMgr(&p));
  ASSERT_EQ(zero->mIsValid, uTrue);
  EXPECT_TRUE(log.mHas("<mOpenShm> : Shared memory Open OK~~~ (slave)"));
  BcmPCallCTX* c = nullptr;
  ASSERT_EQ(zero->mCallCtxMgr->mFind(kClust[1], 1, &c, nullptr), uTrue);
  EXPECT_STREQ(c->mCallingURI, "sip:after@a");
  zero.reset();  // instance 1 still maps it
  EXPECT_TRUE(segmentExists(key));
  ASSERT_TRUE(down.mSendByte('g'));
  EXPECT_EQ(kids.mWait(one), 0);
  // Instance 1's delete was the last detach, so the segment is gone.
  EXPECT_FALSE(segmentExists(key));
}

// ---------------------------------------------------------------------------
// The viewer.

TEST_F(BcmStore, ViewerAttachesToTheRunningStoreAndRegistersNothing) {
  // The running P-CSCF, sized as the viewer sizes itself.
  BcmCapaFactor fc;
  BcmCapaInfo capa;
  memset(&fc, 0, sizeof(fc));
  memset(&capa, 0, sizeof(capa));
  // Capacities computed from the site's parameters, as the viewer computes them. The running store
  // uses the same sizes, since a store of another size is refused.
  bcmUtilGetCapaFactor(&fc, SysType_pcscf);
  bcmUtilCalCapaInfo(fc, &capa);
  ASSERT_GT(capa.mMaxCallNum, 0u);
  ASSERT_LT(capa.mMaxCallNum, 100u);
  BcmPcscfCtxMgr::sMaxRetryCnt = 1;
  {
    ApTestLog log(L_MIN);
    // With no segment on the site key, the viewer's store fails after its single retry and leaves
    // no singleton.
    EXPECT_EQ(bcmPcscfCTXOpen(), uFalse);  // nothing running yet
    EXPECT_TRUE(log.mHas("<bcmPcscfCTXOpen> : new BcmPcscfCtxMgr() fail"));
    EXPECT_EQ(BcmPcscfCtxMgr::sInstance, nullptr);
  }
  BcmPcscfParam p = param(sKey, uTrue, capa.mMaxCallNum, capa.mMaxBindNum, capa.mMaxSubsNum);
  std::unique_ptr<BcmPcscfCtxMgr> running(new BcmPcscfCtxMgr(&p));
  ASSERT_EQ(running->mIsValid, uTrue);
  std::unique_ptr<BcmPCallCTX> c = callOf("sip:seen@a", "sip:seen@b");
  // A call stored at uid 2 in cluster 2, for the viewer to find.
  ASSERT_NE(running->mCallCtxMgr->mSet(kClust[1], 2, c.get(), nullptr), nullptr);
  // Cleared so that bcmPcscfCTXOpen builds its own store instead of reporting one already open.
  BcmPcscfCtxMgr::sInstance = nullptr;

  ApTestLog log(L_MIN);
  ASSERT_EQ(bcmPcscfCTXOpen(), uTrue) << log.mText();
  EXPECT_TRUE(log.mHas("<bcmPcscfCTXOpen> : new BcmPcscfCtxMgr() OK"));
  BcmPcscfCtxMgr* v = BcmPcscfCtxMgr::sInstance;
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v, running.get());
  // The viewer opens as a slave with no gss entity, a default transaction table, and table ids of
  // -1 that accept whatever ids the store has. It takes both clusters from the topology.
  EXPECT_EQ(v->mParam.mIsMaster, uFalse);
  EXPECT_EQ(v->mParam.mGssEntity, nullptr);
  EXPECT_EQ(v->mParam.mInitTrsNum, 0u);
  for (xi32 id : v->mParam.mTblId) EXPECT_EQ(id, -1);
  ASSERT_EQ(v->mParam.mClustNum, 2u);
  EXPECT_FALSE(log.mHas("Table OK."));  // no registration
  EXPECT_FALSE(log.mHas("->mInit() OK"));  // no format
  for (xui32 i = 0; i < 2; ++i) {
    // With ids of -1, no change notify function is registered, so the viewer sends nothing to
    // replication.
    EXPECT_EQ(v->mCallCtxMgr->mShmVC[i]->mShmChgNtfyFn, nullptr);
    EXPECT_EQ(v->mIPAssocHashMgr->mShmVC[i]->mShmChgNtfyFn, nullptr);
  }
  BcmPCallCTX* seen = nullptr;
  ASSERT_EQ(v->mCallCtxMgr->mFind(kClust[1], 2, &seen, nullptr), uTrue);
  EXPECT_STREQ(seen->mCallingURI, "sip:seen@a");
  EXPECT_EQ(v->mTrCtxMgr->mMaxBucketNum, 128u);
  // A second open while sInstance is set returns true without building another store.
  EXPECT_EQ(bcmPcscfCTXOpen(), uTrue);
  EXPECT_TRUE(log.mHas("<bcmPcscfCTXOpen> :Already BCM_PCSCF_CTX_MGR is Opened"));
  delete v;
  // The running store still maps the segment, so deleting the viewer leaves it in place.
  EXPECT_TRUE(segmentExists(sKey));
  running.reset();
  EXPECT_FALSE(segmentExists(sKey));
}

// ---------------------------------------------------------------------------
// The transaction table and the call-context lookup.

TEST_F(BcmStore, TransactionTableOfTheStore) {
  const key_t key = mKeys.mNew();
  ApTestLog log(L_MIN | L_CRIT);
  BcmPcscfParam p = param(key, uTrue);
  std::unique_ptr<BcmPcscfCtxMgr> s(new BcmPcscfCtxMgr(&p));
  ASSERT_EQ(s->mIsValid, uTrue);
  BcmPTrCtxMgr* t = s->mTrCtxMgr;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->mMaxBucketNum, 128u);
  EXPECT_EQ(t->mGrowNum, 128u);
  // Uids start at 1; uid 0 is never handed out.
  EXPECT_EQ(t->mMinBucketIndex, 1);
  EXPECT_STREQ(t->mLable, "STANDALONE-TRANSACTION");
  // The store passes itself as the table's user pointer.
  EXPECT_EQ(t->mUserPtr, s.get());
  auto take = [&]() {
    xi32 uid = -1;
    BcmPTrCTX* rec = nullptr;
    EXPECT_EQ(t->mPreSet(&uid, &rec, nullptr, nullptr), uTrue) << errorData.string;
    return uid;
  };
  for (xi32 want = 1; want <= 10; ++want) EXPECT_EQ(take(), want);
  ASSERT_EQ(t->mReset(5), uTrue);
  // Freed uid 5 is not taken again at once; the search moves on to 11.
  EXPECT_EQ(take(), 11);
  while (t->mGetHoldEntryNum() < 128) take();
  EXPECT_FALSE(log.mHas("[GROW]"));
  EXPECT_EQ(take(), 129);
  EXPECT_TRUE(log.mHas("[GROW] BcmPTrCtxMgr (128) -> (256)")) << log.mText();
  s.reset();

  // A size of its own, and growth by as much.
  p.mInitTrsNum = 6;
  s.reset(new BcmPcscfCtxMgr(&p));
  ASSERT_EQ(s->mIsValid, uTrue);
  EXPECT_EQ(s->mTrCtxMgr->mMaxBucketNum, 6u);
  EXPECT_EQ(s->mTrCtxMgr->mGrowNum, 6u);
  s.reset();
  // Cleared so that the check after the failing construction sees only what that construction did.
  BcmPcscfCtxMgr::sInstance = nullptr;

  // A table that cannot be built fails the store; it is never used.
  p.mInitTrsNum = 0x80000000u;
  s.reset(new BcmPcscfCtxMgr(&p));
  EXPECT_EQ(s->mIsValid, uFalse);
  // The failed table is not kept, so no pointer to a half-built table is left.
  EXPECT_EQ(s->mTrCtxMgr, nullptr);
  EXPECT_EQ(BcmPcscfCtxMgr::sInstance, nullptr);
  EXPECT_TRUE(log.mHas("<mInit> : InitTrCtxMgr() fail")) << log.mText();
  EXPECT_TRUE(log.mHas("<BcmPcscfCtxMgr> : mInit() fail"));
  s.reset();
  // The failed store still removes the segment it created.
  EXPECT_FALSE(segmentExists(key));
}

TEST_F(BcmStore, CallContextInformationComparesClusterAndSlotOnly) {
  const key_t key = mKeys.mNew();
  ApTestLog log(L_MIN);
  // The system type makes bcmCtxGetInfo look in the P-CSCF call table.
  mFrame->mSysType = SysType_pcscf;
  BcmPcscfParam p = param(key, uTrue);
  std::unique_ptr<BcmPcscfCtxMgr> s(new BcmPcscfCtxMgr(&p));
  ASSERT_EQ(s->mIsValid, uTrue);
  std::unique_ptr<BcmPCallCTX> c = callOf("sip:first@a", "sip:first@b");
  xi32 uid = 0;
  BcmPCallCTX* rec = s->mCallCtxMgr->mSet(kClust[1], &uid, c.get(), nullptr);
  ASSERT_NE(rec, nullptr);
  // The id is built from the call type, cluster 2, 0, the uid and 100.
  const BcmBcsmId id = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, kClust[1], 0, uid, 100);
  BcmCtxInfo info;
  ASSERT_EQ(bcmCtxGetInfo(id, &info), uTrue) << log.mText();
  EXPECT_EQ(info.mCallingURI, rec->mCallingURI);  // into the record, not a copy
  EXPECT_EQ(info.mCalledURI, rec->mCalledURI);
  EXPECT_EQ(info.mLocalSDP, rec->mLocalSdp);
  EXPECT_STREQ(info.mLocalSDP, "v=0 sip:first@a");

  // The slot re-used by another call: the old id finds the new occupant.
  ASSERT_EQ(s->mCallCtxMgr->mReset(kClust[1], uid), uTrue);
  // After the reset the slot is empty, and the lookup fails with a log line naming the cluster and
  // uid.
  EXPECT_EQ(bcmCtxGetInfo(id, &info), uFalse);
  char want[96];
  snprintf(want, sizeof(want), "<bcmCtxGetInfo> : BCM_PCSCF_CALL_CTX->mFind(%u,%d) fail. err(", kClust[1], uid);
  EXPECT_TRUE(log.mHas(want)) << log.mText();
  c = callOf("sip:second@a", "sip:second@b");
  ASSERT_NE(s->mCallCtxMgr->mSet(kClust[1], uid, c.get(), nullptr), nullptr);
  // The old id finds the new call in the same slot, so the 100 in the id is not compared.
  ASSERT_EQ(bcmCtxGetInfo(id, &info), uTrue);
  EXPECT_STREQ(info.mCallingURI, "sip:second@a");
  // A cluster the store does not serve.
  EXPECT_EQ(bcmCtxGetInfo(bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 9, 0, uid, 100), &info), uFalse);
  EXPECT_TRUE(log.mHas("<bcmCtxGetInfo> : BCM_PCSCF_CALL_CTX->mFind(9,"));
}

}  // namespace
