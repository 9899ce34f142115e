// The address, key and time utilities where no configuration store is
// attached (this test executable never opens one): the private block table,
// the failures of the store lookups, the IPC id conversions and the time
// texts under fixed time zones in forked children.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "OaUtil.h"
#include "OaUtilTestUtil.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;

using oautiltest::blk;

namespace {

TEST(OaUtilNoStore, PrivateBlockTableIsCaseSensitive) {
  struct Case {
    const char* name;
    OaRtn rtn;
    int id;
  };
  const Case cases[] = {{"TRCM", oaRtnSuccess, 231}, {"CMIF", oaRtnSuccess, 224}, {"TSTM", oaRtnSuccess, 232},
                        {"trcm", oaRtnFail, -1},     {"TRCB", oaRtnFail, -1},     {"", oaRtnFail, -1}};
  for (const Case& c : cases) {
    xui8 id = 77;
    EXPECT_EQ(oaUtilGetBlkIdByBlkName(c.name, &id), c.rtn) << c.name;
    EXPECT_EQ(id, c.id < 0 ? 77 : c.id) << c.name;
  }
  LogCapture log;
  xui8 id = 0;
  EXPECT_EQ(oaUtilGetBlkIdByBlkName(nullptr, &id), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(blkName=null)"));
  EXPECT_EQ(oaUtilGetBlkIdByBlkName("TRCM", nullptr), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pBlkId=null)"));
  // A private id needs the store for the real id: unchanged without it.
  xui8 priv = 231;
  EXPECT_EQ(oaUtilGetBlkIdByPrivateId(&priv), oaRtnFail);
  EXPECT_EQ(priv, 231);
  EXPECT_EQ(oaUtilGetBlkIdByPrivateId(nullptr), oaRtnInvalidParm);
}

TEST(OaUtilNoStore, AddressBuilderWithoutStore) {
  LogCapture log;
  OaIfBlkInfo b = blk("TRCM", 0x1FF);
  OaBlkPhy out;
  out.mValue = 0xDEADBEEF;
  // Given host and system: everything is known without the store.
  ASSERT_EQ(oaUtilBlkInfo2BlkPhy(&b, &out, 0x1FF, 5), oaRtnSuccess);
  EXPECT_EQ(out.mValue, 0xFFFFE705u);  // sys 0xFF, inst 0xFF, blk 231, host 5
  ASSERT_EQ(oaUtilBlkInfo2BlkPhy(&b, &out, 254, 5), oaRtnSuccess);
  EXPECT_EQ(out.u.mSysId, 254u);
  // Host 0 asks the store, which cannot tell: host 0, still built.
  ASSERT_EQ(oaUtilBlkInfo2BlkPhy(&b, &out, 1, 0), oaRtnSuccess);
  EXPECT_EQ(out.u.mHostId, 0u);
  // The own system id needs the store.
  out.mValue = 0x12345678;
  EXPECT_EQ(oaUtilBlkInfo2BlkPhy(&b, &out, 255, 5), oaRtnFail);
  EXPECT_EQ(out.mValue, 0x12345678u);
  EXPECT_TRUE(log.has("oaUtilGetSystemId> scfgGetSysParamValue(SYSTEMID) Fail"));
  EXPECT_TRUE(log.has("oaUtilGetSystemId() fail"));
  EXPECT_EQ(oaUtilGetSystemId(nullptr), oaRtnFail);
  // Unknown block; null arguments.
  OaIfBlkInfo unknown = blk("NONE", 0);
  EXPECT_EQ(oaUtilBlkInfo2BlkPhy(&unknown, &out, 1, 1), oaRtnFail);
  EXPECT_EQ(oaUtilBlkInfo2BlkPhy(nullptr, &out, 1, 1), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pBlkInfo=null)"));
  EXPECT_EQ(oaUtilBlkInfo2BlkPhy(&b, nullptr, 1, 1), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pRet=null)"));
  EXPECT_EQ(oaUtilGetOmifConnId(&out), oaRtnFail);
  EXPECT_EQ(oaUtilGetOmifConnId(nullptr), oaRtnInvalidParm);
  // A name that fills its field without a NUL is read within the field.
  OaIfBlkInfo full;
  memset(full.mName, 'T', sizeof(full.mName));
  full.mInstId = 0;
  EXPECT_EQ(oaUtilBlkInfo2BlkPhy(&full, &out, 1, 1), oaRtnFail);
}

TEST(OaUtilNoStore, IpcIdConversions) {
  OaConnId c;
  c.mValue = 0x09030207;  // sys 9, inst 3, blk 2, host 7
  IpcPhysicalID ph;
  ph.value = 0;
  ASSERT_EQ(oaUtilConnId2IpcId(&c, &ph), oaRtnSuccess);
  EXPECT_EQ(ph.value, 0x0F070203u);  // relay 15, physical, host 7, blk 2, inst 3
  OaConnId back;
  ASSERT_EQ(oaUtilIpcId2ConnId(&ph, &back, 9), oaRtnSuccess);
  EXPECT_EQ(back.mValue, c.mValue);
  ASSERT_EQ(oaUtilIpcId2ConnId(&ph, &back, 0x1FF), oaRtnSuccess);
  EXPECT_EQ(back.u.mSysId, 0xFFu);
  back.mValue = 1;
  EXPECT_EQ(oaUtilIpcId2ConnId(&ph, &back, 255), oaRtnFail);  // no store for the own system id
  EXPECT_EQ(back.mValue, 1u);
  EXPECT_EQ(oaUtilConnId2IpcId(nullptr, &ph), oaRtnInvalidParm);
  EXPECT_EQ(oaUtilIpcId2ConnId(&ph, nullptr, 1), oaRtnInvalidParm);
  EXPECT_STREQ(oaUtilConnId2Str(nullptr), nullptr);
  std::string s = oaUtilConnId2Str(&c);
  EXPECT_NE(s.find(") sys(9) host(7), blk(2), inst(3)"), std::string::npos) << s;
}

TEST(OaUtilNoStore, KeysNeedTheStore) {
  LogCapture log;
  int key = 5;
  EXPECT_EQ(oaUtilGetShmKey(1, 2, nullptr), oaRtnFail);
  EXPECT_TRUE(log.has("invalid NULL input"));
  EXPECT_EQ(oaUtilGetShmKey(1, 100, &key), oaRtnFail);
  EXPECT_TRUE(log.has("oaUtilGetShmKey> invalid instId(100)"));
  EXPECT_EQ(oaUtilGetSemKey(1, 200, &key), oaRtnFail);
  EXPECT_TRUE(log.has("oaUtilGetSemKey> invalid instId(200)"));
  EXPECT_EQ(oaUtilGetShmKey(1, 99, &key), oaRtnFail);
  EXPECT_TRUE(log.has("scfgGetShmKey() is fail(2)"));  // the store is not open
  EXPECT_EQ(oaUtilGetSemKey(1, 99, &key), oaRtnFail);
  EXPECT_TRUE(log.has("scfgGetSemKey() is fail(2)"));
  EXPECT_EQ(key, 5);
}

// Runs `body` in a forked child with the time zone TZ set; the child's exit
// status is the number of failed checks.
template <class Body>
int inTimeZone(const char* tz, Body body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TZ", tz, 1);
    tzset();
    _exit(body());
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 100;
}

TEST(OaUtilTime, TextsUnderFixedTimeZones) {
  int bad = inTimeZone("UTC", [] {
    int n = 0;
    char buf[15];
    n += oaUtilTime2Str(0, buf, sizeof(buf)) != oaRtnSuccess || strcmp(buf, "19700101000000") != 0;
    n += oaUtilTime2Str(1709209496, buf, sizeof(buf)) != oaRtnSuccess || strcmp(buf, "20240229122456") != 0;
    char small[14];
    memset(small, 'x', sizeof(small));
    n += oaUtilTime2Str(1709209496, small, sizeof(small)) != oaRtnFail || small[0] != 'x';
    xui64 t = 0;
    n += oaUtilStr2Time("20240229122456", t) != oaRtnSuccess || t != 1709209496u;
    n += oaUtilStr2Time("20240229122456 and more", t) != oaRtnSuccess || t != 1709209496u;
    t = 7;
    n += oaUtilStr2Time("202402291224", t) != oaRtnFail || t != 7;  // ends before the seconds
    n += oaUtilStr2Time("2024x229122456", t) != oaRtnFail;
    n += oaUtilStr2Time("19691231235959", t) != oaRtnFail;  // before the epoch
    n += oaUtilStr2Time(nullptr, t) != oaRtnInvalidParm;
    n += oaUtilTime2Str(0, nullptr, 15) != oaRtnInvalidParm;
    n += oaUtilTime2Str(0xFFFFFFFFFFFFFFFFull, buf, sizeof(buf)) != oaRtnFail;
    return n;
  });
  EXPECT_EQ(bad, 0);
  // Local time two hours east of UTC; the reverse comes back exactly.
  bad = inTimeZone("XXX-2", [] {
    int n = 0;
    char buf[20];
    n += oaUtilTime2Str(0, buf, sizeof(buf)) != oaRtnSuccess || strcmp(buf, "19700101020000") != 0;
    xui64 t = 1;
    n += oaUtilStr2Time("19700101020000", t) != oaRtnSuccess || t != 0;
    return n;
  });
  EXPECT_EQ(bad, 0);
}

TEST(OaUtilTime, FailureLines) {
  LogCapture log;
  char small[14];
  EXPECT_EQ(oaUtilTime2Str(1709209496, small, sizeof(small)), oaRtnFail);
  EXPECT_TRUE(log.has("get strftime() fail"));
  xui64 t = 0;
  EXPECT_EQ(oaUtilStr2Time("2024", t), oaRtnFail);
  EXPECT_TRUE(log.has("strptime() fail : time=2024"));
  EXPECT_EQ(oaUtilStr2Time(nullptr, t), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pBuff=null)"));
}

}  // namespace
