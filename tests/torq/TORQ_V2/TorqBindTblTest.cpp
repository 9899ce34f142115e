// The binding table against two tools/dbsrv processes (127.0.0.1 and
// 127.0.0.2, replication REP1): creation with its key and unique index on
// both servers, the undo of a failed index, the results without a
// replication or with a server down, row statements and the read walk, the
// hex columns, quoted texts, a lost server.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ScfgTestUtil.h"
#include "TBL_PREG_BINDING.h"
#include "XdiConn.h"
#include "XdiDbUtil.h"
#include "XdiVuvuzure.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "TorqCtx.h"
#include "TorqHa.h"
#include "TorqMain.h"
#include "TorqTestStore.h"

namespace {

using scfgtest::LogCapture;
using xdidb::DbPair;

// The VC id passed to every table call and stored in VCID; the statements checked below name
// TBL_PREG_BINDING_1 for it.
constexpr xui32 kVc = 1;

// Fixture over two database servers, each writing its statement log to its own file so texts() can
// read back what each one prepared. repl() decides whether the pair's parameters read into mStore
// carry a replication.
class TorqBindTbl : public ::testing::Test {
 protected:
  // The servers must be running before their parameters are read and the library reconnects. An
  // ASSERT in the loop stops SetUp at the first server that fails to start.
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      mStmtLog[i] = mDb.mDir.file("stmt-" + std::to_string(i) + ".log");
      ASSERT_TRUE(mDb.start(i, {"stmtlog=" + mStmtLog[i]}));
    }
    ASSERT_TRUE(xdidb::readSet(xdidb::pairParams(mDb, repl()), &mStore));
    ASSERT_EQ(xdiVuvuzureReconnect(uFalse), xdiRtn_SUCCESS);
    // The row is zeroed byte by byte, padding included, so later memcmp and sameRow comparisons
    // never see leftover bytes.
    memset(static_cast<void*>(&mRow), 0, sizeof(mRow));
  }
  // gAutoCommitFlag goes back to uTrue so a test that changes it cannot carry that into the next
  // one.
  void TearDown() override {
    xdiVuvuzureDisconnect();
    gAutoCommitFlag = uTrue;
  }
  // Read by SetUp when it builds the pair parameters. TorqBindTblNoRepl overrides it to get a pair
  // without a replication.
  virtual bool repl() const { return true; }

  // Keeps only lines that hold both " prepare id=" and " text=", taking everything after the 6
  // characters of " text=". For example, "x prepare id=3 text=DELETE FROM T" gives "DELETE FROM
  // T". A log that cannot be opened gives an empty list.
  std::vector<std::string> texts(int idx) const {
    std::vector<std::string> out;
    std::ifstream in(mStmtLog[idx]);
    std::string line;
    while (std::getline(in, line)) {
      const size_t at = line.find(" text=");
      if (line.find(" prepare id=") != std::string::npos && at != std::string::npos) out.push_back(line.substr(at + 6));
    }
    return out;
  }
  // The match is on the whole statement text, so a statement that differs only in spacing is not
  // counted.
  bool sent(int idx, const std::string& text) const {
    for (const std::string& t : texts(idx))
      if (t == text) return true;
    return false;
  }
  // Runs statements on server idx as `user`; the number that succeeded.
  int asUser(int idx, const char* user, const char* pw, const std::vector<std::string>& sqls) {
    // Host, user and password are copied into writable 16-byte buffers for the connect call, and
    // snprintf cuts longer values short. A failed connect returns -1, kept apart from 0 successes.
    // Each statement is counted on its own, so one failure does not stop the rest.
    char conn[] = "PROBE";
    char host[16], u[16], p[16];
    snprintf(host, sizeof(host), "%s", DbPair::kAddr[idx]);
    snprintf(u, sizeof(u), "%s", user);
    snprintf(p, sizeof(p), "%s", pw);
    if (xdiVuvuzureConnect(conn, host, static_cast<unsigned short>(mDb.mPort), u, p, uFalse) != xdiRtn_SUCCESS)
      return -1;
    int ok = 0;
    for (const std::string& s : sqls) ok += xdiVuvuzureSQLExecute(conn, "%s", s.c_str()) == xdiRtn_SUCCESS ? 1 : 0;
    xdiVuvuzureDisconnect(conn);
    return ok;
  }
  // True only when the single COUNT(*) succeeds. A failed connect gives -1 and so also false.
  bool exists(int idx, const char* table) {
    return asUser(idx, "TORQ", "SECRET", {std::string("SELECT COUNT(*) FROM ") + table}) == 1;
  }
  // Counts the replication items in SYSTEM_.SYS_REPL_ITEMS_ whose LOCAL_TABLE_NAME is table,
  // connecting as SYS. -100 marks a failed connect, so it cannot be mistaken for a count.
  int listed(int idx, const char* table) {
    char conn[] = "PROBE";
    char host[16], user[] = "SYS", pw[] = "MANAGER";
    snprintf(host, sizeof(host), "%s", DbPair::kAddr[idx]);
    if (xdiVuvuzureConnect(conn, host, static_cast<unsigned short>(mDb.mPort), user, pw, uFalse) != xdiRtn_SUCCESS)
      return -100;
    const int n = xdiVuvuzureGetCount(conn, "SYSTEM_.SYS_REPL_ITEMS_", 0, "LOCAL_TABLE_NAME = '%s'", table);
    xdiVuvuzureDisconnect(conn);
    return n;
  }
  // A row with every field set.
  void fill(xui32 rowId, xui64 bindId) {
    mRow.VCID = kVc;
    mRow.mRowId = rowId;
    mRow.mBindId = bindId;
    mRow.mInstId = 2;
    // The apostrophe checks that quoted text is carried through the statements intact.
    snprintf(mRow.mAor, sizeof(mRow.mAor), "sip:o'brien@ims.test");
    snprintf(mRow.mPrid, sizeof(mRow.mPrid), "obrien@ims.test");
    // The call id comes from bindId. For example, 0x1000000000000004 gives
    // "call-1152921504606846980@ue".
    snprintf(mRow.mSipCallId, sizeof(mRow.mSipCallId), "call-%lu@ue", bindId);
    snprintf(mRow.mCanContact, sizeof(mRow.mCanContact), "sip:obrien@10.0.0.1");
    // Fills all 256 characters of the VARCHAR(256) column, with the terminator at index 256.
    memset(mRow.mContact, 'c', 256);  // the full column
    mRow.mContact[256] = '\0';
    // Sets the high bit, so the NUMERIC(10) column must round-trip a value above the signed 32-bit
    // range.
    mRow.mContactInfoFlag = 0x80000001u;
    // Each %% becomes %, so the stored text is "UA 100% 'quoted' %s", holding a percent sign, a
    // format sequence and quotes.
    snprintf(mRow.mUaInfo, sizeof(mRow.mUaInfo), "UA 100%% 'quoted' %%s");
    mRow.mUEAddr.mHost.mType = sipHostType_IPv4;
    snprintf(mRow.mUEAddr.mHost.mValue, sizeof(mRow.mUEAddr.mHost.mValue), "10.0.0.1");
    mRow.mUEAddr.mPort = 5060;
    mRow.mRmtAddr.mHost.mType = sipHostType_IPv6;
    snprintf(mRow.mRmtAddr.mHost.mValue, sizeof(mRow.mRmtAddr.mHost.mValue), "2001:db8::1");
    mRow.mRmtAddr.mPort = 65535;
    // A negative value checks that a signed number survives the round trip.
    mRow.mExpires = -1;
    snprintf(mRow.mServiceRte, sizeof(mRow.mServiceRte), "<sip:orig@scscf;lr>");
    // Fills mIK to the full 64 characters of its VARCHAR(64) column.
    memset(mRow.mIK, 'A', 64);
    mRow.mIK[64] = '\0';
    snprintf(mRow.mCK, sizeof(mRow.mCK), "00ff");
    mRow.mBindState = 3;
    mRow.mPAssocURICnt = 2;
    // "%%20" becomes "%20"; the takeover test later expects "tel:+1555%20" as the second URI.
    snprintf(mRow.mPAssocURI, sizeof(mRow.mPAssocURI), "sip:o'brien@ims.test,tel:+1555%%20");
    snprintf(mRow.mPKTUEIP, sizeof(mRow.mPKTUEIP), "10.0.0.1");
    // mFlags is zeroed first so that only mIsSynced is set.
    memset(&mRow.mFlags, 0, sizeof(mRow.mFlags));
    mRow.mFlags.mIsSynced = 1;
    mRow.mBindTime.mInitRegiTime.tv_sec = 1700000000;
    mRow.mBindTime.mLastRegiTime.tv_usec = 999999;
  }
  DbPair mDb;
  std::string mStmtLog[2];
  xdidb::Store mStore;
  TBL_PREG_BINDING mRow;
};

// The same fixture, with pair parameters that carry no replication.
class TorqBindTblNoRepl : public TorqBindTbl {
 protected:
  bool repl() const override { return false; }
};

// Compares every byte, padding included. It is only meaningful for buffers filled or copied byte
// by byte.
bool sameRow(const TBL_PREG_BINDING& a, const TBL_PREG_BINDING& b) {
  return memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(a)) == 0;
}

// Row buffers and their binary fields are compared as bytes, holes included
// (they travel to the table as they stand), so snapshots are byte copies: a
// copy by assignment need not carry the holes.
template <class T>
void copyBytes(T* to, const T& from) {
  // Used for snapshots that are later compared with memcmp, since a copy by assignment need not
  // carry the padding.
  memcpy(static_cast<void*>(to), static_cast<const void*>(&from), sizeof(T));
}

// The exact text each server's log must hold; sent() compares it whole.
const char kCreate[] =
    "CREATE TABLE TBL_PREG_BINDING_1 ( VCID NUMERIC(3), mRowId NUMERIC(10), mBindId NUMERIC(20), mInstId "
    "NUMERIC(3), mAor VARCHAR(128), mPrid VARCHAR(128) NULL, mSipCallId VARCHAR(128), mCanContact VARCHAR(128), "
    "mContact VARCHAR(256), mContactInfoFlag NUMERIC(10), mUaInfo VARCHAR(128) NULL, mUEAddr VARCHAR(152), "
    "mRmtAddr VARCHAR(152), mExpires NUMERIC(10), mServiceRte VARCHAR(128), mIK VARCHAR(64) NULL, mCK VARCHAR(64) "
    "NULL, mBindState NUMERIC(3), mPAssocURICnt NUMERIC(3), mPAssocURI VARCHAR(1024) NULL, mPKTUEIP VARCHAR(128) "
    "NULL, mFlags VARCHAR(16), mBindTime VARCHAR(64), CONSTRAINT tbl_preg_binding_pk_1 PRIMARY KEY (mBindId) )";

// A first create must prepare the table and the unique index on (VCID, mRowId) on both servers,
// and leave one replication item on each. A second create finds the table on both connections.
// Inserts then test the key and the index.
TEST_F(TorqBindTbl, CreatedOnBothServersWithKeyIndexAndReplication) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  EXPECT_EQ(mRow.mCreateTable(kVc), xdiRtn_SUCCESS) << log.text();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(sent(i, kCreate)) << i;
    EXPECT_TRUE(
        sent(i, "CREATE UNIQUE INDEX tbl_preg_binding_uk_1 ON TBL_PREG_BINDING_1(VCID, mRowId ) INDEXTYPE IS BTREE"))
        << i;
    EXPECT_TRUE(exists(i, "TBL_PREG_BINDING_1")) << i;
    EXPECT_EQ(listed(i, "TBL_PREG_BINDING_1"), 1) << i;
  }
  EXPECT_TRUE(log.has("mCreateTable> CREATE TABLE TBL_PREG_BINDING SUCCESS: CONN(REP_C1) REPNO(1) TABLECNT(2) REPCNT(2)"));
  EXPECT_TRUE(log.has("mCreateTable> ALTER REPLICATION ADD SUCCESS"));
  // Found on both the next time.
  log.clear();
  EXPECT_EQ(mRow.mCreateTable(kVc), xdiRtn_SUCCESS);
  EXPECT_EQ(log.count("mCreateTable> TABLE TBL_PREG_BINDING EXIST: CONN(REP_C"), 2);
  // The key and the unique index hold.
  fill(4, 0x1000000000000004ull);
  ASSERT_EQ(mRow.mInsert(kVc), xdiRtn_SUCCESS);
  mRow.mBindId = 0x1000000000000005ull;
  // The bind id is new but (VCID, mRowId) is (1, 4) again, so the unique index refuses the row.
  EXPECT_EQ(mRow.mInsert(kVc), xdiRtn_SQL_ERROR);  // same (VCID, mRowId)
  mRow.mRowId = 5;
  mRow.mBindId = 0x1000000000000004ull;
  // mRowId 5 is new but mBindId repeats the primary key.
  EXPECT_EQ(mRow.mInsert(kVc), xdiRtn_SQL_ERROR);  // same mBindId
}

// An index of the same name on another table of server 1 makes index creation fail there, 1 of 2.
// The table must then be dropped on both servers, and no replication is added.
TEST_F(TorqBindTbl, IndexFailureOnTheSecondServerDropsBoth) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  // An index of that name already stands on the second server.
  ASSERT_EQ(asUser(1, "TORQ", "SECRET",
                   {"CREATE TABLE OTHER_T (A INTEGER)", "CREATE INDEX tbl_preg_binding_uk_1 ON OTHER_T(A)"}),
            2);
  const XdiRtn r = mRow.mCreateTable(kVc);
  EXPECT_EQ(r, xdiRtn_SQL_ERROR) << log.text();
  EXPECT_TRUE(log.has("mCreateTable> CREATE INDEX tbl_preg_binding_uk ON TBL_PREG_BINDING ERROR: REPCNT(2) "
                      "TABLECNT(2) FAILCNT(1)"))
      << log.text();
  EXPECT_TRUE(log.has("mCreateTable> DROP TABLE TBL_PREG_BINDING SUCCESS")) << log.text();
  EXPECT_FALSE(exists(0, "TBL_PREG_BINDING_1"));
  EXPECT_FALSE(exists(1, "TBL_PREG_BINDING_1"));
  EXPECT_FALSE(log.has("ALTER REPLICATION ADD"));
}

// With server 1 stopped, mCreateTable still creates the table on server 0 but returns NOT_EXIST
// and adds no replication item.
TEST_F(TorqBindTbl, AServerDownLeavesTheTableNotReplicated) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  mDb.mSrv[1].stop();
  EXPECT_EQ(mRow.mCreateTable(kVc), xdiRtn_NOT_EXIST) << log.text();
  EXPECT_TRUE(log.has("mCreateTable> REP CONNECT IS ABNORMAL")) << log.text();
  EXPECT_TRUE(exists(0, "TBL_PREG_BINDING_1"));
  EXPECT_EQ(listed(0, "TBL_PREG_BINDING_1"), 0);
}

// With no replication, the table is created yet the result is still NOT_EXIST, and no ALTER
// REPLICATION is logged.
TEST_F(TorqBindTblNoRepl, WithoutReplicationTheCreatedTableStillGivesNotExist) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  EXPECT_EQ(mRow.mCreateTable(kVc), xdiRtn_NOT_EXIST) << log.text();
  EXPECT_TRUE(exists(0, "TBL_PREG_BINDING_1"));
  EXPECT_FALSE(log.has("ALTER REPLICATION"));
}

// The insert prepares one parameterised statement. The LIKE checks match hex patterns of the
// stored bytes, and %% in the condition becomes the SQL wildcard %.
TEST_F(TorqBindTblNoRepl, RowsRoundTripWithHexColumnsAndQuotedTexts) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  ASSERT_EQ(mRow.mCreateTable(kVc), xdiRtn_NOT_EXIST);
  fill(7, 0x1002000000000007ull);
  TBL_PREG_BINDING first;
  // The snapshot is taken by bytes because its binary fields are compared with memcmp after the
  // read.
  copyBytes(&first, mRow);
  ASSERT_EQ(mRow.mInsert(kVc), xdiRtn_SUCCESS) << log.text();
  EXPECT_TRUE(sent(0, "INSERT INTO TBL_PREG_BINDING_1 (VCID,mRowId,mBindId,mInstId,mAor,mPrid,mSipCallId,mCanContact,"
                      "mContact,mContactInfoFlag,mUaInfo,mUEAddr,mRmtAddr,mExpires,mServiceRte,mIK,mCK,mBindState,"
                      "mPAssocURICnt,mPAssocURI,mPKTUEIP,mFlags,mBindTime) VALUES "
                      "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
  // The binary columns as upper-case hex of their bytes.
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, "mUEAddr LIKE '02000000%s%%' AND mFlags = '%s'",
                                "31302E302E302E31", "1000000000000000"),
            1);
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, "mRmtAddr LIKE '%%FFFF0000'"), 1);

  fill(8, 0x1002000000000008ull);
  snprintf(mRow.mAor, sizeof(mRow.mAor), "sip:second@ims.test");
  // A copy by assignment is enough here, since only mBindId and mAor are read from it later.
  const TBL_PREG_BINDING second = mRow;
  ASSERT_EQ(mRow.mInsert(kVc), xdiRtn_SUCCESS);

  // Read back into a buffer of other contents: byte for byte.
  memset(static_cast<void*>(&mRow), 0x5A, sizeof(mRow));
  // The buffer was filled with 0x5A first, so every field checked must have come from the table.
  ASSERT_EQ(mRow.mSelect(kVc, "mBindId = %lu", first.mBindId), xdiRtn_SUCCESS) << log.text();
  EXPECT_EQ(memcmp(&mRow.mFlags, &first.mFlags, sizeof(BcmPBindFlags)), 0);
  EXPECT_STREQ(mRow.mAor, first.mAor);
  EXPECT_STREQ(mRow.mUaInfo, first.mUaInfo);
  EXPECT_STREQ(mRow.mContact, first.mContact);
  EXPECT_STREQ(mRow.mIK, first.mIK);
  EXPECT_STREQ(mRow.mPAssocURI, first.mPAssocURI);
  EXPECT_EQ(memcmp(&mRow.mUEAddr, &first.mUEAddr, sizeof(SipAddress)), 0);
  EXPECT_EQ(memcmp(&mRow.mRmtAddr, &first.mRmtAddr, sizeof(SipAddress)), 0);
  EXPECT_EQ(memcmp(&mRow.mBindTime, &first.mBindTime, sizeof(BcmPBindTime)), 0);
  EXPECT_EQ(mRow.mBindId, first.mBindId);
  EXPECT_EQ(mRow.mRowId, 7u);
  EXPECT_EQ(mRow.mInstId, 2);
  EXPECT_EQ(mRow.mContactInfoFlag, 0x80000001u);
  EXPECT_EQ(mRow.mExpires, -1);
  EXPECT_EQ(mRow.mBindState, 3);
  EXPECT_EQ(mRow.mPAssocURICnt, 2);

  // An update with quotes in UE texts changes only its row, never mBindId.
  mRow = first;
  // A new bind id and row id sit in the buffer while the update selects by the old bind id. The
  // select by first.mBindId still finds the row, showing mBindId was not written, while mRowId
  // becomes 17.
  mRow.mBindId = 0x1002000000000099ull;
  mRow.mRowId = 17;
  // The quotes and SQL-like text must be stored as plain text, and mAor must get only its own
  // value.
  snprintf(mRow.mUaInfo, sizeof(mRow.mUaInfo), "x', mAor = 'hacked' --");
  snprintf(mRow.mAor, sizeof(mRow.mAor), "sip:it's@ims.test");
  ASSERT_EQ(mRow.mUpdate(kVc, "mBindId = %lu", first.mBindId), xdiRtn_SUCCESS) << log.text();
  ASSERT_EQ(mRow.mSelect(kVc, "mBindId = %lu", first.mBindId), xdiRtn_SUCCESS);
  EXPECT_STREQ(mRow.mUaInfo, "x', mAor = 'hacked' --");
  EXPECT_STREQ(mRow.mAor, "sip:it's@ims.test");
  EXPECT_EQ(mRow.mRowId, 17u);
  // The second row keeps its own mAor.
  ASSERT_EQ(mRow.mSelect(kVc, "mBindId = %lu", second.mBindId), xdiRtn_SUCCESS);
  EXPECT_STREQ(mRow.mAor, "sip:second@ims.test");

  // The walk of every row: two, then NO_DATA with the last row kept.
  ASSERT_EQ(mRow.mSelect(kVc, "%s", ""), xdiRtn_SUCCESS);
  // The select with an empty condition already placed the first row in the buffer, so one
  // mSelectNext brings the second. The next call returns NO_DATA and leaves the buffer untouched.
  ASSERT_EQ(mRow.mSelectNext(), xdiRtn_SUCCESS);
  TBL_PREG_BINDING last;
  copyBytes(&last, mRow);
  EXPECT_EQ(mRow.mSelectNext(), xdiRtn_NO_DATA);
  EXPECT_TRUE(sameRow(mRow, last));
  // A read that matches nothing keeps the buffer.
  EXPECT_EQ(mRow.mSelect(kVc, "mInstId = %d", 5), xdiRtn_NO_DATA);
  EXPECT_TRUE(sameRow(mRow, last));
  // Delete one, then (empty condition) every row.
  ASSERT_EQ(mRow.mDelete(kVc, "mBindId = %lu", first.mBindId), xdiRtn_SUCCESS);
  // An empty condition counts every row of the VC.
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, ""), 1);
  ASSERT_EQ(mRow.mDelete(kVc, "%s", ""), xdiRtn_SUCCESS);
  EXPECT_EQ(xdiVuvuzureGetCount("TBL_PREG_BINDING", kVc, ""), 0);
  // An empty condition sends a DELETE with no WHERE clause.
  EXPECT_TRUE(sent(0, "DELETE FROM TBL_PREG_BINDING_1"));
}

// mSetZero clears numbers and texts but leaves binary fields as they were. mSetHostVarZero fills
// the mUEAddr host variable with 152 '0' characters, gives mFlags a length of 16 and gives mAor a
// length of 0.
TEST_F(TorqBindTblNoRepl, ResetsAndTheRowIdAndKeyOfUpdates) {
  fill(3, 0x1002000000000003ull);
  SipAddress ue;
  // Taken by bytes because it is compared with memcmp after mSetZero.
  copyBytes(&ue, mRow.mUEAddr);
  mRow.mSetZero();
  EXPECT_EQ(mRow.mBindId, 0u);
  EXPECT_EQ(mRow.mAor[0], '\0');
  EXPECT_EQ(mRow.mPAssocURI[0], '\0');
  EXPECT_EQ(mRow.mExpires, 0);
  EXPECT_EQ(memcmp(&mRow.mUEAddr, &ue, sizeof(ue)), 0);  // binary fields stay
  mRow.mSetHostVarZero();
  EXPECT_EQ(std::string(TBL_PREG_BINDING_mUEAddr.arr), std::string(152, '0'));
  EXPECT_EQ(TBL_PREG_BINDING_mFlags.len, 16);
  EXPECT_EQ(TBL_PREG_BINDING_mAor.len, 0);
}

// Killing server 0 makes the update return DISCONNECTED and sets the connection status to 0. A
// restarted server does not bring the handle back: every call then returns INVAILD_HANDLE, leaves
// the buffer as it was and sends no statement.
TEST_F(TorqBindTblNoRepl, LostServerThenInvalidHandle) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  ASSERT_EQ(mRow.mCreateTable(kVc), xdiRtn_NOT_EXIST);
  fill(1, 0x1002000000000001ull);
  ASSERT_EQ(mRow.mInsert(kVc), xdiRtn_SUCCESS);
  mDb.mSrv[0].kill();
  EXPECT_EQ(mRow.mUpdate(kVc, "mBindId = %lu", mRow.mBindId), xdiRtn_DISCONNECTED) << log.text();
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 0);
  EXPECT_TRUE(log.has("mUpdate> FAIL: [-1:08")) << log.text();
  ASSERT_TRUE(mDb.start(0, {"stmtlog=" + mStmtLog[0]}));
  // The statement count after the restart; the check at the end expects it unchanged.
  const size_t before = texts(0).size();
  TBL_PREG_BINDING kept;
  copyBytes(&kept, mRow);
  EXPECT_EQ(mRow.mInsert(kVc), xdiRtn_INVAILD_HANDLE);
  EXPECT_EQ(pConnName, nullptr);
  EXPECT_EQ(mRow.mUpdate(kVc, "mBindId = %lu", kept.mBindId), xdiRtn_INVAILD_HANDLE);
  EXPECT_EQ(mRow.mDelete(kVc, "%s", ""), xdiRtn_INVAILD_HANDLE);
  EXPECT_EQ(mRow.mSelect(kVc, "%s", ""), xdiRtn_INVAILD_HANDLE);
  EXPECT_EQ(mRow.mSelectNext(), xdiRtn_INVAILD_HANDLE);
  EXPECT_TRUE(sameRow(mRow, kept));
  EXPECT_EQ(texts(0).size(), before);
}


// Taking over with no registered binding in shared memory: the instance's
// rows come back from its table; registered ones are kept with their
// indexes and a refresh timer, an unregistered one goes again (with its
// row), rows of another instance stay in the table only.
TEST_F(TorqBindTbl, TakeOverRestoresTheInstancesRegisteredRows) {
  // The frame acts as instance 2, so only rows with mInstId 2 belong to it.
  bcmTestWorld();
  BcmTestFrame* frame = bcmTestFrame();
  frame->mInstID = 2;
  shmtest::KeyGuard keys;
  BcmPcscfParam param;
  // The shared-memory store is built on a fresh key, so no registered binding is present before
  // the load.
  torqTestStoreParam(&param, static_cast<xui32>(keys.mNew()), 8, 1, 1, static_cast<xui8>(kVc));
  BcmPcscfCtxMgr store(&param);
  ASSERT_EQ(store.mIsValid, uTrue);
  // This fixture has a replication, so the create returns SUCCESS.
  ASSERT_EQ(mRow.mCreateTable(kVc), xdiRtn_SUCCESS);
  const auto id = [](xui8 inst, xi32 slot) {
    return bcmUtilMakeBcmBcsmId(BCSM_TYPE_reg, static_cast<uint8_t>(kVc), inst, slot);
  };
  // Row 0 and row 3 (instance 2, registered) are kept. Row 1 (instance 2, unregistered) is loaded,
  // then removed with its table row. Row 2 (instance 1) is never loaded. That gives 3 loaded and 2
  // stable, as the log checks expect.
  struct Row {
    xui64 mId;
    xui8 mInst;
    bool mRegistered;
    const char* mContact;
  } rows[] = {
      {id(2, 1), 2, true, "sip:a@10.0.0.1"},
      {id(2, 2), 2, false, "sip:b@10.0.0.2"},
      {id(1, 3), 1, true, "sip:c@10.0.0.3"},
      {id(2, 4), 2, true, "sip:d@10.0.0.4"},
  };
  xui32 rowId = 1;
  for (const Row& r : rows) {
    fill(rowId++, r.mId);
    mRow.mInstId = r.mInst;
    snprintf(mRow.mCanContact, sizeof(mRow.mCanContact), "%s", r.mContact);
    // Each UE its own address pair (the association index is keyed by it).
    snprintf(mRow.mUEAddr.mHost.mValue, sizeof(mRow.mUEAddr.mHost.mValue), "%s", r.mContact + 6);
    snprintf(mRow.mAor, sizeof(mRow.mAor), "sip:user%u@ims.test", rowId);
    mRow.mFlags.mRegistered = r.mRegistered ? 1 : 0;
    mRow.mFlags.mAorInAssocURI = 0;
    mRow.mExpires = 0;
    ASSERT_EQ(mRow.mInsert(kVc), xdiRtn_SUCCESS);
  }
  // loadBindCtx is given the fixture's row through g_TorqMain.mBindTbl. The pointer is cleared
  // right after the call so the global does not outlive the test.
  g_TorqMain.mBindTbl = &mRow;
  LogCapture log;
  EXPECT_EQ(loadBindCtx(static_cast<xui8>(kVc), 2), uTrue);
  g_TorqMain.mBindTbl = nullptr;

  EXPECT_TRUE(log.has("@@@ BINDINGs:3 LOADED. (clustId:1 instId:2)")) << log.text();
  EXPECT_TRUE(log.has("@@@ STALBE BINDINGs:2 (UNSTABLE BINDINGs:1 REMOVED). (clustId:1 instId:2)")) << log.text();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mContact);
    BcmPBindCTX_* b = nullptr;
    // Only registered rows of instance 2 may be found as contexts.
    const bool kept = r.mInst == 2 && r.mRegistered;
    ASSERT_EQ(torqFindBindCtx(r.mId, &b) == uTrue, kept);
    if (!kept) continue;
    EXPECT_STREQ(b->mCanContact, r.mContact);
    EXPECT_EQ(b->mBindState, bcmPRegState_Registered);
    EXPECT_EQ(b->mExpires, 60);
    EXPECT_NE(b->mTimer, 0u);
    EXPECT_EQ(b->mFlags.mIsSynced, 1u);
    EXPECT_EQ(b->mFlags.mLoadFromBackup, 1u);
    EXPECT_EQ(b->mPAssocURICnt, 2);
    EXPECT_STREQ(b->mPAssocURI[1], "tel:+1555%20");
    BcmPPuid2Bind_* e = nullptr;
    ASSERT_EQ(torqGetPuid2Bind(b->mAor, static_cast<xui8>(kVc), &e), uTrue);
    EXPECT_EQ(e->mBindIdList[0], r.mId);
    BcmPIPAssocInfo_* a = nullptr;
    // The association is looked up by the UE host and by the remote address "2001:db8::1" that
    // fill() set.
    ASSERT_EQ(torqGetIPAssocInfo(r.mContact + 6, "2001:db8::1", static_cast<xui8>(kVc), &a), uTrue);
    EXPECT_EQ(a->mBindId, r.mId);
  }
  // The unregistered binding's row went with it; the other instance's stays.
  EXPECT_EQ(mRow.mSelect(kVc, "mBindId = %lu", static_cast<unsigned long>(rows[1].mId)), xdiRtn_NO_DATA);
  EXPECT_EQ(mRow.mSelect(kVc, "mBindId = %lu", static_cast<unsigned long>(rows[2].mId)), xdiRtn_SUCCESS);
  // The static pointer is cleared before the local store goes out of scope.
  BcmPcscfCtxMgr::sInstance = nullptr;
}

}  // namespace
