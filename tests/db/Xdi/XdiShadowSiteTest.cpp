// Shadow copies on the one-host site of DbSiteUtil.h with dbrm as the
// database replication manager "DBRM". This process is TORQ instance 0; it
// opens the direct connection to dbrm as the monitor client does at
// start-up. dbrm decodes every DB_rqExecSql by byte offset with its own code
// into its record file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DbSiteUtil.h"
#include "XdiApp.h"

namespace {

using scfgtest::LogCapture;

using dbsite::field;
using dbsite::hex;
using dbsite::hex32;

// A table of 23 columns of every type; the first is primary and shadow key,
// the second shadow key.
struct Table {
  XdiTblMeta tbl;
  std::vector<XdiColMeta> cols;
  explicit Table(int colCnt = 23, int rowSize = 2728, bool keyed = true) : cols(colCnt > 0 ? colCnt : 0) {
    memset(&tbl, 0, sizeof(tbl));
    snprintf(tbl.tblName, sizeof(tbl.tblName), "TBL_PREG_BINDING_1");
    tbl.rowMaxCnt = 1000;
    tbl.rowSize = rowSize;
    tbl.colCnt = colCnt;
    for (size_t i = 0; i < cols.size(); ++i) {
      XdiColMeta& c = cols[i];
      memset(&c, 0, sizeof(c));
      snprintf(c.colName, sizeof(c.colName), "C_%02zu", i);
      c.colType = static_cast<XdiColType>(i % 15 + 1);
      c.colSize = 8;
      c.colOffset = static_cast<xi32>(8 * i);
      c.colKey = !keyed ? (i == 0 ? XDI_COL_KEY_PRIMARY : 0) : i == 0 ? 0x11 : i == 1 ? 0x10 : 0;
    }
  }
  std::string image() const {
    return hex(&tbl, sizeof(tbl)) + hex(cols.data(), cols.size() * sizeof(XdiColMeta));
  }
};

std::vector<char> row(size_t n, unsigned seed) {
  std::vector<char> r(n);
  for (size_t i = 0; i < n; ++i) r[i] = static_cast<char>((i * 31 + seed) & 0xFF);
  return r;
}

class ShadowSite : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mSite.start(false, true)); }
  bool run(const std::function<bool()>& pred, int ms = 5000) { return mSite.run(pred, ms); }

  // The direct connection, up and seen by dbrm (its n-th connection).
  bool connect() {
    if (xdiConnectShadow(mSite.mIpc, ipcPhAddr(mSite.mIpc->mMyPhID.mHostID, dbsite::kDbrm, 0)) != xdiRtn_SUCCESS)
      return false;
    return mSite.shadowUp(1);
  }
  // dbrm's record lines of DB_rqExecSql once it has recorded n of them.
  std::vector<std::string> records(size_t n) {
    if (!mSite.mDbrm.waitLine("rq n=", n - 1)) return {};
    return recordLines("DB_rqExecSql ");
  }
  std::vector<std::string> recordLines(const std::string& prefix) {
    std::vector<std::string> out;
    std::ifstream in(mSite.mRecord);
    for (std::string l; std::getline(in, l);)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  dbsite::Site mSite;
  scfgtest::ToolProc& mDbrm = mSite.mDbrm;
  IpcEntity*& mIpc = mSite.mIpc;
  const xBlockID mDbrmBlk = dbsite::kDbrm;
};

// Create, insert, update and delete as dbrm reads them: body lengths, field
// offsets, the sender and the running SQL ids, data byte for byte.
TEST_F(ShadowSite, MessagesAsTheManagerReadsThem) {
  ASSERT_TRUE(connect());
  Table t;
  ASSERT_EQ(xdiCreateShadow(&t.tbl, t.cols.data()), xdiRtn_SUCCESS);
  const xui32 id0 = g_SqlId;
  std::vector<char> a = row(2728, 1), b = row(2728, 2);
  ASSERT_EQ(xdiInsertShadow(&t.tbl, 1, 77, a.data()), xdiRtn_SUCCESS);
  ASSERT_EQ(xdiUpdateShadow(&t.tbl, 2, 78, b.data()), xdiRtn_SUCCESS);
  ASSERT_EQ(xdiDeleteShadow(&t.tbl, 255, 0xFFFFFFFF), xdiRtn_SUCCESS);
  EXPECT_EQ(g_SqlId, id0 + 3);

  std::vector<std::string> r = records(4);
  ASSERT_EQ(r.size(), 4u);
  const std::string me = hex32(mIpc->mMyPhID.value);
  struct Want {
    const char *cmd, *len, *dataLen, *vcid, *rowid;
    std::string sender, sqlid, data;
  } want[] = {
      {"0", "3608", "3452", "0", "0", "00000000", "0", t.image()},
      {"1", "2884", "2728", "1", "77", me, std::to_string(id0), hex(a.data(), a.size())},
      {"2", "2884", "2728", "2", "78", me, std::to_string(id0 + 1), hex(b.data(), b.size())},
      {"3", "156", "0", "255", "4294967295", me, std::to_string(id0 + 2), ""},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::string& l = r[i];
    EXPECT_EQ(field(l, "cmd"), want[i].cmd);
    EXPECT_EQ(field(l, "len"), want[i].len);
    EXPECT_EQ(field(l, "dataLen"), want[i].dataLen);
    EXPECT_EQ(field(l, "lenOk"), "1");
    EXPECT_EQ(field(l, "tbl"), "\"TBL_PREG_BINDING_1\"");
    EXPECT_EQ(field(l, "vcid"), want[i].vcid);
    EXPECT_EQ(field(l, "rowid"), want[i].rowid);
    EXPECT_EQ(field(l, "sender"), want[i].sender);
    EXPECT_EQ(field(l, "sqlid"), want[i].sqlid);
    EXPECT_EQ(field(l, "data"), want[i].data);
    EXPECT_EQ(field(l, "src"), me);
  }
  std::vector<std::string> meta = recordLines("  meta ");
  ASSERT_EQ(meta.size(), 1u);
  EXPECT_EQ(meta[0], "  meta tblName=\"TBL_PREG_BINDING_1\" rowMaxCnt=1000 rowSize=2728 colCnt=23");
  std::vector<std::string> cols = recordLines("  col ");
  ASSERT_EQ(cols.size(), 23u);
  EXPECT_EQ(cols[0], "  col 0 name=\"C_00\" type=1 size=8 offset=0 key=17");
  EXPECT_EQ(cols[22], "  col 22 name=\"C_22\" type=8 size=8 offset=176 key=0");

  // The largest row and the most columns the body limit takes.
  Table wide(452, 65355);
  std::vector<char> big = row(65355, 3);
  ASSERT_EQ(xdiCreateShadow(&wide.tbl, wide.cols.data()), xdiRtn_SUCCESS);
  ASSERT_EQ(xdiInsertShadow(&wide.tbl, 1, 1, big.data()), xdiRtn_SUCCESS);
  r = records(6);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(field(r[4], "len"), "65384");
  EXPECT_EQ(field(r[4], "data"), wide.image());
  EXPECT_EQ(field(r[5], "len"), "65511");
  EXPECT_EQ(field(r[5], "data"), hex(big.data(), big.size()));
}

// What is refused, before and after the connection: nothing of it reaches
// dbrm, and only the row messages that got as far as sending use an SQL id.
TEST_F(ShadowSite, RefusalsAndTheConnectionsAbsence) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI | APP);
  Table t, plain(3, 16, false), none(0, 16);
  std::vector<char> a = row(2728, 1);
  xui32 id = g_SqlId;

  // Before xdiConnectShadow.
  EXPECT_EQ(xdiInsertShadow(&t.tbl, 1, 1, a.data()), xdiRtn_CONN_ERROR);
  EXPECT_EQ(xdiDeleteShadow(&t.tbl, 1, 1), xdiRtn_CONN_ERROR);
  EXPECT_EQ(g_SqlId, id + 2);
  EXPECT_EQ(xdiCreateShadow(&t.tbl, t.cols.data()), xdiRtn_CONN_ERROR);
  EXPECT_EQ(xdiCreateShadow(&plain.tbl, plain.cols.data()), xdiRtn_NOT_EXIST);
  EXPECT_EQ(xdiCreateShadow(&none.tbl, nullptr), xdiRtn_NOT_EXIST);
  EXPECT_TRUE(log.has("xdiInsertShadow> DISCONN ERROR: DB_rqExecSql(0x01000bd6) TBL(TBL_PREG_BINDING_1) SIZE(2884) "
                      "g_IpcConnDbrm(0x(nil)) SQL{CMD(INSERT SHADOW) TBL(TBL_PREG_BINDING_1) VCID(1) ROWID(1) LEN(2728)}"));
  EXPECT_TRUE(log.has("xdiCreateShadow> DISCONN ERROR: DB_rqExecSql(0x01000bd6) tblName(TBL_PREG_BINDING_1) "
                      "msgSize(3608) g_IpcConnDbrm((nil)) SQL{commadn(CREATE SHADOW) dataLen(3452)}"));
  EXPECT_EQ(log.count("xdiCreateShadow> ERROR in table(TBL_PREG_BINDING_1): shadow key does not exist"), 2);

  EXPECT_EQ(xdiConnectShadow(nullptr, ipcPhAddr(1, mDbrmBlk, 0)), xdiRtn_CONN_ERROR);
  EXPECT_EQ(xdiConnectShadow(mIpc, ipcPhAddr(mIpc->mMyPhID.mHostID, 99, 0)), xdiRtn_CONN_ERROR);
  EXPECT_TRUE(log.has("xdiConnectShadow> ERROR: ipcReqConnection failed"));
  EXPECT_EQ(g_IpcConnDbrm, nullptr);
  ASSERT_TRUE(connect());
  EXPECT_EQ(g_IpcId.value, mIpc->mMyPhID.value);

  // Input the body cannot carry, and NULL arguments: no SQL id used.
  id = g_SqlId;
  Table neg(3, -1), over(3, 65356), many(453, 16);
  EXPECT_EQ(xdiInsertShadow(&neg.tbl, 1, 1, a.data()), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiUpdateShadow(&over.tbl, 1, 1, a.data()), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiInsertShadow(&t.tbl, 1, 1, nullptr), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiInsertShadow(nullptr, 1, 1, a.data()), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiDeleteShadow(nullptr, 1, 1), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiCreateShadow(&many.tbl, many.cols.data()), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiCreateShadow(&t.tbl, nullptr), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiCreateShadow(nullptr, t.cols.data()), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(g_SqlId, id);
  EXPECT_TRUE(log.has("xdiUpdateShadow> ERROR in table(TBL_PREG_BINDING_1): rowSize(65356) outside 0..65355"));
  EXPECT_TRUE(log.has("xdiCreateShadow> ERROR in table(TBL_PREG_BINDING_1): colCnt(453) above 452"));

  // The send step on its own.
  EXPECT_EQ(xdiSendIpcMsg(0x01950077, 3, nullptr, g_IpcMsg), uFalse);
  EXPECT_TRUE(log.has("xdiSendIpcMsg> ERROR: NULL dirConn(0x0) msgId(0x01950077)"));
  EXPECT_EQ(xdiSendIpcMsg(0x01950077, 3, g_IpcConnDbrm, nullptr), uFalse);
  EXPECT_TRUE(log.has("xdiSendIpcMsg> ERROR: invalid msg((nil))"));
  IpcMsg* m = g_IpcMsg;
  memcpy(m->mBody, "\xC0\xFF\xEE", 3);
  EXPECT_EQ(xdiSendIpcMsg(0x01950077, 3, g_IpcConnDbrm, m), uTrue);
  ASSERT_TRUE(mDbrm.waitLine("other id=01950077 len=3"));
  std::vector<std::string> other = recordLines("msg id=");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0], "msg id=01950077 len=3 body=C0FFEE");

  // One good message after all that: the first DB_rqExecSql dbrm saw.
  ASSERT_EQ(xdiDeleteShadow(&t.tbl, 1, 1), xdiRtn_SUCCESS);
  std::vector<std::string> r = records(1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(field(r[0], "sqlid"), std::to_string(id));
}

// A lost connection: the send fails with the message's SQL id used; the IPC
// layer reconnects by itself and the ids go on. A manager that stops reading
// makes sends fail once the queue is full.
TEST_F(ShadowSite, LostConnectionAndFullQueue) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI | APP);
  ASSERT_TRUE(connect());
  Table t;
  std::vector<char> a = row(2728, 1);
  const xui32 id = g_SqlId;
  ASSERT_EQ(xdiInsertShadow(&t.tbl, 1, 1, a.data()), xdiRtn_SUCCESS);
  ASSERT_EQ(records(1).size(), 1u);

  ASSERT_EQ(mDbrm.cmd("close"), "ok");
  ASSERT_TRUE(run([] { return g_IpcConnDbrm->mIsConnected() != uTrue; }));
  EXPECT_EQ(xdiInsertShadow(&t.tbl, 1, 2, a.data()), xdiRtn_DISCONNECTED);
  EXPECT_TRUE(log.has("xdiSendIpcMsg> ERROR: DIR_CONN NOT_CONNECTED msgId(0x01000bd6) BlkID(0x  15) InstID(0)"));
  EXPECT_TRUE(log.has("xdiInsertShadow> xdiSendIpcMsg ERROR: DB_rqExecSql(0x01000bd6) TBL(TBL_PREG_BINDING_1)"));
  EXPECT_EQ(xdiCreateShadow(&t.tbl, t.cols.data()), xdiRtn_DISCONNECTED);

  ASSERT_TRUE(mSite.shadowUp(2));
  ASSERT_EQ(xdiInsertShadow(&t.tbl, 1, 3, a.data()), xdiRtn_SUCCESS);
  std::vector<std::string> r = records(2);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(field(r[0], "sqlid"), std::to_string(id));
  EXPECT_EQ(field(r[1], "sqlid"), std::to_string(id + 2));
  EXPECT_EQ(field(r[1], "rowid"), "3");

  // dbrm stops reading: socket buffers and the outgoing queue fill up.
  ASSERT_EQ(mDbrm.cmd("stop"), "ok");
  Table big(3, 65000);
  std::vector<char> b = row(65000, 9);
  XdiRtn rtn = xdiRtn_SUCCESS;
  int sent = 0;
  for (; sent < 5000 && rtn == xdiRtn_SUCCESS; ++sent) rtn = xdiInsertShadow(&big.tbl, 1, 4, b.data());
  EXPECT_EQ(rtn, xdiRtn_DISCONNECTED) << sent;
  EXPECT_TRUE(log.has("xdiSendIpcMsg> ipcDirectSend ERROR: head(msg(0x01000bd6)"));
}

}  // namespace
