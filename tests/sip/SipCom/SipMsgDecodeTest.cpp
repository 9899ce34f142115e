// Decoding into the store and raw header access: storage order, splitting,
// names as written, unregistered headers, bodies, the mended limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "GenSList.h"
#include "SipMsgApi.h"
#include "SipMsgFork.h"

namespace {

// Decodes a text kept alive by the fixture (the body points into it).
class SipMsgDecode : public ::testing::Test {
 protected:
  std::vector<std::string> mTexts;
  std::vector<SipMsgId> mIds;

  SipRtn decode(const std::string& text, SipMsgId* id) {
    mTexts.push_back(text);
    std::string& t = mTexts.back();
    SipRtn rtn = sipMsgDecode(id, &t[0], static_cast<xui32>(t.size()));
    if (rtn == sipRtn_OK) mIds.push_back(*id);
    return rtn;
  }
  void TearDown() override {
    for (SipMsgId id : mIds) sipMsgDelete(id);
  }
};

std::string values(SipMsgId id, const char* name) {
  xui32 n = 0;
  if (sipMsgGetHdrValueCount(id, name, &n) != sipRtn_OK) return "<count fail>";
  std::string out;
  for (xui32 i = 0; i < n; ++i) {
    SipMsgHdrValue v = {};
    if (sipMsgGetHdrValue(id, name, &v, i) != sipRtn_OK) return "<get fail>";
    if (v.mValue[v.mLength] != '\0') return "<no NUL>";
    if (i) out += '|';
    out.append(v.mValue, v.mLength);
  }
  return out;
}

// Names of the header entries in storage order.
std::string order(SipMsgId id) {
  SipMsg* m = nullptr;
  if (SipMsgFactory::sGetInstance()->mFindMsg(id, &m) != sipRtn_OK) return "<no msg>";
  std::string out;
  for (xui32 i = 0; i < m->mUsedHeaderNum; ++i) {
    SipMsgHeader* h = nullptr;
    if (m->mHeaderUId->mFind(static_cast<xi32>(m->mUsedHeader[i]), &h, nullptr) != uTrue) return "<gap>";
    if (i) out += ',';
    out += h->mHeader;
  }
  return out;
}

std::string extHeaders(SipMsgId id) {
  SipMsg* m = nullptr;
  if (SipMsgFactory::sGetInstance()->mFindMsg(id, &m) != sipRtn_OK) return "<no msg>";
  std::string out;
  for (FS_ExtHdrList_* e = m->mExtHdrList; e != nullptr; e = e->next) {
    if (!out.empty()) out += '|';
    out += e->value.mHdrName;
    out += '=';
    out.append(reinterpret_cast<char*>(e->value.mHdrValue.value), e->value.mHdrValue.length);
  }
  return out;
}

const char kInvite[] =
    "INVITE sip:bob@example.com SIP/2.0\r\n"
    "Supported: 100rel\r\n"
    "v: SIP/2.0/UDP a.example.com;branch=z9hG4bK1, SIP/2.0/UDP b.example.com;branch=z9hG4bK2\r\n"
    "Max-Forwards: 70\r\n"
    "t: <sip:bob@example.com>\r\n"
    "From: <sip:alice@example.com>;tag=1\r\n"
    "Via: SIP/2.0/TCP c.example.com;branch=z9hG4bK3\r\n"
    "Call-ID: abc@host\r\n"
    "CSeq: 1 INVITE\r\n"
    "Supported: timer, replaces\r\n"
    "Max-Forwards: 69\r\n"
    "X-Custom: yes\r\n"
    "X-Empty:\r\n"
    "o: presence\r\n"
    "event: dialog\r\n"
    "Content-Length: 0\r\n"
    "\r\n"
    "v=0\r\n";

TEST_F(SipMsgDecode, StoresHeadersInEncodingOrderSplitAndNamedAsWritten) {
  SipMsgId id = 0;
  ASSERT_EQ(decode(kInvite, &id), sipRtn_OK);
  EXPECT_EQ(order(id), "StartLine,To,From,CSeq,Call-ID,Via,Content-Length,Supported,Max-Forwards,o,event");
  EXPECT_EQ(values(id, "StartLine"), "INVITE sip:bob@example.com SIP/2.0");
  EXPECT_EQ(values(id, "t"), "<sip:bob@example.com>");
  EXPECT_EQ(values(id, "Via"),
            "SIP/2.0/UDP a.example.com;branch=z9hG4bK1|SIP/2.0/UDP b.example.com;branch=z9hG4bK2|"
            "SIP/2.0/TCP c.example.com;branch=z9hG4bK3");
  EXPECT_EQ(values(id, "Supported"), "100rel|timer|replaces");
  EXPECT_EQ(values(id, "Max-Forwards"), "70");  // only-one: the second line is left out
  EXPECT_EQ(values(id, "Event"), "presence");   // "o" is Event's id 18
  EXPECT_EQ(values(id, "event"), "dialog");     // "event" is id 22
  EXPECT_EQ(extHeaders(id), "X-Custom=yes|X-Empty=");
  SipMsgBody body = {};
  ASSERT_EQ(sipMsgGetBody(id, &body), sipRtn_OK);
  EXPECT_EQ(std::string(body.mValue, body.mLength), "v=0\r\n");  // Content-Length ignored
  SipMsgHdrValue v = {};
  EXPECT_EQ(sipMsgGetHdrValue(id, "X-Custom", &v, 0), sipRtn_BadArg);
  EXPECT_EQ(sipMsgGetHdrValue(id, "Route", &v, 0), sipRtn_NotExist);
  xui32 n = 7;
  EXPECT_EQ(sipMsgGetHdrValueCount(id, "Route", &n), sipRtn_OK);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(sipMsgGetHdrValue(id, "Via", &v, 3), sipRtn_BadArg);
}

TEST_F(SipMsgDecode, RefusedTextsLeaveNoMessage) {
  const char* bad[] = {
      "INVITE sip:b@x SIP/2.0\r\nTo: <sip:b@x>\r\nFrom: <sip:a@x>\r\nCSeq: 1 INVITE\r\n\r\n",  // no Call-ID
      "INVITE sip:b@x SIP/2.0\r\nTo: <sip:b@x>\r\nFrom: <sip:a@x>\r\nCall-ID: 1\r\nCSeq: 1 INVITE\r\n",  // no end
      "",
  };
  xui32 before = 0, after = 0;
  ASSERT_EQ(sipMsgGetHoldNum(&before, nullptr), sipRtn_OK);
  for (const char* t : bad) {
    SCOPED_TRACE(t);
    SipMsgId id = 0;
    EXPECT_EQ(decode(t, &id), sipRtn_DecodeErr);
    EXPECT_NE(id, 0u);  // written before the grammar ran
  }
  SipMsgId id = 0;
  EXPECT_EQ(sipMsgDecode(&id, nullptr, 10), sipRtn_DecodeErr);
  ASSERT_EQ(sipMsgGetHoldNum(&after, nullptr), sipRtn_OK);
  EXPECT_EQ(after, before);
}

TEST_F(SipMsgDecode, LongMessagesKeepTheirWholeBody) {
  std::string head = "MESSAGE sip:b@x SIP/2.0\r\nTo: <sip:b@x>\r\nFrom: <sip:a@x>;tag=1\r\nCall-ID: 1\r\n"
                     "CSeq: 1 MESSAGE\r\n\r\n";
  std::string body(131072 - head.size(), 'b');
  body.front() = 'F';
  body.back() = 'L';
  SipMsgId id = 0;
  ASSERT_EQ(decode(head + body, &id), sipRtn_OK);
  SipMsgBody b = {};
  ASSERT_EQ(sipMsgGetBody(id, &b), sipRtn_OK);
  ASSERT_EQ(b.mLength, body.size());
  EXPECT_EQ(std::string(b.mValue, b.mLength), body);
  // A header section that does not end within 65535 bytes is refused, also
  // when the cut falls inside the empty line.
  std::string big = "MESSAGE sip:b@x SIP/2.0\r\nTo: <sip:b@x>\r\nFrom: <sip:a@x>;tag=1\r\nCall-ID: 1\r\n"
                    "CSeq: 1 MESSAGE\r\nSubject: ";
  big += std::string(65535 - big.size() - 3, 's');
  big += "\r\n\r\nbody";  // the cut lies after the first CR of the empty line
  ASSERT_EQ(big.size(), 65535u - 1 + 5 + 1);
  EXPECT_EQ(decode(big, &id), sipRtn_DecodeErr);
}

TEST_F(SipMsgDecode, RawWrites) {
  SipMsgId id = 0;
  ASSERT_EQ(decode(kInvite, &id), sipRtn_OK);
  auto hv = [](const char* s) { return SipMsgHdrValue{const_cast<char*>(s), static_cast<xui32>(strlen(s))}; };
  // Adding at the front and at the end, by compact and full name.
  ASSERT_EQ(sipMsgAddHdrValue(id, "v", hv("SIP/2.0/UDP z;branch=z9hG4bK0"), uFalse), sipRtn_OK);
  EXPECT_EQ(values(id, "Via").substr(0, 29), "SIP/2.0/UDP z;branch=z9hG4bK0");
  ASSERT_EQ(sipMsgAddHdrValue(id, "Require", hv("a, b"), uTrue), sipRtn_OK);  // one value, commas kept
  EXPECT_EQ(values(id, "Require"), "a, b");
  // Any insertion failure is NotAlloc.
  EXPECT_EQ(sipMsgAddHdrValue(id, "X-Custom", hv("1"), uTrue), sipRtn_NotAlloc);
  EXPECT_EQ(sipMsgAddHdrValue(id, "Call-ID", hv("2"), uTrue), sipRtn_NotAlloc);
  // Delete the only value: count 0, index 0 is BadArg, a later add reuses the entry.
  ASSERT_EQ(sipMsgDelHdrValue(id, "Call-ID", 0), sipRtn_OK);
  xui32 n = 9;
  ASSERT_EQ(sipMsgGetHdrValueCount(id, "i", &n), sipRtn_OK);
  EXPECT_EQ(n, 0u);
  SipMsgHdrValue v = {};
  EXPECT_EQ(sipMsgGetHdrValue(id, "Call-ID", &v, 0), sipRtn_BadArg);
  ASSERT_EQ(sipMsgAddHdrValue(id, "i", hv("new@id"), uTrue), sipRtn_OK);
  EXPECT_EQ(values(id, "Call-ID"), "new@id");
  EXPECT_EQ(order(id).substr(0, 34), "StartLine,To,From,CSeq,Call-ID,Via");
  ASSERT_EQ(sipMsgChgHdrValue(id, "Supported", hv("x, y"), 1), sipRtn_OK);
  EXPECT_EQ(values(id, "Supported"), "100rel|x, y|replaces");
  // Header injection is refused; a fold is kept.
  const char* bad[] = {"a\r\nX-Evil: 1", "a\nb", "a\rb", "a\r\n", "a\r\n\r\n b", "a\r\n b\nc", "a\r\n b\rc", "\na"};
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    EXPECT_EQ(sipMsgAddHdrValue(id, "Subject", hv(b), uTrue), sipRtn_InvalParam);
    EXPECT_EQ(sipMsgChgHdrValue(id, "Supported", hv(b), 0), sipRtn_InvalParam);
  }
  ASSERT_EQ(sipMsgAddHdrValue(id, "Subject", hv("a\r\n b"), uTrue), sipRtn_OK);
  ASSERT_EQ(sipMsgChgHdrValue(id, "Supported", hv("a\r\n b\r\n\tc"), 0), sipRtn_OK);
  // Argument checks.
  EXPECT_EQ(sipMsgAddHdrValue(0, "Subject", hv("a"), uTrue), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgAddHdrValue(id, "Subject", SipMsgHdrValue{nullptr, 1}, uTrue), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgAddHdrValue(id, "Subject", SipMsgHdrValue{const_cast<char*>("a"), 0}, uTrue), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgGetHdrValue(id, nullptr, &v, 0), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgGetHdrValueCount(id, "To", nullptr), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgDelHdrValue(id, "Via", 99), sipRtn_BadArg);
  EXPECT_EQ(sipMsgDelHdrValue(id, "Route", 0), sipRtn_NotExist);
  EXPECT_EQ(sipMsgGetHdrValue(id + 1000, "To", &v, 0), sipRtn_BadArg);
}

// A line break is found wherever it stands in a value, also past the
// first sixteen bytes: refused with its offset, a fold taken.
TEST_F(SipMsgDecode, LineBreaksFoundAtEveryOffset) {
  for (xui32 len = 1; len <= 40; ++len) {
    SipMsgId id = 0;  // a message per length: accepted writes take its arena
    ASSERT_EQ(decode(kInvite, &id), sipRtn_OK);
    for (xui32 at = 0; at < len; ++at) {
      for (const char* brk : {"\n", "\r", "\r\nX", "\r\n\t"}) {
        size_t n = std::min<size_t>(strlen(brk), len - at);
        std::string v(len, 'a');
        v.replace(at, n, brk, n);
        // A fold is CR LF and a blank or tab, all three within the value.
        bool fold = v.compare(at, 3, "\r\n\t") == 0;
        std::string where = "len " + std::to_string(len) + " at " + std::to_string(at);
        ApTestLog log(L_MIN);
        EXPECT_EQ(sipMsgChgHdrValue(id, "Supported", SipMsgHdrValue{&v[0], len}, 0) == sipRtn_InvalParam, !fold)
            << where;
        if (!fold) {
          EXPECT_TRUE(log.mHas("mChgHdrValue : CR or LF outside a fold at offset(" + std::to_string(at) + ")"))
              << where << log.mText();
        }
      }
    }
    sipMsgDelete(id);
  }
}

// Raw reads of a kind's header give what the reads by its full name give,
// for every kind; a value outside the kinds is refused with a line.
TEST_F(SipMsgDecode, ReadsByKindMatchReadsByName) {
  SipMsgId id = 0;
  ASSERT_EQ(decode(kInvite, &id), sipRtn_OK);
  for (xui32 k = sipMsgPDU_StartLine; k < sipMsgPDU_Max; ++k) {
    SipMsgPDU pdu = static_cast<SipMsgPDU>(k);
    const char* name = sipMsgPDU2HeaderName(pdu);
    SCOPED_TRACE(name);
    xui32 byName = 99, byKind = 77;
    ASSERT_EQ(sipMsgGetHdrValueCount(id, pdu, &byKind), sipMsgGetHdrValueCount(id, name, &byName));
    EXPECT_EQ(byKind, byName);
    for (xui32 i = 0; i <= byName; ++i) {  // one past the last as well
      SipMsgHdrValue a = {}, b = {};
      ASSERT_EQ(sipMsgGetHdrValue(id, pdu, &a, i), sipMsgGetHdrValue(id, name, &b, i));
      EXPECT_EQ(a.mValue, b.mValue);
      EXPECT_EQ(a.mLength, b.mLength);
    }
  }
  xui32 n = 0;
  SipMsgHdrValue v = {};
  ApTestLog log(L_MIN);
  EXPECT_EQ(sipMsgGetHdrValue(id, static_cast<SipMsgPDU>(0), &v, 0), sipRtn_BadArg);
  EXPECT_EQ(sipMsgGetHdrValueCount(id, sipMsgPDU_Max, &n), sipRtn_BadArg);
  EXPECT_TRUE(log.mHas("mGetHdrValue : invalid pdu(0)")) << log.mText();
  EXPECT_TRUE(log.mHas("mGetHdrValueCount : invalid pdu(" + std::to_string(sipMsgPDU_Max) + ")")) << log.mText();
}

TEST_F(SipMsgDecode, Body) {
  SipMsgId id = 0;
  ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
  mIds.push_back(id);
  SipMsgBody b = {reinterpret_cast<char*>(1), 5};
  ASSERT_EQ(sipMsgGetBody(id, &b), sipRtn_OK);
  EXPECT_EQ(b.mValue, nullptr);
  EXPECT_EQ(b.mLength, 0u);
  EXPECT_EQ(sipMsgSetBody(id, SipMsgBody{nullptr, 3}), sipRtn_BadArg);
  char text[] = "hello";
  ASSERT_EQ(sipMsgSetBody(id, SipMsgBody{text, 5}), sipRtn_OK);
  text[0] = 'X';  // stored as a copy
  ASSERT_EQ(sipMsgGetBody(id, &b), sipRtn_OK);
  EXPECT_EQ(std::string(b.mValue, b.mLength), "hello");
  ASSERT_EQ(sipMsgSetBody(id, SipMsgBody{nullptr, 0}), sipRtn_OK);
  ASSERT_EQ(sipMsgGetBody(id, &b), sipRtn_OK);
  EXPECT_EQ(b.mLength, 0u);
  // Replaced texts are not given back: repeated bodies end in NotAlloc and
  // the last one that fitted stays.
  std::string big(4000, 'q');
  int ok = 0;
  SipRtn rtn = sipRtn_OK;
  for (int i = 0; i < 20 && rtn == sipRtn_OK; ++i) {
    big[0] = static_cast<char>('A' + i);
    rtn = sipMsgSetBody(id, SipMsgBody{&big[0], static_cast<xui32>(big.size())});
    if (rtn == sipRtn_OK) ++ok;
  }
  EXPECT_EQ(rtn, sipRtn_NotAlloc);
  EXPECT_GT(ok, 5);
  ASSERT_EQ(sipMsgGetBody(id, &b), sipRtn_OK);
  ASSERT_EQ(b.mLength, 4000u);
  EXPECT_EQ(b.mValue[0], 'A' + ok - 1);
}

TEST(SipMsgSplit, CommaListsOfCallersStayValid) {
  SipMsgMValue v[4] = {};
  xui32 n = 0;
  ASSERT_EQ(sipMsgDecodeMValue("INVITE, ACK ,BYE", 16, v, &n), sipRtn_OK);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(std::string(v[0].mValue, v[0].mLength), "INVITE");
  EXPECT_EQ(std::string(v[2].mValue, v[2].mLength), "BYE");
  SipMsgMValue w[2] = {};
  ASSERT_EQ(sipMsgDecodeMValue("a,b,c,d", 7, w, &n, 2), sipRtn_OK);  // bounded by the capacity
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::string(v[1].mValue, v[1].mLength), "ACK ");  // earlier values still valid (blanks before a comma stay)
  EXPECT_EQ(sipMsgDecodeMValue("", 0, w, &n), sipRtn_InternalErr);
  EXPECT_EQ(sipMsgUtilFSMValue2SipMValue(nullptr, w, &n), sipRtn_BadArg);
}

}  // namespace

namespace {

// About 40 unregistered lines spend the arena's 128 pointer records (three
// per kept line): the decode fails, and the slot decodes normally later.
TEST(SipMsgArena, PointerRecordsExhaustedThenSlotReused) {
  sipMsgInChild([] {
    SipMsgId id = 0;
    for (int i = 0; i < 9; ++i) ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
    std::string head = "OPTIONS sip:b@x SIP/2.0\r\nTo: <sip:b@x>\r\nFrom: <sip:a@x>;tag=1\r\nCall-ID: 1\r\n"
                       "CSeq: 1 OPTIONS\r\n";
    std::string many = head;
    for (int i = 0; i < 60; ++i) many += "X-H" + std::to_string(i) + ": v\r\n";
    many += "\r\n";
    SipMsgId bad = 0;
    EXPECT_EQ(sipMsgDecode(&bad, &many[0], static_cast<xui32>(many.size())), sipRtn_DecodeErr);
    EXPECT_EQ(bad, 10u);
    std::string ok = head + "X-One: 1\r\n\r\n";
    SipMsgId good = 0;
    ASSERT_EQ(sipMsgDecode(&good, &ok[0], static_cast<xui32>(ok.size())), sipRtn_OK);
    EXPECT_EQ(good, 10u);
    EXPECT_EQ(extHeaders(good), "X-One=1");
    EXPECT_EQ(values(good, "CSeq"), "1 OPTIONS");
  });
}

// An insertion takes, one after the other, a new header's name, the value's
// cell and its text, each rounded up to 8 bytes. Values are added until the
// arena is nearly full; the last one is sized so that its cell fits and its
// text does not: it is refused, and the cell's bytes stay taken.
TEST(SipMsgArena, InsertionBlocksAndTheRefusalMidway) {
  SipMsgId id = 0;
  ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
  SipMsg* m = nullptr;
  ASSERT_EQ(SipMsgFactory::sGetInstance()->mFindMsg(id, &m), sipRtn_OK);
  auto prim = [&] {
    GenSlistPrim p;
    memcpy(&p, m->mSList, sizeof(p));
    return p;
  };
  auto r8 = [](size_t n) { return static_cast<xui32>((n + 7) / 8 * 8); };
  const xui32 cell = r8(sizeof(SipMsgHdrValueCons));
  const char* const names[] = {"Supported", "Require", "Unsupported"};
  std::vector<std::string> seen;
  std::string text(4000, 'v');
  xui32 added = 0;
  for (xui32 i = 0;; ++i) {
    const char* name = names[i % 3];
    const xui32 len = 1 + (i * 397) % 1500;
    const bool fresh = std::find(seen.begin(), seen.end(), name) == seen.end();
    const xui32 need = (fresh ? r8(strlen(name) + 1) : 0) + cell + r8(len + 1);
    const GenSlistPrim before = prim();
    if (before.mFreeSlistSize < need + cell + 16) break;
    SCOPED_TRACE(i);
    text[0] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(sipMsgAddHdrValue(id, name, SipMsgHdrValue{&text[0], len}, uTrue), sipRtn_OK);
    EXPECT_EQ(prim().mCurOffset - before.mCurOffset, need);
    EXPECT_EQ(prim().mFreeSlistSize, before.mFreeSlistSize - need);
    if (fresh) seen.push_back(name);
    ++added;
  }
  EXPECT_GT(added, 20u);
  xui32 count = 0;
  ASSERT_EQ(sipMsgGetHdrValueCount(id, "Require", &count), sipRtn_OK);
  const GenSlistPrim before = prim();
  const xui32 len = before.mFreeSlistSize - cell;  // its text block needs len + 1 and more
  ASSERT_LT(len, text.size());
  EXPECT_EQ(sipMsgAddHdrValue(id, "Require", SipMsgHdrValue{&text[0], len}, uTrue), sipRtn_NotAlloc);
  EXPECT_EQ(prim().mCurOffset - before.mCurOffset, cell);
  xui32 after = 0;
  ASSERT_EQ(sipMsgGetHdrValueCount(id, "Require", &after), sipRtn_OK);
  EXPECT_EQ(after, count);
  // What was stored before reads back whole.
  SipMsgHdrValue v = {};
  ASSERT_EQ(sipMsgGetHdrValue(id, "Unsupported", &v, 0), sipRtn_OK);
  EXPECT_EQ(v.mLength, 1u + (2 * 397) % 1500);
  EXPECT_EQ(v.mValue[0], 'c');
  EXPECT_EQ(v.mValue[v.mLength], '\0');
  sipMsgDelete(id);
}

}  // namespace
