// The provisioned system-parameter tables in the database: the six record
// classes' table, index and row operations against two tools/dbsrv
// processes on 127.0.0.1 and 127.0.0.2 (the replicated pair, replication
// REP1), each with its statement log for the texts that reached it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CcSysParaRec.h"
#include "ScfgTestUtil.h"
#include "XdiConn.h"
#include "XdiDbUtil.h"
#include "XdiVuvuzure.h"

namespace {

using scfgtest::LogCapture;
using xdidb::DbPair;

class CscfComTbl : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      mStmtLog[i] = mDb.mDir.file("stmt-" + std::to_string(i) + ".log");
      ASSERT_TRUE(mDb.start(i, {"stmtlog=" + mStmtLog[i]}));
    }
    ASSERT_TRUE(xdidb::readSet(xdidb::pairParams(mDb, repl()), &mStore));
    ASSERT_EQ(xdiVuvuzureReconnect(uFalse), xdiRtn_SUCCESS);
  }
  void TearDown() override {
    xdiVuvuzureDisconnect();
    gAutoCommitFlag = uTrue;
  }
  virtual bool repl() const { return true; }

  // Statement texts that server idx prepared, in order.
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
  bool sent(int idx, const std::string& text) const {
    for (const std::string& t : texts(idx)) {
      if (t == text) return true;
    }
    return false;
  }
  DbPair mDb;
  std::string mStmtLog[2];
  xdidb::Store mStore;
};

class CscfComTblNoRepl : public CscfComTbl {
 protected:
  bool repl() const override { return false; }
};

// Records compared byte for byte are zero-filled whole, holes included, and
// copied as bytes: neither brace initialisation nor a copy by assignment (or
// by return) is bound to carry the holes of a record.
template <class R>
void zeroFill(R* r) {
  memset(static_cast<void*>(r), 0, sizeof(R));
}
template <class R>
void copyBytes(R* to, const R& from) {
  memcpy(static_cast<void*>(to), static_cast<const void*>(&from), sizeof(R));
}

template <class R>
R zeroed() {
  R r;
  zeroFill(&r);
  return r;
}

void setSystemInfo(R_CSCF_SYSTEM_INFO* r, int type, const char* value, const char* descr) {
  zeroFill(r);
  r->VCID = 3;
  r->C_SYSTEMINFO_TYPE = static_cast<B_systemInfoType>(type);
  snprintf(r->C_VALUE, sizeof(r->C_VALUE), "%s", value);
  snprintf(r->C_DESCR, sizeof(r->C_DESCR), "%s", descr);
}

R_CSCF_SYSTEM_INFO systemInfo(int type, const char* value, const char* descr) {
  R_CSCF_SYSTEM_INFO r;
  setSystemInfo(&r, type, value, descr);
  return r;
}

// One row of each table with every field set, the largest numbers of
// their widths and texts that fill their fields.
struct Rows {
  R_CSCF_SYSTEM_INFO sys;
  R_CSCF_TIMER_INFO timer;
  R_CSCF_HOME_DOMAIN dom;
  R_CSCF_AUTH_DATA auth;
  R_CSCF_OVLD_CONF ovld;
  R_CSCF_NUM_PLAN plan;
  Rows() {
    setSystemInfo(&sys, 20, "ANN", "it's 100% sure");
    zeroFill(&timer);
    zeroFill(&dom);
    zeroFill(&auth);
    zeroFill(&ovld);
    zeroFill(&plan);
    timer.VCID = 255;
    timer.C_TIMER_ID = static_cast<B_TimerType>(7);
    timer.C_VALUE_TYPE = static_cast<B_TimerUnit>(2);
    timer.C_VALUE = 4294967295u;
    timer.C_MIN_VALUE = 1;
    timer.C_MAX_VALUE = 2147483648u;
    timer.C_DEF_VALUE = 30;
    memset(timer.C_DESCR, 'd', 64);
    dom.VCID = 1;
    memset(dom.C_DOMAIN, 'x', 64);
    dom.C_DEF_AUTH_TYPE = 5;
    dom.C_DOMAIN_SHM_IDX = 65535;
    snprintf(dom.C_DESCR, sizeof(dom.C_DESCR), "'quoted'");
    auth.C_AUTH_IDX = 19;
    snprintf(auth.C_SIP_AUTH, sizeof(auth.C_SIP_AUTH), "Digest");
    snprintf(auth.C_DIA_AUTH, sizeof(auth.C_DIA_AUTH), "SIP Digest %%s");
    ovld.VCID = 2;
    ovld.C_HOST_ID = 49;
    ovld.C_METHOD = ovldMth_MANUAL;
    xui32* n = &ovld.C_MAN_CPS;
    for (int i = 0; i < 8; ++i) n[i] = 1000u * static_cast<xui32>(i + 1);
    plan.C_NUMPLAN_IDX = 9;
    plan.C_REQURI_NUM_TYPE = numPlanType_localNum;
    plan.C_TO_HDR_NUM_TYPE = numPlanType_none;
    snprintf(plan.C_COUNTRY_CODE, sizeof(plan.C_COUNTRY_CODE), "82");
    snprintf(plan.C_TOLL_ACCESS_CODE, sizeof(plan.C_TOLL_ACCESS_CODE), "0");
    snprintf(plan.C_INTL_ACCESS_CODE, sizeof(plan.C_INTL_ACCESS_CODE), "00700");
    memset(plan.C_VIDEO_ACCESS_CODE, '9', 10);
  }
};

// Inserts the row, reads it back into a record of other contents and
// compares the bytes (padding zero on both sides).
template <class R>
void roundTrip(const R& row, const char* key) {
  R in;
  copyBytes(&in, row);
  ASSERT_EQ(in.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(in.mInsert(), xdiRtn_SUCCESS);
  EXPECT_EQ(memcmp(&in, &row, sizeof(R)), 0) << "insert leaves the record alone";
  R out;
  zeroFill(&out);
  ASSERT_EQ(out.mSelect("%s", key), xdiRtn_SUCCESS) << key;
  EXPECT_EQ(memcmp(&out, &row, sizeof(R)), 0) << key;
  EXPECT_EQ(out.mSelectNext(), xdiRtn_NO_DATA);
  EXPECT_EQ(memcmp(&out, &row, sizeof(R)), 0) << "no data leaves the record alone";
}

TEST_F(CscfComTbl, EveryTableRoundTrips) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  Rows rows;
  roundTrip(rows.sys, "C_SYSTEMINFO_TYPE = 20");
  roundTrip(rows.timer, "C_TIMER_ID = 7");
  roundTrip(rows.dom, "C_DOMAIN_SHM_IDX = 65535");
  roundTrip(rows.auth, "C_AUTH_IDX = 19");
  roundTrip(rows.ovld, "C_HOST_ID = 49");
  roundTrip(rows.plan, "C_NUMPLAN_IDX = 9");
  EXPECT_TRUE(log.has("mInsert> conn(DB_C0)")) << log.text();
}

// The texts that reach the server, exactly.
TEST_F(CscfComTbl, GoldenTexts) {
  Rows rows;
  ASSERT_EQ(rows.sys.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.timer.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.dom.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.auth.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.ovld.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.plan.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.sys.mInsert(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.timer.mInsert(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.dom.mInsert(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.auth.mInsert(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.ovld.mInsert(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.plan.mInsert(), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.sys.mUpdate("C_SYSTEMINFO_TYPE = %d", 20), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.timer.mUpdate(""), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.dom.mUpdate(""), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.auth.mUpdate(""), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.ovld.mUpdate(""), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.plan.mUpdate(""), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.sys.mSelect(""), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.timer.mSelect("C_TIMER_ID = %d", 7), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.dom.mSelect(""), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.auth.mSelect(""), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.ovld.mSelect(""), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.plan.mSelect(""), xdiRtn_SUCCESS);
  ASSERT_EQ(rows.sys.mDelete("C_SYSTEMINFO_TYPE = %d", 21), xdiRtn_NO_DATA);

  const std::string d64(64, 'd');
  const char* golden[] = {
      "CREATE TABLE R_CSCF_SYSTEM_INFO ( VCID NUMERIC(3), C_SYSTEMINFO_TYPE INTEGER, C_VALUE VARCHAR(40), C_DESCR "
      "VARCHAR(64) NULL, CONSTRAINT R_CSCF_SYSTEM_INFO_PK PRIMARY KEY (C_SYSTEMINFO_TYPE) )",
      "CREATE TABLE R_CSCF_TIMER_INFO ( VCID NUMERIC(3), C_TIMER_ID INTEGER, C_VALUE_TYPE INTEGER, C_VALUE "
      "NUMERIC(10), C_MIN_VALUE NUMERIC(10), C_MAX_VALUE NUMERIC(10), C_DEF_VALUE NUMERIC(10), C_DESCR VARCHAR(64) "
      "NULL, CONSTRAINT R_CSCF_TIMER_INFO_PK PRIMARY KEY (C_TIMER_ID) )",
      "CREATE TABLE R_CSCF_HOME_DOMAIN ( VCID NUMERIC(3), C_DOMAIN VARCHAR(64), C_DEF_AUTH_TYPE NUMERIC(10), "
      "C_DOMAIN_SHM_IDX NUMERIC(5), C_DESCR VARCHAR(64) NULL, CONSTRAINT R_CSCF_HOME_DOMAIN_PK PRIMARY KEY "
      "(C_DOMAIN, C_DOMAIN_SHM_IDX) )",
      "CREATE TABLE R_CSCF_AUTH_DATA ( VCID NUMERIC(3), C_AUTH_IDX NUMERIC(10), C_SIP_AUTH VARCHAR(32), C_DIA_AUTH "
      "VARCHAR(32), CONSTRAINT R_CSCF_AUTH_DATA_PK PRIMARY KEY (C_AUTH_IDX) )",
      "CREATE TABLE R_CSCF_OVLD_CONF ( VCID NUMERIC(3), C_HOST_ID NUMERIC(5), C_METHOD INTEGER, C_MAN_CPS "
      "NUMERIC(10), C_MAN_RPS NUMERIC(10), C_MAN_CPU_MIN NUMERIC(10), C_MAN_CPU_MAJ NUMERIC(10), C_MAN_CPU_CRI "
      "NUMERIC(10), C_MAN_GAP_MIN NUMERIC(10), C_MAN_GAP_MAJ NUMERIC(10), C_MAN_GAP_CRI NUMERIC(10), C_DESCR "
      "VARCHAR(64), CONSTRAINT R_CSCF_OVLD_CONF_PK PRIMARY KEY (C_HOST_ID) )",
      "CREATE TABLE R_CSCF_NUM_PLAN ( VCID NUMERIC(3), C_NUMPLAN_IDX NUMERIC(10), C_REQURI_NUM_TYPE INTEGER, "
      "C_TO_HDR_NUM_TYPE INTEGER, C_COUNTRY_CODE VARCHAR(10) NULL, C_TOLL_ACCESS_CODE VARCHAR(10) NULL, "
      "C_INTL_ACCESS_CODE VARCHAR(10) NULL, C_VIDEO_ACCESS_CODE VARCHAR(10) NULL, CONSTRAINT R_CSCF_NUM_PLAN_PK "
      "PRIMARY KEY (C_NUMPLAN_IDX) )",
      "INSERT INTO R_CSCF_SYSTEM_INFO (VCID,C_SYSTEMINFO_TYPE,C_VALUE,C_DESCR) VALUES (?,?,?,?)",
      "INSERT INTO R_CSCF_TIMER_INFO (VCID,C_TIMER_ID,C_VALUE_TYPE,C_VALUE,C_MIN_VALUE,C_MAX_VALUE,C_DEF_VALUE,"
      "C_DESCR) VALUES (?,?,?,?,?,?,?,?)",
      "INSERT INTO R_CSCF_HOME_DOMAIN (VCID,C_DOMAIN,C_DEF_AUTH_TYPE,C_DOMAIN_SHM_IDX,C_DESCR) VALUES (?,?,?,?,?)",
      "INSERT INTO R_CSCF_AUTH_DATA (VCID,C_AUTH_IDX,C_SIP_AUTH,C_DIA_AUTH) VALUES (?,?,?,?)",
      "INSERT INTO R_CSCF_OVLD_CONF (VCID,C_HOST_ID,C_METHOD,C_MAN_CPS,C_MAN_RPS,C_MAN_CPU_MIN,C_MAN_CPU_MAJ,"
      "C_MAN_CPU_CRI,C_MAN_GAP_MIN,C_MAN_GAP_MAJ,C_MAN_GAP_CRI,C_DESCR) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
      "INSERT INTO R_CSCF_NUM_PLAN (VCID,C_NUMPLAN_IDX,C_REQURI_NUM_TYPE,C_TO_HDR_NUM_TYPE,C_COUNTRY_CODE,"
      "C_TOLL_ACCESS_CODE,C_INTL_ACCESS_CODE,C_VIDEO_ACCESS_CODE) VALUES (?,?,?,?,?,?,?,?)",
      // Quotes of the texts doubled.
      "UPDATE R_CSCF_SYSTEM_INFO SET VCID = 3, C_VALUE = 'ANN', C_DESCR = 'it''s 100% sure'  WHERE "
      "C_SYSTEMINFO_TYPE = 20",
      "UPDATE R_CSCF_HOME_DOMAIN SET VCID = 1, C_DEF_AUTH_TYPE = 5, C_DESCR = '''quoted''' ",
      "UPDATE R_CSCF_AUTH_DATA SET VCID = 0, C_SIP_AUTH = 'Digest', C_DIA_AUTH = 'SIP Digest %s' ",
      "UPDATE R_CSCF_OVLD_CONF SET VCID = 2, C_METHOD = 1, C_MAN_CPS = 1000, C_MAN_RPS = 2000, C_MAN_CPU_MIN = "
      "3000, C_MAN_CPU_MAJ = 4000, C_MAN_CPU_CRI = 5000, C_MAN_GAP_MIN = 6000, C_MAN_GAP_MAJ = 7000, C_MAN_GAP_CRI "
      "= 8000, C_DESCR = '' ",
      "UPDATE R_CSCF_NUM_PLAN SET VCID = 0, C_REQURI_NUM_TYPE = 1, C_TO_HDR_NUM_TYPE = 0, C_COUNTRY_CODE = '82', "
      "C_TOLL_ACCESS_CODE = '0', C_INTL_ACCESS_CODE = '00700', C_VIDEO_ACCESS_CODE = '9999999999' ",
      "SELECT VCID, C_SYSTEMINFO_TYPE, C_VALUE, C_DESCR FROM R_CSCF_SYSTEM_INFO",
      "SELECT VCID, C_TIMER_ID, C_VALUE_TYPE, C_VALUE, C_MIN_VALUE, C_MAX_VALUE, C_DEF_VALUE, C_DESCR FROM "
      "R_CSCF_TIMER_INFO WHERE C_TIMER_ID = 7",
      "SELECT VCID, C_DOMAIN, C_DEF_AUTH_TYPE, C_DOMAIN_SHM_IDX, C_DESCR FROM R_CSCF_HOME_DOMAIN",
      "SELECT VCID, C_AUTH_IDX, C_SIP_AUTH, C_DIA_AUTH FROM R_CSCF_AUTH_DATA",
      "SELECT VCID, C_HOST_ID, C_METHOD, C_MAN_CPS, C_MAN_RPS, C_MAN_CPU_MIN, C_MAN_CPU_MAJ, C_MAN_CPU_CRI, "
      "C_MAN_GAP_MIN, C_MAN_GAP_MAJ, C_MAN_GAP_CRI, C_DESCR FROM R_CSCF_OVLD_CONF",
      "SELECT VCID, C_NUMPLAN_IDX, C_REQURI_NUM_TYPE, C_TO_HDR_NUM_TYPE, C_COUNTRY_CODE, C_TOLL_ACCESS_CODE, "
      "C_INTL_ACCESS_CODE, C_VIDEO_ACCESS_CODE FROM R_CSCF_NUM_PLAN",
      "DELETE FROM R_CSCF_SYSTEM_INFO WHERE C_SYSTEMINFO_TYPE = 21",
  };
  for (const char* g : golden) EXPECT_TRUE(sent(0, g)) << g;
  const std::string timerUpdate = "UPDATE R_CSCF_TIMER_INFO SET VCID = 255, C_VALUE_TYPE = 2, C_VALUE = 4294967295, "
                                  "C_MIN_VALUE = 1, C_MAX_VALUE = 2147483648, C_DEF_VALUE = 30, C_DESCR = '" +
                                  d64 + "' ";
  EXPECT_TRUE(sent(0, timerUpdate));
  // The tables were created on both servers.
  EXPECT_TRUE(sent(1, golden[0]));
  EXPECT_TRUE(sent(1, golden[5]));
  // The rows went to the main connection only.
  EXPECT_FALSE(sent(1, golden[6]));
}

// Conditions, cursors, key clashes, the record on failure.
TEST_F(CscfComTbl, RowOperations) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  auto r = systemInfo(1, "a", "first");
  ASSERT_EQ(r.mCreateTable(), xdiRtn_SUCCESS);
  for (int t = 1; t <= 3; ++t) {
    r = systemInfo(t, std::to_string(t * 10).c_str(), "row");
    ASSERT_EQ(r.mInsert(), xdiRtn_SUCCESS);
  }
  // The same key with another VCID is refused by the primary key.
  r = systemInfo(2, "dup", "dup");
  r.VCID = 9;
  EXPECT_EQ(r.mInsert(), xdiRtn_SQL_ERROR);
  EXPECT_TRUE(log.has("mInsert> FAIL: [-1:")) << log.text();

  // A select loop to the end.
  auto out = zeroed<R_CSCF_SYSTEM_INFO>();
  std::string seen;
  XdiRtn rtn = out.mSelect("C_SYSTEMINFO_TYPE >= %d ORDER BY C_SYSTEMINFO_TYPE", 1);
  while (rtn == xdiRtn_SUCCESS) {
    seen += std::string(out.C_VALUE) + ",";
    rtn = out.mSelectNext();
  }
  EXPECT_EQ(rtn, xdiRtn_NO_DATA);
  EXPECT_EQ(seen, "10,20,30,");
  EXPECT_TRUE(log.has("mSelectNext> [100:02000]"));
  // No matching row: the record is left alone.
  R_CSCF_SYSTEM_INFO before;
  copyBytes(&before, out);
  EXPECT_EQ(out.mSelect("C_SYSTEMINFO_TYPE = 40"), xdiRtn_NO_DATA);
  EXPECT_EQ(memcmp(&before, &out, sizeof(out)), 0);

  // An empty condition updates every row, then deletes every row.
  r = systemInfo(0, "all", "every row");
  EXPECT_EQ(r.mUpdate(""), xdiRtn_SUCCESS);
  EXPECT_EQ(xdiVuvuzureGetCount("R_CSCF_SYSTEM_INFO", 0, "C_VALUE = 'all' AND VCID = 3"), 3);
  EXPECT_EQ(r.mDelete(""), xdiRtn_SUCCESS);
  EXPECT_EQ(xdiVuvuzureGetCount("R_CSCF_SYSTEM_INFO", 0, ""), 0);
  EXPECT_EQ(r.mDelete(""), xdiRtn_NO_DATA);

  // A server error names the statement.
  EXPECT_EQ(r.mSelect("NOPE = 1"), xdiRtn_SQL_ERROR);
  EXPECT_TRUE(log.has("mSelect> FAIL: [-1:")) << log.text();
  EXPECT_TRUE(log.has("SQL(SELECT VCID, C_SYSTEMINFO_TYPE, C_VALUE, C_DESCR FROM R_CSCF_SYSTEM_INFO WHERE NOPE = 1)"));
}

// A fetch that succeeds with information (a text longer than its field)
// counts as a failure, and the record is left as it was.
TEST_F(CscfComTbl, SuccessWithInformationIsAFailure) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  auto r = systemInfo(1, "one", "d");
  ASSERT_EQ(r.mCreateTable(), xdiRtn_SUCCESS);
  const std::string longRow = "INSERT INTO R_CSCF_SYSTEM_INFO VALUES (0, 1, '" + std::string(50, 'v') + "', 'd')";
  ASSERT_EQ(xdiVuvuzureSQLExecute(longRow.c_str()), xdiRtn_SUCCESS);
  R_CSCF_SYSTEM_INFO kept;
  copyBytes(&kept, r);
  EXPECT_EQ(r.mSelect(""), xdiRtn_SQL_ERROR) << log.text();
  EXPECT_TRUE(log.has("mSelect> FAIL: [1:01004]")) << log.text();
  EXPECT_EQ(memcmp(&kept, &r, sizeof(r)), 0);
}

// Inside a transaction of the database layer the row changes join it:
// a rollback takes them back, a commit keeps them.
TEST_F(CscfComTbl, RowChangesJoinTheOpenTransaction) {
  auto r = systemInfo(1, "one", "d");
  ASSERT_EQ(r.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(xdiVuvuzureBegin(), xdiRtn_SUCCESS);
  ASSERT_EQ(r.mInsert(), xdiRtn_SUCCESS);
  ASSERT_EQ(xdiVuvuzureRollback(), xdiRtn_SUCCESS);
  auto out = zeroed<R_CSCF_SYSTEM_INFO>();
  EXPECT_EQ(out.mSelect(""), xdiRtn_NO_DATA);
  ASSERT_EQ(xdiVuvuzureBegin(), xdiRtn_SUCCESS);
  ASSERT_EQ(r.mInsert(), xdiRtn_SUCCESS);
  r = systemInfo(1, "changed", "d");
  ASSERT_EQ(r.mUpdate("C_SYSTEMINFO_TYPE = 1"), xdiRtn_SUCCESS);
  ASSERT_EQ(xdiVuvuzureCommit(), xdiRtn_SUCCESS);
  // Back in autocommit: a delete stands at once.
  ASSERT_EQ(out.mSelect(""), xdiRtn_SUCCESS);
  EXPECT_STREQ(out.C_VALUE, "changed");
  ASSERT_EQ(r.mDelete("C_SYSTEMINFO_TYPE = %d", 1), xdiRtn_SUCCESS);
  EXPECT_EQ(xdiVuvuzureRollback(), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(out.mSelect(""), xdiRtn_NO_DATA);
}

// An update whose text holds quotes stores the text, and crafted text
// stays a value: it cannot reach the other rows.
TEST_F(CscfComTbl, QuotesInTextsAreStored) {
  auto r = systemInfo(1, "one", "d");
  ASSERT_EQ(r.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(r.mInsert(), xdiRtn_SUCCESS);
  r = systemInfo(2, "two", "d");
  ASSERT_EQ(r.mInsert(), xdiRtn_SUCCESS);
  r = systemInfo(1, "x', C_DESCR = 'hacked' --", "a 'b' c");
  ASSERT_EQ(r.mUpdate("C_SYSTEMINFO_TYPE = %d", 1), xdiRtn_SUCCESS);
  auto out = zeroed<R_CSCF_SYSTEM_INFO>();
  ASSERT_EQ(out.mSelect("C_SYSTEMINFO_TYPE = 1"), xdiRtn_SUCCESS);
  EXPECT_STREQ(out.C_VALUE, "x', C_DESCR = 'hacked' --");
  EXPECT_STREQ(out.C_DESCR, "a 'b' c");
  ASSERT_EQ(out.mSelect("C_SYSTEMINFO_TYPE = 2"), xdiRtn_SUCCESS);
  EXPECT_STREQ(out.C_VALUE, "two");
  EXPECT_STREQ(out.C_DESCR, "d");
}

// Conditions and statements beyond their buffers are refused before
// anything is sent: a cut condition would reach more rows.
TEST_F(CscfComTbl, OverLongConditionsAreRefused) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  auto r = systemInfo(1, "one", "d");
  ASSERT_EQ(r.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(r.mInsert(), xdiRtn_SUCCESS);
  const size_t before = texts(0).size();
  // Fits expr but not " WHERE " + expr; fits where but not the statement;
  // beyond expr.
  for (size_t n : {size_t{65536}, size_t{65500}, size_t{70000}}) {
    const std::string cond = "C_SYSTEMINFO_TYPE = 1 OR " + std::string(n - 25, ' ');
    EXPECT_EQ(r.mDelete("%s", cond.c_str()), xdiRtn_SQL_ERROR) << n;
    EXPECT_EQ(r.mUpdate("%s", cond.c_str()), xdiRtn_SQL_ERROR) << n;
    EXPECT_EQ(r.mSelect("%s", cond.c_str()), xdiRtn_SQL_ERROR) << n;
  }
  EXPECT_EQ(texts(0).size(), before);
  EXPECT_EQ(log.count("TOO LONG"), 9);
  EXPECT_EQ(xdiVuvuzureGetCount("R_CSCF_SYSTEM_INFO", 0, ""), 1);
}

// mSetZero clears numbers and texts and keeps the enumerations.
TEST_F(CscfComTblNoRepl, SetZeroKeepsEnumerations) {
  Rows rows;
  R_CSCF_TIMER_INFO t = rows.timer;
  t.mSetZero();
  EXPECT_EQ(t.VCID, 0);
  EXPECT_EQ(t.C_TIMER_ID, rows.timer.C_TIMER_ID);
  EXPECT_EQ(t.C_VALUE_TYPE, rows.timer.C_VALUE_TYPE);
  EXPECT_EQ(t.C_VALUE + t.C_MIN_VALUE + t.C_MAX_VALUE + t.C_DEF_VALUE, 0u);
  EXPECT_EQ(t.C_DESCR[0], '\0');
  R_CSCF_HOME_DOMAIN d = rows.dom;
  d.mSetZero();
  EXPECT_EQ(d.C_DOMAIN[0], '\0');
  EXPECT_EQ(d.C_DOMAIN_SHM_IDX, 0);
  EXPECT_EQ(d.C_DEF_AUTH_TYPE, 0u);
}

// A lost server: DISCONNECTED and the main connection closed, then every
// operation refused at once with nothing sent.
TEST_F(CscfComTblNoRepl, LostServerThenInvalidHandle) {
  LogCapture log(scfgtest::ALL_LEVELS, APP | LIBXDI);
  auto r = systemInfo(1, "one", "d");
  ASSERT_EQ(xdiVuvuzureSQLExecute("CREATE TABLE R_CSCF_SYSTEM_INFO (VCID NUMERIC(3), C_SYSTEMINFO_TYPE INTEGER, "
                                  "C_VALUE VARCHAR(40), C_DESCR VARCHAR(64))"),
            xdiRtn_SUCCESS);
  mDb.mSrv[0].kill();
  EXPECT_EQ(r.mUpdate(""), xdiRtn_DISCONNECTED) << log.text();
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 0);
  EXPECT_TRUE(log.has("mUpdate> FAIL: [-1:08")) << log.text();
  EXPECT_TRUE(log.has("CLOSE DB CONNECT: conn(DB_C0)")) << log.text();
  ASSERT_TRUE(mDb.start(0, {"stmtlog=" + mStmtLog[0]}));
  const size_t before = texts(0).size();
  R_CSCF_SYSTEM_INFO kept;
  copyBytes(&kept, r);
  EXPECT_EQ(r.mInsert(), xdiRtn_INVAILD_HANDLE);
  EXPECT_EQ(pConnName, nullptr);
  EXPECT_EQ(r.mUpdate(""), xdiRtn_INVAILD_HANDLE);
  EXPECT_EQ(r.mDelete(""), xdiRtn_INVAILD_HANDLE);
  EXPECT_EQ(r.mSelect(""), xdiRtn_INVAILD_HANDLE);
  EXPECT_EQ(r.mSelectNext(), xdiRtn_INVAILD_HANDLE);
  EXPECT_EQ(memcmp(&kept, &r, sizeof(r)), 0);
  EXPECT_EQ(texts(0).size(), before);
}

}  // namespace

namespace {

// Creating and dropping on the replication connections.
class CscfComTblRepl : public CscfComTbl {
 protected:
  // Runs statements on server idx as `user` on a connection of the test's
  // own; the number that succeeded.
  int asUser(int idx, const char* user, const char* pw, const std::vector<std::string>& sqls) {
    char conn[] = "PROBE";
    char host[16], u[16], p[16];
    snprintf(host, sizeof(host), "%s", DbPair::kAddr[idx]);
    snprintf(u, sizeof(u), "%s", user);
    snprintf(p, sizeof(p), "%s", pw);
    if (xdiVuvuzureConnect(conn, host, static_cast<unsigned short>(mDb.mPort), u, p, uFalse) != xdiRtn_SUCCESS) {
      return -1;
    }
    int ok = 0;
    for (const std::string& s : sqls) ok += xdiVuvuzureSQLExecute(conn, "%s", s.c_str()) == xdiRtn_SUCCESS ? 1 : 0;
    xdiVuvuzureDisconnect(conn);
    return ok;
  }
  // Items of REP1 that list the table on server idx.
  int listed(int idx, const char* table) {
    char conn[] = "PROBE";
    char host[16], user[] = "SYS", pw[] = "MANAGER";
    snprintf(host, sizeof(host), "%s", DbPair::kAddr[idx]);
    if (xdiVuvuzureConnect(conn, host, static_cast<unsigned short>(mDb.mPort), user, pw, uFalse) != xdiRtn_SUCCESS) {
      return -100;
    }
    const int n = xdiVuvuzureGetCount(conn, "SYSTEM_.SYS_REPL_ITEMS_", 0, "LOCAL_TABLE_NAME = '%s'", table);
    xdiVuvuzureDisconnect(conn);
    return n;
  }
  bool exists(int idx, const char* table) {
    return asUser(idx, "TORQ", "SECRET", {std::string("SELECT COUNT(*) FROM ") + table}) == 1;
  }
  bool repDown() const { return gXdiConn.mRepConn[0].mConnStatus == 0 && gXdiConn.mRepConn[1].mConnStatus == 0; }
};

// Present on the second server only: created on the first, then both are
// in the replication.
TEST_F(CscfComTblRepl, CreateWhereMissingAndReplicate) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  ASSERT_EQ(asUser(1, "TORQ", "SECRET", {"CREATE TABLE R_CSCF_TIMER_INFO (VCID NUMERIC(3), C_TIMER_ID INTEGER)"}), 1);
  R_CSCF_TIMER_INFO t = Rows().timer;
  EXPECT_EQ(t.mCreateTable(), xdiRtn_SUCCESS) << log.text();
  EXPECT_TRUE(repDown());
  EXPECT_TRUE(log.has("mCreateTable> TABLE R_CSCF_TIMER_INFO NOT EXIST: CONN(REP_C0) REPNO(0) TABLECNT(0) REPCNT(2)"));
  EXPECT_TRUE(
      log.has("mCreateTable> CREATE TABLE R_CSCF_TIMER_INFO SUCCESS: CONN(REP_C0) REPNO(0) TABLECNT(1) REPCNT(2)"));
  EXPECT_TRUE(log.has("mCreateTable> TABLE R_CSCF_TIMER_INFO EXIST: CONN(REP_C1) REPNO(1) TABLECNT(2) REPCNT(2)"));
  EXPECT_TRUE(log.has("mCreateTable> ALTER REPLICATION ADD SUCCESS"));
  EXPECT_EQ(listed(0, "R_CSCF_TIMER_INFO"), 1);
  EXPECT_EQ(listed(1, "R_CSCF_TIMER_INFO"), 1);
  EXPECT_EQ(texts(1).size() > 0 && sent(1, "CREATE TABLE R_CSCF_TIMER_INFO (VCID NUMERIC(3), C_TIMER_ID INTEGER)"),
            true);
  EXPECT_FALSE(sent(1, "CREATE TABLE R_CSCF_TIMER_INFO ( VCID NUMERIC(3), C_TIMER_ID INTEGER, C_VALUE_TYPE INTEGER, "
                       "C_VALUE NUMERIC(10), C_MIN_VALUE NUMERIC(10), C_MAX_VALUE NUMERIC(10), C_DEF_VALUE "
                       "NUMERIC(10), C_DESCR VARCHAR(64) NULL, CONSTRAINT R_CSCF_TIMER_INFO_PK PRIMARY KEY "
                       "(C_TIMER_ID) )"));

  // Existing on both: nothing created, the replication left as it is.
  log.clear();
  EXPECT_EQ(t.mCreateTable(), xdiRtn_SUCCESS);
  EXPECT_EQ(log.count("mCreateTable> TABLE R_CSCF_TIMER_INFO EXIST"), 2);
  EXPECT_EQ(listed(0, "R_CSCF_TIMER_INFO"), 1);

  // Dropped from the replication and from both servers.
  log.clear();
  EXPECT_EQ(t.mDropTable(), xdiRtn_SUCCESS) << log.text();
  EXPECT_TRUE(repDown());
  EXPECT_EQ(log.count("mDropTable> DROP TABLE R_CSCF_TIMER_INFO SUCCESS(0)"), 2);
  EXPECT_EQ(listed(0, "R_CSCF_TIMER_INFO"), 0);
  EXPECT_EQ(listed(1, "R_CSCF_TIMER_INFO"), 0);
  EXPECT_FALSE(exists(0, "R_CSCF_TIMER_INFO"));
  EXPECT_FALSE(exists(1, "R_CSCF_TIMER_INFO"));
  // Nothing left to drop: the last failing DROP's result.
  EXPECT_EQ(t.mDropTable(), xdiRtn_SQL_ERROR);
  EXPECT_EQ(log.count("mDropTable> DROP TABLE R_CSCF_TIMER_INFO ERROR(4)"), 2);
}

// The replication refuses the table: its result is the create's.
TEST_F(CscfComTblRepl, ReplicationFailureIsTheResult) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  snprintf(gXdiConn.mConnScfg.mRepName, sizeof(gXdiConn.mConnScfg.mRepName), "REP9");
  R_CSCF_AUTH_DATA a = Rows().auth;
  EXPECT_EQ(a.mCreateTable(), xdiRtn_SQL_ERROR);
  EXPECT_TRUE(log.has("mCreateTable> ALTER REPLICATION ADD ERROR"));
  EXPECT_TRUE(repDown());
  EXPECT_TRUE(exists(0, "R_CSCF_AUTH_DATA"));
  EXPECT_TRUE(exists(1, "R_CSCF_AUTH_DATA"));
}

// One server refuses the CREATE: the table stands on the other, and
// nothing is added to the replication.
TEST_F(CscfComTblRepl, CreationFailingOnOneServer) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  // A table of that name owned by the system user: not the service
  // user's, and in the way of its CREATE on the second server.
  ASSERT_EQ(asUser(1, "SYS", "MANAGER", {"CREATE TABLE R_CSCF_OVLD_CONF (A INTEGER)"}), 1);
  R_CSCF_OVLD_CONF o = Rows().ovld;
  EXPECT_EQ(o.mCreateTable(), xdiRtn_SUCCESS) << log.text();
  EXPECT_TRUE(
      log.has("mCreateTable> CREATE TABLE R_CSCF_OVLD_CONF ERROR: CONN(REP_C1) REPNO(1) TABLECNT(1) REPCNT(2)"))
      << log.text();
  EXPECT_FALSE(log.has("ALTER REPLICATION ADD"));
  EXPECT_EQ(listed(0, "R_CSCF_OVLD_CONF"), 0);
  EXPECT_TRUE(repDown());
}

// Replication removal fails (the item is missing on the second server);
// both DROPs succeed: the result is 0.
TEST_F(CscfComTblRepl, DropWithFailedReplicationRemoval) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  R_CSCF_NUM_PLAN p = Rows().plan;
  snprintf(gXdiConn.mConnScfg.mRepName, sizeof(gXdiConn.mConnScfg.mRepName), "REP9");
  ASSERT_EQ(p.mCreateTable(), xdiRtn_SQL_ERROR);  // stands on both, not replicated
  snprintf(gXdiConn.mConnScfg.mRepName, sizeof(gXdiConn.mConnScfg.mRepName), "REP1");
  ASSERT_EQ(asUser(0, "SYS", "MANAGER",
                   {"ALTER REPLICATION REP1 STOP", "ALTER REPLICATION REP1 ADD TABLE FROM TORQ.R_CSCF_NUM_PLAN TO "
                                                   "TORQ.R_CSCF_NUM_PLAN", "ALTER REPLICATION REP1 START"}),
            3);
  EXPECT_EQ(p.mDropTable(), xdiRtn_SUCCESS) << log.text();
  EXPECT_TRUE(log.has("mDropTable> ALTER REPLICATION DROP ERROR(4)"));
  EXPECT_EQ(log.count("mDropTable> DROP TABLE R_CSCF_NUM_PLAN SUCCESS(0)"), 2);
  EXPECT_FALSE(exists(0, "R_CSCF_NUM_PLAN"));
  EXPECT_FALSE(exists(1, "R_CSCF_NUM_PLAN"));
  EXPECT_TRUE(repDown());
}

// No replication connection comes up.
TEST_F(CscfComTblRepl, NoReplicationConnection) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  mDb.mSrv[0].stop();
  mDb.mSrv[1].stop();
  R_CSCF_HOME_DOMAIN d = Rows().dom;
  EXPECT_EQ(d.mCreateTable(), xdiRtn_SQL_ERROR);
  EXPECT_EQ(d.mDropTable(), xdiRtn_SQL_ERROR);
  EXPECT_EQ(log.count("mEstablishRepConn ERROR: connection not exist"), 2);
  EXPECT_TRUE(log.has("mCreateTable> mEstablishRepConn ERROR: connection not exist"));
  EXPECT_TRUE(log.has("mDropTable> mEstablishRepConn ERROR: connection not exist"));
}

// Without a replication name the one slot on DB_HOST1 gets the table and
// nothing is asked of the replication; neither existing nor created: NOT_EXIST.
TEST_F(CscfComTblNoRepl, CreateWithoutReplication) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  R_CSCF_SYSTEM_INFO s = systemInfo(1, "v", "d");
  EXPECT_EQ(s.mCreateTable(), xdiRtn_SUCCESS) << log.text();
  EXPECT_FALSE(log.has("ALTER REPLICATION"));
  EXPECT_EQ(mDb.mSrv[0].count("ALTER REPLICATION"), 0);
  EXPECT_EQ(s.mDropTable(), xdiRtn_SUCCESS);
  // A table the server cannot create.
  ASSERT_EQ(gXdiConn.mEstablishRepConn(0), 1);
  ASSERT_EQ(xdiVuvuzureSQLExecute("REP_C0", "CREATE VIEW R_CSCF_SYSTEM_INFO AS SELECT 1 AS A"), xdiRtn_SUCCESS);
  gXdiConn.mCloseRepConn();
  EXPECT_EQ(s.mCreateTable(), xdiRtn_NOT_EXIST) << log.text();
}

// Indexes on a named connection; an unknown type leaves the type text
// empty and the server refuses the statement.
TEST_F(CscfComTblNoRepl, Indexes) {
  LogCapture log(scfgtest::ALL_LEVELS, APP | LIBXDI);
  R_CSCF_TIMER_INFO t = Rows().timer;
  ASSERT_EQ(t.mCreateTable(), xdiRtn_SUCCESS);
  ASSERT_EQ(t.mInsert(), xdiRtn_SUCCESS);
  EXPECT_EQ(t.mCreateIndex("DB_C0", "IDX_T1", uTrue, 1, "C_VALUE, C_MIN_VALUE"), xdiRtn_SUCCESS) << log.text();
  EXPECT_EQ(t.mCreateIndex("DB_C0", "IDX_T2", uFalse, 2, "C_DESCR"), xdiRtn_SUCCESS) << log.text();
  EXPECT_EQ(t.mCreateIndex("DB_C0", "IDX_T3", uFalse, 3, "C_DESCR"), xdiRtn_SQL_ERROR);
  EXPECT_TRUE(sent(0, "CREATE UNIQUE INDEX IDX_T1 ON R_CSCF_TIMER_INFO (C_VALUE, C_MIN_VALUE ) INDEXTYPE IS BTREE"));
  EXPECT_TRUE(sent(0, "CREATE INDEX IDX_T2 ON R_CSCF_TIMER_INFO (C_DESCR ) INDEXTYPE IS RTREE"));
  EXPECT_TRUE(sent(0, "CREATE INDEX IDX_T3 ON R_CSCF_TIMER_INFO (C_DESCR ) INDEXTYPE IS "));
  EXPECT_TRUE(log.has("unknown xdi index type(3)"));
  // The unique index holds: a second row with the same values is refused.
  R_CSCF_TIMER_INFO u = t;
  u.C_TIMER_ID = static_cast<B_TimerType>(8);
  EXPECT_EQ(u.mInsert(), xdiRtn_SQL_ERROR);
  EXPECT_EQ(t.mDropIndex("DB_C0", "IDX_T1"), xdiRtn_SUCCESS);
  EXPECT_TRUE(sent(0, "DROP INDEX IDX_T1"));
  EXPECT_EQ(u.mInsert(), xdiRtn_SUCCESS);
  EXPECT_EQ(t.mDropIndex("DB_C0", "IDX_NONE"), xdiRtn_SQL_ERROR);
}

}  // namespace
