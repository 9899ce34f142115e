// The transport and transaction code writes the top Via through
// sipMsgChgOwnVia, whose encoded tree then serves later reads of the new
// text instead of a decode. Every answer after such a write must be what a
// decode of the written text gives: the same write done through
// sipMsgChgValue, with every kept tree dropped before the reads, is the
// oracle. Compared: the write's result and stored text, the typed record
// (every byte, read into a patterned buffer), each parameter read, the
// codec's error number after each read, and the decode of a copy of the
// text (as the transaction layer decodes its saved top Via). Run over every
// Via of the codec corpus, each made the top value in turn, and over Via
// forms chosen for their parameters and spellings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ApGlb.h"
#include "SipCodecRun.h"
#include "SipMsgApi.h"
#include "SipMsgFactory.h"

namespace {

xui16 sErrNo() { return SipMsgFactory::sGetInstance()->mApGlb->mErrNo; }

// Decodes of unrelated texts: every scratch arena is taken, so no tree kept
// before serves a later read.
void sFlush() {
  for (int i = 0; i < static_cast<int>(SIP_MSG_TREE_MEMO_NUM) + 1; ++i) {
    std::string t = "SIP/2.0/UDP flush" + std::to_string(i) + ".example.com;branch=z9hG4bKflush";
    SipViaValue v;
    (void)sipMsgDecodePDU(SipMsgHdrValue{&t[0], static_cast<xui32>(t.size())}, sipMsgPDU_Via, &v, sizeof(v));
  }
}

// One write the stack makes to a record read from the top Via; with mRaw,
// a raw write of that text instead, as another layer may make between two.
struct Write {
  const char* mName;
  void (*mApply)(SipViaValue* v);
  const char* mRaw;
};

void sReceived(SipViaValue* v, const char* addr) {
  memset(v->mReceived, 0, sizeof(v->mReceived));
  strcpy(v->mReceived, addr);
  v->bit_mask |= SipViaValue_received_present;
}

const Write kWrites[] = {
    {"received IPv4", [](SipViaValue* v) { sReceived(v, "10.1.2.3"); }, nullptr},
    {"received IPv6", [](SipViaValue* v) { sReceived(v, "2001:db8::1"); }, nullptr},
    {"received IPv6 loopback", [](SipViaValue* v) { sReceived(v, "::1"); }, nullptr},
    {"received IPv4-mapped", [](SipViaValue* v) { sReceived(v, "::ffff:10.1.2.3"); }, nullptr},
    {"received IPv6 full", [](SipViaValue* v) { sReceived(v, "fe80:0:0:0:a:b:c:d"); }, nullptr},
    {"rport", [](SipViaValue* v) { v->mRPort = 5062; }, nullptr},
    {"rport added", [](SipViaValue* v) {
       v->mRPort = 65535;
       v->bit_mask |= SipViaValue_rport_present;
     },
     nullptr},
    {"sent protocol TCP", [](SipViaValue* v) { v->mSentProtocol = sipProtocol_tcp; }, nullptr},
};

// Pairs where the second write changes rport alone after an own write, which
// then takes the written text and rewrites its rport parameter, and pairs
// that differ elsewhere too, or meet a raw write between, which must not.
const Write kRportWrites[] = {
    {"rport 1", [](SipViaValue* v) {
       v->mRPort = 1;
       v->bit_mask |= SipViaValue_rport_present;
     },
     nullptr},
    {"rport 5060", [](SipViaValue* v) { v->mRPort = 5060; }, nullptr},
    {"rport without value", [](SipViaValue* v) { v->mRPort = 0; }, nullptr},
    {"branch holding ;rport and received", [](SipViaValue* v) {
       strcpy(v->mBranch, "z9hG4bKx;rport=7");
       v->bit_mask |= SipViaValue_branch_present | SipViaValue_rport_present;
       sReceived(v, "10.9.9.9");
     },
     nullptr},
    {"host holding ;rport", [](SipViaValue* v) {
       strcpy(v->mSentBy.mHost.mValue, "h;rport");
       v->bit_mask |= SipViaValue_rport_present;
     },
     nullptr},
    {"rport 6000 and branch", [](SipViaValue* v) {
       v->mRPort = 6000;
       strcpy(v->mBranch, "z9hG4bKother");
       v->bit_mask |= SipViaValue_branch_present;
     },
     nullptr},
    {"rport 7000 and no received", [](SipViaValue* v) {
       v->mRPort = 7000;
       v->bit_mask &= ~SipViaValue_received_present;
     },
     nullptr},
    {"raw Via", nullptr, "SIP/2.0/UDP raw.example.com:5080;rport;branch=z9hG4bKraw;received=10.7.7.7"},
    {"raw Via with rport value", nullptr, "SIP/2.0/UDP raw.example.com;branch=z9hG4bKraw;rport=12"},
    // Reads as the record "received IPv4" writes on the first chosen form,
    // in a spelling that laying a record does not keep.
    {"raw Via in lower case", nullptr, "sip/2.0/udp 10.1.1.1:5060;branch=z9hG4bKreg1;rport;received=10.1.2.3"},
};

// Everything a reader can learn from the top Via after the writes.
struct Answers {
  std::vector<SipRtn> mWriteRc;
  std::string mStored;
  std::string mText;  // every answer below, printed
};

std::string sRecord(SipRtn rc, const SipViaValue& v) {
  return std::to_string(rc) + ":" + std::string(reinterpret_cast<const char*>(&v), sizeof(v));
}

// Applies the writes in turn (a typed read before each, as the stack does),
// through sipMsgChgOwnVia (own) or sipMsgChgValue, then reads.
Answers sRun(const std::string& text, xui32 drop, const std::vector<const Write*>& writes, bool own,
             bool* usable) {
  Answers a;
  *usable = false;
  std::string buf = text;
  SipMsgId id = 0;
  if (sipMsgDecode(&id, &buf[0], static_cast<xui32>(buf.size())) != sipRtn_OK) return a;
  for (xui32 i = 0; i < drop; ++i) (void)sipMsgDelHdrValue(id, "Via", 0);
  SipViaValue v;
  memset(&v, 0, sizeof(v));
  if (sipMsgGetValue(id, sipMsgPDU_Via, &v, sizeof(v), 0) != sipRtn_OK) {
    sipMsgDelete(id);
    return a;
  }
  *usable = true;
  for (const Write* w : writes) {
    if (w->mRaw != nullptr) {
      std::string t = w->mRaw;
      a.mWriteRc.push_back(sipMsgChgHdrValue(id, "Via", SipMsgHdrValue{&t[0], static_cast<xui32>(t.size())}, 0));
      continue;
    }
    memset(&v, 0, sizeof(v));
    SipRtn rc = sipMsgGetValue(id, sipMsgPDU_Via, &v, sizeof(v), 0);
    if (rc == sipRtn_OK) {
      w->mApply(&v);
      rc = own ? sipMsgChgOwnVia(id, &v) : sipMsgChgValue(id, sipMsgPDU_Via, &v, sizeof(v), 0);
    }
    a.mWriteRc.push_back(rc);
  }
  if (!own) sFlush();
  SipMsgHdrValue raw = {};
  if (sipMsgGetHdrValue(id, "Via", &raw, 0) == sipRtn_OK) a.mStored.assign(raw.mValue, raw.mLength);
  std::string& t = a.mText;
  for (int round = 0; round < 2; ++round) {
    SipViaValue r;
    memset(&r, 0xA5, sizeof(r));
    SipRtn rc = sipMsgGetValue(id, sipMsgPDU_Via, &r, sizeof(r), 0);
    t += "read " + sRecord(rc, r) + " errno " + std::to_string(sErrNo()) + "\n";
  }
  // Known names, a name of no parameter, and every name the stored text
  // carries (up to its '=' or the next ';').
  std::vector<std::string> names = {"branch", "received", "rport", "maddr", "ttl", "comp", "sigcomp-id", "nosuch"};
  for (size_t p = a.mStored.find(';'); p != std::string::npos; p = a.mStored.find(';', p + 1)) {
    size_t e = a.mStored.find_first_of("=;,", p + 1);
    std::string n = a.mStored.substr(p + 1, (e == std::string::npos ? a.mStored.size() : e) - p - 1);
    n.erase(0, n.find_first_not_of(" \t"));
    n.erase(n.find_last_not_of(" \t") + 1);
    if (!n.empty()) names.push_back(n);
  }
  for (const std::string& n : names) {
    const char* pv = nullptr;
    xui32 pl = 0;
    SipRtn rc = sipMsgGetExtParm(id, sipMsgPDU_Via, n.c_str(), &pv, &pl, 0);
    t += "param " + n + " " + std::to_string(rc) + " [" + (pv != nullptr ? std::string(pv, pl) : "<null>") + "] " +
         std::to_string(pl) + " errno " + std::to_string(sErrNo()) + "\n";
  }
  std::string copy = a.mStored;
  SipViaValue c;
  memset(&c, 0xA5, sizeof(c));
  SipRtn rc = copy.empty() ? sipRtn_NotExist
                           : sipMsgDecodePDU(SipMsgHdrValue{&copy[0], static_cast<xui32>(copy.size())},
                                             sipMsgPDU_Via, &c, sizeof(c));
  t += "copy " + sRecord(rc, c) + " errno " + std::to_string(sErrNo()) + "\n";
  sipMsgDelete(id);
  sFlush();
  return a;
}

void sCompare(const std::string& text, xui32 drop, const std::vector<const Write*>& writes, int* compared) {
  bool usableB = false, usableA = false;
  Answers want = sRun(text, drop, writes, false, &usableB);
  Answers got = sRun(text, drop, writes, true, &usableA);
  ASSERT_EQ(usableA, usableB);
  if (!usableA) return;
  std::string what;
  for (const Write* w : writes) what += std::string(w->mName) + "; ";
  SCOPED_TRACE("Via #" + std::to_string(drop) + " of\n" + text + "\nwrites: " + what);
  EXPECT_EQ(got.mWriteRc, want.mWriteRc);
  EXPECT_EQ(got.mStored, want.mStored);
  EXPECT_TRUE(got.mText == want.mText) << "kept tree:\n" << got.mText << "decode:\n" << want.mText;
  ++*compared;
}

// Each write alone, and received followed by rport as a received request
// gets them, on every Via of every message.
void sCompareAll(const std::string& text, int* compared) {
  std::string buf = text;
  SipMsgId id = 0;
  if (sipMsgDecode(&id, &buf[0], static_cast<xui32>(buf.size())) != sipRtn_OK) return;
  xui32 count = 0;
  (void)sipMsgGetHdrValueCount(id, "Via", &count);
  sipMsgDelete(id);
  for (xui32 drop = 0; drop < count; ++drop) {
    for (const Write& w : kWrites) sCompare(text, drop, {&w}, compared);
    sCompare(text, drop, {&kWrites[0], &kWrites[5]}, compared);
    sCompare(text, drop, {&kWrites[1], &kWrites[6], &kWrites[7]}, compared);
  }
}

// An own write that changes rport alone after an own write rewrites the
// written text instead of laying the record onto the tree again; with a
// DEB0 line that laying would write, it lays. Both must answer alike, also
// where the record's texts do not read back as written.
void sCompareLaid(const std::string& text, const std::vector<const Write*>& writes, int* compared) {
  bool usableA = false, usableB = false;
  const xui32 lev = g_logLev;
  g_logLev = L_DEB0;  // the level alone: formatted, written nowhere
  Answers want = sRun(text, 0, writes, true, &usableB);
  g_logLev = lev;
  Answers got = sRun(text, 0, writes, true, &usableA);
  ASSERT_EQ(usableA, usableB);
  if (!usableA) return;
  std::string what;
  for (const Write* w : writes) what += std::string(w->mName) + "; ";
  SCOPED_TRACE("laid, top Via of\n" + text + "\nwrites: " + what);
  EXPECT_EQ(got.mWriteRc, want.mWriteRc);
  EXPECT_EQ(got.mStored, want.mStored);
  EXPECT_TRUE(got.mText == want.mText) << "rewritten:\n" << got.mText << "laid:\n" << want.mText;
  ++*compared;
}

// The received-then-rport pairs and their spoilers on the top Via.
void sCompareRport(const std::string& text, int* compared) {
  const Write* received = &kWrites[0];
  const Write& r1 = kRportWrites[0];
  const Write& r5060 = kRportWrites[1];
  const Write& rBare = kRportWrites[2];
  const Write& branch = kRportWrites[3];
  const Write& host = kRportWrites[4];
  const Write& rBranch = kRportWrites[5];
  const Write& rNoRcv = kRportWrites[6];
  const Write& raw = kRportWrites[7];
  const Write& rawValue = kRportWrites[8];
  const Write& rawLower = kRportWrites[9];
  const std::vector<std::vector<const Write*>> runs = {
      {received, &r1},
      {received, &r1, &r5060},
      {received, &r1, &r5060, &rBare},
      {&r1, &r5060, &r5060},
      {received, &r1, &rBranch},
      {received, &r1, &rNoRcv, &r5060},
      {received, &raw, &r5060},
      {received, &r1, &raw, &r5060},
      {received, &rawValue, &r5060, &rBare},
      {received, &rawLower, &r5060},
      {received, &r1, &rawLower, &r5060},
  };
  for (const std::vector<const Write*>& run : runs) {
    sCompare(text, 0, run, compared);
    sCompareLaid(text, run, compared);
  }
  // A branch or host holding ";rport" leaves a written text with a second
  // rport run: the parameter is not told apart there, so the tree is laid.
  // (Such texts do not read back as written, so only laying is the oracle.)
  const std::vector<std::vector<const Write*>> odd = {
      {received, &branch, &r5060},
      {&branch, &r5060, &rBare},
      {&host, &r5060},
  };
  for (const std::vector<const Write*>& run : odd) sCompareLaid(text, run, compared);
}

TEST(SipMsgOwnVia, KeptTreeAnswersAsTheDecodeOfTheCorpusVias) {
  std::vector<std::string> names = sipTestCorpus();
  ASSERT_FALSE(names.empty());
  int compared = 0;
  for (const std::string& n : names) sCompareAll(sipTestData(n), &compared);
  EXPECT_GT(compared, 0);
}

TEST(SipMsgOwnVia, KeptTreeAnswersAsTheDecodeOfChosenForms) {
  const char* const vias[] = {
      "SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bKreg1;rport",
      "SIP/2.0/UDP 10.1.1.1:5060;rport=5060;branch=z9hG4bKa;received=10.1.1.1",
      "SIP/2.0/udp host.EXAMPLE.com;BRANCH=z9hG4bKcase;Received=10.0.0.9",
      "SIP / 2.0 / TCP  host.example.com : 5070 ; branch = z9hG4bKlws ; ttl = 16",
      "SIP/2.0/TLS [2001:db8::9]:5061;branch=z9hG4bKv6;maddr=224.2.0.1;ttl=1",
      "SIP/2.0/SCTP h.example.com;branch=z9hG4bKx;maddr=[2001:db8::7]",
      "SIP/2.0/UDP h.example.com;branch=z9hG4bKx;comp=sigcomp;sigcomp-id=\"urn:uuid:0123-4567\"",
      "SIP/2.0/UDP h.example.com;branch=z9hG4bKx;flag;keep=\"a;b,c\";x-y=%41",
      "SIP/2.0/UDP h.example.com;branch=z9hG4bKx;received=10.0.0.1;received=10.0.0.2",
      "SIP/2.0/UDP h.example.com;branch=z9hG4bKx;rport=99999",
      "SIP/2.0/UDP h.example.com:0;branch=z9hG4bKzero",
      "SIP/2.0/WS h.example.com;branch=z9hG4bKws",
      "SIP/2.0/UDP h.example.com",
  };
  int compared = 0;
  for (const char* via : vias) {
    std::string text = std::string("INVITE sip:b@example.com SIP/2.0\r\nVia: ") + via +
                       "\r\nVia: SIP/2.0/UDP low.example.com;branch=z9hG4bKlow\r\nTo: <sip:b@example.com>\r\n"
                       "From: <sip:a@example.com>;tag=1\r\nCall-ID: c1\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
    sCompareAll(text, &compared);
    sCompareRport(text, &compared);
  }
  EXPECT_GT(compared, 20);
}

// Two messages of one text written in turn: each message's rport write
// follows its own received write, never the other's.
TEST(SipMsgOwnVia, RportWritesOfTwoMessagesKeepTheirOwnTexts) {
  const std::string text =
      "REGISTER sip:example.com SIP/2.0\r\nVia: SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bKreg1;rport\r\n"
      "To: <sip:a@example.com>\r\nFrom: <sip:a@example.com>;tag=1\r\nCall-ID: c2\r\nCSeq: 1 REGISTER\r\n"
      "Content-Length: 0\r\n\r\n";
  SipMsgId ids[2] = {0, 0};
  std::string bufs[2] = {text, text};
  const char* const addrs[2] = {"10.2.2.2", "10.3.3.3"};
  const xui16 ports[2] = {5071, 5072};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(sipMsgDecode(&ids[i], &bufs[i][0], static_cast<xui32>(text.size())), sipRtn_OK);
  SipViaValue v;
  for (int i = 0; i < 2; ++i) {
    memset(&v, 0, sizeof(v));
    ASSERT_EQ(sipMsgGetValue(ids[i], sipMsgPDU_Via, &v, sizeof(v), 0), sipRtn_OK);
    sReceived(&v, addrs[i]);
    ASSERT_EQ(sipMsgChgOwnVia(ids[i], &v), sipRtn_OK);
  }
  for (int i = 1; i >= 0; --i) {
    memset(&v, 0, sizeof(v));
    ASSERT_EQ(sipMsgGetValue(ids[i], sipMsgPDU_Via, &v, sizeof(v), 0), sipRtn_OK);
    v.mRPort = ports[i];
    ASSERT_EQ(sipMsgChgOwnVia(ids[i], &v), sipRtn_OK);
  }
  for (int i = 0; i < 2; ++i) {
    SipMsgHdrValue raw = {};
    ASSERT_EQ(sipMsgGetHdrValue(ids[i], "Via", &raw, 0), sipRtn_OK);
    EXPECT_EQ(std::string(raw.mValue, raw.mLength), std::string("SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bKreg1;rport=") +
                                                         std::to_string(ports[i]) + ";received=" + addrs[i]);
    sipMsgDelete(ids[i]);
  }
}

}  // namespace

namespace {

// Own writes laid onto one kept tree take arena bytes each time, until the
// arena refuses one. Rewriting an rport takes the bytes laying would take,
// so the same write is refused, with the same text left and the same reads.
TEST(SipMsgOwnVia, RportRewritesMeetTheArenaLimitAsLayingDoes) {
  const Write longTexts = {"long branch, maddr and received", [](SipViaValue* v) {
                             memset(v->mBranch, 'b', sizeof(v->mBranch) - 1);
                             v->mBranch[sizeof(v->mBranch) - 1] = '\0';
                             memset(v->mMaddr, 'm', sizeof(v->mMaddr) - 1);
                             v->mMaddr[sizeof(v->mMaddr) - 1] = '\0';
                             v->bit_mask |= SipViaValue_branch_present | SipViaValue_maddr_present |
                                            SipViaValue_rport_present;
                             sReceived(v, "10.100.200.250");
                           },
                           nullptr};
  std::vector<const Write*> writes = {&longTexts};
  for (int i = 0; i < 150; ++i) writes.push_back(&kRportWrites[i % 2]);
  // Short generic parameters: each a few bytes of text, a list cell in the
  // tree, so the kept tree takes far more of its arena than the text takes
  // of the message's.
  std::string via = "SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bKreg1;rport";
  for (int i = 0; i < 60; ++i) via += ";g";
  const std::string text = "INVITE sip:b@example.com SIP/2.0\r\nVia: " + via +
                           "\r\nTo: <sip:b@example.com>\r\nFrom: <sip:a@example.com>;tag=1\r\nCall-ID: c1\r\n"
                           "CSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
  bool usableA = false, usableB = false;
  const xui32 lev = g_logLev;
  g_logLev = L_DEB0;
  Answers want = sRun(text, 0, writes, true, &usableB);
  g_logLev = lev;
  Answers got = sRun(text, 0, writes, true, &usableA);
  ASSERT_TRUE(usableA && usableB);
  EXPECT_EQ(got.mWriteRc, want.mWriteRc);
  EXPECT_EQ(got.mStored, want.mStored);
  EXPECT_TRUE(got.mText == want.mText);
  EXPECT_NE(std::find(want.mWriteRc.begin(), want.mWriteRc.end(), sipRtn_NotAlloc), want.mWriteRc.end())
      << "the writes never reached the arena's limit";
}

}  // namespace
