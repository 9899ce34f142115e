// The connection set's parameters read from a configuration store that plsm
// builds in another process, one store per case; the host index the monitor
// switches, the name lookups and the close without a statement.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Scfg.h"
#include "ScfgTestUtil.h"
#include "XdiConn.h"
#include "XdiDbUtil.h"

namespace {

using scfgtest::LogCapture;
using xdidb::Params;
using xdidb::Store;
using xdidb::with;
using xdidb::without;

// A complete IPv4 set without server-side replication.
Params base() {
  // Every case below starts from this set and changes it only through with() and without().
  // DB_HOST2 is a name that resolves to the same address as DB_HOST1, which the first reading
  // checks through mDbAddr.
  return {{"DB_IP_VERSION", "ipv4"}, {"DB_USER_ID", "torq"},       {"DB_USER_PASSWD", "secret"},
          {"DB_SYS_ID", "sys"},      {"DB_SYS_PASSWD", "manager"}, {"DB_HOST1", "127.0.0.1"},
          {"DB_HOST2", "localhost"}, {"DB_PORT", "20300"}};
}

// Replaces the global set with a fresh XdiConn so nothing from an earlier case carries over. It
// returns uFalse when the store cannot be started, otherwise whatever mSetup returns. The caller's
// Store must outlive the checks, because mSetup reads from it.
Boolean readFresh(const Params& params, Store* store) {
  gXdiConn = XdiConn();
  if (!store->start(params)) return uFalse;
  return gXdiConn.mSetup();
}

// A default-constructed set already has its fixed connection names, but it is invalid, has no
// slots and has IP mode all. gAutoCommitFlag is checked here as a global whose resting value is
// uTrue.
TEST(XdiConnParams, NewSetHasItsNamesAndNothingElse) {
  XdiConn c;
  EXPECT_EQ(c.mIsValid, uFalse);
  EXPECT_EQ(c.mRepCnt, 0);
  EXPECT_STREQ(c.mDbConn.mConnName, "DB_C0");
  EXPECT_STREQ(c.mRepConn[0].mConnName, "REP_C0");
  EXPECT_STREQ(c.mRepConn[1].mConnName, "REP_C1");
  EXPECT_EQ(c.mConnScfg.mIpMode, bkIPvModeAll);
  EXPECT_EQ(c.mConnScfg.mDbHostIdx, 0);
  EXPECT_STREQ(c.mConnScfg.mRepName, "");
  EXPECT_EQ(gAutoCommitFlag, uTrue);
}

// Readings that succeed: what each field holds afterwards.
TEST(XdiConnParams, SuccessfulReadings) {
  // One capture spans all the blocks below, so each log.has searches the output of every earlier
  // reading too; the expected lines differ enough that they cannot match each other.
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  {
    // Lower-case users and passwords are kept in upper case; without a
    // replication name one slot stands on DB_HOST1 and the replication hosts
    // and port are not read even though they exist.
    Store store;
    // DB_REP_HOST1 and DB_REP_PORT are present but DB_REP_NAME is not. The expectations below show
    // the single slot takes DB_HOST1's host and address, and mRepPort stays 0.
    ASSERT_EQ(readFresh(with(base(), {{"DB_REP_HOST1", "10.9.9.9"}, {"DB_REP_PORT", "999"}}), &store), uTrue);
    const XdiConnScfg& c = gXdiConn.mConnScfg;
    EXPECT_EQ(gXdiConn.mIsValid, uTrue);
    EXPECT_EQ(c.mIpMode, bkIPvModeV4);
    EXPECT_STREQ(c.mUserId, "TORQ");
    EXPECT_STREQ(c.mUserPasswd, "SECRET");
    EXPECT_STREQ(c.mSysId, "SYS");
    EXPECT_STREQ(c.mSysPasswd, "MANAGER");
    EXPECT_STREQ(c.mDbHost[0], "127.0.0.1");
    EXPECT_STREQ(c.mDbHost[1], "localhost");
    EXPECT_STREQ(c.mDbAddr[0], "127.0.0.1");
    EXPECT_STREQ(c.mDbAddr[1], "127.0.0.1");
    EXPECT_EQ(c.mDbPort, 20300);
    EXPECT_EQ(gXdiConn.mRepCnt, 1);
    EXPECT_STREQ(c.mRepName, "");
    EXPECT_STREQ(c.mRepHost[0], "127.0.0.1");
    EXPECT_STREQ(c.mRepAddr[0], "127.0.0.1");
    EXPECT_STREQ(c.mRepHost[1], "");
    EXPECT_EQ(c.mRepPort, 0);
    EXPECT_TRUE(log.has("mReadConf> DB_HOST1(127.0.0.1):IP(127.0.0.1) DB_HOST2(localhost):IP(127.0.0.1) DB_PORT(20300)"));
    // A missing DB_REP_NAME is logged with code 5 as optional, and the reading still succeeds.
    EXPECT_TRUE(log.has("mReadConf> OPTIONAL SYS_PARAM NOT EXIST(5): DB_REP_NAME repname"));
    // Only a successful reading leaves the store open; every failed case below expects it closed.
    EXPECT_EQ(scfgIsOpen(), uTrue);  // the store stays open
  }
  {
    // Replication hosts: the same host once as a name and once as its
    // address is two hosts; their texts carry the port ("/0" for IPv4). A
    // second reading starts the slot list again.
    Store store;
    // "IPV4" in upper case is accepted, as is "iPv6" further on, so the version check ignores
    // case.
    Params p = with(base(), {{"DB_IP_VERSION", "IPV4"},
                             {"DB_REP_NAME", "REP1"},
                             {"DB_REP_HOST1", "127.0.0.1"},
                             {"DB_REP_HOST2", "localhost"},
                             {"DB_REP_PORT", "20301"}});
    ASSERT_EQ(readFresh(p, &store), uTrue);
    // Calling mSetup again on the same store still yields two slots, not four, which shows the
    // slot count restarts at each reading.
    ASSERT_EQ(gXdiConn.mSetup(), uTrue);
    const XdiConnScfg& c = gXdiConn.mConnScfg;
    EXPECT_EQ(gXdiConn.mRepCnt, 2);
    EXPECT_STREQ(c.mRepName, "REP1");
    EXPECT_STREQ(c.mRepHost[0], "127.0.0.1");
    EXPECT_STREQ(c.mRepHost[1], "localhost");
    // Only replication addresses in IPv4 get "/0"; the DB addresses above have no suffix.
    EXPECT_STREQ(c.mRepAddr[0], "127.0.0.1/0");
    EXPECT_STREQ(c.mRepAddr[1], "127.0.0.1/0");
    EXPECT_EQ(c.mRepPort, 20301);
    // DB_REP_PORT does not leak into the main port.
    EXPECT_EQ(c.mDbPort, 20300);
    EXPECT_TRUE(log.has("mReadConf> DB_REP_NAME(REP1) DB_REP_HOST1(127.0.0.1):IP(127.0.0.1/0) "
                        "DB_REP_HOST2(localhost):IP(127.0.0.1/0) DB_REP_PORT(20301)"));
  }
  {
    // IPv6 in any case; an IPv6 address text stands bare.
    Store store;
    // "0:0:0:0:0:0:0:1" and "0::1" both come out as "::1". Two replication hosts with the same
    // address are therefore accepted as long as their texts differ; only the identical texts in
    // the failed cases are refused as duplicates.
    Params p = with(base(), {{"DB_IP_VERSION", "iPv6"},
                             {"DB_HOST1", "::1"},
                             {"DB_HOST2", "0:0:0:0:0:0:0:1"},
                             {"DB_REP_NAME", "R"},
                             {"DB_REP_HOST1", "::1"},
                             {"DB_REP_HOST2", "0::1"},
                             {"DB_REP_PORT", "1"}});
    ASSERT_EQ(readFresh(p, &store), uTrue);
    const XdiConnScfg& c = gXdiConn.mConnScfg;
    EXPECT_EQ(c.mIpMode, bkIPvModeV6);
    EXPECT_STREQ(c.mDbAddr[0], "::1");
    EXPECT_STREQ(c.mDbAddr[1], "::1");
    EXPECT_STREQ(c.mRepAddr[0], "::1");
    EXPECT_STREQ(c.mRepAddr[1], "::1");
  }
  // Ports as the layer reads them: atol, cut to 16 bits.
  struct Port {
    const char* text;
    xui16 port;
  } ports[] = {{"abc", 0}, {"65537", 1}, {"65535", 65535}, {"-1", 65535}};
  // Each port gets a fresh store and reading. "abc" gives atol 0, 65537 is 65536+1 and keeps 1,
  // and -1 wraps to 65535.
  for (const Port& pt : ports) {
    Store store;
    ASSERT_EQ(readFresh(with(base(), {{"DB_PORT", pt.text}}), &store), uTrue);
    EXPECT_EQ(gXdiConn.mConnScfg.mDbPort, pt.port) << pt.text;
  }
}

// Readings that fail: the CRIT line that says why, the store closed, the
// set left invalid.
TEST(XdiConnParams, FailedReadings) {
  // name labels the case through SCOPED_TRACE, and line is the one error text the case must log
  // exactly once.
  struct Case {
    const char* name;
    Params params;
    const char* line;
  } cases[] = {
      {"no IP version", without(base(), "DB_IP_VERSION"),
       "mReadConf> scfgGetSysParamValue failed(5): DB_IP_VERSION IPv4 | IPv6"},
      {"IP version 4", with(base(), {{"DB_IP_VERSION", "4"}}), "mReadConf> INVALID SYS_PARAM: DB_IP_VERSION IPv4 | IPv6"},
      {"IP version empty", with(base(), {{"DB_IP_VERSION", ""}}),
       "mReadConf> INVALID SYS_PARAM: DB_IP_VERSION IPv4 | IPv6"},
      {"IP version word", with(base(), {{"DB_IP_VERSION", "IPv4x"}}),
       "mReadConf> INVALID SYS_PARAM: DB_IP_VERSION IPv4 | IPv6"},
      {"no user", without(base(), "DB_USER_ID"), "mReadConf> scfgGetSysParamValue failed(5): DB_USER_ID username"},
      {"no password", without(base(), "DB_USER_PASSWD"),
       "mReadConf> scfgGetSysParamValue failed(5): DB_USER_PASSWD password"},
      {"no system user", without(base(), "DB_SYS_ID"), "mReadConf> scfgGetSysParamValue failed(5): DB_SYS_ID sys"},
      {"no system password", without(base(), "DB_SYS_PASSWD"),
       "mReadConf> scfgGetSysParamValue failed(5): DB_SYS_PASSWD password"},
      {"no host 2", without(base(), "DB_HOST2"), "mReadConf> scfgGetSysParamValue failed(5): DB_HOST2 hostname"},
      {"host 2 unknown", with(base(), {{"DB_HOST2", "no.such.host.invalid"}}),
       "mReadConf> bkUtilSetAddrFromHostName failed(5): ipmode(2) host(no.such.host.invalid)"},
      {"host 1 unspecified", with(base(), {{"DB_HOST1", "0.0.0.0"}}),
       "mReadConf> bkUtilSetAddrFromHostName return null addr(0): ipmode(2) host(0.0.0.0)"},
      {"no port", without(base(), "DB_PORT"), "mReadConf> scfgGetSysParamValue failed(5): DB_PORT port"},
      {"no replication host 2", with(base(), {{"DB_REP_NAME", "R"}, {"DB_REP_HOST1", "127.0.0.1"}, {"DB_REP_PORT", "1"}}),
       "mReadConf> scfgGetSysParamValue failed(5): DB_REP_HOST2 hostname"},
      {"replication host unknown",
       with(base(), {{"DB_REP_NAME", "R"}, {"DB_REP_HOST1", "no.such.host.invalid"}, {"DB_REP_HOST2", "127.0.0.1"}}),
       "mReadConf> bkUtilSetAddrFromHostName failed(5): ipmode(2) host(no.such.host.invalid)"},
      {"no replication port",
       with(base(), {{"DB_REP_NAME", "R"}, {"DB_REP_HOST1", "127.0.0.1"}, {"DB_REP_HOST2", "localhost"}}),
       "mReadConf> scfgGetSysParamValue failed(5): DB_REP_PORT port"},
      {"equal replication hosts",
       with(base(),
            {{"DB_REP_NAME", "R"}, {"DB_REP_HOST1", "localhost"}, {"DB_REP_HOST2", "localhost"}, {"DB_REP_PORT", "1"}}),
       "mReadConf> DUPLICATE REP_HOST ERROR! DB_REP_HOST1(localhost) == DB_REP_HOST2(localhost)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own capture, so the count of 1 covers only that case's output.
    LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
    Store store;
    EXPECT_EQ(readFresh(c.params, &store), uFalse);
    EXPECT_EQ(log.count(c.line), 1) << log.text();
    // This line also proves the store did start, so the uFalse came from mSetup and not from
    // store->start.
    EXPECT_EQ(log.count("mSetup> mReadConf failed(0)"), 1);
    EXPECT_EQ(gXdiConn.mIsValid, uFalse);
    // A failed reading closes the store it opened.
    EXPECT_EQ(scfgIsOpen(), uFalse);
  }

  // A failed second reading leaves the set valid as it was, and no store.
  {
    Store store;
    // A valid reading is made first; its store lives only inside this block.
    ASSERT_EQ(readFresh(base(), &store), uTrue);
  }
  Store store;
  ASSERT_TRUE(store.start(without(base(), "DB_PORT")));
  // mSetup is called without the reset that readFresh does, so the earlier valid values remain.
  // The failure logs and closes the store but does not clear mIsValid.
  EXPECT_EQ(gXdiConn.mSetup(), uFalse);
  EXPECT_EQ(gXdiConn.mIsValid, uTrue);
  EXPECT_EQ(scfgIsOpen(), uFalse);
}

TEST(XdiConnParams, StoreThatCannotBeOpened) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  scfgtest::Keys keys;  // no segment under them
  // Any store still open is closed so that mSetup has to open one itself, and fails.
  if (scfgIsOpen() == uTrue) scfgClose();
  gXdiConn = XdiConn();
  EXPECT_EQ(gXdiConn.mSetup(), uFalse);
  EXPECT_TRUE(log.has("mSetup> scfgOpen failed(1)"));
  // The failed open returns before any parameter is read.
  EXPECT_FALSE(log.has("mReadConf"));
}

// The monitor points the next connect at a host: only the two hosts exist.
TEST(XdiConnHost, IndexChangesAndRefusals) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  gXdiConn = XdiConn();
  // The host names are written directly instead of being read from a store; xdiChgDbHost and
  // xdiGetDbHostIdx only echo them in their log lines.
  snprintf(gXdiConn.mConnScfg.mDbHost[0], XDI_PARAM_LEN, "h1");
  snprintf(gXdiConn.mConnScfg.mDbHost[1], XDI_PARAM_LEN, "h2");
  // 9 is not a valid index, so reading 1 afterwards proves xdiGetDbHostIdx wrote the value.
  unsigned short idx = 9;
  EXPECT_EQ(xdiChgDbHost(1), uTrue);
  EXPECT_EQ(xdiGetDbHostIdx(&idx), uTrue);
  EXPECT_EQ(idx, 1);
  EXPECT_TRUE(log.has("xdiChgDbHost> mDbHostIdx=0->1(HOST1:h1,HOST2:h2)"));
  EXPECT_TRUE(log.has("xdiGetDbHostIdx> mDbHostIdx=1, 1=h1, 2=h2"));
  // Every index from 2 upward, up to the largest unsigned short, is refused, and the index set
  // before is kept.
  for (unsigned short bad : {2, 7, 65535}) {
    EXPECT_EQ(xdiChgDbHost(bad), uFalse);
    EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 1);
  }
  EXPECT_TRUE(log.has("xdiChgDbHost> INVALID dbHostIdx(2): mDbHostIdx=1 kept(HOST1:h1,HOST2:h2)"));
  EXPECT_EQ(xdiChgDbHost(0), uTrue);
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 0);
  // A null out-pointer is refused with uFalse.
  EXPECT_EQ(xdiGetDbHostIdx(nullptr), uFalse);
}

TEST(XdiConnHost, NamesWhileConnectedAndTheCloseWithoutStatement) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  gXdiConn = XdiConn();
  // A name is returned only while its status is nonzero; with status 0 the result is nullptr.
  EXPECT_EQ(gXdiConn.mGetDbConnName(), nullptr);
  gXdiConn.mDbConn.mConnStatus = 1;
  gXdiConn.mRepConn[1].mConnStatus = 1;
  EXPECT_STREQ(gXdiConn.mGetDbConnName(), "DB_C0");
  EXPECT_EQ(gXdiConn.mGetRepConnName(0), nullptr);
  EXPECT_STREQ(gXdiConn.mGetRepConnName(1), "REP_C1");
  // Slot numbers outside 0 and 1 give nullptr, on both sides of the range.
  EXPECT_EQ(gXdiConn.mGetRepConnName(2), nullptr);
  EXPECT_EQ(gXdiConn.mGetRepConnName(-1), nullptr);

  // Only the main connection's status drops to 0. The log line shows the status going from 1 to 0.
  xdiVuvuzureImmediDisconnect();
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 0);
  EXPECT_EQ(gXdiConn.mRepConn[1].mConnStatus, 1);  // the slots are untouched
  EXPECT_TRUE(log.has("mCloseImmediConn> IMMEDIDATE CLOSE DB CONNECT: conn(DB_C0) status(1->0)"));
}

}  // namespace
