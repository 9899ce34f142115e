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

// One write the stack makes to a record read from the top Via.
struct Write {
  const char* mName;
  void (*mApply)(SipViaValue* v);
};

void sReceived(SipViaValue* v, const char* addr) {
  memset(v->mReceived, 0, sizeof(v->mReceived));
  strcpy(v->mReceived, addr);
  v->bit_mask |= SipViaValue_received_present;
}

const Write kWrites[] = {
    {"received IPv4", [](SipViaValue* v) { sReceived(v, "10.1.2.3"); }},
    {"received IPv6", [](SipViaValue* v) { sReceived(v, "2001:db8::1"); }},
    {"received IPv6 loopback", [](SipViaValue* v) { sReceived(v, "::1"); }},
    {"received IPv4-mapped", [](SipViaValue* v) { sReceived(v, "::ffff:10.1.2.3"); }},
    {"received IPv6 full", [](SipViaValue* v) { sReceived(v, "fe80:0:0:0:a:b:c:d"); }},
    {"rport", [](SipViaValue* v) { v->mRPort = 5062; }},
    {"rport added", [](SipViaValue* v) {
       v->mRPort = 65535;
       v->bit_mask |= SipViaValue_rport_present;
     }},
    {"sent protocol TCP", [](SipViaValue* v) { v->mSentProtocol = sipProtocol_tcp; }},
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
  }
  EXPECT_GT(compared, 20);
}

}  // namespace
