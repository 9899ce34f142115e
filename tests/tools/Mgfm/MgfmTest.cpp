// The media gateway controller stand-in as a real process on a one-host
// site: mgfm as MGFM/0 with a rules file, an anchor of the test's choice and
// a record file; this process is TORQ/0 in cluster 1 sending what the
// P-CSCF sends (from its cluster address to instance 255 of MGFM, numbered
// from its own counter) and taking the gateway's own requests. Bodies are
// read back by byte offset.
#include <gtest/gtest.h>

#include <string>

#include "StandinSiteUtil.h"

namespace {

using standintest::field;
using standintest::get;
using standintest::Got;
using standintest::put;
using standintest::putText;
using standintest::text;

// The block number the site is started with for MGFM and that vc() addresses on the gateway's
// side.
constexpr xBlockID kMgfm = 13;
// Each answer id differs from its request id only in the top byte. Audit capability and notify
// requests have no answer constant here, because the gateway sends them itself on command.
// kRsAudit serves only as an id the P-CSCF never sends.
constexpr xui32 kRqCtrlTerm = 0x01950FB6, kRqSubTerm = 0x01950FB7, kRqAudit = 0x01950FB8, kRqAuditCapa = 0x01950FB9,
                kRqNotify = 0x01950FBA, kRsCtrlTerm = 0x02950FB6, kRsSubTerm = 0x02950FB7, kRsAudit = 0x02950FB8;
// The full size of a control record. Every request built by ctrl() has this size, and answers are
// compared to it; only a len= rule makes one shorter.
constexpr size_t kLen = 2304;
// Offsets of the control record.
constexpr size_t kCallID = 0, kCtxID = 8, kOTermID = 16, kTTermID = 48, kDestAddr = 80, kKind = 84, kSDP = 100,
                 kFailCode = 2168, kFailStr = 2172;
// The values written at kKind.
constexpr uint32_t kOffer = 0, kAnswer = 1, kSubtract = 2;
// MGFM/0 in cluster 1, relay field left out.
constexpr uint32_t kMgfmInCluster = 0x20010D00u;

// One site and one mgfm process are shared by all tests through the static members. Each test
// turns silence off and reads the inbox only from its own start, so tests must leave no contexts
// behind, which is why each one ends by subtracting its calls.
class MgfmSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sMgfm = new scfgtest::ToolProc;
    ASSERT_TRUE(sSite->start({{"MGFM", kMgfm, 1}}));
    // Each rule matches one call id. RulesShapeTheAnswers relies on F1 to F5, and the warm-up
    // below uses F1, so its probe is refused and leaves no context behind.
    const std::string rules = sDir->write("mgfm.rules",
                                          "# one call refused, one answered without SDP, one not at all\n"
                                          "ctrlterm ?mCallID=0xF1 mFailCode=2 mFailStr=no\\sterm\n"
                                          "ctrlterm ?mCallID=0xF2 mSDP=\n"
                                          "ctrlterm ?mCallID=0xF3 silent\n"
                                          "subterm ?mCallID=0xF4 delay=300\n"
                                          "ctrlterm ?mCallID=0xF5 len=100\n");
    // The path where mgfm records every message in and out, read back later through recorded().
    sRecord = sDir->file("mgfm.rec");
    ASSERT_TRUE(sMgfm->start(MGFM_PATH,
                             {"-k", sSite->key(), "-r", sRecord, "-f", rules, "-a", "127.0.0.50", "-p", "30000"},
                             "mgfm ready"));
    // The ready line must start with the IPC name and "pid="; EXPECT lets startup go on if it does
    // not.
    EXPECT_EQ(sMgfm->mReady.rfind("mgfm ready ipc=MGFM/0 pid=", 0), 0u) << sMgfm->mReady;
    ASSERT_TRUE(sSite->reach(kMgfm, 0));
    // One answered request before the tests (a fresh stand-in's relay
    // channel can still be re-established after the first probe).
    bool answered = false;
    // Up to three probes, each waiting 3000 ms for an answer that arrives after the inbox size
    // taken just before it. Every probe uses up one sSeq number, so test numbering starts above
    // zero.
    for (int i = 0; i < 3 && !answered; ++i) {
      size_t from = standintest::inbox().size();
      ASSERT_GE(toMgfm(kRqCtrlTerm, ctrl(0xF1, kOffer, "v=0\r\n")), 0);
      answered = sSite->next(kRsCtrlTerm, &from, 3000) != nullptr;
    }
    ASSERT_TRUE(answered);
  }
  static void TearDownTestSuite() {
    delete sMgfm;
    delete sSite;
    delete sDir;
  }
  // A test may have left silence on. mFrom marks the inbox end, so next() in this test sees only
  // later answers.
  void SetUp() override {
    ASSERT_EQ(sMgfm->cmd("silence off"), "ok");
    mFrom = standintest::inbox().size();
  }

  // A request as the P-CSCF builds it: cleared, the call id, the kind and
  // the SDP.
  static std::string ctrl(uint64_t callId, uint32_t kind, const std::string& sdp = "") {
    // The record starts all zero, so every field not set below stays zero, which mgfm's "zero"
    // check expects.
    std::string b(kLen, '\0');
    put(&b, kCallID, 8, callId);
    put(&b, kKind, 4, kind);
    putText(&b, kSDP, sdp);
    return b;
  }
  // Sent as the P-CSCF sends: from TORQ/0's cluster address to any MGFM of
  // the cluster, with the next number of its counter (from 0).
  static int toMgfm(xui32 id, const std::string& body, xui32 user = 0) {
    // The post-increment sends the current count, so after any send sSeq - 1 is that message's
    // number.
    return sSite->send(id, standintest::vc(standintest::kTorq, 0), standintest::vc(kMgfm, 255), sSeq++, body, user);
  }
  // Sends and waits for the answer of that id.
  const Got* ask(xui32 id, const std::string& body, xui32 answer) {
    // A failed send returns nullptr without waiting.
    if (toMgfm(id, body) < 0) return nullptr;
    const Got* g = sSite->next(answer, &mFrom);
    if (g != nullptr) {
      // The answer must carry the number toMgfm just used.
      EXPECT_EQ(g->mHead.mSeqNum, sSeq - 1);  // the request's number
    }
    return g;
  }
  // mgfm's "got" line of the message numbered seq.
  static std::string gotLine(xui32 seq) {
    // The lambda reports true once any "got" line with this seq field exists; if several match,
    // the last one is kept. The result is empty if none was seen.
    std::string line;
    sSite->run([&] {
      for (const std::string& l : sMgfm->with("got "))
        if (field(l, "seq") == std::to_string(seq)) line = l;
      return !line.empty();
    });
    return line;
  }

  // Static members shared by every test, so sSeq keeps rising across the whole suite.
  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sMgfm;
  static std::string sRecord;
  static xui32 sSeq;
  // This test's inbox position, set in SetUp and passed to every next().
  size_t mFrom = 0;
};
standintest::Site* MgfmSite::sSite = nullptr;
scfgtest::TempDir* MgfmSite::sDir = nullptr;
scfgtest::ToolProc* MgfmSite::sMgfm = nullptr;
std::string MgfmSite::sRecord;
xui32 MgfmSite::sSeq = 0;

TEST_F(MgfmSite, EachSideIsAnchoredAndSubtractEndsTheContext) {
  const uint64_t call = 0x0001000000000A01ull;
  const std::string offer =
      "v=0\r\n"
      "o=alice 2890844526 2890844526 IN IP4 127.0.0.20\r\n"
      "s=-\r\n"
      "c=IN IP4 127.0.0.20\r\n"
      "t=0 0\r\n"
      "m=audio 49170 RTP/AVP 0 8\r\n"
      "a=rtcp:49171 IN IP4 127.0.0.20\r\n"
      "m=video 0 RTP/AVP 31\r\n"
      "m=audio 49180/2 RTP/AVP 97\r\n"
      "c=IN IP6 ::1\r\n"
      "a=rtcp:49181\r\n";
  const Got* g = ask(kRqCtrlTerm, ctrl(call, kOffer, offer), kRsCtrlTerm);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->mBody.size(), kLen);
  // The mask clears the four bits the comment on kMgfmInCluster calls the relay field, so any
  // relay value passes.
  EXPECT_EQ(g->mHead.mSrcID.value & 0xF0FFFFFFu, kMgfmInCluster) << std::hex << g->mHead.mSrcID.value;
  // The record's destination address must also name MGFM/0 in cluster 1.
  EXPECT_EQ(get(g->mBody, kDestAddr, 4) & 0xF0FFFFFFu, kMgfmInCluster);
  EXPECT_EQ(get(g->mBody, kCallID, 8), call);
  EXPECT_EQ(get(g->mBody, kKind, 4), kOffer);
  EXPECT_EQ(get(g->mBody, kFailCode, 4), 0u);
  // The term ids below are built from this value; a context of 5 would give "mgfm0/5/o" and
  // "mgfm0/5/t".
  const uint64_t ctx = get(g->mBody, kCtxID, 8);
  ASSERT_NE(ctx, 0u);
  EXPECT_EQ(text(g->mBody, kOTermID, 32), "mgfm0/" + std::to_string(ctx) + "/o");
  EXPECT_EQ(text(g->mBody, kTTermID, 32), "mgfm0/" + std::to_string(ctx) + "/t");
  // The first stream's anchor port: even, from the base; the refused
  // stream keeps port 0, the third gets the next pair.
  const std::string got = text(g->mBody, kSDP, 2048);
  // Adding 8 skips "m=audio " in the first audio line; stoul then stops at the following space, so
  // "m=audio 30000 RTP/AVP" yields 30000.
  const size_t at = got.find("m=audio ") + 8;
  const unsigned p = static_cast<unsigned>(std::stoul(got.substr(at)));
  // The port must be even and no lower than the -p base.
  EXPECT_TRUE(p >= 30000 && p % 2 == 0) << p;
  const std::string anchored =
      "v=0\r\n"
      "o=alice 2890844526 2890844526 IN IP4 127.0.0.20\r\n"
      "s=-\r\n"
      "c=IN IP4 127.0.0.50\r\n"
      "t=0 0\r\n"
      "m=audio " + std::to_string(p) + " RTP/AVP 0 8\r\n"
      "a=rtcp:" + std::to_string(p + 1) + " IN IP4 127.0.0.50\r\n"
      "m=video 0 RTP/AVP 31\r\n"
      "m=audio " + std::to_string(p + 2) + "/2 RTP/AVP 97\r\n"
      "c=IN IP4 127.0.0.50\r\n"
      "a=rtcp:" + std::to_string(p + 3) + "\r\n";
  // Compared whole, so any other rewritten byte fails.
  EXPECT_EQ(got, anchored);

  // The answer side gets ports of its own in the same context (lines
  // ending in LF alone keep their ending).
  g = ask(kRqCtrlTerm, ctrl(call, kAnswer, "v=0\nc=IN IP4 127.0.0.30\nm=audio 5004 RTP/AVP 0\n"), kRsCtrlTerm);
  ASSERT_NE(g, nullptr);
  // The answer side shares the offer's context and gets p + 4, the next pair after the offer's
  // four ports.
  EXPECT_EQ(get(g->mBody, kCtxID, 8), ctx);
  EXPECT_EQ(get(g->mBody, kKind, 4), kAnswer);
  EXPECT_EQ(text(g->mBody, kSDP, 2048),
            "v=0\nc=IN IP4 127.0.0.50\nm=audio " + std::to_string(p + 4) + " RTP/AVP 0\n");
  // A new offer of the same streams keeps their ports.
  g = ask(kRqCtrlTerm, ctrl(call, kOffer, offer), kRsCtrlTerm);
  ASSERT_NE(g, nullptr);
  // The exact same text as the first anchoring means every port was kept.
  EXPECT_EQ(text(g->mBody, kSDP, 2048), anchored);
  // "ok", the context count, then call and context as 16 uppercase hex digits each, which is 38
  // characters plus the terminator in 80 bytes.
  char ctxs[80];
  snprintf(ctxs, sizeof(ctxs), "ok 1 %016llX:%016llX", static_cast<unsigned long long>(call),
           static_cast<unsigned long long>(ctx));
  EXPECT_EQ(sMgfm->cmd("ctxs"), ctxs);

  // Subtract removes the context; a second one finds none.
  g = ask(kRqSubTerm, ctrl(call, kSubtract), kRsSubTerm);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->mBody.size(), kLen);
  EXPECT_EQ(get(g->mBody, kCallID, 8), call);
  EXPECT_EQ(get(g->mBody, kCtxID, 8), ctx);
  EXPECT_EQ(get(g->mBody, kKind, 4), kSubtract);
  EXPECT_EQ(get(g->mBody, kFailCode, 4), 0u);
  EXPECT_EQ(sMgfm->cmd("ctxs"), "ok 0");
  g = ask(kRqSubTerm, ctrl(call, kSubtract), kRsSubTerm);
  ASSERT_NE(g, nullptr);
  // With no context left, the answer has context 0 and fail code 1.
  EXPECT_EQ(get(g->mBody, kCtxID, 8), 0u);
  EXPECT_EQ(get(g->mBody, kFailCode, 4), 1u);  // MgcoFC_INVALID_CTX
  EXPECT_EQ(text(g->mBody, kFailStr, 128), "no context for the call");

  // The record holds the request decoded and its bytes.
  const std::string rec = sSite->recorded(sRecord, "in CSCF_rqMgco_CtrlTerm seq=" + std::to_string(sSeq - 3) + " ");
  // The entry fetched just above is numbered sSeq - 3. Five requests were sent in this test, so it
  // is the second offer, whose bytes equal the first offer's.
  EXPECT_EQ(field(rec, "check"), "ok");
  EXPECT_EQ(field(rec, "mCallID"), "0001000000000A01");
  // CR and LF appear escaped, so the first 12 characters are the quote, "v=0", and two
  // four-character escapes.
  EXPECT_EQ(field(rec, "mSDP").substr(0, 12), "\"v=0\\x0D\\x0A");
  EXPECT_EQ(field(rec, "body"), standintest::hex(ctrl(call, kOffer, offer)));
}

TEST_F(MgfmSite, AnAnchoredSdpIsCutToItsField) {
  // 2,039 characters whose rewrite grows beyond the field.
  std::string sdp = "v=0\r\n", want = "v=0\r\n";
  // Each input line is 18 characters, so the SDP is 5 + 113 × 18 = 2039. Each rewritten line is 21
  // characters, so the result would be 5 + 113 × 21 = 2378.
  for (int i = 0; i < 113; ++i) {
    sdp += "c=IN IP4 1.2.3.4\r\n";
    want += "c=IN IP4 127.0.0.50\r\n";
  }
  ASSERT_LE(sdp.size(), 2047u);
  const Got* g = ask(kRqCtrlTerm, ctrl(0x0001000000000A02ull, kOffer, sdp), kRsCtrlTerm);
  ASSERT_NE(g, nullptr);
  // The rewrite is cut to 2047 characters, keeping the last byte of the 2048-byte field as its
  // terminator.
  EXPECT_EQ(text(g->mBody, kSDP, 2048), want.substr(0, 2047));
  EXPECT_EQ(g->mBody[kSDP + 2047], '\0');
  // The subtract leaves no context for later tests.
  ASSERT_EQ(ask(kRqSubTerm, ctrl(0x0001000000000A02ull, kSubtract), kRsSubTerm) != nullptr, true);
}

TEST_F(MgfmSite, RulesShapeTheAnswers) {
  struct Case {
    const char* mName;
    xui32 mId;
    uint64_t mCall;
    const char* mLine;  // mgfm's line about it
    xui32 mAnswer;      // 0: none comes
    size_t mLen;
    uint32_t mFail;
    const char* mFailStr;
    bool mKept;  // the call has a context afterwards
  };
  const Case cases[] = {
      {"refused: no context, no SDP", kRqCtrlTerm, 0xF1, "rq ctrlterm callid=00000000000000F1 kind=0 answer=fail",
       kRsCtrlTerm, kLen, 2, "no term", false},
      {"answered without SDP", kRqCtrlTerm, 0xF2, "rq ctrlterm callid=00000000000000F2 kind=0 answer=ok", kRsCtrlTerm,
       kLen, 0, "", true},
      {"not answered", kRqCtrlTerm, 0xF3, "rq ctrlterm callid=00000000000000F3 kind=0 answer=silent", 0, 0, 0, "",
       false},
      {"a short answer", kRqCtrlTerm, 0xF5, "rq ctrlterm callid=00000000000000F5 kind=0 answer=ok", kRsCtrlTerm, 100, 0,
       "", true},
      {"a late subtract", kRqSubTerm, 0xF4, "later CSCF_rsMgco_SubTerm seq=", kRsSubTerm, kLen, 1,
       "no context for the call", false},
  };
  const std::string sdp = "v=0\r\nc=IN IP4 127.0.0.20\r\nm=audio 4000 RTP/AVP 0\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    // Old lines are cleared, so waitLine can only match this case's line.
    sMgfm->mLines.clear();
    const bool sub = c.mId == kRqSubTerm;
    ASSERT_GE(toMgfm(c.mId, ctrl(c.mCall, sub ? kSubtract : kOffer, sub ? "" : sdp)), 0);
    // The "later" line of the F4 case shows its answer was held for the rule's delay of 300 ms.
    ASSERT_TRUE(sMgfm->waitLine(c.mLine));
    if (c.mAnswer == 0) {
      // No control-termination answer may arrive within 200 ms.
      EXPECT_EQ(sSite->next(kRsCtrlTerm, &mFrom, 200), nullptr);
    } else {
      const Got* g = sSite->next(c.mAnswer, &mFrom);
      ASSERT_NE(g, nullptr);
      ASSERT_EQ(g->mBody.size(), c.mLen);
      EXPECT_EQ(get(g->mBody, kCallID, 8), c.mCall);
      // A 100-byte answer ends before the fail code at offset 2168, so only full answers are read
      // further.
      if (c.mLen == kLen) {
        EXPECT_EQ(get(g->mBody, kFailCode, 4), c.mFail);
        EXPECT_EQ(text(g->mBody, kFailStr, 128), c.mFailStr);
        EXPECT_EQ(text(g->mBody, kSDP, 2048), "");
        // A nonzero context id goes with a kept call.
        EXPECT_EQ(get(g->mBody, kCtxID, 8) != 0, c.mKept);
      }
    }
    // The format is a space, 16 hex digits and a colon (18 characters plus the terminator),
    // matching an entry of the "ctxs" listing.
    char id[24];
    snprintf(id, sizeof(id), " %016llX:", static_cast<unsigned long long>(c.mCall));
    EXPECT_EQ(sMgfm->cmd("ctxs").find(id) != std::string::npos, c.mKept);
    // Kept contexts are subtracted so the next cases and later tests count from none.
    if (c.mKept) {
      ASSERT_NE(ask(kRqSubTerm, ctrl(c.mCall, kSubtract), kRsSubTerm), nullptr);
    }
  }

  // Silence holds every answer back until it is lifted.
  ASSERT_EQ(sMgfm->cmd("silence on"), "ok");
  // Call A3 has no context, so the subtract would be refused if it were answered.
  ASSERT_GE(toMgfm(kRqSubTerm, ctrl(0xA3, kSubtract)), 0);
  ASSERT_TRUE(sMgfm->waitLine("rq subterm callid=00000000000000A3 answer=silent"));
  EXPECT_EQ(sSite->next(kRsSubTerm, &mFrom, 200), nullptr);
  // SetUp turns silence off too; turning it off here lets the rule commands below run without it.
  ASSERT_EQ(sMgfm->cmd("silence off"), "ok");
  // Bad rules are refused.
  for (const char* bad : {"rule ctrlterm ?mNoSuch=1 silent", "rule subterm route", "rule ctrlterm mFailCode=x",
                          "rule audit silent", "rule ctrlterm mCtxID=hex:0102030405060708090A"})
    EXPECT_EQ(sMgfm->cmd(bad).rfind("err ", 0), 0u) << bad;
}

TEST_F(MgfmSite, WhatThePCscfSendsIsChecked) {
  const std::string sdp = "v=0\r\nc=IN IP4 127.0.0.20\r\nm=audio 4000 RTP/AVP 0\r\n";
  // Builds a sound request, then overwrites bytes at off. For example, "\x07" at kCtxID sets a
  // field only the gateway fills.
  auto with = [&](uint64_t call, uint32_t kind, const std::string& s, size_t off, const std::string& bytes) {
    std::string b = ctrl(call, kind, s);
    b.replace(off, bytes.size(), bytes);
    return b;
  };
  struct Case {
    const char* mName;
    xui32 mId;
    std::string mBody;
    bool mPhysical;  // sent from the physical address
    xui32 mUser;
    bool mSameSeq;   // the last number again
    const char* mCheck;
    xui32 mAnswer;   // 0: dropped or not answered
  };
  const Case cases[] = {
      {"sound", kRqCtrlTerm, ctrl(0xB1, kOffer, sdp), false, 0, false, "ok", kRsCtrlTerm},
      {"a short body", kRqCtrlTerm, ctrl(0xB2, kOffer, sdp).substr(0, kLen - 1), false, 0, false, "len", 0},
      {"from the physical address", kRqSubTerm, ctrl(0xB3, kSubtract), true, 0, false, "src", kRsSubTerm},
      {"a user word", kRqSubTerm, ctrl(0xB4, kSubtract), false, 5, false, "user", kRsSubTerm},
      {"a number that does not go up", kRqSubTerm, ctrl(0xB5, kSubtract), false, 0, true, "seq", kRsSubTerm},
      {"control termination of the subtract kind", kRqSubTerm, ctrl(0xB6, kOffer), false, 0, false, "kind",
       kRsSubTerm},
      {"subtract with SDP", kRqSubTerm, ctrl(0xB7, kSubtract, sdp), false, 0, false, "sdp", kRsSubTerm},
      {"a gateway field set", kRqCtrlTerm, with(0xB8, kOffer, sdp, kCtxID, "\x07"), false, 0, false, "zero",
       kRsCtrlTerm},
      {"stale bytes after the SDP", kRqCtrlTerm, with(0xB9, kOffer, sdp, kSDP + 1000, "old"), false, 0, false, "zero",
       kRsCtrlTerm},
      {"a failure text without its end", kRqCtrlTerm, with(0xBA, kAnswer, sdp, kFailStr, std::string(128, 'x')), false,
       0, false, "nul,zero", kRsCtrlTerm},
      {"an answer id the P-CSCF never sends", kRsAudit, ctrl(0xBB, kOffer), false, 0, false, "id", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    // The cluster address is what the P-CSCF uses; the physical address should fail the "src"
    // check.
    const IpcAddrID src = c.mPhysical ? ipctest::addr(IpcAddrChoice_Physical, 1, standintest::kTorq, 0)
                                      : standintest::vc(standintest::kTorq, 0);
    // Stepping back makes this request reuse the previous number.
    if (c.mSameSeq) --sSeq;
    const xui32 seq = sSeq++;
    ASSERT_GE(sSite->send(c.mId, src, standintest::vc(kMgfm, 255), seq, c.mBody, c.mUser), 0);
    // mgfm's check word for this number lists what it found wrong, for example "nul,zero".
    const std::string line = gotLine(seq);
    EXPECT_EQ(field(line, "check"), c.mCheck) << line;
    // Most failed checks are still answered. Only the wrong length and the unknown id are expected
    // to bring no answer.
    if (c.mAnswer != 0) {
      const Got* g = sSite->next(c.mAnswer, &mFrom);
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(get(g->mBody, kCallID, 8), get(c.mBody, kCallID, 8));
      // The answer echoes the request's user word, 5 in the "user" case.
      EXPECT_EQ(g->mHead.mUserParm, c.mUser);
    } else {
      // After 200 ms only a control-termination answer is looked for.
      sSite->runFor(200);
      EXPECT_EQ(sSite->next(kRsCtrlTerm, &mFrom, 0), nullptr);
    }
    // The lines are cleared so gotLine in the next case reads only new ones.
    sMgfm->mLines.clear();
  }
  // The unknown id was still recorded, with check word "id".
  EXPECT_EQ(field(sSite->recorded(sRecord, "in CSCF_rsMgco_Audit "), "check"), "id");
  // Only the answered offers are left: B1, B8, B9 and BA. B2 was dropped.
  ASSERT_EQ(sMgfm->cmd("ctxs").substr(0, 5), "ok 4 ");  // B1, B8, B9, BA
  for (uint64_t call : {0xB1, 0xB8, 0xB9, 0xBA}) ASSERT_NE(ask(kRqSubTerm, ctrl(call, kSubtract), kRsSubTerm), nullptr);
}

TEST_F(MgfmSite, AuditAuditCapaAndNotifyOnCommand) {
  const uint64_t call = 0x0001000000000A04ull;
  // A context exists before the commands, so their records can carry it.
  const Got* g = ask(kRqCtrlTerm, ctrl(call, kOffer, "v=0\r\n"), kRsCtrlTerm);
  ASSERT_NE(g, nullptr);
  const uint64_t ctx = get(g->mBody, kCtxID, 8);
  struct Case {
    const char* mCommand;
    xui32 mId;
    size_t mLen;
    uint64_t mCall, mCtx;
    const char* mSdp;
  };
  const std::string c = "0x0001000000000A04";
  const Case cases[] = {
      {"audit", kRqAudit, kLen, call, ctx, ""},
      {"auditcapa", kRqAuditCapa, kLen, call, ctx, ""},
      {"notify", kRqNotify, kLen, call, ctx, "v=0 c"},
      {"notify", kRqNotify, 200, 0x77, 0, ""},  // a call it has no context of, cut short
  };
  xui32 lastSeq = 0;
  for (const Case& k : cases) {
    // In a command value, \s stands for a space, as in the rules file, so the third case's SDP
    // reads "v=0 c". The last case names call 0x77 with a length of 200.
    const std::string cmd = k.mCall == call ? std::string(k.mCommand) + " " + c + (k.mSdp[0] ? " mSDP=v=0\\sc" : "")
                                            : std::string(k.mCommand) + " 0x77 len=200";
    SCOPED_TRACE(cmd);
    // Each command answers "ok rdm=" once it has sent its request.
    ASSERT_EQ(sMgfm->cmd(cmd).rfind("ok rdm=", 0), 0u);
    const Got* r = sSite->next(k.mId, &mFrom);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->mBody.size(), k.mLen);
    EXPECT_EQ(r->mHead.mSrcID.value & 0xF0FFFFFFu, kMgfmInCluster);  // the address the P-CSCF keeps
    // The gateway's own requests must carry rising numbers.
    EXPECT_GT(r->mHead.mSeqNum, lastSeq);
    lastSeq = r->mHead.mSeqNum;
    EXPECT_EQ(get(r->mBody, kCallID, 8), k.mCall);
    EXPECT_EQ(get(r->mBody, kCtxID, 8), k.mCtx);
    // A 200-byte body ends before the term id and SDP fields.
    if (k.mLen < kLen) continue;
    EXPECT_EQ(text(r->mBody, kOTermID, 32), "mgfm0/" + std::to_string(ctx) + "/o");
    EXPECT_EQ(text(r->mBody, kSDP, 2048), k.mSdp);
  }
  // The record notes the short notify's length.
  EXPECT_EQ(field(sSite->recorded(sRecord, "out CSCF_rqMgco_Notify "), "len"), "200");
  EXPECT_EQ(sMgfm->cmd("audit"), "err usage: audit CALLID [FIELD=VALUE ...] [len=N]");
  EXPECT_EQ(sMgfm->cmd("notify 1 mNoSuch=1"), "err unknown field mNoSuch");
  // This test's context is removed before the next test.
  ASSERT_NE(ask(kRqSubTerm, ctrl(call, kSubtract), kRsSubTerm), nullptr);
}

TEST(MgfmStart, BadOptionsEndTheStandIn) {
  scfgtest::TempDir dir;
  // The first line is accepted; the second fails on "hop", which gives the ":2" in the expected
  // message.
  const std::string rules = dir.write("bad.rules", "subterm silent\nctrlterm ?mCallID=1 hop\n");
  struct Case {
    std::vector<std::string> mArgs;
    const char* mFirst;  // the first line, "" for none
  };
  const Case cases[] = {
      {{"-a", "127.0.0.300"}, ""},
      {{"-a", "fe80::1::2"}, ""},
      {{"-p", "30001"}, ""},
      {{"-p", "80"}, ""},
      {{"-f", rules}, "mgfm error rules "},
  };
  for (const Case& c : cases) {
    // mArgs[1] is the option's value, naming the case.
    SCOPED_TRACE(c.mArgs[1]);
    // Key 1 belongs to no running site, so each failure must come from option parsing alone.
    std::vector<std::string> args = {"-k", "1"};
    args.insert(args.end(), c.mArgs.begin(), c.mArgs.end());
    scfgtest::ToolProc p;
    // No site: options are read before any IPC.
    EXPECT_FALSE(p.start(MGFM_PATH, args, "mgfm ready"));
    // rfind of "" at 0 is 0 for any text, so cases with an empty mFirst accept any first line,
    // including none.
    EXPECT_EQ(p.mReady.rfind(c.mFirst, 0), 0u) << p.mReady;
    if (c.mFirst[0] != '\0') {
      EXPECT_EQ(p.mReady, "mgfm error rules " + rules + ":2 unknown word hop");
    }
    // The process must end on its own within 5000 ms with exit status 2.
    const int st = p.waitExit(5000);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << st;
  }
}

}  // namespace
