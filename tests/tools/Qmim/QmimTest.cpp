// The policy block stand-in as a real process on a one-host site: qmim as
// QMIM/0 with a rules file and a record file, this process as TORQ/0 in
// cluster 1 sending what the P-CSCF sends (requests to instance 255 of the
// cluster, from its cluster address) and answering qmim's own requests.
// Every answer is read back by byte offset; the record is read as written.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "StandinSiteUtil.h"

namespace {

using standintest::field;
using standintest::get;
using standintest::Got;
using standintest::put;
using standintest::putText;
using standintest::text;

constexpr xBlockID kQmim = 9;
constexpr xui32 kRqAuth = 0x01950E48, kRsAuth = 0x02950E48, kRqSessTerm = 0x01950E49, kRsSessTerm = 0x02950E49,
                kRqSbiTerm = 0x01950FA3, kRsSbiTerm = 0x02950FA3;
constexpr xui32 kRqAbort = 0x01950E4A, kRsAbort = 0x02950E4A, kRqRelease = 0x01950E4B, kRsRelease = 0x02950E4B,
                kRqGetInfo = 0x01950E4C, kRsGetInfo = 0x02950E4C, kNfEvent = 0x03950F5E, kRsNfEvent = 0x02950F5E,
                kNfTerminate = 0x03950F5F, kRsNfTerminate = 0x02950F5F;

// An authorization request: call (UE_MSG_INVITE) or registration level.
std::string auth(uint64_t id, uint32_t ueMsgType, const std::string& subscriber,
                 const std::string& session = "") {
  std::string b(14536, '\0');
  put(&b, 0, 8, id);
  putText(&b, 12528, subscriber);  // mSubscriptionID
  put(&b, 13504, 4, 0x31);         // mTrcJob.mask
  put(&b, 13508, 4, 0x32);         // mTrcJob.callKey
  put(&b, 13716, 4, ueMsgType);
  if (!session.empty()) {
    putText(&b, 12600, session);
    put(&b, 12596, 4, 1);  // bit 0: mSessionId present
  }
  return b;
}

// qmim's rules of the suite (its rules file), which every case starts
// with: registrations of one user are refused, calls to another get no
// answer, a third one's answers come late and preliminary, and calls are
// given the policy function's realm and host.
const std::vector<std::string> kRules = {
    "rsauth ?mSubscriptionID=sip:barred@home mResultCode=5003",
    "rsauth ?mSubscriptionID=sip:mute@home silent",
    "rsauth ?mSubscriptionID=sip:slow@home delay=300 mIsFinal=0",
    "rsauth ?mUeMsgType=2 mDestRealm=home mDestHost=pcrf.home",
};

class QmimSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sQmim = new scfgtest::ToolProc;
    ASSERT_TRUE(sSite->start({{"QMIM", kQmim, 1}}));
    std::string text = "# registrations of one user are refused, calls to another get no answer\n";
    for (const std::string& r : kRules) text += r + "\n";
    const std::string rules = sDir->write("qmim.rules", text);
    sRecord = sDir->file("qmim.rec");
    // No cap: the cases' marks count lines from the file's start.
    ASSERT_TRUE(
        sQmim->start(QMIM_PATH, {"-k", sSite->key(), "-r", sRecord, "-m", "0", "-f", rules}, "qmim ready"));
    EXPECT_EQ(sQmim->mReady.rfind("qmim ready ipc=QMIM/0 pid=", 0), 0u) << sQmim->mReady;
    ASSERT_TRUE(sSite->reach(kQmim, 0));
  }
  static void TearDownTestSuite() {
    delete sQmim;
    delete sSite;
    delete sDir;
  }
  void SetUp() override {
    // The suite's rules again: a case may have added one (charging ids on
    // every call's answer, say).
    ASSERT_TRUE(standintest::resetRules(sQmim, kRules));
    // One answered request of this process: qmim takes one message after
    // the other and answers on the relay channel that every earlier answer
    // took, so once this answer is here every earlier request is recorded
    // and every earlier answer, a late one too, has arrived. qmim's lines
    // about all that are forgotten, and this case reads the inbox and the
    // record file only from here on.
    mFrom = standintest::inbox().size();
    ASSERT_GE(toQmim(kRqAuth, auth(0x01010000000000FFull, 1, "sip:settle@home")), 0);
    const xui32 seq = sSeq;
    ASSERT_NE(sSite->answerTo(kRsAuth, seq, &mFrom), nullptr);
    ASSERT_TRUE(standintest::forgetLines(sQmim));
    mFrom = standintest::inbox().size();
    sMark = standintest::wholeLines(sRecord).size();
  }

  // Sends as the P-CSCF does: from TORQ/0's cluster address to any QMIM
  // instance of the cluster, with the next request number.
  int toQmim(xui32 id, const std::string& body, xui32 seq = 0) {
    return sSite->send(id, standintest::vc(standintest::kTorq, 0), standintest::vc(kQmim, 255),
                       seq != 0 ? seq : ++sSeq, body);
  }
  // The qmim line about the message of that id and sequence number.
  std::string gotLine(xui32 id, xui32 seq) {
    const std::string want = "got " + name(id) + " seq=" + std::to_string(seq) + " ";
    std::string line;
    sSite->run([&] {
      for (const std::string& l : sQmim->with(want)) line = l;
      return !line.empty();
    });
    return line;
  }
  static std::string name(xui32 id) {
    switch (id) {
      case kRqAuth: return "CSCF_rqRxAuth";
      case kRqAbort: return "CSCF_rqRxAbortSession";
      case kRsAbort: return "CSCF_rsRxAbortSession";
      case kRsRelease: return "CSCF_rsRxReleaseSession";
      case kRsGetInfo: return "CSCF_rsRxGetSessionInfo";
      case kRsNfEvent: return "CSCF_rsHttpNotifyEvent";
      case kRsNfTerminate: return "CSCF_rsHttpNotifyTerminate";
      default: return "msg";
    }
  }
  // The last record line of this case that starts with `prefix`.
  static std::string recorded(const std::string& prefix) { return sSite->recorded(sRecord, prefix, 5000, sMark); }

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sQmim;
  static std::string sRecord;
  static xui32 sSeq;
  static size_t sMark;  // record lines before this case
  size_t mFrom = 0;
};
standintest::Site* QmimSite::sSite = nullptr;
scfgtest::TempDir* QmimSite::sDir = nullptr;
scfgtest::ToolProc* QmimSite::sQmim = nullptr;
std::string QmimSite::sRecord;
xui32 QmimSite::sSeq = 100;
size_t QmimSite::sMark = 0;

TEST_F(QmimSite, AuthorizationsAreAnsweredAsTheRulesSay) {
  struct Case {
    const char* mName;
    uint64_t mId;
    uint32_t mUeMsgType;
    const char* mSubscriber;
    const char* mSession;  // of an update
    int mResult;           // -1: no answer
    uint32_t mFinal;
    const char* mRealm;
    const char* mWantSession;  // "": a fresh one
  };
  const Case cases[] = {
      {"a call", 0x0001000000000001ull, 2, "sip:alice@home", "", 2001, 1, "home", ""},
      {"a registration", 0x0101000000000002ull, 1, "sip:alice@home", "", 2001, 1, "", ""},
      {"an update keeps its session", 0x0001000000000003ull, 2, "sip:alice@home", "pcrf;77", 2001, 1, "home",
       "pcrf;77"},
      {"a refused registration", 0x0101000000000004ull, 1, "sip:barred@home", "", 5003, 1, "", ""},
      {"a late preliminary answer", 0x0001000000000005ull, 2, "sip:slow@home", "", 2001, 0, "home", ""},
      {"no answer", 0x0001000000000006ull, 2, "sip:mute@home", "", -1, 0, "", ""},
  };
  std::string lastSession;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    ASSERT_GE(toQmim(kRqAuth, auth(c.mId, c.mUeMsgType, c.mSubscriber, c.mSession)), 0);
    const xui32 seq = sSeq;
    EXPECT_EQ(field(gotLine(kRqAuth, seq), "check"), "ok");
    if (c.mResult < 0) {
      ASSERT_TRUE(sQmim->waitLine("rq CSCF_rqRxAuth callid=0001000000000006 answer=silent"));
      EXPECT_EQ(sSite->next(kRsAuth, &mFrom, 200), nullptr);
      continue;
    }
    const Got* g = sSite->next(kRsAuth, &mFrom);
    ASSERT_NE(g, nullptr);
    const std::string& b = g->mBody;
    ASSERT_EQ(b.size(), 21344u);
    EXPECT_EQ(g->mHead.mSeqNum, seq);
    EXPECT_EQ(g->mHead.mSrcID.value & 0xF0FFFFFFu, 0x20010900u) << std::hex << g->mHead.mSrcID.value;  // QMIM/0
    EXPECT_EQ(get(b, 0, 8), c.mId);
    const std::string session = text(b, 8, 128);
    if (*c.mWantSession != '\0') {
      EXPECT_EQ(session, c.mWantSession);
    } else {
      EXPECT_EQ(session.rfind("qmim0;", 0), 0u) << session;
      EXPECT_NE(session, lastSession);
    }
    lastSession = session;
    EXPECT_EQ(get(b, 136, 4), c.mFinal);
    EXPECT_EQ(get(b, 140, 4), static_cast<uint64_t>(c.mResult));
    EXPECT_EQ(text(b, 144, 64), c.mRealm);
    EXPECT_EQ(text(b, 208, 64), *c.mRealm != '\0' ? "pcrf.home" : "");
    EXPECT_EQ(get(b, 272, 4), 0u);  // no charging ids
    EXPECT_EQ(get(b, 20888, 4), 0x31u);  // the trace job, repeated
    EXPECT_EQ(get(b, 20892, 4), 0x32u);
    EXPECT_EQ(get(b, 21160, 4), c.mUeMsgType);
  }
  EXPECT_EQ(sQmim->with("later CSCF_rsRxAuth ").size(), 1u);
}

TEST_F(QmimSite, ChargingIdsNotificationUriAndTerminations) {
  ASSERT_EQ(sQmim->cmd("rule rsauth ?mUeMsgType=2 mANCIDNum=2 mANCID[0].mAccessNetworkChargingIDValue=gcid-1 "
                       "mANCID[0].mFlowsNum=1 mANCID[0].mFlows[0].mMediaComponentNumber=1 "
                       "mANCID[0].mFlows[0].mFlowNumberNum=2 mANCID[0].mFlows[0].mFlowNumber[1]=7 "
                       "mANCID[1].mAccessNetworkChargingIDValue=gcid-2 mANCAddr=10.1.1.1 "
                       "mIndAscUri=http://pcf.home/notify/1"),
            "ok 5");
  ASSERT_GE(toQmim(kRqAuth, auth(0x0001000000000010ull, 2, "sip:carol@home")), 0);
  const Got* g = sSite->next(kRsAuth, &mFrom);
  ASSERT_NE(g, nullptr);
  const std::string& b = g->mBody;
  EXPECT_EQ(get(b, 272, 4), 2u);
  EXPECT_EQ(text(b, 276, 128), "gcid-1");
  EXPECT_EQ(get(b, 276 + 128, 4), 1u);            // mFlowsNum
  EXPECT_EQ(get(b, 276 + 132, 4), 1u);            // mFlows[0].mMediaComponentNumber
  EXPECT_EQ(get(b, 276 + 136, 4), 2u);            // mFlows[0].mFlowNumberNum
  EXPECT_EQ(get(b, 276 + 140 + 4, 4), 7u);        // mFlows[0].mFlowNumber[1]
  EXPECT_EQ(text(b, 276 + 1284, 128), "gcid-2");  // mANCID[1]
  EXPECT_EQ(text(b, 20820, 64), "10.1.1.1");
  EXPECT_EQ(text(b, 20904, 256), "http://pcf.home/notify/1");
  const std::string session = text(b, 8, 128);

  // The record decodes the charging ids within their counts.
  const std::string out = recorded("out CSCF_rsRxAuth seq=" + std::to_string(g->mHead.mSeqNum) + " ");
  EXPECT_EQ(field(out, "mANCID[1].mAccessNetworkChargingIDValue"), "\"gcid-2\"");
  EXPECT_EQ(field(out, "mANCID[0].mFlows[0].mFlowNumber[1]"), "7");
  EXPECT_EQ(field(out, "mANCID[2].mAccessNetworkChargingIDValue"), "<none>");
  EXPECT_TRUE(field(out, "body") == standintest::hex(b));

  // The Rx termination: the binding's mUeMsgType (at 416) comes back at 160.
  std::string rq(432, '\0');
  put(&rq, 0, 8, 0x0101000000000011ull);
  putText(&rq, 8, "pcrf;9");
  put(&rq, 400, 4, 0x41);  // mTrcJob.mask
  put(&rq, 416, 4, 1);     // UE_MSG_REGISTER
  ASSERT_GE(toQmim(kRqSessTerm, rq), 0);
  g = sSite->next(kRsSessTerm, &mFrom);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->mBody.size(), 760u);
  EXPECT_EQ(g->mHead.mSeqNum, sSeq);
  EXPECT_EQ(get(g->mBody, 0, 8), 0x0101000000000011ull);
  EXPECT_EQ(text(g->mBody, 8, 128), "pcrf;9");
  EXPECT_EQ(get(g->mBody, 136, 4), 2001u);
  EXPECT_EQ(get(g->mBody, 144, 4), 0x41u);
  EXPECT_EQ(get(g->mBody, 160, 4), 1u);

  // The service-based termination of the call's session.
  std::string sbi(416, '\0');
  put(&sbi, 0, 8, 0x0001000000000010ull);
  putText(&sbi, 8, session);
  putText(&sbi, 160, "http://pcf.home/notify/1");
  ASSERT_GE(toQmim(kRqSbiTerm, sbi), 0);
  g = sSite->next(kRsSbiTerm, &mFrom);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->mBody.size(), 160u);
  EXPECT_EQ(get(g->mBody, 0, 8), 0x0001000000000010ull);
  EXPECT_EQ(text(g->mBody, 8, 128), session);
  EXPECT_EQ(get(g->mBody, 136, 4), 2001u);
}

TEST_F(QmimSite, HeadsAreCheckedAndShortRequestsDropped) {
  const std::string good = auth(0x0001000000000020ull, 2, "sip:dave@home");
  const IpcAddrID phys = ipctest::addr(IpcAddrChoice_Physical, 1, standintest::kTorq, 0);
  struct Case {
    const char* mName;
    xui32 mId;
    std::string mBody;
    IpcAddrID mSrc;
    xui32 mSeq;  // 0: the next one
    const char* mCheck;
    bool mAnswered;
  };
  const Case cases[] = {
      {"well-formed", kRqAuth, good, standintest::vc(standintest::kTorq, 0), 0, "ok", true},
      {"one byte short", kRqAuth, good.substr(0, 14535), standintest::vc(standintest::kTorq, 0), 0, "len", false},
      {"one byte long", kRqAuth, good + "x", standintest::vc(standintest::kTorq, 0), 0, "len", false},
      {"from a physical address", kRqAuth, good, phys, 0, "src", true},
      {"a number that does not go up", kRqAuth, good, standintest::vc(standintest::kTorq, 0), 5, "seq", true},
      {"an id the P-CSCF never sends", kRqAbort, std::string(176, '\0'), standintest::vc(standintest::kTorq, 0), 0,
       "id", false},
      {"an answer to no request", kRsAbort, std::string(232, '\0'), standintest::vc(standintest::kTorq, 0), 0, "seq",
       false},
      {"a short answer to no request", kRsNfEvent, "x", phys, 0, "len,src,seq", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    const xui32 seq = c.mSeq != 0 ? c.mSeq : ++sSeq;
    ASSERT_GE(sSite->send(c.mId, c.mSrc, standintest::vc(kQmim, 255), seq, c.mBody), 0);
    const std::string line = gotLine(c.mId, seq);
    EXPECT_EQ(field(line, "check"), c.mCheck) << line;
    EXPECT_EQ(field(line, "len"), std::to_string(c.mBody.size()));
    if (c.mAnswered) {
      EXPECT_NE(sSite->next(kRsAuth, &mFrom), nullptr);
    } else {
      EXPECT_EQ(sSite->next(kRsAuth, &mFrom, 200), nullptr);
    }
    sQmim->mLines.clear();
  }
  EXPECT_EQ(field(recorded("in CSCF_rqRxAuth seq=" + std::to_string(sSeq - 4) + " "), "check"), "len");
  // A short request is recorded with the fields that arrived.
  const std::string shortOne = recorded("in CSCF_rqRxAuth seq=" + std::to_string(sSeq - 5) + " ");
  EXPECT_EQ(field(shortOne, "mCallId"), "0001000000000020");
  EXPECT_EQ(field(shortOne, "mSubscriptionID"), "\"sip:dave@home\"");
  EXPECT_EQ(field(shortOne, "reserved3"), "<none>");
}

TEST_F(QmimSite, OwnRequestsOnCommandAndTheirAnswersChecked) {
  // A call's authorization gives qmim its session id and its target.
  ASSERT_GE(toQmim(kRqAuth, auth(0x0001000000000030ull, 2, "sip:erin@home")), 0);
  const Got* a = sSite->next(kRsAuth, &mFrom);
  ASSERT_NE(a, nullptr);
  const std::string session = text(a->mBody, 8, 128);
  const xui32 torq = 0x20010700;  // this process's cluster address, as it arrived (relay 0)

  struct Case {
    const char* mCommand;
    xui32 mId;
    size_t mLen;
    size_t mUeAt;  // where mUeMsgType stands (0: none)
    uint32_t mUe;
    xui32 mAnswerId;  // the answer this process sends back
    size_t mAnswerLen;
  };
  const Case cases[] = {
      {"abort call 0x0001000000000030", kRqAbort, 176, 160, 0, kRsAbort, 232},
      {"abort reg 0x0101000000000031", kRqAbort, 176, 160, 1, kRsAbort, 232},
      {"release reg 0x0101000000000031 mAbortCause=2", kRqRelease, 21056, 20772, 1, kRsRelease, 232},
      {"getinfo call 0x0001000000000030", kRqGetInfo, 21096, 20768, 0, kRsGetInfo, 8576},
      {"notify 0x0001000000000030 mEventType=3", kNfEvent, 952, 0, 0, kRsNfEvent, 0},
      {"terminate 0x0001000000000030 mTerminationCause=8", kNfTerminate, 160, 0, 0, kRsNfTerminate, 0},
      // Malformed: counts of 17 where 16 entries fit, and a short body.
      {"release call 0x0001000000000030 mANCIDNum=17 mANCID[15].mFlowsNum=17", kRqRelease, 21056, 20772, 0,
       kRsRelease, 232},
      {"abort call 0x0001000000000030 len=100", kRqAbort, 100, 0, 0, kRsAbort, 232},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mCommand);
    ASSERT_EQ(sQmim->cmd(c.mCommand).rfind("ok rdm=", 0), 0u);
    const Got* g = sSite->next(c.mId, &mFrom);
    ASSERT_NE(g, nullptr);
    const std::string& b = g->mBody;
    ASSERT_EQ(b.size(), c.mLen);
    EXPECT_EQ(g->mHead.mDestID.value & 0xF0FFFFFFu, torq);  // the last sender
    EXPECT_EQ(g->mHead.mSrcID.value & 0xF0FFFFFFu, 0x20010900u);
    const uint64_t id = get(b, 0, 8);
    if (c.mLen >= 136) {
      EXPECT_EQ(text(b, 8, 128), id == 0x0001000000000030ull ? session : "");
    }
    if (c.mUeAt != 0) {
      EXPECT_EQ(get(b, c.mUeAt, 4), c.mUe);
    }
    if (c.mId == kRqRelease) {
      EXPECT_EQ(get(b, 20748, 4), c.mUe == 1 ? 2u : 0u);  // mAbortCause
      EXPECT_EQ(get(b, 136, 4), c.mUe == 1 ? 0u : 17u);  // mANCIDNum
      EXPECT_EQ(get(b, 140 + 15 * 1284 + 128, 4), c.mUe == 1 ? 0u : 17u);
    }
    if (c.mId == kNfEvent) {
      EXPECT_EQ(get(b, 264, 4), 3u);
    }
    if (c.mId == kNfTerminate) {
      EXPECT_EQ(get(b, 136, 4), 8u);
    }
    // The answer as the P-CSCF gives it: the request's number, its ids, a
    // result; qmim checks it against its request.
    std::string rs(c.mAnswerLen, '\0');
    if (c.mAnswerLen > 0) {
      put(&rs, 0, 8, id);
      if (c.mLen >= 136) putText(&rs, 8, text(b, 8, 128));
      put(&rs, 136, 4, 2001);
    }
    ASSERT_GE(sSite->send(c.mAnswerId, standintest::vc(standintest::kTorq, 0), g->mHead.mSrcID, g->mHead.mSeqNum, rs), 0);
    const std::string line = gotLine(c.mAnswerId, g->mHead.mSeqNum);
    EXPECT_EQ(field(line, "check"), "ok") << line;
    EXPECT_EQ(field(line, "result"), c.mAnswerLen > 0 ? "2001" : "<none>");
    sQmim->mLines.clear();
  }
  // The same answer twice, and an answer of the wrong kind.
  ASSERT_EQ(sQmim->cmd("getinfo call 0x0001000000000030").rfind("ok", 0), 0u);
  const Got* g = sSite->next(kRqGetInfo, &mFrom);
  ASSERT_NE(g, nullptr);
  std::string rs(232, '\0');
  put(&rs, 0, 8, 0x0001000000000031ull);  // another id
  ASSERT_GE(sSite->send(kRsAbort, standintest::vc(standintest::kTorq, 0), g->mHead.mSrcID, g->mHead.mSeqNum, rs), 0);
  EXPECT_EQ(field(gotLine(kRsAbort, g->mHead.mSeqNum), "check"), "seq");
  sQmim->mLines.clear();
  rs.resize(8576);
  ASSERT_GE(sSite->send(kRsGetInfo, standintest::vc(standintest::kTorq, 0), g->mHead.mSrcID, g->mHead.mSeqNum, rs), 0);
  EXPECT_EQ(field(gotLine(kRsGetInfo, g->mHead.mSeqNum), "check"), "callid");
  sQmim->mLines.clear();
  ASSERT_GE(sSite->send(kRsGetInfo, standintest::vc(standintest::kTorq, 0), g->mHead.mSrcID, g->mHead.mSeqNum, rs), 0);
  EXPECT_EQ(field(gotLine(kRsGetInfo, g->mHead.mSeqNum), "check"), "seq");

  // Usage faults send nothing.
  for (const char* bad : {"abort 0x1", "abort call", "notify call 0x1", "release reg 0x1 mNoSuch=1",
                          "getinfo call 0x1 len=70000"})
    EXPECT_EQ(sQmim->cmd(bad).rfind("err ", 0), 0u) << bad;
}

// A stand-in block says ready only once peers can reach it. With the relay
// frozen, qmim's link to it cannot authenticate, and what qmim reports to
// the manager shows its channel not connected: no ready line then (a
// message sent to it would be refused for want of a route, or dropped by
// the relay). Thawed, the ready line follows, and the first request, sent
// once without waiting for a route, is answered.
TEST(QmimStart, ReadyOnlyOnceReachable) {
  standintest::Site site;
  scfgtest::TempDir dir;
  ASSERT_TRUE(site.start({{"QMIM", kQmim, 1}}));
  const size_t at = site.mRelay.mReady.find("pid=");
  ASSERT_NE(at, std::string::npos);
  const pid_t relay = static_cast<pid_t>(atoi(site.mRelay.mReady.c_str() + at + 4));
  auto channel = [&] {
    IpcLBlkInfo* r = site.mIpc->mShm->mLookupLBlk(kQmim, 0);
    return r != nullptr ? ipcShmLoad(&r->mRdmChState[0]) : -1;
  };

  scfgtest::ToolProc qmim;
  std::atomic<int> started{0};  // 1: ready line, 2: none or another line
  // qmim waits for its ready line in a thread, which stays until the test
  // ends: a stand-in ends with the thread that started it.
  struct Starter {
    std::promise<void> mEnd;
    std::thread mThread;
    ~Starter() {
      mEnd.set_value();
      if (mThread.joinable()) mThread.join();
    }
  } starter;
  ASSERT_EQ(kill(relay, SIGSTOP), 0);
  std::future<void> end = starter.mEnd.get_future();
  starter.mThread = std::thread([&qmim, &started, &site, &dir, end = std::move(end)] {
    started = qmim.start(QMIM_PATH, {"-k", site.key(), "-r", dir.file("qmim.rec")}, "qmim ready") ? 1 : 2;
    end.wait();
  });
  // The manager's record starts out connected; qmim's report turns it.
  EXPECT_TRUE(site.run([&] { return channel() != IpcConnState_CONNECTED; }, 10000));
  EXPECT_EQ(started.load(), 0) << "ready while the relay cannot carry the block";
  kill(relay, SIGCONT);
  ASSERT_TRUE(site.run([&] { return started.load() != 0; }, 20000));
  ASSERT_EQ(started.load(), 1) << qmim.mReady;
  EXPECT_EQ(channel(), IpcConnState_CONNECTED);

  size_t from = standintest::inbox().size();
  ASSERT_GE(site.sendOnce(kRqAuth, standintest::vc(standintest::kTorq, 0), standintest::vc(kQmim, 255), 1,
                      auth(0x0001000000000040ull, 2, "sip:first@home")),
            0);
  const Got* answer = site.next(kRsAuth, &from);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->mHead.mSeqNum, 1u);
}

}  // namespace
