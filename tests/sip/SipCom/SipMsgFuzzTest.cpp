// Fixed-seed fuzz of decoding, typed reads, raw writes, encoding and the
// buffer form over mutated corpus messages: whatever the text, no crash,
// no read or write outside the given memory (ASan), no message left behind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SipMsgApi.h"

namespace {

// Two seeds, a request and a response, between them carrying most header kinds the typed reads
// cover; rounds alternate between them by round % 2.
const char* const kSeeds[] = {
    "INVITE sip:bob@example.com SIP/2.0\r\nVia: SIP/2.0/UDP a.example.com;branch=z9hG4bK1, SIP/2.0/TCP b;branch=z9hG4bK2\r\n"
    "To: \"Bob\" <sip:bob@example.com>\r\nFrom: <sip:alice@example.com>;tag=1\r\nCall-ID: c@h\r\nCSeq: 1 INVITE\r\n"
    "Contact: <sip:a@10.0.0.1:5070>;expires=60;q=0.5\r\nSupported: timer, 100rel\r\nX-A: 1\r\nX-B:\r\n"
    "Content-Type: application/sdp\r\nContent-Length: 4\r\n\r\nv=0\n",
    "SIP/2.0 401 Unauthorized\r\nVia: SIP/2.0/UDP ue;branch=z9hG4bKu\r\nFrom: <sip:u@x>;tag=4\r\nTo: <sip:u@x>;tag=s\r\n"
    "Call-ID: r\r\nCSeq: 1 REGISTER\r\nWWW-Authenticate: Digest realm=\"x\", nonce=\"n\", qop=\"auth\"\r\n"
    "Record-Route: <sip:p1;lr>, <sip:p2;lr>\r\nEvent: presence;id=1\r\nSubscription-State: active;expires=3\r\n"
    "Reason: SIP;cause=200\r\nDate: Sat, 13 Nov 2010 23:29:00 GMT\r\nRAck: 1 1 INVITE\r\nExpires: 30\r\n\r\n",
};

TEST(SipMsgFuzz, MutatedMessagesNeverBreakTheStore) {
  // A fixed seed makes every run mutate the texts the same way, so a failing round repeats.
  std::mt19937 rng(20261212);
  const char kBytes[] = " \t\r\n:;,<>\"=@\\/0aZ%\x7f\x80\xff";
  xui32 before = 0, after = 0;
  // The held count before the loop; the loop must end with the same count, so every decoded id and
  // every recovered copy has to be deleted.
  ASSERT_EQ(sipMsgGetHoldNum(&before, nullptr), sipRtn_OK);
  int decoded = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string text = kSeeds[round % 2];
    // One to six edits per round: replace a byte, erase up to 8 bytes, insert up to 4 copies of
    // one byte, or paste up to 40 bytes of the text itself at a random place.
    int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % text.size();
      switch (rng() % 4) {
        // sizeof(kBytes) - 1 leaves out the terminating null, so picks come only from the listed
        // bytes.
        case 0: text[at] = kBytes[rng() % (sizeof(kBytes) - 1)]; break;
        case 1: text.erase(at, 1 + rng() % 8); break;
        case 2: text.insert(at, 1 + rng() % 4, kBytes[rng() % (sizeof(kBytes) - 1)]); break;
        default: text.insert(at, text.substr(rng() % text.size(), rng() % 40)); break;
      }
      // An erase can empty the text; a one-byte text keeps rng() % text.size() from dividing by
      // zero in the next edit.
      if (text.empty()) text = "x";
    }
    std::vector<char> exact(text.begin(), text.end());  // nothing readable past the end
    SipMsgId id = 0;
    // Texts the decoder refuses are skipped; only decoded ones go through the reads and writes
    // below.
    if (sipMsgDecode(&id, exact.data(), static_cast<xui32>(exact.size())) != sipRtn_OK) continue;
    ++decoded;
    alignas(8) char rec[4096];
    for (xui32 k = sipMsgPDU_StartLine; k < sipMsgPDU_Max; ++k) {
      SipMsgPDU pdu = static_cast<SipMsgPDU>(k);
      xui32 n = 0;
      ASSERT_EQ(sipMsgGetValueCount(id, pdu, &n), sipRtn_OK);
      // At most three values per kind are read, and each record read is written straight back,
      // except for RAck, Call-ID, Expires and Content-Length, which are only read.
      for (xui32 i = 0; i < n && i < 3; ++i) {
        if (sipMsgGetValue(id, pdu, rec, sipMsgUtilValueSize(pdu), i) == sipRtn_OK && k != sipMsgPDU_RAck &&
            k != sipMsgPDU_CallId && k != sipMsgPDU_Expires && k != sipMsgPDU_ContLength)
          sipMsgChgValue(id, pdu, rec, sipMsgUtilValueSize(pdu), i);
      }
      const char* v = nullptr;
      xui32 vl = 0;
      // The result is ignored: any outcome is fine as long as memory stays in bounds.
      sipMsgGetExtParm(id, pdu, "id", &v, &vl, 0);
    }
    // An output buffer of 2000 to 3999 bytes, so some encodings fit and others meet a buffer too
    // small.
    std::vector<char> out(2000 + rng() % 2000);
    xui32 len = 0;
    sipMsgEncode(id, out.data(), static_cast<xui32>(out.size()), &len);
    std::vector<char> buf(4096);
    xui32 used = 0;
    if (sipMsgCopy2Buff(id, buf.data(), static_cast<xui32>(buf.size()), &used) == sipRtn_OK) {
      // cut runs from 0 to used, so recovery gets anything from the whole buffer form down to a
      // short prefix; an empty prefix is never passed.
      size_t cut = rng() % (used + 1);
      std::vector<char> part(buf.begin(), buf.begin() + static_cast<long>(cut));
      SipMsgId back = 0;
      if (!part.empty() && sipMsgRecover2Msg(&back, part.data(), static_cast<xui32>(part.size())) == sipRtn_OK) {
        // A recovered message has its own id and counts as held, so it is deleted before the round
        // ends.
        ASSERT_EQ(sipMsgDelete(back), sipRtn_OK);
      }
    }
    ASSERT_EQ(sipMsgDelete(id), sipRtn_OK);
  }
  // More than 100 of the 1500 rounds must decode, or the reads and writes were hardly exercised.
  EXPECT_GT(decoded, 100);
  ASSERT_EQ(sipMsgGetHoldNum(&after, nullptr), sipRtn_OK);
  EXPECT_EQ(after, before);
}

}  // namespace

#include "SipMsgFork.h"

namespace {

// With every level on (and no destination), every trace line of the model
// is formatted: their arguments must be readable texts of the right types.
TEST(SipMsgFuzz, EveryTraceLineFormats) {
  // The log globals set here stay in the child, which ends when the body returns.
  sipMsgInChild([] {
    g_logLev = 0xFFFFFF00u;  // levels only: formatted, written nowhere
    // Every process bit is set, so no trace line is masked out by process.
    g_procMask = 0xFFFFFFFFu;
    for (const char* seed : kSeeds) {
      std::string text = seed;
      SipMsgId id = 0, copy = 0;
      ASSERT_EQ(sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
      alignas(8) char rec[4096];
      for (xui32 k = sipMsgPDU_StartLine; k < sipMsgPDU_Max; ++k) {
        SipMsgPDU pdu = static_cast<SipMsgPDU>(k);
        // The first record of each kind is written back, except RAck's, so the write paths' trace
        // lines run too.
        if (sipMsgGetValue(id, pdu, rec, sipMsgUtilValueSize(pdu), 0) == sipRtn_OK && k != sipMsgPDU_RAck)
          sipMsgChgValue(id, pdu, rec, sipMsgUtilValueSize(pdu), 0);
      }
      SipMethod m;
      ASSERT_EQ(sipMsgGetType(id, &m, nullptr, nullptr), sipRtn_OK);
      std::vector<char> buf(8192);
      xui32 len = 0;
      ASSERT_EQ(sipMsgEncode(id, buf.data(), static_cast<xui32>(buf.size()), &len), sipRtn_OK);
      ASSERT_EQ(sipMsgCopy2Buff(id, buf.data(), static_cast<xui32>(buf.size()), &len), sipRtn_OK);
      ASSERT_EQ(sipMsgCopy(id, &copy), sipRtn_OK);
      SipMsg* msg = nullptr;
      // The stored message is reached through the factory so that its own debug dump lines are
      // formatted.
      ASSERT_EQ(SipMsgFactory::sGetInstance()->mFindMsg(id, &msg), sipRtn_OK);
      msg->mDebug();
      ASSERT_EQ(sipMsgEncodeSipUri2Canonical("<sip:a@b.example:5060>", buf.data(), 100, &len, uTrue), sipRtn_OK);
      ASSERT_EQ(sipMsgDelete(copy), sipRtn_OK);
      ASSERT_EQ(sipMsgDelete(id), sipRtn_OK);
    }
  });
}

}  // namespace
