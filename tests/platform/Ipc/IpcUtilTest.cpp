// Texts of IPC heads, addresses, enumerations, results and the version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IpcUtil.h"

namespace {

// Builds an IpcAddrID straight from a raw 32-bit word, so each case can state the exact word whose
// fields the text must show; for example 0x0E0109FD splits into choice 0, relay 14, host 1, block
// 9 and instance 253.
IpcAddrID addr(xui32 v) {
  IpcAddrID a;
  a.value = v;
  return a;
}

// Each word is printed twice: into the library's own buffer (nullptr) and into a caller's
// IpcAddrText, whose mText pointer must be returned. The table shows the reserved bytes: relay 15
// reads NotSpec; host 0xFD reads Local, 0xFE All and 0xFF NotSpec; block 0xFE reads All while
// block 0xFF stays 255; instance 0xFD stays 253.
TEST(IpcUtil, AddressTextsByChoice) {
  struct Case {
    xui32 word;
    const char* text;
  } cases[] = {
      // Relay 15, host 253, block 254, instance 2.
      {0x0FFDFE02, "choice(physical) rdm(NotSpec) host(Local) blk(All) inst(2)"},
      {0x03FFFEFF, "choice(physical) rdm(3) host(NotSpec) blk(All) inst(NotSpec)"},
      {0x00FE07FE, "choice(physical) rdm(0) host(All) blk(7) inst(All)"},
      {0x0E0109FD, "choice(physical) rdm(14) host(1) blk(9) inst(253)"},
      // The same host byte in a virtual-server address is a number.
      {0x1FFDFE02, "choice(vir_server) rdm(NotSpec) vserver(253) blk(All) inst(2)"},
      {0x1FFF0700, "choice(vir_server) rdm(NotSpec) vserver(NotSpec) blk(7) inst(0)"},
      {0x2FFE0701, "choice(vir_clust_act) rdm(NotSpec) vclust(All) blk(7) inst(1)"},
      {0x3F010701, "choice(vir_clust_sby) rdm(NotSpec) vclust(1) blk(7) inst(1)"},
      {0x4FFD0701, "choice(vir_clust_all) rdm(NotSpec) vclust(253) blk(7) inst(1)"},
      // The longest texts an address word gives (over 64 characters).
      {0x0FFFFFFF, "choice(physical) rdm(NotSpec) host(NotSpec) blk(255) inst(NotSpec)"},
      {0x2FFFFFFF, "choice(vir_clust_act) rdm(NotSpec) vclust(NotSpec) blk(255) inst(NotSpec)"},
      {0x5F010701, "unknown addr type[5]"},
      {0xFF010701, "unknown addr type[15]"},
  };
  // The hex word is streamed into a failure so that the failing case can be identified.
  for (const Case& c : cases) {
    EXPECT_STREQ(ipcUtilAddrID2Str(addr(c.word), nullptr), c.text) << std::hex << c.word;
    // The caller's buffer must hold the longest texts, which exceed 64 characters.
    IpcAddrText own;
    EXPECT_EQ(ipcUtilAddrID2Str(addr(c.word), &own), own.mText);
    EXPECT_STREQ(own.mText, c.text);
  }
  // The view texts print whatever the top nibble holds.
  IpcPhysicalID ph = {0x6F010203};
  EXPECT_STREQ(ipcUtilPhAddID2Str(ph, nullptr),
               "choice(Invalid addr_choice(6)) rdm(NotSpec) host(1) blk(2) inst(3)");
  EXPECT_STREQ(ipcUtilAddrID2Str(addr(0x6F010203), nullptr), "unknown addr type[6]");
  // An all-ones word gives the longest physical-ID text, written here into a caller's buffer.
  IpcPhysicalID longest = {0xFFFFFFFF};
  IpcAddrText own;
  EXPECT_STREQ(ipcUtilPhAddID2Str(longest, &own),
               "choice(Invalid addr_choice(15)) rdm(NotSpec) host(NotSpec) blk(255) inst(NotSpec)");
  // This printer takes the choice from the word's top nibble and does not check it against its own
  // kind, so 0 prints as physical even though the host byte is labelled vserver.
  IpcVirServerID vs = {0x0F010203};
  EXPECT_STREQ(ipcUtilVirServerID2Str(vs, nullptr), "choice(physical) rdm(NotSpec) vserver(1) blk(2) inst(3)");
  IpcVirClustID vc = {0x1F010203};
  EXPECT_STREQ(ipcUtilVirClustID2Str(vc, nullptr), "choice(vir_server) rdm(NotSpec) vclust(1) blk(2) inst(3)");
}

// A head prints its message id as lowercase hex, both addresses through the address printer, and
// uparm as a signed number, so 0xFFFFFFFF shows as -1.
TEST(IpcUtil, HeadText) {
  EXPECT_STREQ(ipcUtilMsgHead2Str(nullptr), "NULL Head");
  IpcMsgHead h = {0x01950E32, addr(0x0F030701), addr(0x2FFE0901), 7, 0xFFFFFFFF, 16};
  EXPECT_STREQ(ipcUtilMsgHead2Str(&h),
               "msg(0x01950e32) src[choice(physical) rdm(NotSpec) host(3) blk(7) inst(1)] "
               "dest[choice(vir_clust_act) rdm(NotSpec) vclust(All) blk(9) inst(1)] seq(7) uparm(-1) len(16)");
}

// Each case pairs a converter with one input. Out-of-range values give "Invalid ...(n)", but the
// ConnWith converter prints only the bare number and ipcRtn2Str prints "unknown[n]". Class 0 is
// invalid, and IpcConnClass_DontCare is 4.
TEST(IpcUtil, EnumerationTexts) {
  struct Case {
    const char* (*fn)(int);
    int value;
    const char* text;
  } cases[] = {
      {ipcUtilAddrChoice2Str, 0, "physical"},
      {ipcUtilAddrChoice2Str, 4, "vir_clust_all"},
      {ipcUtilAddrChoice2Str, 5, "Invalid addr_choice(5)"},
      {ipcUtilAddrChoice2Str, -1, "Invalid addr_choice(-1)"},
      {ipcUtilEntityChoice2Str, 0, "IpcEntityChoice_IPCSM"},
      {ipcUtilEntityChoice2Str, 1, "IpcEntityChoice_IPCRDM"},
      {ipcUtilEntityChoice2Str, 2, "IpcEntityChoice_App"},
      {ipcUtilEntityChoice2Str, 3, "Invalid choice(3)"},
      {ipcUtilConnClass2Str, 0, "Invalid class(0)"},
      {ipcUtilConnClass2Str, 1, "Srv"},
      {ipcUtilConnClass2Str, 2, "GCl"},
      {ipcUtilConnClass2Str, 3, "Cli"},
      {ipcUtilConnClass2Str, IpcConnClass_DontCare, "Invalid class(4)"},
      {ipcUtilConnWith2Str, 0, "IPCSM"},
      {ipcUtilConnWith2Str, 1, "IPCRDM"},
      {ipcUtilConnWith2Str, 2, "App"},
      {ipcUtilConnWith2Str, 3, "NotDetermined"},
      {ipcUtilConnWith2Str, 7, "7"},
      {ipcUtilConnState2Str, 0, "INIT"},
      {ipcUtilConnState2Str, 1, "CONN"},
      {ipcUtilConnState2Str, 2, "LSTN"},
      {ipcUtilConnState2Str, 3, "CLSE"},
      {ipcUtilConnState2Str, 4, "ABRT"},
      {ipcUtilConnState2Str, 5, "CNCL"},
      {ipcUtilConnState2Str, 6, "OVFL"},
      {ipcUtilConnState2Str, 7, "FDMX"},
      {ipcUtilConnState2Str, 8, "AUTH"},
      {ipcUtilConnState2Str, 9, "AUFL"},
      {ipcUtilConnState2Str, 10, "Invalid state(10)"},
      {ipcUtilHostState2Str, 0, "NULL"},
      {ipcUtilHostState2Str, 2, "AVAL"},
      {ipcUtilHostState2Str, 3, "INCP"},
      {ipcUtilHostState2Str, 4, "DISC"},
      {ipcUtilHostState2Str, 5, "UNAV"},
      {ipcUtilHostState2Str, 6, "Invalid state(6)"},
      {ipcUtilBlkState2Str, 1, "INIT"},
      {ipcUtilBlkState2Str, 2, "PART"},
      {ipcUtilBlkState2Str, 3, "ACTV"},
      {ipcUtilBlkState2Str, 4, "SUSP"},
      {ipcUtilBlkState2Str, 5, "Invalid state(5)"},
      {ipcRtn2Str, ipcRtn_SUCCESS, "SUCCESS"},
      {ipcRtn2Str, ipcRtn_BADVAL, "BADVAL"},
      {ipcRtn2Str, ipcRtn_ALREADY, "ALREADY"},
      {ipcRtn2Str, 5, "unknown[5]"},
  };
  // The expected text labels a failing case.
  for (const Case& c : cases) EXPECT_STREQ(c.fn(c.value), c.text) << c.text;
}

TEST(IpcUtil, VersionTexts) {
  // tim has 20 bytes: 19 characters and the terminator.
  char rel[28], ver[28], tim[20];
  libIpcVer(rel, ver, tim);
  EXPECT_STREQ(rel, "this release is for testing");
  EXPECT_STREQ(ver, "this version is for testing");
  // "Apr  9 2021" then "17:13:42", without a separator.
  ASSERT_EQ(strlen(tim), 19u);
  // These positions fix the layout: a space after the three-letter month, and colons at 13 and 16
  // inside the time that follows the year.
  EXPECT_EQ(tim[3], ' ');
  EXPECT_EQ(tim[13], ':');
  EXPECT_EQ(tim[16], ':');
  // Null buffers must be accepted without anything being written.
  libIpcVer(nullptr, nullptr, nullptr);
}

}  // namespace
