// Via values (PDU 3): what decodes, what is written back, the dump, and the
// trails of damaged trees and short buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipCodecRun.h"
#include "SipValueCase.h"

TEST(SipViaValue, Cases) {
  SipCodecRun r;
  // Each row gives the text, whether it decodes, errNo and bytes used on failure, the written form
  // (empty: same as the text) and a piece of the dump. For example, lower-case transports are
  // written back in capitals while the protocol name keeps its case. Spaces around slashes and the
  // port colon, and a folded line before the host, are dropped. A port of 70000 decodes but
  // 4294967296 fails with 36. A trailing space fails, but one before ';' is dropped.
  const std::vector<SipValueCase> cases = {
      {"SIP/2.0/UDP host", true, 0, 0xFFFF, "", "mHostName host"},
      {"sip/2.0/udp h", true, 0, 0xFFFF, "sip/2.0/UDP h", "ViaBasicTrsp_UDP"},
      {"SIP / 2.0 / TCP h", true, 0, 0xFFFF, "SIP/2.0/TCP h", "ViaBasicTrsp_TCP"},
      {"SIP/2.0/TLS\r\n h", true, 0, 0xFFFF, "SIP/2.0/TLS h", "ViaBasicTrsp_TLS"},
      {"SIP/2.0/sctp h", true, 0, 0xFFFF, "SIP/2.0/SCTP h", "ViaBasicTrsp_SCTP"},
      {"SIP/2.0/UDPX h", false, 1},
      {"SIP/2.0/WS h", true, 0, 0xFFFF, "", "mOtherTrsp WS"},
      {"SIP/3.0/DCCP h", true, 0, 0xFFFF, "", "mProtocolVersion 3.0"},
      {"SIP/2.0/UDP h:5060", true, 0, 0xFFFF, "", "mPort 5060"},
      {"SIP/2.0/UDP h : 5060", true, 0, 0xFFFF, "SIP/2.0/UDP h:5060", "mPort 5060"},
      {"SIP/2.0/UDP h:70000", true, 0, 0xFFFF, "", "mPort 70000"},
      {"SIP/2.0/UDP h:4294967296", false, 36},
      {"SIP/2.0/UDP [2001:db8::1]:5060", true, 0, 0xFFFF, "", "mIpv6literal 2001:db8::1"},
      {"SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK77;rport", true, 0, 0xFFFF, "",
       "mViaBranch z9hG4bK77"},
      {"SIP/2.0/UDP h;rport=0", true, 0, 0xFFFF, "", "mPort 0"},
      {"SIP/2.0/UDP h;RPORT=5", true, 0, 0xFFFF, "SIP/2.0/UDP h;rport=5", "mPort 5"},
      {"SIP/2.0/UDP h;rportx", false, 36},
      {"SIP/2.0/UDP h;received=::ffff:10.1.2.3", true, 0, 0xFFFF, "", "mIpv6 ::ffff:10.1.2.3"},
      {"SIP/2.0/UDP h;received=10.1.2.3", true, 0, 0xFFFF, "", "mIpv4 10.1.2.3"},
      {"SIP/2.0/UDP h;received=2001:DB8::9", true, 0, 0xFFFF, "", "mIpv6 2001:DB8::9"},
      {"SIP/2.0/UDP h;received=zzz", true, 0, 0xFFFF, "", "mPrmName received"},
      {"SIP/2.0/UDP h;received=ab.cd", false, 36},
      {"SIP/2.0/UDP h;ttl=255", true, 0, 0xFFFF, "", "mViaTtl 255"},
      {"SIP/2.0/UDP h;ttl=999", true, 0, 0xFFFF, "", "mViaTtl 999"},
      {"SIP/2.0/UDP h;ttl=1000", false, 36},
      {"SIP/2.0/UDP h;ttlx=5;ttl=abc;branches=1;maddr", true, 0, 0xFFFF, "", "mPrmName branches"},
      {"SIP/2.0/UDP h;maddr=[::1];maddr=224.2.0.1;Maddr=m.example", true, 0, 0xFFFF,
       "SIP/2.0/UDP h;maddr=[::1];maddr=224.2.0.1;maddr=m.example", "mViaMaddr {"},
      {"SIP/2.0/UDP h;foo;foo=bar;x=\"q s\";y=[::2]", true, 0, 0xFFFF, "", "mViaExt {"},
      {"SIP/2.0/UDP h ", false, 36},
      {"SIP/2.0/UDP h ;branch=1", true, 0, 0xFFFF, "SIP/2.0/UDP h;branch=1", "mViaBranch 1"},
      {" SIP/2.0/UDP h", false, 1},
  };
  // With the default isSameDump, every written text must decode to a dump identical to the first
  // one.
  sipCheckValueCases(r, FS_ViaValue_PDU, cases);
}

TEST(SipViaValue, DamagedTreesAndSmallBuffers) {
  SipCodecRun r;
  // The parameters appear in the order ttl, maddr, received, branch, e, rport, so the list nodes
  // below are reached in that order from the head.
  const std::string text =
      "SIP/2.0/TCP [::1]:5060;ttl=1;maddr=[::2];received=1.2.3.4;branch=b;e=\"q\";rport=9";
  ASSERT_EQ(r.mDecode(FS_ViaValue_PDU, text), uTrue);
  FS_ViaValue* v = static_cast<FS_ViaValue*>(r.mOut);
  // Every buffer short of the text and its NUL fails; ten digits are
  // reserved before each number.
  for (xui16 n = 1; n <= text.size() + 8; ++n) {
    // The loop runs n up to text.size()+8, so every buffer that short must fail with a "too small"
    // message.
    EXPECT_EQ(r.mEncode(FS_ViaValue_PDU, v, n), "<fail>") << n;
    EXPECT_NE(r.mErrMsg().find("too small"), std::string::npos) << n;
  }
  // text.size()+9 is the first size the loop did not try, and here the whole text is written.
  EXPECT_EQ(r.mEncode(FS_ViaValue_PDU, v, static_cast<xui16>(text.size() + 9)), text);
  std::string dump = r.mTrace(FS_ViaValue_PDU, v);
  // Every trace buffer up to the dump's own length fails, so the dump needs room beyond its
  // characters.
  for (xui16 n = 1; n <= dump.size(); ++n) EXPECT_EQ(r.mTrace(FS_ViaValue_PDU, v, n), "<fail>");
  EXPECT_EQ(r.mEncode(FS_ViaValue_PDU, v, 20), "<fail>");
  // The trail names the innermost element first and then each enclosing one, each followed by a
  // space; with 20 bytes the failure is reached inside SentBy.
  EXPECT_EQ(r.mErrMsg(), "[Buffer Space too small] SentBy ViaValue ");

  // Each row puts one choice out of range, or nulls the list, and gives the trail that both encode
  // and trace must then report.
  struct {
    void (*damage)(FS_ViaValue*);
    const char* trail;
  } const rows[] = {
      {[](FS_ViaValue* t) {
         // Stores a ViaBasicTrsp value that the encoder rejects as a ViaTrsp choice.
         t->mSentProtocol.mViaTrsp.u.mViaBasicTrsp = static_cast<FS_ViaBasicTrsp>(4);
       },
       "[ViaTrsp choice] ViaTrsp SentProtocol ViaValue "},
      {[](FS_ViaValue* t) { t->mSentBy.mHost.choice = 4; }, "[Host choice] Host SentBy ViaValue "},
      {[](FS_ViaValue* t) { t->mViaPrmsList->next->value.u.mViaMaddr.choice = 0; },
       "[Host choice] Host ViaMaddr ViaPrms ViaPrmsList ViaValue "},
      {[](FS_ViaValue* t) { t->mViaPrmsList->next->next->value.u.mViaReceived.choice = 3; },
       "[ViaReceived choice] ViaReceived ViaPrms ViaPrmsList ViaValue "},
      {[](FS_ViaValue* t) {
         // Four steps from the head reach the fifth parameter, e="q", whose value is a generic
         // one.
         t->mViaPrmsList->next->next->next->next->value.u.mViaExt.mPrmValue.choice = 5;
       },
       "[GenVal choice] GenVal GenPrm ViaPrms ViaPrmsList ViaValue "},
      {[](FS_ViaValue* t) { t->mViaPrmsList->value.choice = 7; },
       "[ViaPrms choice] ViaPrms ViaPrmsList ViaValue "},
      {[](FS_ViaValue* t) { t->mViaPrmsList = nullptr; },
       "[viaPrmsList NULL] ViaPrmsList ViaValue "},
  };
  for (const auto& row : rows) {
    // Decodes afresh for each row, since the previous row left its tree damaged.
    ASSERT_EQ(r.mDecode(FS_ViaValue_PDU, text), uTrue);
    row.damage(static_cast<FS_ViaValue*>(r.mOut));
    EXPECT_EQ(r.mEncode(FS_ViaValue_PDU, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrMsg(), row.trail);
    EXPECT_EQ(r.mTrace(FS_ViaValue_PDU, r.mOut), "<fail>");
  }
}

TEST(SipViaValue, ArenaCopiesAreRebased) {
  SipCodecRun r;
  // The text holds an IPv6 host, a list with every parameter kind, and a quoted generic value, so
  // the copy carries nested nodes and strings.
  ASSERT_EQ(r.mDecode(FS_ViaValue_PDU,
                      "SIP/2.0/WS [::1]:5;maddr=m.x;received=::1;branch=b;rport;e=\"q\";f=a.b;g"),
            uTrue);
  std::string enc = r.mEncode(FS_ViaValue_PDU, r.mOut);
  // A null result would mean no copy was made. The copy must then encode to exactly the text of
  // the original.
  void* copy = r.mRebasedCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(r.mEncode(FS_ViaValue_PDU, copy), enc);
}
