// The process's database start-up and a fail-over on the one-host site of
// the database layer's tests (DbSiteUtil.h) with dbha as the database HA
// monitor "DBHA", dbrm as the replication manager "DBRM" and two dbsrv
// processes as the database hosts (127.0.0.1 and 127.0.0.2, one port, named
// in the site's store). This process is TORQ instance 0: it connects with
// retry, opens the client from its block record with shadow copies on,
// registers the framework's handler and follows the events dbha sends. The
// 100 ms wheel's own sensor is switched off once the site stands, so only
// driven ticks move the reconnect timer; the world runs only to carry
// messages.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "DbSiteUtil.h"
#include "DbmTestUtil.h"
#include "XdiDbUtil.h"
#include "XdiVuvuzure.h"

namespace {

using scfgtest::LogCapture;

dbmtest::Seen g_seen;
int g_mark = 0;
void passOn(DbmEvent* e) {
  g_seen.events.push_back(*e);
  dbmHndEvent(e);
}

using dbsite::field;
using dbsite::hex32;
using dbsite::kDbha;
using dbsite::kDbrm;

class DbmSite : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = dbmtest::Seen();
    gXdiConn = XdiConn();
    std::string params;
    for (const auto& kv : xdidb::pairParams(mDb, false)) params += "param " + kv.first + " " + kv.second + "\n";
    ASSERT_TRUE(mSite.start(true, true, params));
    ASSERT_TRUE(ipctest::routable(mWorld, mIpc, ipcPhAddr(1, kDbha, 0)));
    mBlk.mIsValid = uTrue;
    mBlk.mBkWorld = mWorld;
    mBlk.mIpcEntity = mIpc;
    mBlk.mBlkName = "TORQ";
    mBlk.mInstId = 0;
    mBlk.mBlkId = dbsite::kTorq;
    mBlk.mHostId = 1;
    mBlk.mMyIpcId = mIpc->mMyPhID;
  }
  void TearDown() override {
    dbmClose();
    xdiVuvuzureDisconnect();
    mSite.stop();
  }
  bool run(const std::function<bool()>& pred, int ms = 5000) { return mSite.run(pred, ms); }
  // A dbha command that sends, and the world run until the handler got the
  // n-th event.
  bool event(const std::string& cmd, size_t n) {
    return mDbha.cmd(cmd).rfind("ok", 0) == 0 && run([&] { return g_seen.events.size() >= n; });
  }
  xdidb::DbPair mDb;
  dbsite::Site mSite;
  scfgtest::ToolProc& mDbha = mSite.mDbha;
  scfgtest::ToolProc& mDbrm = mSite.mDbrm;
  BkWorld*& mWorld = mSite.mWorld;
  IpcEntity*& mIpc = mSite.mIpc;
  BlkEntity mBlk{};
  std::unique_ptr<dbmtest::Wheel> mWheel;
};

TEST_F(DbmSite, StartUpFailOverAndShadowSends) {
  LogCapture log(scfgtest::ALL_LEVELS, APP | LIBXDI);
  auto hosts = [&] { return xdidb::attempts(log); };

  // The database first: the parameters from the store, then retry from
  // index 0, which tries DB_HOST2 first; its server is up.
  ASSERT_TRUE(mDb.start(1));
  ASSERT_EQ(xdiVuvuzureConnect(uTrue), xdiRtn_SUCCESS) << log.text();
  EXPECT_EQ(hosts(), "2");
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 1);
  EXPECT_EQ(mDb.mSrv[1].count("ConnectEx db= user=TORQ password=SECRET"), 1);

  // Start-up as the framework does it: open with shadow copies, one handler,
  // and the request for status events.
  ASSERT_EQ(dbmOpen(&mBlk, uTrue), dbmRtn_SUCCESS);
  EXPECT_EQ(g_DbmEntity->mDbhaDstId.value, ipcPhAddr(253, kDbha, 0).value);
  EXPECT_EQ(g_DbmEntity->mDbrmDstId.value, ipcPhAddr(1, kDbrm, 0).value);
  ASSERT_NE(g_IpcConnDbrm, nullptr);
  ASSERT_TRUE(run([] { return g_IpcConnDbrm->mIsConnected() == uTrue; }, 8000));
  ASSERT_TRUE(mDbrm.waitLine("event state=1"));
  ASSERT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, passOn, &g_mark), dbmRtn_SUCCESS);
  ASSERT_EQ(dbmReqEvent(dbmEventType_DB_STATUS_CHANGED), dbmRtn_SUCCESS);
  ASSERT_TRUE(mDbha.waitLine("rq type=1 "));
  EXPECT_EQ(mDbha.with("rq type=1 ")[0], "rq type=1 client=" + hex32(mIpc->mMyPhID.value));
  std::vector<std::string> rq = mDbha.with("msg id=01000BC6 ");
  ASSERT_EQ(rq.size(), 1u);
  EXPECT_EQ(field(rq[0], "len"), "32");
  EXPECT_EQ(field(rq[0], "body"), "01000000" + std::string(56, '0'));
  // The source's relay field is the channel it came through.
  EXPECT_EQ(strtoul(field(rq[0], "src").c_str(), nullptr, 16) & 0xFFFFFF, mIpc->mMyPhID.value & 0xFFFFFF);

  // dbha reaches this process: its first (short) message is dropped.
  ASSERT_TRUE(run([&] {
    return mDbha.cmd("raw 0x02000BC6 0100000001").rfind("ok", 0) == 0 &&
           bkt::runUntil(mWorld, [&] { return log.has("dbmRecvIpcMsg> short DB_rsDbmOp body(5 < 32), dropped"); }, 200);
  }, 8000));
  EXPECT_TRUE(g_seen.events.empty());
  mWheel = std::make_unique<dbmtest::Wheel>();  // from here only driven ticks move the timers

  // Fail-over: the database on host 2 dies; dbha reports NORMAL ->
  // ABNORMAL naming host 1 (index 0). Everything is closed at once, then one
  // attempt a second on that host until its database is up; statements then
  // run there.
  ASSERT_EQ(xdiVuvuzureSQLExecute("CREATE TABLE T (A INTEGER)"), xdiRtn_SUCCESS);
  mDb.mSrv[1].kill();
  ASSERT_TRUE(event("status 0 4 2", 1));
  const DbmEvent& e = g_seen.events[0];
  EXPECT_EQ(e.mUserPtr, &g_mark);
  EXPECT_EQ(e.u.mStatus.mDbHostIdx, 0);
  EXPECT_TRUE(log.has("mCloseDbConn> CLOSE DB CONNECT: conn(DB_C0) status(1->0)"));
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 0);
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 0);
  EXPECT_TRUE(log.has("dbmHndEvent> DB STATUS CHANGED: DB_NORMAL -> DB_ABNORMAL: do disconnect to DB"));
  EXPECT_EQ(xdiVuvuzureSQLExecute("INSERT INTO T VALUES (1)"), xdiRtn_DISCONNECTED);
  mWheel->tick(11);
  mWheel->tick(10);
  EXPECT_EQ(hosts(), "211");
  ASSERT_TRUE(mDb.start(0));
  mWheel->tick(10);
  EXPECT_EQ(hosts(), "2111");
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 1);
  EXPECT_EQ(g_DbmEntity->mTimerId, 0u);
  mWheel->tick(30);
  EXPECT_EQ(hosts(), "2111");
  EXPECT_EQ(xdiVuvuzureSQLExecute("CREATE TABLE T (A INTEGER)"), xdiRtn_SUCCESS);
  EXPECT_EQ(xdiVuvuzureNormal(), xdiRtn_SUCCESS);
  EXPECT_EQ(mDb.mSrv[0].count("text=CREATE TABLE T (A INTEGER) "), 1);

  // INIT -> NORMAL and a service event: nothing.
  ASSERT_TRUE(event("status 0 2 1", 2));
  EXPECT_TRUE(log.has("dbmHndEvent> DB STATUS CHANGED: DB_INIT -> DB_NORMAL: do nothing"));
  ASSERT_EQ(mDbha.cmd("event 2 1").rfind("ok", 0), 0u);
  ASSERT_TRUE(run([&] { return log.has("dbmRecvIpcMsg> recv DB_rsDbmOp mType(SERVICE)"); }));
  EXPECT_EQ(g_seen.events.size(), 2u);
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 0);
  EXPECT_EQ(g_DbmEntity->mTimerId, 0u);

  // ABNORMAL -> NORMAL naming a host that does not exist: the host stays,
  // the timer finds the connection up and ends.
  ASSERT_TRUE(event("status 9 2 4", 3));
  EXPECT_TRUE(log.has("dbmHndReconnect> XDI_CHG_DBHOST fail: dbHostIdx=9"));
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 0);
  EXPECT_NE(g_DbmEntity->mTimerId, 0u);
  mWheel->tick(11);
  EXPECT_EQ(log.count("gXdiConn is already exist"), 1);
  EXPECT_EQ(hosts(), "2111");
  EXPECT_EQ(g_DbmEntity->mTimerId, 0u);

  // The shadow copies go over the connection the client opened.
  XdiTblMeta tbl{};
  snprintf(tbl.tblName, sizeof(tbl.tblName), "TBL_PREG_BINDING_1");
  tbl.rowSize = 4;
  xui32 rowImage = 0xCAFE0001;
  const xui32 id = g_SqlId;
  ASSERT_EQ(xdiInsertShadow(&tbl, 1, 5, &rowImage), xdiRtn_SUCCESS);
  ASSERT_TRUE(mDbrm.waitLine("rq n=1 "));
  std::ifstream in(mSite.mRecord);
  std::string line;
  ASSERT_TRUE(static_cast<bool>(std::getline(in, line)));
  EXPECT_EQ(field(line, "cmd"), "1");
  EXPECT_EQ(field(line, "sender"), hex32(mIpc->mMyPhID.value));
  EXPECT_EQ(field(line, "sqlid"), std::to_string(id));
  EXPECT_EQ(field(line, "data"), "0100FECA");
}

}  // namespace
