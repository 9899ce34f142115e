// The helpers that need no configuration store: the strict number
// conversion, the IP-version conversions, and the cdh row reader.
#include <gtest/gtest.h>

#include <cstring>

#include "CcUtil.h"
#include "CdhProv.h"
#include "CcSysParaRec.h"

namespace {

// Each text goes through ccUtilGetInt and both the result and the output are checked. A refused
// text must leave the output at the 777 it started with. The cases show that hex and octal
// prefixes and leading spaces are taken, that trailing spaces or letters are refused, and that
// anything outside the signed 32-bit range is refused.
TEST(CscfComUtil, GetIntIsStrict) {
  struct Case {
    const char* mText;
    bool mOk;
    xi32 mValue;
  };
  const Case cases[] = {
      {"0x10", true, 16},       {"010", true, 8},          {"  -42", true, -42},       {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"12 ", false, 0}, {"12abc", false, 0},
      {"", false, 0},           {"abc", false, 0},         {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    xi32 v = 777;
    EXPECT_EQ(ccUtilGetInt(c.mText, &v), c.mOk ? uTrue : uFalse) << "[" << c.mText << "]";
    EXPECT_EQ(v, c.mOk ? c.mValue : 777) << "[" << c.mText << "]";
  }
}

TEST(CscfComUtil, ConversionsBetweenVersionAndMode) {
  // Versions map to modes and back; the mode for all versions has no version of its own.
  EXPECT_EQ(ccUtilCnvtType(ipVer_v4), bkIPvModeV4);
  EXPECT_EQ(ccUtilCnvtType(ipVer_v6), bkIPvModeV6);
  EXPECT_EQ(ccUtilCnvtType(ipVer_none), bkIPvModeAll);
  EXPECT_EQ(ccUtilCnvtType(bkIPvModeV6), ipVer_v6);
  EXPECT_EQ(ccUtilCnvtType(bkIPvModeV4), ipVer_v4);
  // The mode for all versions, and the out-of-range mode 7, both come back as g_DefaultIPVer. The
  // global is set to v6 so the result shows where it came from, and it is put back afterwards for
  // the tests that follow.
  const B_ipVer saved = g_DefaultIPVer;
  g_DefaultIPVer = ipVer_v6;
  EXPECT_EQ(ccUtilCnvtType(bkIPvModeAll), ipVer_v6);
  EXPECT_EQ(ccUtilCnvtType(static_cast<BkIPvMode>(7)), ipVer_v6);
  g_DefaultIPVer = saved;
}

TEST(CscfComCdhRows, LinesAndTheirRefusals) {
  CdhRow r;
  std::string err;
  // The table name works with and without the R_CSCF_ prefix, and an enum field takes a plain
  // number. C_SYS_TYPE=3 gives SysType_scscf and also becomes the row's key mUid. The port is
  // parsed as hex: 0x13C4 = 4096 + 768 + 192 + 4 = 5060.
  ASSERT_TRUE(cdhParseLine("R_CSCF_LD_INFO VCID=2 C_SYS_TYPE=3 C_IP=10.0.0.1 C_PORT=0x13C4 C_IP_MODE=uTrue", &r, &err))
      << err;
  // The parsed record sits as raw bytes in mRec and is read through the table's own struct.
  const R_CSCF_LD_INFO* ld = reinterpret_cast<const R_CSCF_LD_INFO*>(r.mRec.data());
  EXPECT_EQ(r.mTbl, CdhTbl_LD_INFO);
  EXPECT_EQ(r.mVcid, 2u);
  EXPECT_EQ(r.mUid, 3);
  EXPECT_EQ(ld->C_SYS_TYPE, SysType_scscf);
  EXPECT_STREQ(ld->C_IP, "10.0.0.1");
  EXPECT_EQ(ld->C_PORT, 5060u);
  EXPECT_EQ(ld->C_IP_MODE, uTrue);
  // In the C++ literal, \\\" becomes \" in the line, and the parser turns it back into a plain
  // quote inside the quoted value.
  ASSERT_TRUE(cdhParseLine("SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_networkId C_DESCR=\"a \\\"quoted\\\" text\"",
                           &r, &err));
  EXPECT_STREQ(reinterpret_cast<const R_CSCF_SYSTEM_INFO*>(r.mRec.data())->C_DESCR, "a \"quoted\" text");

  struct Bad {
    const char* mLine;
    const char* mWhy;
  };
  // Each bad line is paired with the exact error text the parser must give for it.
  const Bad bad[] = {
      {"NOPE X=1", "unknown table NOPE"},
      {"LD_INFO C_NOPE=1", "unknown field C_NOPE of LD_INFO"},
      {"LD_INFO C_PORT", "not FIELD=value: C_PORT"},
      {"LD_INFO VCID=256", "VCID: not a number up to 255: 256"},
      {"LD_INFO C_SYS_TYPE=SysType_nope", "C_SYS_TYPE: not a B_sysType value: SysType_nope"},
      {"NUM_PLAN C_COUNTRY_CODE=12345678901", "C_COUNTRY_CODE longer than 10 characters"},
      {"LD_INFO C_IP_MODE=maybe", "C_IP_MODE: not a Boolean: maybe"},
      {"LD_INFO C_IP=\"open", "unterminated quote"},
  };
  for (const Bad& b : bad) {
    // err is cleared first so that the comparison sees only this line's message.
    err.clear();
    EXPECT_FALSE(cdhParseLine(b.mLine, &r, &err)) << b.mLine;
    EXPECT_EQ(err, b.mWhy) << b.mLine;
  }
  // Later rows replace earlier ones of the same table, cluster and key.
  std::vector<CdhRow> file;
  ASSERT_TRUE(cdhParseLine("LD_INFO VCID=0 C_SYS_TYPE=SysType_pcscf C_IP=10.9.9.9", &r, &err));
  file.push_back(r);
  // The merged list has only two rows, and the first is the file's cluster-0 LD_INFO, so the file
  // row took a default row's place instead of being added.
  const std::vector<CdhRow> all = cdhMerge(cdhDefaultRows(), file);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_STREQ(reinterpret_cast<const R_CSCF_LD_INFO*>(all[0].mRec.data())->C_IP, "10.9.9.9");
}

}  // namespace
