// ICIDs: the 40-character layout with the frame's system type and IPC id,
// the context id, the microseconds and the counter, and the wrap of the
// 16-bit counter after 65,536 ICIDs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "BcmTestFrame.h"
#include "BcmUtilChrg.h"

namespace {

xui32 sCounter(const std::string& icid) { return static_cast<xui32>(strtoul(icid.substr(36).c_str(), nullptr, 16)); }

TEST(BcmIcid, LayoutAndCounter) {
  BcmTestFrame* frame = bcmTestFrame();
  frame->mSysType = SysType_pcscf;
  frame->mMyIpcID = ipcIDMake(1, 7, 3);  // 0x00010703: instance, block, host from the low byte up
  const BcmBcsmId ctx = 0x4402123400000005ull;
  CscfICID a, b;
  memset(a, 'x', sizeof(a));
  ASSERT_EQ(bcmUtilGenerateICID(&a, ctx), uTrue);
  ASSERT_EQ(bcmUtilGenerateICID(&b, ctx), uTrue);
  const std::string sa = a, sb = b;
  ASSERT_EQ(sa.size(), BCM_ICID_LEN);
  char head[16];
  snprintf(head, sizeof(head), "%02x00010703_", static_cast<unsigned>(SysType_pcscf));
  EXPECT_EQ(sa.substr(0, 11), head);
  EXPECT_EQ(sa.substr(11, 16), "4402123400000005");
  EXPECT_TRUE(std::regex_match(sa, std::regex("[0-9a-f]{10}_[0-9a-f]{16}[0-9a-f]{8}_[0-9a-f]{4}"))) << sa;
  EXPECT_LT(strtoul(sa.substr(27, 8).c_str(), nullptr, 16), 1000000ul);  // microseconds
  // Two ICIDs of one context differ in the counter even in one microsecond.
  EXPECT_EQ(sCounter(sb), (sCounter(sa) + 1) & 0xFFFF);
  EXPECT_NE(sa.substr(36), sb.substr(36));

  // 65,536 ICIDs later the counter is back where it was.
  CscfICID c;
  for (int i = 0; i < 65535; ++i) bcmUtilGenerateICID(&c, ctx);
  EXPECT_EQ(sCounter(c), sCounter(sa)) << c;
  EXPECT_EQ(bcmUtilGenerateICID(nullptr, ctx), uFalse);
}

}  // namespace
