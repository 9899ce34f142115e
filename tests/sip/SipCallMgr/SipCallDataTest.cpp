// The user's release of a call by the protocol its state needs, the silent
// removal, and the functions that read and change call and dialog data:
// parameters, messages built for the user, the call's information, next hop
// and transport, local dialog data, session-timer checks.
#include <gtest/gtest.h>

#include <functional>

#include "ShmTestUtil.h"
#include "SipCallTestUtil.h"

namespace {

using namespace calltest;

class SipCallDataTest : public CallFixture {
 protected:
  // The number of texts the stack sent so far.
  size_t sentCount() { return sippeer::sent().size(); }
  SipTpInfo tp(SipProtocol prot, xui16 localPort, xui16 remotePort, const char* remoteHost = "192.0.2.9") {
    SipTpInfo t = ueTp();
    t.mProtocol = prot;
    t.mLocalAddr.mPort = localPort;
    t.mRemoteAddr.mPort = remotePort;
    strcpy(t.mRemoteAddr.mHost.mValue, remoteHost);
    return t;
  }
  SipTpInfo nextHop(SipCallId id) {
    SipTpInfo t;
    memset(&t, 0, sizeof(t));
    EXPECT_EQ(sipCallGetNxHop(id, &t), sipRtn_OK);
    return t;
  }
};

// The release protocol by side and state, read on the wire: CANCEL for an
// originating call being set up, 500 to the INVITE of a terminating one,
// BYE once confirmed (logged when the ACK never came), nothing in the
// states that have nothing to release.
TEST_F(SipCallDataTest, ReleaseBySideAndState) {
  struct Case {
    const char* name;
    std::function<SipCallId()> make;
    const char* sentPrefix;  // nullptr: nothing may be sent
    SipCallState after;
  };
  int n = 0;
  auto callId = [&n](const char* base) { return std::string(base) + std::to_string(++n) + "@x"; };
  const Case cases[] = {
      {"orig Trying", [&] { return outgoing("", callId("ot")); }, "CANCEL ", sipCallState_Canceled},
      {"orig Proceeding",
       [&] {
         const SipCallId id = outgoing("", callId("op"));
         EXPECT_EQ(peerRsp("100 Trying"), sipRtn_OK);
         return id;
       },
       "CANCEL ", sipCallState_Canceled},
      {"orig Early",
       [&] {
         const SipCallId id = outgoing("", callId("oe"));
         EXPECT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
         return id;
       },
       "CANCEL ", sipCallState_Canceled},
      {"term Proceeding", [&] { return incoming("", "ue" + std::to_string(n), callId("tp")); }, "SIP/2.0 500",
       sipCallState_Rejected},
      {"term Early",
       [&] {
         const SipCallId id = incoming("", "ue" + std::to_string(n), callId("te"));
         EXPECT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180)), sipRtn_OK);
         return id;
       },
       "SIP/2.0 500", sipCallState_Rejected},
      {"orig Confirmed",
       [&] {
         const SipCallId id = outgoing("", callId("oc"));
         EXPECT_EQ(peerRsp("200 OK"), sipRtn_OK);
         EXPECT_EQ(run(sipCallAck, id, makeReq(id, sipMethod_ACK)), sipRtn_OK);
         return id;
       },
       "BYE ", sipCallState_Released},
      {"orig Null", [&] {
         SipCallId id = 0;
         EXPECT_EQ(sipCallCreate(&id, ueTp(), nullptr), sipRtn_OK);
         return id;
       },
       nullptr, sipCallState_Null},
      {"orig Canceled",
       [&] {
         const SipCallId id = outgoing("", callId("ocn"));
         EXPECT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
         EXPECT_EQ(run(sipCallCancel, id, makeReq(id, sipMethod_CANCEL)), sipRtn_OK);
         return id;
       },
       nullptr, sipCallState_Canceled},
      {"term Challenging",
       [&] {
         const SipCallId id = incoming("", "ue" + std::to_string(n), callId("tc"));
         SipAuthInfo a = md5Auth();
         EXPECT_EQ(sipCallSetAuth(id, &a), sipRtn_OK);
         EXPECT_EQ(sipCallReqAuth(id, uTrue, 0), sipRtn_OK);
         return id;
       },
       nullptr, sipCallState_Challenging},
      {"term Released",
       [&] {
         const SipCallId id = incoming("", "ue" + std::to_string(n), callId("tr"));
         EXPECT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200)), sipRtn_OK);
         sippeer::PeerDialog p = sippeer::PeerDialog::sAsking(mInvite, lastSent("SIP/2.0 200"), 1);
         EXPECT_EQ(push(p.mRequest("ACK", "", 1)), sipRtn_OK);
         EXPECT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
         return id;
       },
       nullptr, sipCallState_Released},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const SipCallId id = k.make();
    ASSERT_NE(ctx(id), nullptr);
    const std::string invite = mInvite;
    const size_t before = sentCount();
    const size_t events = CallModel::sGet().mEvents.size();
    if (k.sentPrefix == nullptr) {
      EXPECT_EQ(sipCallSendRelSignal(id), sipRtn_InternalErr);
      EXPECT_EQ(sentCount(), before);
      EXPECT_EQ(CallModel::sGet().mEvents.size(), events);
    } else {
      EXPECT_EQ(sipCallSendRelSignal(id), sipRtn_OK);
      ASSERT_EQ(sentCount(), before + 1);
      const std::string out = sippeer::sent().back();
      EXPECT_EQ(out.compare(0, strlen(k.sentPrefix), k.sentPrefix), 0) << out;
      EXPECT_EQ(value(out, "Call-ID"), value(invite, "Call-ID"));
      if (k.after == sipCallState_Rejected || k.after == sipCallState_Canceled) {
        EXPECT_EQ(sippeer::cseqOf(out), sippeer::cseqOf(invite)) << "on the INVITE's transaction";
      }
    }
    EXPECT_EQ(state(id), k.after);
    mDropCalls();
  }
  EXPECT_EQ(sipCallSendRelSignal(0), sipRtn_BadArg);
  EXPECT_EQ(sipCallSendRelSignal(0x0101000000000001ull), sipRtn_NotExist);
}

// A confirmed call whose ACK never came is released with a BYE all the
// same, after a line that says so.
TEST_F(SipCallDataTest, ReleaseBeforeTheAck) {
  const SipCallId id = incoming();
  ASSERT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200)), sipRtn_OK);
  Boolean acked = uTrue;
  ASSERT_EQ(sipCallIsAcked(id, &acked), sipRtn_OK);
  EXPECT_EQ(acked, uFalse);
  shmtest::LogCapture log;
  g_procMask = LIBPS | LIBPSM;
  ASSERT_EQ(sipCallSendRelSignal(id), sipRtn_OK);
  char line[96];
  snprintf(line, sizeof(line), "callId:0x0%lx) ACK to the initial INVITE NOT recevied or sent",
           static_cast<unsigned long>(id));
  EXPECT_TRUE(log.mHas(line)) << log.mText();
  EXPECT_EQ(sippeer::method(sippeer::sent().back()), "BYE");
  EXPECT_EQ(state(id), sipCallState_Released);
  mDropCalls();
}

// Forked in Early: one CANCEL for the call, on the INVITE's transaction.
TEST_F(SipCallDataTest, ReleaseOfAForkedCall) {
  const SipCallId id = outgoing();
  for (const char* tag : {"fa", "fb", "fc"}) ASSERT_EQ(peerRsp("180 Ringing", tag), sipRtn_OK);
  ASSERT_EQ(ctx(id)->dlgInfo.mDlgCnt, 3u);
  const size_t cancels = sippeer::sent("CANCEL ").size();
  ASSERT_EQ(sipCallSendRelSignal(id), sipRtn_OK);
  ASSERT_EQ(sippeer::sent("CANCEL ").size(), cancels + 1);
  EXPECT_EQ(sippeer::tagOf(value(lastSent("CANCEL "), "To")), "");
  EXPECT_EQ(state(id), sipCallState_Canceled);
  ASSERT_EQ(push(response(lastSent("CANCEL "), "200 OK")), sipRtn_OK);
  ASSERT_EQ(peerRsp("487 Request Terminated", "fa"), sipRtn_OK);
  expectGone(id);
}

// sipCallTerm removes a call at once: nothing sent, no event, no dialog
// left; the id names nothing afterwards.
TEST_F(SipCallDataTest, SilentRemoval) {
  const SipCallId id = incoming();
  ASSERT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200)), sipRtn_OK);
  const size_t sent = sentCount();
  const size_t events = CallModel::sGet().mEvents.size();
  ASSERT_EQ(sipCallTerm(id), sipRtn_OK);
  EXPECT_EQ(sentCount(), sent);
  EXPECT_EQ(CallModel::sGet().mEvents.size(), events);
  EXPECT_EQ(calls(), 0u);
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_EQ(sipCallTerm(id), sipRtn_NotExist);
  EXPECT_EQ(sipCallTerm(0), sipRtn_BadArg);
}

// Argument rules of the per-call readers and setters: id 0, unknown id,
// null pointer.
TEST_F(SipCallDataTest, ArgumentRules) {
  const SipCallId id = incoming();
  const SipCallId unknown = id ^ 0xFF;
  SipCallParm parm = mParm;
  SipCallInfo info;
  SipCallState st;
  SipCallRelCause cause;
  SipCallRelLoc loc;
  SipTpInfo hop;
  SipCallLocalInfo local;
  memset(&local, 0, sizeof(local));
  Boolean b;
  SipMsgId msg = 0;
  const SipMsgId invite = decode(mInvite);
  struct Case {
    const char* name;
    std::function<SipRtn(SipCallId, bool)> fn;  // bool: null pointer
  } cases[] = {
      {"GetInfo", [&](SipCallId c, bool null) { return sipCallGetInfo(c, null ? nullptr : &info); }},
      {"GetState", [&](SipCallId c, bool null) { return sipCallGetState(c, null ? nullptr : &st); }},
      {"GetRelCause", [&](SipCallId c, bool null) { return sipCallGetRelCause(c, &cause, null ? nullptr : &loc); }},
      {"GetNxHop", [&](SipCallId c, bool null) { return sipCallGetNxHop(c, null ? nullptr : &hop); }},
      {"SetLocalInfo", [&](SipCallId c, bool null) { return sipCallSetLocalInfo(c, null ? nullptr : &local); }},
      {"SetCallParm", [&](SipCallId c, bool null) { return sipCallSetCallParm(c, null ? nullptr : &parm); }},
      {"IsAcked", [&](SipCallId c, bool null) { return sipCallIsAcked(c, null ? nullptr : &b); }},
      {"CheckSessTimer", [&](SipCallId c, bool null) { return sipCallCheckSessTimer(c, null ? nullptr : &b); }},
      {"CheckSessExpires",
       [&](SipCallId c, bool null) { return sipCallCheckSessExpires(c, invite, null ? nullptr : &b); }},
      {"MakeReq", [&](SipCallId c, bool null) { return sipCallMakeReq(c, sipMethod_INFO, null ? nullptr : &msg); }},
      {"MakeRsp",
       [&](SipCallId c, bool null) { return sipCallMakeRsp(c, sipMethod_INVITE, 180, null ? nullptr : &msg); }},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.fn(0, false), sipRtn_BadArg) << k.name;
    EXPECT_EQ(k.fn(unknown, false), sipRtn_NotExist) << k.name;
    EXPECT_EQ(k.fn(id, true), sipRtn_BadArg) << k.name;
  }
  EXPECT_EQ(msg, 0u) << "nothing was built";
  EXPECT_EQ(sipCallMakeRsp(id, sipMethod_INVITE, 0, &msg), sipRtn_BadArg);
  EXPECT_EQ(sipCallCheckSessExpires(id, 0, &b), sipRtn_BadArg);
  EXPECT_EQ(sipCallSetNxHop(unknown, ueTp()), sipRtn_NotExist);
  EXPECT_EQ(sipCallSetTpInfo(unknown, ueTp()), sipRtn_NotExist);
  EXPECT_EQ(sipCallGetClustId(id), 1u);
  EXPECT_EQ(sipCallGetClustId(0xAB00000000000000ull), 0xABu) << "no lookup";
  sipMsgDelete(invite);
  mDropCalls();
}

// The call's information: its own data, the current dialog's texts with
// their bits (0x20 never), CSeqs, next hop, route set; a forked call
// reports several dialogs and the current one's data.
TEST_F(SipCallDataTest, InformationOfACall) {
  const SipCallId id = incoming("Record-Route: <sip:p1.example.net;lr>\r\nRecord-Route: <sip:p2.example.net;lr>\r\n");
  ASSERT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200)), sipRtn_OK);
  SipCallInfo info;
  memset(&info, 0x5A, sizeof(info));
  shmtest::LogCapture log;
  g_logLev |= L_INFO;
  g_procMask = LIBPS | LIBPSM;
  ASSERT_EQ(sipCallGetInfo(id, &info), sipRtn_OK);
  EXPECT_TRUE(log.mHas("1) route[<sip:p2.example.net;lr>]")) << log.mText();
  EXPECT_EQ(info.mCallId, id);
  EXPECT_EQ(info.mType, sipCallType_Term);
  EXPECT_EQ(info.mState, sipCallState_Confirmed);
  EXPECT_EQ(info.mIsMultiDialog, uFalse);
  EXPECT_EQ(info.bit_mask, 0x1FDFu & ~0x100u) << "every field but 0x20 and the local CSeq (none sent yet)";
  EXPECT_STREQ(info.mLocalTag, "pctag");
  EXPECT_STREQ(info.mRemoteTag, "uetag");
  EXPECT_STREQ(info.mSipCallId, "ue-call-1@192.0.2.7");
  EXPECT_STREQ(info.mLocalTarget, "sip:pcscf@198.51.100.1:5060");
  EXPECT_EQ(info.mRemoteSeq, 1u);
  EXPECT_EQ(info.mInitInvCSeq, 1u);
  EXPECT_EQ(info.mRouteSetNum, 2u);
  EXPECT_STREQ(info.mRouteSet[0], "<sip:p1.example.net;lr>");
  EXPECT_STREQ(info.mOrigReqUri, "sip:pcscf@198.51.100.1:5060");
  EXPECT_EQ(info.mNextHop.mProtocol, sipProtocol_udp);
  EXPECT_EQ(info.mCallTime[sipCallTimeId_Answer].tv_sec, ctx(id)->callTime.time[sipCallTimeId_Answer].tv_sec);
  const std::string text = STR_SipCallInfo(&info);
  EXPECT_NE(text.find("\n\tmState(sipCallState_Confirmed) \n\tmIsMultiDialog(false) "), std::string::npos) << text;
  EXPECT_NE(text.find("mRouteSetNum(2) \n\tmRouteSet( <sip:p1.example.net;lr> <sip:p2.example.net;lr> ) "),
            std::string::npos)
      << text;
  EXPECT_STREQ(STR_SipCallInfo(nullptr), "");
  mDropCalls();

  // Three forks: the current dialog is the one the call points at.
  const SipCallId orig = outgoing();
  for (const char* tag : {"fa", "fb", "fc"}) ASSERT_EQ(peerRsp("180 Ringing", tag), sipRtn_OK);
  ASSERT_EQ(sipCallGetInfo(orig, &info), sipRtn_OK);
  EXPECT_EQ(info.mIsMultiDialog, uTrue);
  EXPECT_EQ(info.mState, sipCallState_Early);
  SipDlgInfo cur;
  ASSERT_EQ(sipDlgGetInfo(sipCallDetDlgId(ctx(orig)), &cur), sipRtn_OK);
  EXPECT_STREQ(info.mRemoteTag, cur.mRemoteTag);
  EXPECT_EQ(info.bit_mask & 0x20u, 0u);
  EXPECT_NE(info.bit_mask & 0x100u, 0u) << "the INVITE's CSeq";
  EXPECT_EQ(info.mLocalSeq, 1u);

  // A call whose current dialog is gone cannot be read.
  ASSERT_EQ(mMgr->mDeleteDlg(sipCallDetDlgId(ctx(orig))), sipRtn_OK);
  EXPECT_EQ(sipCallGetInfo(orig, &info), sipRtn_InternalErr);
  EXPECT_EQ(sipCallGetNxHop(orig, &info.mNextHop), sipRtn_InternalErr);
  mDropCalls();
}

// Next hop and transport: the next hop takes defaulted ports, the
// transport record refuses zero ports; both refuse SCTP and a domain name;
// a dialog that refuses the change is skipped by the next hop and stops
// the transport walk (the earlier dialogs keep the new record).
TEST_F(SipCallDataTest, NextHopAndTransport) {
  const SipCallId id = outgoing();
  ASSERT_EQ(peerRsp("180 Ringing", "fa"), sipRtn_OK);
  ASSERT_EQ(peerRsp("180 Ringing", "fb"), sipRtn_OK);
  const SipDlgId first = ctx(id)->dlgInfo.dlgList[0].mDlgId;
  const SipDlgId second = ctx(id)->dlgInfo.dlgList[1].mDlgId;
  ASSERT_NE(second, 0u);

  EXPECT_EQ(sipCallSetTpInfo(id, tp(sipProtocol_udp, 0, 0)), sipRtn_InvalParam);
  ASSERT_EQ(sipCallSetNxHop(id, tp(sipProtocol_udp, 0, 0)), sipRtn_OK);
  for (SipDlgId d : {first, second}) {
    SipDlgInfo info;
    ASSERT_EQ(sipDlgGetInfo(d, &info), sipRtn_OK);
    EXPECT_EQ(info.mNextHop.mLocalAddr.mPort, 5060u);
    EXPECT_EQ(info.mNextHop.mRemoteAddr.mPort, 5060u);
    EXPECT_STREQ(info.mNextHop.mRemoteAddr.mHost.mValue, "192.0.2.9");
  }
  EXPECT_EQ(sipCallSetNxHop(id, tp(sipProtocol_tls, 0, 0)), sipRtn_OK);
  EXPECT_EQ(nextHop(id).mRemoteAddr.mPort, 5061u);
  for (SipRtn (*fn)(SipCallId, SipTpInfo) : {sipCallSetNxHop, sipCallSetTpInfo}) {
    EXPECT_EQ(fn(id, tp(sipProtocol_sctp, 5060, 5060)), sipRtn_InvalParam);
    SipTpInfo named = tp(sipProtocol_udp, 5060, 5060, "ue.example.net");
    named.mRemoteAddr.mHost.mType = sipHostType_Domain;
    EXPECT_EQ(fn(id, named), sipRtn_InvalParam);
    SipTpInfo empty = tp(sipProtocol_udp, 5060, 5060, "");
    EXPECT_EQ(fn(id, empty), sipRtn_InvalParam);
  }

  // The first dialog of the list is gone: SetNxHop goes on with the
  // second; SetTpInfo stops at the first.
  ASSERT_EQ(mMgr->mDeleteDlg(first), sipRtn_OK);
  EXPECT_EQ(sipCallSetNxHop(id, tp(sipProtocol_tcp, 5070, 5080)), sipRtn_OK);
  SipDlgInfo info;
  ASSERT_EQ(sipDlgGetInfo(second, &info), sipRtn_OK);
  EXPECT_EQ(info.mNextHop.mProtocol, sipProtocol_tcp);
  EXPECT_EQ(sipCallSetTpInfo(id, tp(sipProtocol_udp, 5090, 5091)), sipRtn_InternalErr);
  ASSERT_EQ(sipDlgGetInfo(second, &info), sipRtn_OK);
  EXPECT_EQ(info.mNextHop.mProtocol, sipProtocol_tcp) << "the walk stopped before it";
  // Now the gone dialog is last: the first keeps the new record.
  ctx(id)->dlgInfo.dlgList[0].mDlgId = second;
  ctx(id)->dlgInfo.dlgList[1].mDlgId = first;
  EXPECT_EQ(sipCallSetTpInfo(id, tp(sipProtocol_udp, 5090, 5091)), sipRtn_InternalErr);
  ASSERT_EQ(sipDlgGetInfo(second, &info), sipRtn_OK);
  EXPECT_EQ(info.mNextHop.mRemoteAddr.mPort, 5091u);
  ctx(id)->dlgInfo.dlgList[1].mDlgId = 0;
  mDropCalls();
}

// Local dialog data of a terminating call, before its first answer: the
// setters run in order and stop at the first failure; an originating call
// is refused without a word, a call in Early by state.
TEST_F(SipCallDataTest, LocalInfoOfATerminatingCall) {
  const SipCallId id = incoming();
  const SipDlgId dlg = ctx(id)->dlgInfo.dlgList[0].mDlgId;
  SipCallLocalInfo li;
  memset(&li, 0, sizeof(li));
  li.bit_mask = SipCallLocalInfo_mLocalTarget_present | SipCallLocalInfo_mLocalTag_present |
                SipCallLocalInfo_mLocalSeq_present;
  strcpy(li.mLocalTarget, "<sip:bad@@x>>");
  strcpy(li.mLocalTag, "imposed");
  li.mLocalSeq = 41;
  EXPECT_NE(sipCallSetLocalInfo(id, &li), sipRtn_OK);
  SipDlgInfo info;
  ASSERT_EQ(sipDlgGetInfo(dlg, &info), sipRtn_OK);
  EXPECT_STRNE(info.mLocalTag, "imposed") << "the later setters did not run";
  EXPECT_NE(info.mLocalCSeq, 41u);

  strcpy(li.mLocalTarget, "<sip:imposed@198.51.100.1:5062>");
  ASSERT_EQ(sipCallSetLocalInfo(id, &li), sipRtn_OK);
  ASSERT_EQ(sipDlgGetInfo(dlg, &info), sipRtn_OK);
  EXPECT_STREQ(info.mLocalTag, "imposed");
  EXPECT_EQ(info.mLocalCSeq, 41u);
  // An empty text is not applied even with its bit.
  li.mLocalTag[0] = '\0';
  li.bit_mask = SipCallLocalInfo_mLocalTag_present;
  ASSERT_EQ(sipCallSetLocalInfo(id, &li), sipRtn_OK);
  ASSERT_EQ(sipDlgGetInfo(dlg, &info), sipRtn_OK);
  EXPECT_STREQ(info.mLocalTag, "imposed");

  SipMsgId rsp = 0;
  ASSERT_EQ(sipCallMakeRsp(id, sipMethod_INVITE, 180, &rsp), sipRtn_OK);
  ASSERT_EQ(run(sipCallAccept, id, rsp), sipRtn_OK);
  const std::string ringing = lastSent("SIP/2.0 180");
  EXPECT_EQ(sippeer::tagOf(value(ringing, "To")), "imposed");
  EXPECT_EQ(sippeer::uriOf(value(ringing, "Contact")), "sip:imposed@198.51.100.1:5062");
  EXPECT_EQ(sipCallSetLocalInfo(id, &li), sipRtn_BadState) << "Early";

  const SipCallId orig = outgoing("", "orig-local@x");
  EXPECT_EQ(sipCallSetLocalInfo(orig, &li), sipRtn_Unexpected);
  mDropCalls();
}

// Messages built for the user: a response to the pending INVITE, a 422
// with Min-SE, an in-dialog request; in message mode a dialog without its
// identity cannot carry a request.
TEST_F(SipCallDataTest, MessagesBuiltForTheUser) {
  SipCallId bare = 0;
  ASSERT_EQ(sipCallCreate(&bare, ueTp(), nullptr), sipRtn_OK);
  SipMsgId msg = 0;
  shmtest::LogCapture log;
  g_procMask = LIBPS | LIBPSM;
  EXPECT_EQ(sipCallMakeReq(bare, sipMethod_INVITE, &msg), sipRtn_InternalErr);
  EXPECT_TRUE(log.mHas(") invalid SIP dialog infomation (dlgId:0x")) << log.mText();
  EXPECT_EQ(msg, 0u);

  const SipCallId id = incoming("Supported: timer\r\nSession-Expires: 30\r\n");
  SipCallLocalInfo li;
  memset(&li, 0, sizeof(li));
  li.bit_mask = SipCallLocalInfo_mLocalTag_present;
  strcpy(li.mLocalTag, "pctag");
  ASSERT_EQ(sipCallSetLocalInfo(id, &li), sipRtn_OK);
  ASSERT_EQ(sipCallMakeRsp(id, sipMethod_INVITE, 422, &msg), sipRtn_OK);
  SipMsgHdrValue v = {};
  ASSERT_EQ(sipMsgGetHdrValue(msg, "Min-SE", &v, 0), sipRtn_OK);
  EXPECT_EQ(std::string(v.mValue, v.mLength), "90");
  EXPECT_EQ(sipMsgDelete(msg), sipRtn_OK);
  EXPECT_EQ(sipCallMakeRsp(id, sipMethod_UPDATE, 200, &msg), sipRtn_InternalErr) << "no UPDATE pending";
  ASSERT_EQ(sipCallMakeRsp(id, sipMethod_INVITE, 200, &msg), sipRtn_OK);
  ASSERT_EQ(run(sipCallAnswer, id, msg), sipRtn_OK);
  ASSERT_EQ(sipCallMakeReq(id, sipMethod_INFO, &msg), sipRtn_OK);
  ASSERT_EQ(run(sipCallSubReq, id, msg), sipRtn_OK);
  const std::string info = lastSent("INFO ");
  EXPECT_EQ(value(info, "Call-ID"), "ue-call-1@192.0.2.7");
  EXPECT_EQ(sippeer::tagOf(value(info, "To")), "uetag");
  mDropCalls();
}

// The session interval of a request against the call's Min-SE.
TEST_F(SipCallDataTest, SessionIntervalChecks) {
  const SipCallId id = incoming();
  struct Case {
    const char* header;
    Boolean tooBrief;
  } cases[] = {
      {"Session-Expires: 89\r\n", uTrue},
      {"Session-Expires: 90\r\n", uFalse},
      {"Session-Expires: 0\r\n", uFalse},
      {"", uFalse},
  };
  int n = 0;
  for (const Case& k : cases) {
    Boolean brief = k.tooBrief == uTrue ? uFalse : uTrue;
    const SipMsgId req = decode(dlgtest::peerInvite("se" + std::to_string(++n), 1, k.header, "se@x"));
    EXPECT_EQ(sipCallCheckSessExpires(id, req, &brief), sipRtn_OK) << k.header;
    EXPECT_EQ(brief, k.tooBrief) << k.header;
    sipMsgDelete(req);
  }
  SipMsgId rsp = makeRsp(id, sipMethod_INVITE, 180, "Session-Expires: 10\r\n");
  Boolean brief = uTrue;
  EXPECT_EQ(sipCallCheckSessExpires(id, rsp, &brief), sipRtn_InvalidMsg);
  EXPECT_EQ(brief, uFalse);
  sipMsgDelete(rsp);
  // The call's own Min-SE counts.
  SipCallParm own = mParm;
  own.mMinSE = 60;
  ASSERT_EQ(sipCallSetCallParm(id, &own), sipRtn_OK);
  const SipMsgId req = decode(dlgtest::peerInvite("se9", 1, "Session-Expires: 89\r\n", "se@x"));
  ASSERT_EQ(sipCallCheckSessExpires(id, req, &brief), sipRtn_OK);
  EXPECT_EQ(brief, uFalse);
  sipMsgDelete(req);
  Boolean running = uTrue;
  ASSERT_EQ(sipCallCheckSessTimer(id, &running), sipRtn_OK);
  EXPECT_EQ(running, uFalse);
  mDropCalls();
}

// Parameters: the global copy (read, replaced for later calls, logged) and
// a call's own copy before its first answer.
TEST_F(SipCallDataTest, Parameters) {
  SipCallParm got;
  ASSERT_EQ(sipCallGetCallParm(&got), sipRtn_OK);
  EXPECT_TRUE(sameCallParm(got, mParm));
  EXPECT_EQ(sipCallGetCallParm(nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipCallSetCallParm(static_cast<SipCallParm*>(nullptr)), sipRtn_BadArg);

  const SipCallId before = incoming("", "ue1", "parm-1@x");
  SipCallParm changed = mParm;
  changed.mNoAnswerTimer = 33;
  changed.mSendACK2Non2xx = uFalse;
  shmtest::LogCapture log;
  g_logLev |= L_INFO;
  g_procMask = LIBPS | LIBPSM;
  ASSERT_EQ(sipCallSetCallParm(&changed), sipRtn_OK);
  EXPECT_TRUE(log.mHas("mNoRespondTimer(5) mNoAnswerTimer(33) mSendTrying2INVITE(T) mSendACK2Non2xx(F) "))
      << log.mText();
  const SipCallId after = incoming("", "ue2", "parm-2@x");
  EXPECT_EQ(ctx(before)->ccParm.mNoAnswerTimer, mParm.mNoAnswerTimer);
  EXPECT_EQ(ctx(after)->ccParm.mNoAnswerTimer, 33u);

  SipCallParm own = mParm;
  own.mMinSE = 120;
  ASSERT_EQ(sipCallSetCallParm(before, &own), sipRtn_OK);
  EXPECT_EQ(ctx(before)->ccParm.mMinSE, 120u);
  ASSERT_EQ(run(sipCallAccept, before, makeRsp(before, sipMethod_INVITE, 180)), sipRtn_OK);
  EXPECT_EQ(sipCallSetCallParm(before, &mParm), sipRtn_BadState);
  EXPECT_EQ(ctx(before)->ccParm.mMinSE, 120u);
  mDropCalls();
}

// Fault mended: the functions the user must not call before the manager
// exists report sipRtn_NotExist instead of reaching for it; so do the
// switch-over steps. A cluster the manager does not serve fails them.
TEST_F(SipCallDataTest, WithoutTheManagerAndForAnotherCluster) {
  shmtest::LogCapture log;
  g_procMask = LIBPS | LIBPSM;
  for (SipRtn (*fn)(uint8_t) : {sipCallLoadData, sipCallSyncWithUser, sipCallClearData})
    EXPECT_EQ(fn(7), sipRtn_InternalErr);
  EXPECT_TRUE(log.mHas("unknwon cluster ID (clustId:7)")) << log.mText();
  ASSERT_EQ(sipCallMgrTerm(), sipRtn_OK);
  ASSERT_EQ(SipCallEntity::sInstance, nullptr);
  SipCallParm p = mParm;
  EXPECT_EQ(sipCallGetCallParm(&p), sipRtn_NotExist);
  EXPECT_EQ(sipCallSetCallParm(&p), sipRtn_NotExist);
  for (SipRtn (*fn)(uint8_t) : {sipCallLoadData, sipCallSyncWithUser, sipCallClearData})
    EXPECT_EQ(fn(1), sipRtn_NotExist);
}

}  // namespace
