// Binding persistence end to end: this process is TORQ instance 0 on the
// one-host site of DbSiteUtil.h, with dbrm as "DBRM" applying the shadow
// copies to the SQLite file that one tools/dbsrv serves; the binding table
// is created through the database layer and read back with mSelect. The
// bindings live in a real store segment (private key, cluster 1).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "DbSiteUtil.h"
#include "ShmTestUtil.h"
#include "TBL_PREG_BINDING.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "XdiApp.h"
#include "XdiConn.h"
#include "XdiDbUtil.h"
#include "XdiVuvuzure.h"

namespace {

using dbsite::field;
using dbsite::hex;
using scfgtest::LogCapture;

constexpr xui8 kVc = 1;

// The binding's binary fields reach its row by assignment, which need not
// carry their holes, so what comes back is compared with the binding member
// by member (a host text over its whole array).
bool sameAddr(const SipAddress& a, const SipAddress& b) {
  return a.mHost.mType == b.mHost.mType && memcmp(a.mHost.mValue, b.mHost.mValue, sizeof(a.mHost.mValue)) == 0 &&
         a.mPort == b.mPort;
}
static_assert(sizeof(BcmPBindFlags) == 8, "a new flag of BcmPBindFlags belongs in sameFlags");
bool sameFlags(const BcmPBindFlags& a, const BcmPBindFlags& b) {
  return a.mAorInAssocURI == b.mAorInAssocURI && a.mIns2SipLD == b.mIns2SipLD && a.mIsVDNRegi == b.mIsVDNRegi &&
         a.mRegistered == b.mRegistered && a.mIsSynced == b.mIsSynced && a.mLoadFromBackup == b.mLoadFromBackup &&
         a.mNotiReg2Sld == b.mNotiReg2Sld && a.mQmAuthed == b.mQmAuthed && a.mIsTrc == b.mIsTrc &&
         a.mReserved == b.mReserved;
}

class TorqShadow : public ::testing::Test {
 protected:
  void SetUp() override {
    mDbFile = mSite.mDir.file("bind.db");
    const int port = bkt::freePort();
    ASSERT_TRUE(mSrv.start("127.0.0.1", port, &mSite.mDir, {"sql=" + mDbFile}));
    const std::string params = "param DB_IP_VERSION IPv4\nparam DB_USER_ID torq\nparam DB_USER_PASSWD secret\n"
                               "param DB_SYS_ID sys\nparam DB_SYS_PASSWD manager\nparam DB_HOST1 127.0.0.1\n"
                               "param DB_HOST2 127.0.0.1\nparam DB_PORT " +
                               std::to_string(port) + "\n";
    mSite.mDbrmMore = {"-s", mDbFile};
    ASSERT_TRUE(mSite.start(false, true, params));
    gXdiConn = XdiConn();
    gAutoCommitFlag = uTrue;
    ASSERT_EQ(gXdiConn.mSetup(), uTrue);
    ASSERT_EQ(xdiVuvuzureReconnect(uFalse), xdiRtn_SUCCESS);
    mTbl.reset(new TBL_PREG_BINDING);
    g_TorqMain.mBindTbl = mTbl.get();
    // No replication here: created, but reported as not replicated.
    ASSERT_EQ(mTbl->mCreateTable(kVc), xdiRtn_NOT_EXIST);

    BcmPcscfCtxMgr::sInstance = nullptr;
    BcmPcscfParam p;
    memset(&p, 0, sizeof(p));
    p.mMaxBindNum = 4;
    p.mMaxSubsNum = 1;
    p.mMaxCallNum = 1;
    p.mShmKey = static_cast<xui32>(mKeys.mNew());
    for (xi32& id : p.mTblId) id = -1;
    p.mClustNum = 1;
    p.mClustIDs[0] = kVc;
    p.mIsMaster = uTrue;
    mStore.reset(new BcmPcscfCtxMgr(&p));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    mFrame = bcmTestFrame();
    mFrame->mWithDBRM = uTrue;
    mFrame->mSetClust(0, kVc, haStatus_ACTIVE);

    ASSERT_EQ(xdiConnectShadow(mSite.mIpc, ipcPhAddr(mSite.mIpc->mMyPhID.mHostID, dbsite::kDbrm, 0)),
              xdiRtn_SUCCESS);
    ASSERT_TRUE(mSite.shadowUp(1));
    torqInitShadowFn();
    ASSERT_TRUE(applied(1));
  }
  void TearDown() override {
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    g_TorqMain.mBindTbl = nullptr;
    xdiVuvuzureDisconnect();
    bcmTestFrame();
  }
  // dbrm has applied n messages (each answered "apply n=N ...").
  bool applied(size_t n) {
    return mSite.run([&] { return mSite.mDbrm.count("apply n=") >= n; }, 8000);
  }
  std::vector<std::string> recordLines(const std::string& prefix) {
    std::vector<std::string> out;
    std::ifstream in(mSite.mRecord);
    for (std::string l; std::getline(in, l);)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  BcmPBindCTX_* newBinding(const char* aor) {
    BcmPBindCTX_* b = nullptr;
    EXPECT_EQ(torqAllocBindCtx(kVc, 0, &b), uTrue);
    if (b == nullptr) return nullptr;
    snprintf(b->mAor, sizeof(b->mAor), "%s", aor);
    snprintf(b->mSipCallId, sizeof(b->mSipCallId), "cid-%s", aor);
    b->mUEAddr.mHost.mType = sipHostType_IPv4;
    snprintf(b->mUEAddr.mHost.mValue, sizeof(b->mUEAddr.mHost.mValue), "10.1.1.%d", bcmUtilGetUId(b->mBindId));
    b->mUEAddr.mPort = 5060;
    b->mRmtAddr = b->mUEAddr;
    b->mExpires = 600;
    b->mBindState = bcmPRegState_Registered;
    b->mBindTime.mLastRegiTime.tv_sec = 1700000001;
    return b;
  }

  dbsite::Site mSite;
  xdidb::DbServer mSrv;
  std::string mDbFile;
  shmtest::KeyGuard mKeys;
  std::unique_ptr<TBL_PREG_BINDING> mTbl;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  BcmTestFrame* mFrame = nullptr;
};

// The messages as dbrm reads them: the create with its columns, insert,
// update and delete; an update carries the updated binding's own key in its
// data even right after another binding's insert.
TEST_F(TorqShadow, MessagesOfEachMode) {
  std::vector<std::string> r = recordLines("DB_rqExecSql ");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(field(r[0], "len"), "3608");
  EXPECT_EQ(field(r[0], "tbl"), "\"TBL_PREG_BINDING_1\"");
  EXPECT_EQ(recordLines("  meta ").at(0), "  meta tblName=\"TBL_PREG_BINDING_1\" rowMaxCnt=4 rowSize=2728 colCnt=23");
  const std::vector<std::string> cols = recordLines("  col ");
  ASSERT_EQ(cols.size(), 23u);
  EXPECT_EQ(cols[0], "  col 0 name=\"VCID\" type=4 size=1 offset=0 key=16");
  EXPECT_EQ(cols[2], "  col 2 name=\"mBindId\" type=10 size=8 offset=8 key=1");
  EXPECT_EQ(cols[11], "  col 11 name=\"mUEAddr\" type=15 size=153 offset=920 key=0");
  EXPECT_EQ(cols[22], "  col 22 name=\"mBindTime\" type=15 size=65 offset=2659 key=0");

  BcmPBindCTX_* a = newBinding("sip:a@ims.test");
  BcmPBindCTX_* b = newBinding("sip:b@ims.test");
  ASSERT_NE(b, nullptr);
  torqSyncBindCtx(a, TORQ_SYNC_INSERT);
  torqSyncBindCtx(b, TORQ_SYNC_INSERT);
  torqSyncBindCtx(a, TORQ_SYNC_UPDATE);
  torqSyncBindCtx(a, TORQ_SYNC_DELETE);
  ASSERT_TRUE(applied(5));
  r = recordLines("DB_rqExecSql ");
  ASSERT_EQ(r.size(), 5u);
  const xui32 aRow = static_cast<xui32>(bcmUtilGetUId(a->mBindId));
  struct Want {
    const char* cmd;
    const char* len;
    xui32 rowid;
  } want[] = {{"1", "2884", aRow}, {"1", "2884", static_cast<xui32>(bcmUtilGetUId(b->mBindId))},
              {"2", "2884", aRow}, {"3", "156", aRow}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(field(r[i + 1], "cmd"), want[i].cmd);
    EXPECT_EQ(field(r[i + 1], "len"), want[i].len);
    EXPECT_EQ(field(r[i + 1], "vcid"), "1");
    EXPECT_EQ(field(r[i + 1], "rowid"), std::to_string(want[i].rowid));
  }
  // The update's data: A's row id at 4 and A's binding id at 8.
  const std::string data = field(r[3], "data");
  EXPECT_EQ(data.substr(8, 8), hex(&aRow, 4));
  const BcmBcsmId aId = a->mBindId;
  EXPECT_EQ(data.substr(16, 16), hex(&aId, 8));
  EXPECT_EQ(field(r[4], "dataLen"), "0");
  EXPECT_EQ(a->mFlags.mIsSynced, 0u);
  // Every change applied: B's row alone is left.
  EXPECT_EQ(mSite.mDbrm.count(" err "), 0u);
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, ""), 1);
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, "mBindId = %lu", b->mBindId), 1);
}

// A binding synced with mode 1 reads back through the database layer with
// identical hex columns; mode 3 rewrites a synced binding only; mode 2
// removes it; mode 7 changes nothing.
TEST_F(TorqShadow, ModesRoundTripThroughTheDatabase) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  BcmPBindCTX_* b = newBinding("sip:o'brien@ims.test");
  ASSERT_NE(b, nullptr);
  std::string contact = "<sip:o'brien@10.1.1.1;transport=tcp>;+sip.instance=\"%s\"";
  contact += std::string(400 - contact.size(), 'x');
  snprintf(b->mContact, sizeof(b->mContact), "%s", contact.c_str());
  snprintf(b->mUaInfo, sizeof(b->mUaInfo), "UA 100%% 'quoted'");
  b->mPAssocURICnt = 2;
  snprintf(b->mPAssocURI[0], sizeof(b->mPAssocURI[0]), "sip:o'brien@ims.test");
  snprintf(b->mPAssocURI[1], sizeof(b->mPAssocURI[1]), "tel:+15550100");

  torqSyncBindCtx(b, TORQ_SYNC_UPDATE);  // never inserted: nothing sent
  torqSyncBindCtx(b, 7);
  EXPECT_TRUE(log.has(") unknown sync mode")) << log.text();
  torqSyncBindCtx(b, TORQ_SYNC_INSERT);
  EXPECT_EQ(b->mFlags.mIsSynced, 1u);
  ASSERT_TRUE(applied(2));
  EXPECT_EQ(recordLines("DB_rqExecSql ").size(), 2u);
  EXPECT_EQ(mSite.mDbrm.count("apply n=2 ok rows=1"), 1u);

  TBL_PREG_BINDING out;
  memset(static_cast<void*>(&out), 0, sizeof(out));
  ASSERT_EQ(out.mSelect(kVc, "mInstId = %d", 0), xdiRtn_SUCCESS) << log.text();
  EXPECT_EQ(out.mBindId, b->mBindId);
  EXPECT_EQ(out.mRowId, static_cast<xui32>(bcmUtilGetUId(b->mBindId)));
  EXPECT_STREQ(out.mAor, "sip:o'brien@ims.test");
  EXPECT_EQ(std::string(out.mContact), contact.substr(0, 256));
  EXPECT_STREQ(out.mUaInfo, "UA 100% 'quoted'");
  EXPECT_STREQ(out.mPAssocURI, "sip:o'brien@ims.test,tel:+15550100");
  EXPECT_EQ(out.mPAssocURICnt, 2);
  EXPECT_TRUE(sameAddr(out.mUEAddr, b->mUEAddr));
  EXPECT_TRUE(sameAddr(out.mRmtAddr, b->mRmtAddr));
  EXPECT_EQ(memcmp(&out.mBindTime, &b->mBindTime, sizeof(BcmPBindTime)), 0);  // two timevals, no holes
  EXPECT_TRUE(sameFlags(out.mFlags, b->mFlags));
  EXPECT_EQ(out.mSelectNext(), xdiRtn_NO_DATA);

  b->mExpires = 3600;
  torqSyncBindCtx(b, TORQ_SYNC_UPDATE);
  ASSERT_TRUE(applied(3));
  ASSERT_EQ(out.mSelect(kVc, "mBindId = %lu", b->mBindId), xdiRtn_SUCCESS);
  EXPECT_EQ(out.mExpires, 3600);
  torqSyncBindCtx(b, TORQ_SYNC_DELETE);
  ASSERT_TRUE(applied(4));
  EXPECT_EQ(out.mSelect(kVc, "mBindId = %lu", b->mBindId), xdiRtn_NO_DATA);
  torqSyncBindCtx(b, TORQ_SYNC_UPDATE);  // no longer synced
  EXPECT_EQ(mSite.mDbrm.count(" err "), 0u);
  EXPECT_FALSE(mSite.run([&] { return recordLines("DB_rqExecSql ").size() > 4; }, 300));
}

// Without the replication manager rows go straight to the table; each row
// carries its binding's slot, so the unique index on (VCID, mRowId) holds
// for every binding.
TEST_F(TorqShadow, DirectRowsKeepTheUniqueIndex) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  mFrame->mWithDBRM = uFalse;
  BcmPBindCTX_* a = newBinding("sip:a@ims.test");
  BcmPBindCTX_* b = newBinding("sip:b@ims.test");
  ASSERT_NE(b, nullptr);
  // Sixteen URIs of 127 characters: the joined column stops at the last
  // whole URI that fits its 1024 characters (eight and seven commas).
  a->mPAssocURICnt = 16;
  for (int i = 0; i < 16; ++i) {
    memset(a->mPAssocURI[i], 'a' + i, 127);
    a->mPAssocURI[i][127] = '\0';
  }
  // An empty URI keeps its place between two others, not before the first.
  b->mPAssocURICnt = 4;
  snprintf(b->mPAssocURI[1], sizeof(b->mPAssocURI[1]), "sip:x@ims.test");
  snprintf(b->mPAssocURI[3], sizeof(b->mPAssocURI[3]), "tel:+1555");
  torqSyncBindCtx(a, TORQ_SYNC_INSERT);
  torqSyncBindCtx(b, TORQ_SYNC_INSERT);
  EXPECT_FALSE(log.has("FAIL TORQ_BIND_TBL")) << log.text();
  TBL_PREG_BINDING out;
  ASSERT_EQ(out.mSelect(kVc, "mBindId = %lu", a->mBindId), xdiRtn_SUCCESS);
  std::string want;
  for (int i = 0; i < 8; ++i) want += (i > 0 ? "," : "") + std::string(127, static_cast<char>('a' + i));
  EXPECT_EQ(std::string(out.mPAssocURI), want);
  EXPECT_EQ(out.mPAssocURICnt, 16);
  ASSERT_EQ(out.mSelect(kVc, "mBindId = %lu", b->mBindId), xdiRtn_SUCCESS);
  EXPECT_STREQ(out.mPAssocURI, "sip:x@ims.test,,tel:+1555");
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, ""), 2);
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, "mRowId = %d", bcmUtilGetUId(b->mBindId)), 1);
  b->mExpires = 7;
  torqSyncBindCtx(b, TORQ_SYNC_UPDATE);
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, "mExpires = 7"), 1);
  torqSyncBindCtx(a, TORQ_SYNC_DELETE);
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, ""), 1);
  EXPECT_EQ(recordLines("DB_rqExecSql ").size(), 1u);  // only the create
  // A binding id of 0 touches nothing.
  BcmPBindCTX_ zero = *b;
  zero.mBindId = 0;
  EXPECT_EQ(torqInsertBindTbl(&zero), uFalse);
  EXPECT_EQ(torqDeleteBindTbl(0), uFalse);
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, ""), 1);
}

}  // namespace
