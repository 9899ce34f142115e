// Call matching into the call's trace record (the OR-ed call key), reports
// through the real stand-in libvask.so (directions, brackets, empty and
// required addresses, DNS parties, refusals), trace heads and parseDn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../base/Util/FreshProcess.h"
#include "ATrcReport.h"
#include "ATrcTestUtil.h"
#include "OamTestUtil.h"
#include "Vask.h"
#include "VaskRecord.h"

using oamtest::LogCapture;
using trctest::Agent;
using trctest::cond;
using trctest::job;
using trctest::VaskFile;

namespace {

// Without an Agent the agent is not set up, so trcCond refuses and leaves the call record as it
// came in (mask 5, callKey 6). Null inputs are refused too, each with its own log line.
TEST(ATrcCond, BeforeSetupNothingIsWritten) {
  LogCapture log;
  AS_TRC_COND k = cond("sip:a", PROTO_SIP);
  AS_TRC_CALL_ID id = {5, 6, 7};
  EXPECT_FALSE(trcCond(&k, 1, &id));
  // After set-up a failed match clears mask (see MatchFillsTheRecord); before set-up nothing is
  // written at all.
  EXPECT_EQ(id.mask, 5u);
  EXPECT_EQ(id.callKey, 6u);
  EXPECT_TRUE(log.has("<trccond> g_trcIsSetup(0)"));
  EXPECT_FALSE(trcCond(nullptr, 1, &id));
  EXPECT_TRUE(log.has("<trcCond> param is NULL"));
  EXPECT_FALSE(trcCond(&k, 1, nullptr));
  // The six-argument overload is refused as well when everything it gets is null.
  EXPECT_FALSE(trcCond(nullptr, nullptr, nullptr, nullptr, &id, 1));
}

TEST(ATrcCond, MatchFillsTheRecord) {
  // 16 jobs, block byte 2, host 3, trace index 1: the last three are the parts OR-ed into callKey
  // below.
  Agent a(16, 2, 3, 1);
  // The job's jobIdx of 1234 is what a match copies into mask.
  ATrcData j = job(2000004, "sip:alice", PROTO_SIP, 1234);
  ASSERT_NE(a->mSet(&j), nullptr);
  AS_TRC_COND k = cond("sip:alice@example.com", PROTO_SIP);
  AS_TRC_CALL_ID id = {9, 9, 9};
  xui64 before = static_cast<xui64>(time(nullptr));
  // Only the low 32 bits of the call id reach the key: 0x42 | 2<<16 | 3<<24 | 1<<28 = 0x13020042,
  // and the upper half 0x12345678 is dropped.
  ASSERT_TRUE(trcCond(&k, 0x1234567800000042ull, &id));
  EXPECT_EQ(id.mask, 1234u);
  EXPECT_EQ(id.callKey, 0x13020042u);  // cid 0x42 | blk 2 << 16 | host 3 << 24 | index 1 << 28
  // callTime is a wall-clock second taken during the call, so it is checked against a five-second
  // window starting at before.
  EXPECT_GE(id.callTime, before);
  EXPECT_LE(id.callTime, before + 5);
  // No match: only mask is cleared.
  AS_TRC_COND other = cond("sip:bob", PROTO_SIP);
  // A failed match after set-up writes mask 0 but leaves callKey from the previous match.
  EXPECT_FALSE(trcCond(&other, 1, &id));
  EXPECT_EQ(id.mask, 0u);
  EXPECT_EQ(id.callKey, 0x13020042u);
}

// The parts of callKey are shifted and OR-ed, not masked into separate fields, so one part can
// spill into the next.
TEST(ATrcCond, CallKeyPartsOverlap) {
  struct Case {
    uint8_t blk, host;
    xi32 index;
    xui64 cid;
    xui32 key;
  };
  const Case cases[] = {
      {2, 0, 0, 0x10000, 0x00030000u},   // bit 16 of the call id merges into block 2: 3
      {0, 17, 0, 0, 0x11000000u},         // host 17 reaches into the index nibble
      {0, 0, 0x12, 0, 0x20000000u},       // only the low 4 bits of the index survive
      {0, 1, 1, 0xFFFFFFFFull, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    // A fresh Agent per case replaces the singleton and is deleted again at the end of each
    // iteration.
    Agent a(4, c.blk, c.host, c.index);
    // A job with an empty party still matches the condition "sip:x".
    ATrcData j = job(1000001, "", PROTO_SIP, 1);
    ASSERT_NE(a->mSet(&j), nullptr);
    AS_TRC_COND k = cond("sip:x", PROTO_SIP);
    AS_TRC_CALL_ID id = {};
    ASSERT_TRUE(trcCond(&k, c.cid, &id));
    EXPECT_EQ(id.callKey, c.key) << std::hex << c.key;
  }
}

// The report and head functions take char*, so string literals are passed through this cast.
char* txt(const char* s) { return const_cast<char*>(s); }

TEST(ATrcReport, SipReportsReachTheLibrary) {
  VaskFile vf;
  AS_TRC_CALL_ID id = {4711, 0, 0};
  const std::string detail = "INVITE sip:b@x SIP/2.0\r\nVia: SIP/2.0/UDP 1.2.3.4\r\n\r\n";
  struct Case {
    int mode;
    int dir;
  };
  // Mode 1 maps to receive, mode 2 to send, and modes 0 and 3 to unknown.
  const Case cases[] = {{1, DIR_RECV}, {2, DIR_SEND}, {0, DIR_UNKNOWN}, {3, DIR_UNKNOWN}};
  for (const Case& c : cases)
    ASSERT_TRUE(sipTrcReport(1, &id, c.mode, 0, txt("10.0.0.1"), 5060, txt("10.0.0.2"), 5062,
                             txt("INVITE sip:b@x SIP/2.0"), txt(detail.c_str())));
  std::vector<vask::Record> r = vf.records();
  ASSERT_EQ(r.size(), 4u);
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].kind, "trace");
    EXPECT_EQ(r[i].num("dir"), cases[i].dir) << "mode " << cases[i].mode;
    // The record's job is the call record's mask, 4711.
    EXPECT_EQ(r[i].num("job"), 4711);
    EXPECT_EQ(r[i].num("protocol"), PROTO_SIP);
    EXPECT_EQ(r[i]["src"], "10.0.0.1:5060");
    EXPECT_EQ(r[i]["dst"], "10.0.0.2:5062");
    EXPECT_EQ(r[i]["brief"], "INVITE sip:b@x SIP/2.0");
    // 22 is the length of "INVITE sip:b@x SIP/2.0": 6 + 1 + 7 + 1 + 7.
    EXPECT_EQ(r[i].num("briefLen"), 22);
    EXPECT_EQ(r[i]["detail"], detail);
    EXPECT_EQ(r[i].num("detailLen"), static_cast<long>(detail.size()));
    // "0" means the lengths handed to the library matched the texts; StandInFlagsInitAndLengths
    // shows "1".
    EXPECT_EQ(r[i]["briefLenBad"], "0");
    EXPECT_EQ(r[i]["detailLenBad"], "0");
    EXPECT_GT(r[i].num("sec"), 0);
  }
}

// The IP mode decides brackets. V6 brackets each address, V4 joins text and port as they are, and
// the form without ports copies the addresses unchanged.
TEST(ATrcReport, AddressTextsByIpMode) {
  VaskFile vf;
  AS_TRC_CALL_ID id = {1, 0, 0};
  ASSERT_TRUE(sipTrcReport(bkIPvModeV6, 1, &id, 1, 0, txt("2001:db8::1"), 5060, txt("2001:db8::2"), 5062, txt("b"),
                           txt("d")));
  ASSERT_TRUE(sipTrcReport(bkIPvModeV4, 1, &id, 1, 0, txt("2001:db8::1"), 5060, txt("2001:db8::2"), 5062, txt("b"),
                           txt("d")));
  // With the mode form of sipTrcReport, a null destination is still reported, as empty text.
  ASSERT_TRUE(sipTrcReport(bkIPvModeAll, 1, &id, 1, 0, txt("1.1.1.1"), 1, nullptr, 2, txt("b"), txt("d")));
  // For Diameter, mode 2 maps to DIR_SEND as well.
  ASSERT_TRUE(diamTrcReport(bkIPvModeV6, 1, &id, 2, 0, txt("::1"), 3868, txt("::2"), 3869, txt("b"), txt("d")));
  ASSERT_TRUE(vaskTrcReport(bkIPvModeV6, PROTO_HTTP, DIR_SEND, &id, txt("::1"), 80, txt("::2"), 8080, txt("b"),
                            txt("d")));
  // A null source gives empty text, and a host name joins its port the same way an address does.
  ASSERT_TRUE(vaskTrcReport(PROTO_MBCP, DIR_RECV, &id, nullptr, 1, txt("h"), 2, txt("b"), txt("d")));
  ASSERT_TRUE(vaskTrcReport(PROTO_SIP, DIR_RECV, &id, txt("as-is"), txt("[x]"), txt("b"), txt("d")));
  std::vector<vask::Record> r = vf.records();
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0]["src"], "[2001:db8::1]:5060");
  EXPECT_EQ(r[0]["dst"], "[2001:db8::2]:5062");
  EXPECT_EQ(r[1]["src"], "2001:db8::1:5060");
  EXPECT_EQ(r[2]["dst"], "");  // a null destination: empty text, still reported
  EXPECT_EQ(r[3]["src"], "[::1]:3868");
  EXPECT_EQ(r[3].num("protocol"), PROTO_DIAMETER);
  EXPECT_EQ(r[3].num("dir"), DIR_SEND);
  EXPECT_EQ(r[4]["dst"], "[::2]:8080");
  EXPECT_EQ(r[4].num("protocol"), PROTO_HTTP);
  EXPECT_EQ(r[5]["src"], "");
  EXPECT_EQ(r[5]["dst"], "h:2");
  EXPECT_EQ(r[5].num("dir"), DIR_RECV);
  EXPECT_EQ(r[6]["src"], "as-is");
  EXPECT_EQ(r[6]["dst"], "[x]");
}

TEST(ATrcReport, RefusalsCallNothing) {
  VaskFile vf;
  LogCapture log;
  AS_TRC_CALL_ID id = {1, 0, 0};
  EXPECT_FALSE(sipTrcReport(1, nullptr, 1, 0, txt("a"), 1, txt("b"), 2, txt("b"), txt("d")));
  EXPECT_TRUE(log.has("<sipTrcReport> invalid parameter-trcID is null"));
  // An empty destination text is refused with the same "is null" message as a null one.
  EXPECT_FALSE(diamTrcReport(1, &id, 1, 0, txt("a"), 1, txt(""), 2, txt("b"), txt("d")));
  EXPECT_TRUE(log.has("<diamTrcReport> invalid parameter-dstIp is null"));
  // Unlike sipTrcReport in AddressTextsByIpMode, this mode form refuses a null destination.
  EXPECT_FALSE(diamTrcReport(bkIPvModeV4, 1, &id, 1, 0, txt("a"), 1, nullptr, 2, txt("b"), txt("d")));
  // A DNS report needs Cg or Cd; with Cg empty and Cd null it is refused.
  EXPECT_FALSE(dnsTrcReport(1, &id, 1, 0, txt("a"), 53, txt("b"), 53, txt("e"), txt(""), nullptr, txt("t"),
                            txt("b"), txt("d")));
  EXPECT_TRUE(log.has("<dnsTrcReport> invalid Cg("));
  EXPECT_FALSE(dnsTrcReport(1, &id, 1, 0, txt("a"), 53, nullptr, 53, txt("e"), txt("1"), txt("2"), txt("t"),
                            txt("b"), txt("d")));
  EXPECT_TRUE(log.has("<dnsTrcReport> invalid parameter-dstIp is null"));
  // Null texts are refused, not handed on.
  EXPECT_FALSE(sipTrcReport(1, &id, 1, 0, txt("a"), 1, txt("b"), 2, nullptr, txt("d")));
  EXPECT_FALSE(vaskTrcReport(PROTO_SIP, DIR_SEND, &id, txt("a"), txt("b"), txt("b"), nullptr));
  EXPECT_FALSE(diamTrcReport(1, &id, 1, 0, txt("a"), txt("b"), txt("e"), txt("b"), txt("d")));
  // None of the refused calls above reached the library.
  EXPECT_EQ(vf.records().size(), 0u);
  // Cg empty but Cd set is enough; DNS reports carry no protocol.
  ASSERT_TRUE(dnsTrcReport(1, &id, 2, 0, txt("1.1.1.1"), 5353, txt("8.8.8.8"), 53, txt("e"), txt(""), txt("+1555"),
                           txt("t"), txt("b"), txt("d")));
  std::vector<vask::Record> r = vf.records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].num("protocol"), PROTO_UNKNOWN);
  EXPECT_EQ(r[0]["dst"], "8.8.8.8:53");
  // Mode 2 maps to DIR_SEND for DNS too.
  EXPECT_EQ(r[0].num("dir"), DIR_SEND);
}

// The library remembers ntrace_init for the rest of the process, as the real
// one does, and every set-up case of this executable calls it: a trace before
// the first init is seen only in a new process.
TEST(ATrcReport, StandInFlagsInitAndLengths) {
  freshprocess::inFreshProcess("flags", [] {
    VaskFile vf;
    timeval now = {1, 2};
    // Before init, brief "abc" is given length 5, past its NUL, and detail "xyz" is given length
    // 2. The record keeps "abc" and "xy" and flags both lengths bad.
    ntrace_trace(3, &now, 1, "s", "d", 0, "abc", 5, "xyz", 2);
    // This is recorded as an "init" record with a = 8750 and b = 0.
    ntrace_init(8750, 0);
    // After init, a null source is recorded as "<null>", and the lengths 3 and 3 match their
    // texts.
    ntrace_trace(3, &now, 1, nullptr, "d", 0, "abc", 3, "xyz", 3);
    std::vector<vask::Record> r = vf.records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["beforeInit"], "1");
    EXPECT_EQ(r[0]["brief"], "abc");  // never past the NUL
    EXPECT_EQ(r[0]["briefLenBad"], "1");
    EXPECT_EQ(r[0]["detail"], "xy");
    EXPECT_EQ(r[0]["detailLenBad"], "1");
    EXPECT_EQ(r[1].kind, "init");
    EXPECT_EQ(r[1].num("a"), 8750);
    EXPECT_EQ(r[1].num("b"), 0);
    EXPECT_EQ(r[2]["beforeInit"], "0");
    EXPECT_EQ(r[2]["src"], "<null>");
    EXPECT_EQ(r[2]["briefLenBad"], "0");
  });
}

// The head is filled over 0x5A bytes, so each text must be written and terminated. ent is cut from
// 40 to 31 characters and hostname from 70 to 64.
TEST(ATrcHead, FieldsAndCuts) {
  LogCapture log;
  AS_TRC_HEAD h;
  memset(&h, 0x5A, sizeof(h));
  const std::string ent(40, 'e');
  const std::string host(70, 'h');
  ASSERT_TRUE(sipTrcSetHead(&h, AS_TRC_TRF_TX, txt(host.c_str()), txt(ent.c_str())));
  EXPECT_STREQ(h.prot, "SIP");
  EXPECT_EQ(h.mode, AS_TRC_TRF_TX);
  EXPECT_EQ(std::string(h.ent), std::string(31, 'e'));
  EXPECT_EQ(std::string(h.hostname), std::string(64, 'h'));
  // The log prints AS_TRC_TRF_TX as mode 2 and shows the hostname already cut.
  EXPECT_TRUE(log.has("<sipTrcSetHead> success to set trace head mode(2), hostname(" + std::string(64, 'h')));
  // A null hostname leaves an empty hostname text.
  ASSERT_TRUE(diamTrcSetHead(&h, AS_TRC_TRF_RX, nullptr, txt("pcrf")));
  EXPECT_STREQ(h.prot, "DIA");
  EXPECT_STREQ(h.hostname, "");
  ASSERT_TRUE(dnsTrcSetHead(&h, 0, txt(""), txt("dns")));
  EXPECT_STREQ(h.prot, "DNS");
  // SIP refusals are logged under the "<enumTrcSetHead>" tag, while Diameter and DNS use their own
  // names.
  EXPECT_FALSE(sipTrcSetHead(nullptr, 1, nullptr, txt("e")));
  EXPECT_TRUE(log.has("<enumTrcSetHead> invalid parameter-trcHead is null"));
  EXPECT_FALSE(sipTrcSetHead(&h, 1, nullptr, nullptr));
  EXPECT_TRUE(log.has("<enumTrcSetHead> invalid parameter-entity is null"));
  EXPECT_FALSE(diamTrcSetHead(&h, 1, nullptr, nullptr));
  EXPECT_TRUE(log.has("<diamTrcSetHead> invalid parameter-entity is null"));
  EXPECT_FALSE(dnsTrcSetHead(nullptr, 1, nullptr, txt("e")));
  EXPECT_TRUE(log.has("<dnsTrcSetHead> invalid parameter-trcHead is null"));
  AS_TRC_CALL_ID id = {};
  // The three SetID functions return true even when both inputs are null.
  EXPECT_TRUE(sipTrcSetID(1, nullptr, nullptr, &id));
  EXPECT_TRUE(diamTrcSetID(1, nullptr, nullptr, &id));
  EXPECT_TRUE(dnsTrcSetID(1, nullptr, nullptr, &id));
}

// parseDn strips a lower-case "sip:" or "tel:" scheme and cuts at '@' except after "tel:". It
// returns "" for a tel number of 32 or more characters and cuts a sip user to 31.
TEST(ATrcParseDn, UserParts) {
  const std::string tel31 = "tel:" + std::string(31, '1');
  const std::string tel32 = "tel:" + std::string(32, '1');
  const std::string sip40 = "sip:" + std::string(40, 'u') + "@h";
  struct Case {
    const char* in;
    std::string out;
  };
  const Case cases[] = {
      {"sip:alice@example.com", "alice"},
      {"sip:alice", "alice"},
      {"tel:+12345", "+12345"},
      {"tel:+123@x", "+123@x"},
      {tel31.c_str(), std::string(31, '1')},
      {tel32.c_str(), ""},
      {sip40.c_str(), std::string(31, 'u')},
      {"bob@example.com", "bob"},
      {"SIP:carol@x", "SIP:carol"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(parseDn(txt(c.in))), c.out) << c.in;
  // A null input gives an empty string, not a null pointer.
  EXPECT_STREQ(parseDn(nullptr), "");
}

}  // namespace
