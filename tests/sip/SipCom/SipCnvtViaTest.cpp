// Via values through the real grammar: text -> record -> fresh tree ->
// text, changes of a stored value, limits, refusals and a property run.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "ApTestLog.h"
#include "SipCnvtRun.h"

// Drives Via values through SipCnvtRun: mRead parses header text into a flat SipViaValue record,
// mWrite builds a fresh grammar tree from a record and encodes it, mRoundTrip chains the two, and
// mChange applies a record onto a stored text, keeping what the record does not name. The tree of
// the last write stays in r.mTree, which the tests cast to FS_ViaValue to see whether a parameter
// list was built. Write failures come back as "<rc N>" strings and read failures as SipRtn codes,
// with reasons checked through an ApTestLog capture. The last test sweeps arena sizes, then
// replays 300 seeded random records through write and read.
TEST(SipCnvtVia, ReadAndRoundTrip) {
  SipCnvtRun r;
  SipViaValue v;
  // The 0x5A fill means the checked mRPort of 0 and the flag mask can only come from the read, not
  // from a zeroed start.
  memset(&v, 0x5A, sizeof(v));
  ASSERT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/TLS h:5061;branch=z9hG4bKx;rport", &v, sizeof(v)),
            sipRtn_OK);
  EXPECT_EQ(v.mSentProtocol, sipProtocol_tls);
  EXPECT_EQ(v.mSentBy.mHost.mType, sipHostType_Domain);
  EXPECT_EQ(v.mSentBy.mPort, 5061);
  // The mask 0x11 holds exactly the flags of the text's two parameters, branch and rport, and the
  // bare rport reads as port 0.
  EXPECT_EQ(v.bit_mask, 0x11);
  EXPECT_EQ(v.mRPort, 0);
  EXPECT_STREQ(v.mBranch, "z9hG4bKx");
  EXPECT_EQ(r.mWrite(sipMsgPDU_Via, &v, sizeof(v)), "SIP/2.0/TLS h:5061;branch=z9hG4bKx;rport");

  // In the first row the transport is upper-cased, the unknown foo is dropped, the known
  // parameters come out as ttl, maddr, received, rport, and ports above 16 bits wrap: 70000 -
  // 65536 = 4464 and 70001 - 65536 = 4465.
  struct {
    const char* text;
    const char* written;
  } const rows[] = {
      {"sip/2.0/udp [2001:db8::1]:70000;received=10.1.2.3;ttl=5;foo=1;maddr=[::1];rport=70001",
       "SIP/2.0/UDP [2001:db8::1]:4464;ttl=5;maddr=[::1];received=10.1.2.3;rport=4465"},
      {"SIP/2.0/SCTP 1.2.3.4;received=::ffff:10.1.2.3",
       "SIP/2.0/SCTP 1.2.3.4;received=::ffff:10.1.2.3"},
      {"SIP/2.0/TCP h", "SIP/2.0/TCP h"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(r.mRoundTrip(sipMsgPDU_Via, row.text), row.written) << row.text;
  }
  // Another transport reads as unspec and cannot be written back.
  ASSERT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/WS h", &v, sizeof(v)), sipRtn_OK);
  // WS matches no named transport, so the record keeps sipProtocol_unspec and writing it fails
  // with code 5.
  EXPECT_EQ(v.mSentProtocol, sipProtocol_unspec);
  EXPECT_EQ(r.mWrite(sipMsgPDU_Via, &v, sizeof(v)), "<rc 5>");
  // A flat record without parameters gives no list.
  ASSERT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h", &v, sizeof(v)), sipRtn_OK);
  EXPECT_EQ(r.mWrite(sipMsgPDU_Via, &v, sizeof(v)), "SIP/2.0/UDP h");
  // With no parameter flag set the fresh tree's bit_mask is 0, so no empty parameter list is
  // emitted.
  EXPECT_EQ(static_cast<FS_ViaValue*>(r.mTree)->bit_mask, 0);
}

TEST(SipCnvtVia, ReadRefusalsAndLimits) {
  SipCnvtRun r;
  // The capture takes levels up to debug 3 so the refusal reasons below can be found with mHas.
  ApTestLog log(L_MIN | L_DEB3);
  SipViaValue v{};
  // A second branch is refused with sipRtn_Already instead of replacing the first.
  EXPECT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h;branch=a;branch=b", &v, sizeof(v)),
            sipRtn_Already);
  EXPECT_TRUE(log.mHas("sipMsgFS_ViaValue2SipViaValue : already SipViaValue_branch_present exit"));
  ASSERT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h;ttl=5;foo=1", &v, sizeof(v)), sipRtn_OK);
  EXPECT_EQ(v.mTtl, 5u);
  EXPECT_EQ(v.bit_mask, SipViaValue_ttl_present);
  EXPECT_TRUE(log.mHas("sipMsgFS_ViaValue2SipViaValue : extension parameter(foo) ingored"));
  // Branch limit: 128 bytes read, 129 overflow, and the log reports that 129-byte value as length
  // 130 against a maximum of 129.
  const std::string b128(128, 'b');
  EXPECT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h;branch=" + b128, &v, sizeof(v)), sipRtn_OK);
  EXPECT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h;branch=" + b128 + "b", &v, sizeof(v)),
            sipRtn_BuffOverflow);
  EXPECT_TRUE(log.mHas("sipMsgFS_Str2Str : too long string(130) > max(129)"));
  // The host "a." plus 62 h's is 64 bytes and fits; one byte more overflows, and an maddr of those
  // 65 bytes overflows too.
  const std::string h62(62, 'h');
  EXPECT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP a." + h62, &v, sizeof(v)), sipRtn_OK);
  EXPECT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP a." + h62 + "h", &v, sizeof(v)),
            sipRtn_BuffOverflow);
  EXPECT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h;maddr=a." + h62 + "h", &v, sizeof(v)),
            sipRtn_BuffOverflow);
  EXPECT_TRUE(log.mHas("sipMsgFS_Host2Str : too long string(65) > max(65)"));
  // A 64-byte received fits; 65 bytes overflow, logged as 66 against 65.
  const std::string six4 = "1:2:3:4:5:6:7:8:9:a:b:c:d:e:f:1:2:3:4:5:6:7:8:9:a:b:c:d:e:f:1:22";
  ASSERT_EQ(six4.size(), 64u);
  EXPECT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h;received=" + six4, &v, sizeof(v)), sipRtn_OK);
  EXPECT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h;received=" + six4 + "2", &v, sizeof(v)),
            sipRtn_BuffOverflow);
  EXPECT_TRUE(log.mHas("sipMsgFS_ViaValue2SipViaValue : too long string(66) > max(65)"));
}

TEST(SipCnvtVia, ChangesOfStoredValues) {
  SipCnvtRun r;
  SipViaValue v{};
  const char* old = "SIP/2.0/UDP h;foo=1;ttl=5;received=1.2.3.4;maddr=m";
  ASSERT_EQ(r.mRead(sipMsgPDU_Via, old, &v, sizeof(v)), sipRtn_OK);
  // Only the branch flag remains, so the stored ttl, received and maddr are removed, the unknown
  // foo keeps its place and the branch, absent from the old text, is appended.
  v.bit_mask = SipViaValue_branch_present;
  strcpy(v.mBranch, "z9hG4bKnew");
  EXPECT_EQ(r.mChange(sipMsgPDU_Via, old, &v, sizeof(v)), "SIP/2.0/UDP h;foo=1;branch=z9hG4bKnew");
  // A flat port of 0 keeps the stored port.
  ASSERT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h:5070", &v, sizeof(v)), sipRtn_OK);
  // Port 0 in the record leaves the stored 5070 in the output.
  v.mSentBy.mPort = 0;
  v.bit_mask = SipViaValue_received_present | SipViaValue_rport_present;
  strcpy(v.mReceived, "192.0.2.1");
  v.mRPort = 5071;
  EXPECT_EQ(r.mChange(sipMsgPDU_Via, "SIP/2.0/UDP h:5070", &v, sizeof(v)),
            "SIP/2.0/UDP h:5070;received=192.0.2.1;rport=5071");
  // Known parameters keep their places, a second copy goes, rport loses its
  // value.
  const char* two = "SIP/2.0/UDP h;rport=7;branch=a;x;branch=b;ttl=1";
  // The record is read from a shorter text, but it is applied to two: rport=7 becomes a bare rport
  // since mRPort is 0, branch=a becomes branch=c in place, branch=b and the unflagged ttl=1 go,
  // and x stays.
  ASSERT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h;rport=7;branch=a;ttl=1", &v, sizeof(v)),
            sipRtn_OK);
  v.mRPort = 0;
  strcpy(v.mBranch, "c");
  v.bit_mask = SipViaValue_branch_present | SipViaValue_rport_present;
  EXPECT_EQ(r.mChange(sipMsgPDU_Via, two, &v, sizeof(v)), "SIP/2.0/UDP h;rport;branch=c;x");
  // Nothing left and no generic parameter: no list.
  v.bit_mask = 0;
  EXPECT_EQ(r.mChange(sipMsgPDU_Via, "SIP/2.0/UDP h;ttl=1;rport", &v, sizeof(v)), "SIP/2.0/UDP h");
  EXPECT_EQ(static_cast<FS_ViaValue*>(r.mTree)->bit_mask, 0);
}

TEST(SipCnvtVia, RecordsThatAreRefused) {
  SipCnvtRun r;
  ApTestLog log(L_MIN | L_DEB0);
  SipViaValue v{};
  ASSERT_EQ(r.mRead(sipMsgPDU_Via, "SIP/2.0/UDP h", &v, sizeof(v)), sipRtn_OK);
  // An IPv6 maddr is written in brackets while an IPv4-mapped received is written bare.
  v.bit_mask = SipViaValue_received_present | SipViaValue_maddr_present;
  strcpy(v.mMaddr, "2001:db8::1");
  strcpy(v.mReceived, "::ffff:10.1.2.3");
  EXPECT_EQ(r.mWrite(sipMsgPDU_Via, &v, sizeof(v)),
            "SIP/2.0/UDP h;maddr=[2001:db8::1];received=::ffff:10.1.2.3");
  EXPECT_TRUE(log.mHas("sipMsgSipViaValue2FS_ViaValue : choice(IPv6)"));
  EXPECT_TRUE(log.mHas("sipMsgSipViaValue2FS_ViaValue : ViaReceived(::ffff:10.1.2.3)"));
  strcpy(v.mReceived, "10.1.2.3");
  EXPECT_EQ(r.mWrite(sipMsgPDU_Via, &v, sizeof(v)),
            "SIP/2.0/UDP h;maddr=[2001:db8::1];received=10.1.2.3");
  // The second list node holds received, and dotted text is stored as the IPv4 choice.
  EXPECT_EQ(static_cast<FS_ViaValue*>(r.mTree)->mViaPrmsList->next->value.u.mViaReceived.choice,
            FS_ViaReceived_mIpv4_chosen);
  strcpy(v.mReceived, "999.1.1.1");
  EXPECT_EQ(r.mWrite(sipMsgPDU_Via, &v, sizeof(v)), "<rc 7>");
  EXPECT_TRUE(log.mHas("sipMsgSipViaValue2FS_ViaValue : invalid received parameter"));
  // A received filled to its end with no terminator is refused with the same code 7.
  memset(v.mReceived, 'A', sizeof(v.mReceived));
  EXPECT_EQ(r.mWrite(sipMsgPDU_Via, &v, sizeof(v)), "<rc 7>");
  v.bit_mask = SipViaValue_branch_present;
  // A branch carrying CR LF and a second header line is refused, so no line break reaches the
  // written text.
  strcpy(v.mBranch, "z9\r\nMax-Forwards: 0");
  EXPECT_EQ(r.mWrite(sipMsgPDU_Via, &v, sizeof(v)), "<rc 7>");
  v.bit_mask = 0;
  v.mSentBy.mHost.mType = sipHostType_unspec;
  EXPECT_EQ(r.mWrite(sipMsgPDU_Via, &v, sizeof(v)), "<rc 5>");
  EXPECT_TRUE(log.mHas("sipMsgSipHost2FS_Host : invalid value. sipHostType_unspec"));
}

TEST(SipCnvtVia, ArenaSweepAndRandomRecords) {
  SipCnvtRun r;
  SipViaValue v{};
  ASSERT_EQ(r.mRead(sipMsgPDU_Via,
                    "SIP/2.0/TCP [2001:db8::1]:5060;branch=z9hG4bK1;ttl=3;maddr=m.x;"
                    "received=::1;rport=5",
                    &v, sizeof(v)),
            sipRtn_OK);
  // Arena sizes from the bare header upward in steps of 8, with no pointer slots; sizes
  // genSlistInit refuses are skipped. Each size that is too small must fail with sipRtn_NotAlloc
  // and no other code, and the first that succeeds must encode the full text, which ends the
  // sweep.
  std::vector<char> buf(4096);
  bool done = false;
  for (xui32 size = sizeof(GenSlistPrim); size < buf.size() && !done; size += 8) {
    if (genSlistInit(buf.data(), size, 0) != uTrue) continue;
    void* tree = nullptr;
    SipRtn rc = sipMsgSipValue2FS_Value(sipMsgPDU_Via, &v, sizeof(v), buf.data(), &tree);
    if (rc == sipRtn_OK) {
      done = true;
      EXPECT_EQ(r.mEncodeTree(sipMsgPDU_Via, tree),
                "SIP/2.0/TCP [2001:db8::1]:5060;branch=z9hG4bK1;ttl=3;maddr=m.x;received=::1;"
                "rport=5");
    } else {
      ASSERT_EQ(rc, sipRtn_NotAlloc) << size;
    }
  }
  EXPECT_TRUE(done);

  // The fixed seed keeps the 300 records the same on every run.
  std::mt19937 rng(4475);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int i = 0; i < 300; ++i) {
    SipViaValue s{};
    // Four protocol values from 2 upward and three host types from 2 upward, each host type paired
    // with host text of its own form.
    s.mSentProtocol = static_cast<SipProtocol>(2 + pick(4));
    int kind = pick(3);
    s.mSentBy.mHost.mType = static_cast<SipHostType>(2 + kind);
    std::string host = kind == 0   ? "10.0." + std::to_string(pick(256)) + ".1"
                       : kind == 1 ? "fe80::" + std::to_string(pick(9999))
                                   : "h" + std::to_string(pick(99999)) + ".example.net";
    strcpy(s.mSentBy.mHost.mValue, host.c_str());
    s.mSentBy.mPort = static_cast<xui16>(pick(2) ? 0 : 1 + pick(65535));
    // Any mask below 32; the read-back must reproduce it exactly, and only flagged fields are
    // compared.
    s.bit_mask = static_cast<xui16>(pick(32));
    strcpy(s.mBranch, ("z9hG4bK" + std::to_string(rng())).c_str());
    s.mTtl = static_cast<xui32>(pick(1000));
    strcpy(s.mMaddr, ("m" + std::to_string(pick(99)) + ".x").c_str());
    strcpy(s.mReceived, pick(2) ? "192.0.2.7" : "2001:db8::7");
    s.mRPort = static_cast<xui16>(pick(2) ? 0 : pick(65536));
    std::string text = r.mWrite(sipMsgPDU_Via, &s, sizeof(s));
    SCOPED_TRACE(text);
    SipViaValue back;
    memset(&back, 0x77, sizeof(back));
    ASSERT_EQ(r.mRead(sipMsgPDU_Via, text, &back, sizeof(back)), sipRtn_OK);
    EXPECT_EQ(back.mSentProtocol, s.mSentProtocol);
    EXPECT_EQ(back.mSentBy.mHost.mType, s.mSentBy.mHost.mType);
    EXPECT_STREQ(back.mSentBy.mHost.mValue, s.mSentBy.mHost.mValue);
    EXPECT_EQ(back.mSentBy.mPort, s.mSentBy.mPort);
    EXPECT_EQ(back.bit_mask, s.bit_mask);
    if (s.bit_mask & SipViaValue_branch_present) {
      EXPECT_STREQ(back.mBranch, s.mBranch);
    }
    if (s.bit_mask & SipViaValue_ttl_present) {
      EXPECT_EQ(back.mTtl, s.mTtl);
    }
    if (s.bit_mask & SipViaValue_maddr_present) {
      EXPECT_STREQ(back.mMaddr, s.mMaddr);
    }
    if (s.bit_mask & SipViaValue_received_present) {
      EXPECT_STREQ(back.mReceived, s.mReceived);
    }
    if (s.bit_mask & SipViaValue_rport_present) {
      EXPECT_EQ(back.mRPort, s.mRPort);
    }
  }
}
