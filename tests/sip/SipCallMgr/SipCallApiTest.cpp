// The programming interface's rules (messages, states, transport checks,
// creation data, credentials), the manager's start and end with their
// faults, the dialog callbacks, and the dispatcher: its tables, replication
// per dispatch and nested dispatches.
#include <gtest/gtest.h>

#include "SipCallTestUtil.h"

namespace {

using namespace calltest;

class SipCallApiTest : public CallFixture {};

// The message a command takes is checked before the call is looked up.
TEST_F(SipCallApiTest, CommandMessagesAndStates) {
  const SipCallId id = incoming();
  struct Case {
    const char* name;
    SipRtn (*cmd)(SipCallId, SipMsgId);
    SipMethod method;
    xui16 code;
    SipRtn want;
  } cases[] = {
      {"Accept of a 2xx", sipCallAccept, sipMethod_INVITE, 200, sipRtn_InvalidMsg},
      {"Answer of a 1xx", sipCallAnswer, sipMethod_INVITE, 183, sipRtn_InvalidMsg},
      {"Reject of 299", sipCallReject, sipMethod_INVITE, 299, sipRtn_InvalidMsg},
      {"Reject of a BYE answer", sipCallReject, sipMethod_BYE, 486, sipRtn_InvalidMsg},
      {"SubRsp of an OPTIONS answer", sipCallSubRsp, sipMethod_OPTIONS, 200, sipRtn_InvalidMsg},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SipMsgId m = decode(response(mInvite, std::to_string(k.code) + " X", "pctag"));
    SipCSeqValue cseq = {1, k.method, 0, ""};
    ASSERT_EQ(sipMsgChgValue(m, sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0), sipRtn_OK);
    EXPECT_EQ(run(k.cmd, id, m), k.want);
    SipMsgId m2 = decode(response(mInvite, std::to_string(k.code) + " X", "pctag"));
    ASSERT_EQ(sipMsgChgValue(m2, sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0), sipRtn_OK);
    EXPECT_EQ(run(k.cmd, id + 0x100000000ull, m2), k.want) << "an unknown call with a wrong message";
  }
  EXPECT_EQ(run(sipCallAccept, id, 0), sipRtn_BadArg);
  EXPECT_EQ(run(sipCallAccept, 0, makeRsp(id, sipMethod_INVITE, 180)), sipRtn_BadArg);
  EXPECT_EQ(run(sipCallAccept, id + 0x100000000ull, makeRsp(id, sipMethod_INVITE, 180)), sipRtn_NotExist);
  // A command the terminating machine has no row for in Proceeding is only
  // logged: the result stays OK and the unsent message is not left behind.
  EXPECT_EQ(run(sipCallCancel, id, decode(dlgtest::uacRequest("CANCEL", "x", "", 1))), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Proceeding);
  // The rejection with 300 is fed.
  ASSERT_EQ(run(sipCallReject, id, makeRsp(id, sipMethod_INVITE, 300)), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Rejected);
  EXPECT_EQ(run(sipCallAck, id, decode(dlgtest::uacRequest("ACK", "x", "y", 1))), sipRtn_BadState)
      << "no ACK is awaited from the user";
  mDropCalls();
}

// Orig rules in Confirmed and Canceled: Cancel after the answer and
// Release in Canceled without a glare answer are state errors; the ACK of
// a rejection is the user's only while it is awaited.
TEST_F(SipCallApiTest, StateRulesOfTheOriginatingSide) {
  SipCallEntity::sInstance->mCcParm.mSendACK2Non2xx = uFalse;
  const SipCallId id = outgoing();
  ASSERT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
  ASSERT_EQ(run(sipCallCancel, id, makeReq(id, sipMethod_CANCEL)), sipRtn_OK);
  EXPECT_EQ(run(sipCallRelease, id, decode(dlgtest::uacRequest("BYE", "pcorig", "uetag", 2))), sipRtn_BadState);
  EXPECT_EQ(run(sipCallAck, id, decode(dlgtest::uacRequest("ACK", "pcorig", "uetag", 1))), sipRtn_BadState)
      << "no failure to acknowledge yet";
  ASSERT_EQ(push(response(lastSent("CANCEL "), "200 OK", "uetag")), sipRtn_OK);
  ASSERT_EQ(peerRsp("487 Request Terminated"), sipRtn_OK);
  EXPECT_EQ(ctx(id)->flags.waitSndACK4Rel, 1u);
  ASSERT_EQ(run(sipCallAck, id, makeReq(id, sipMethod_ACK)), sipRtn_OK);
  expectGone(id);

  CallModel::sGet().mClear();
  const SipCallId id2 = outgoing("", "api-2@x");
  ASSERT_EQ(peerRsp("200 OK"), sipRtn_OK);
  EXPECT_EQ(run(sipCallCancel, id2, decode(dlgtest::uacRequest("CANCEL", "pcorig", "", 1))), sipRtn_BadState);
  EXPECT_EQ(run(sipCallAccept, id2, decode(response(mInvite, "180 Ringing", "uetag"))), sipRtn_BadState);
  ASSERT_EQ(run(sipCallAck, id2, makeReq(id2, sipMethod_ACK)), sipRtn_OK);
  ASSERT_EQ(run(sipCallRelease, id2, makeReq(id2, sipMethod_BYE)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  expectGone(id2);
}

// Transport checks and creation data of sipCallCreate.
TEST_F(SipCallApiTest, CreateChecks) {
  struct Case {
    const char* name;
    void (*change)(SipTpInfo*);
    SipRtn want;
    xui16 port;  // both ports of the dialog's next hop
  } cases[] = {
      {"UDP zero ports", [](SipTpInfo* t) { t->mLocalAddr.mPort = t->mRemoteAddr.mPort = 0; }, sipRtn_OK, 5060},
      {"TCP zero ports",
       [](SipTpInfo* t) {
         t->mProtocol = sipProtocol_tcp;
         t->mLocalAddr.mPort = t->mRemoteAddr.mPort = 0;
       },
       sipRtn_OK, 5060},
      {"TLS zero ports",
       [](SipTpInfo* t) {
         t->mProtocol = sipProtocol_tls;
         t->mLocalAddr.mPort = t->mRemoteAddr.mPort = 0;
       },
       sipRtn_OK, 5061},
      {"SCTP", [](SipTpInfo* t) { t->mProtocol = sipProtocol_sctp; }, sipRtn_InvalParam, 0},
      {"domain remote", [](SipTpInfo* t) { t->mRemoteAddr.mHost.mType = sipHostType_Domain; }, sipRtn_InvalParam, 0},
      {"empty local", [](SipTpInfo* t) { t->mLocalAddr.mHost.mValue[0] = '\0'; }, sipRtn_InvalParam, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SipTpInfo tp = ueTp();
    k.change(&tp);
    SipCallId id = 0;
    ASSERT_EQ(sipCallCreate(&id, tp, nullptr), k.want);
    if (k.want != sipRtn_OK) {
      EXPECT_EQ(id, 0u);
      continue;
    }
    SipDlgInfo info;
    ASSERT_EQ(sipDlgGetInfo(ctx(id)->dlgInfo.dlgList[0].mDlgId, &info), sipRtn_OK);
    EXPECT_EQ(info.mNextHop.mLocalAddr.mPort, k.port);
    EXPECT_EQ(info.mNextHop.mRemoteAddr.mPort, k.port);
    EXPECT_EQ(sipCallRemoveCtx(id, uTrue), uTrue);
  }
  EXPECT_EQ(sipCallCreate(nullptr, ueTp(), nullptr), sipRtn_BadArg);
  // In mode Message given creation data are used, CSeq 0 starting at 1.
  SipCallCreateInfo ci;
  memset(&ci, 0, sizeof(ci));
  strcpy(ci.mCallId, "created@x");
  strcpy(ci.mFromTag, "ft");
  strcpy(ci.mFromUri, "<sip:pcscf@ims.example.net>");
  strcpy(ci.mToUri, "<sip:ue@ims.example.net>");
  strcpy(ci.mContactUri, "<sip:pcscf@198.51.100.1:5060>");
  strcpy(ci.mReqUri, "sip:ue@192.0.2.7:5070");
  SipCallId id = 0;
  ASSERT_EQ(sipCallCreate(&id, ueTp(), &ci), sipRtn_OK);
  SipDlgInfo info;
  ASSERT_EQ(sipDlgGetInfo(ctx(id)->dlgInfo.dlgList[0].mDlgId, &info), sipRtn_OK);
  EXPECT_STREQ(info.mCallID, "created@x");
  EXPECT_STREQ(info.mLocalTag, "ft");
  EXPECT_EQ(info.mLocalCSeq, 1u);
  EXPECT_EQ(ctx(id)->callType, sipCallType_Orig);
  EXPECT_EQ(state(id), sipCallState_Null);
  EXPECT_EQ(sipCallRemoveCtx(id, uTrue), uTrue);
  EXPECT_EQ(calls(), 0u);
  EXPECT_EQ(dialogs(), 0u);
}

class SipCallInfoModeTest : public CallFixture {
 protected:
  void SetUp() override {
    mMgrType = sipCallMgrType_CallInfo;
    CallFixture::SetUp();
  }
};

TEST_F(SipCallInfoModeTest, CreationDataIsRequired) {
  SipCallId id = 0;
  EXPECT_EQ(sipCallCreate(&id, ueTp(), nullptr), sipRtn_BadArg);
  SipCallCreateInfo ci;
  memset(&ci, 0, sizeof(ci));
  strcpy(ci.mCallId, "ci@x");
  strcpy(ci.mToUri, "<sip:ue@ims.example.net>");
  strcpy(ci.mContactUri, "<sip:pcscf@198.51.100.1:5060>");
  strcpy(ci.mReqUri, "sip:ue@192.0.2.7:5070");
  EXPECT_EQ(sipCallCreate(&id, ueTp(), &ci), sipRtn_InvalParam) << "mFromTag names itself first";
  strcpy(ci.mFromTag, "ft");
  EXPECT_EQ(sipCallCreate(&id, ueTp(), &ci), sipRtn_InvalParam);
  strcpy(ci.mFromUri, "<sip:pcscf@ims.example.net>");
  ci.mCSeq = 41;
  ASSERT_EQ(sipCallCreate(&id, ueTp(), &ci), sipRtn_OK);
  SipDlgInfo info;
  ASSERT_EQ(sipDlgGetInfo(ctx(id)->dlgInfo.dlgList[0].mDlgId, &info), sipRtn_OK);
  EXPECT_EQ(info.mLocalCSeq, 41u);
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(sipCallRemoveCtx(id, uTrue), uTrue);
}

// Credentials and challenges: the rules of sipCallSetAuth and
// sipCallReqAuth.
TEST_F(SipCallApiTest, CredentialsAndChallenges) {
  const SipCallId orig = outgoing("", "orig-auth@x");
  SipAuthInfo a = md5Auth();
  EXPECT_EQ(sipCallSetAuth(orig, &a), sipRtn_ProtocolErr);
  EXPECT_EQ(sipCallSetAuth(orig, nullptr), sipRtn_InvalParam);

  const SipCallId id = incoming();
  struct Case {
    const char* name;
    void (*change)(SipAuthInfo*);
    SipRtn want;
  } cases[] = {
      {"no realm", [](SipAuthInfo* x) { x->mRealm[0] = '\0'; }, sipRtn_InvalParam},
      {"MD5 without password", [](SipAuthInfo* x) { x->u.digestMD5.u.mPasswd[0] = '\0'; }, sipRtn_InvalParam},
      {"AKA without XRES",
       [](SipAuthInfo* x) {
         x->mAlg = sipDigestAlg_AKAv1_MD5;
         x->u.digestAKA.mAuthInfoLen = 32;
         x->u.digestAKA.mXresLen = 0;
       },
       sipRtn_InvalParam},
      {"MD5-KT without response",
       [](SipAuthInfo* x) {
         x->mAlg = sipDigestAlg_MD5_KT;
         x->u.digestMD5KT.mNonceLen = 4;
         x->u.digestMD5KT.mResponse[0] = '\0';
       },
       sipRtn_InvalParam},
      {"unknown algorithm", [](SipAuthInfo* x) { x->mAlg = sipDigestAlg_Max; }, sipRtn_InvalParam},
      {"MD5", [](SipAuthInfo*) {}, sipRtn_OK},
  };
  for (const Case& k : cases) {
    SipAuthInfo x = a;
    k.change(&x);
    EXPECT_EQ(sipCallSetAuth(id, &x), k.want) << k.name;
  }
  // A given 401 is used as it is, whatever isProxyAuth says.
  SipMsgId unauth = makeRsp(id, sipMethod_INVITE, 401);
  ASSERT_EQ(sipCallReqAuth(id, uTrue, unauth), sipRtn_OK);
  EXPECT_EQ(sippeer::status(lastSent("SIP/2.0 401")), 401);
  EXPECT_FALSE(value(lastSent("SIP/2.0 401"), "WWW-Authenticate").empty());
  EXPECT_EQ(state(id), sipCallState_Challenging);
  SipMsgId notAuth = makeRsp(id, sipMethod_INVITE, 403);
  EXPECT_EQ(sipCallReqAuth(id, uTrue, notAuth), sipRtn_InvalidMsg);
  sipMsgDelete(notAuth);
  mDropCalls();
}

// The user's pointer and the trace callback: a received message is traced
// once, before it is fed, with the call's pointer; sent ones by the dialog
// layer's trace.
TEST_F(SipCallApiTest, UserPointerAndTraces) {
  const SipCallId id = incoming();
  int mine = 0;
  EXPECT_EQ(sipCallSetUserPtr(id, &mine), sipRtn_OK);
  void* back = nullptr;
  EXPECT_EQ(sipCallGetUserPtr(id, &back), sipRtn_OK);
  EXPECT_EQ(back, &mine);
  EXPECT_EQ(sipCallGetUserPtr(id, nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipCallSetUserPtr(0, &mine), sipRtn_BadArg);
  EXPECT_EQ(sipCallSetUserPtr(id ^ 0xFFull, &mine), sipRtn_NotExist);
  ASSERT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180)), sipRtn_OK);
  CallModel& m = CallModel::sGet();
  m.mTraces.clear();
  sippeer::PeerDialog p = sippeer::PeerDialog::sAsking(mInvite, lastSent("SIP/2.0 180"), 1);
  size_t tracedBeforeFeed = 0;
  m.mOn = [&](const EvtRec&) { tracedBeforeFeed = m.mTraces.size(); };
  ASSERT_EQ(push(p.mRequest("UPDATE")), sipRtn_OK);
  ASSERT_EQ(m.mTraces.size(), 1u);
  EXPECT_EQ(tracedBeforeFeed, 1u);
  EXPECT_EQ(m.mTraces[0].mIsSend, uFalse);
  EXPECT_EQ(m.mTraces[0].mUserPtr, &mine);
  EXPECT_EQ(sippeer::method(m.mTraces[0].mText), "UPDATE");
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_UPDATE, 200)), sipRtn_OK);
  ASSERT_EQ(m.mTraces.size(), 2u);
  EXPECT_EQ(m.mTraces[1].mIsSend, uTrue);
  EXPECT_EQ(m.mTraces[1].mUserPtr, &mine);
  m.mOn = nullptr;
  mDropCalls();
}

// A request for a call that is gone: 500 and the unusual trace; an ACK
// gets nothing.
TEST_F(SipCallApiTest, ARequestOfAGoneCall) {
  const SipCallId id = incoming();
  ASSERT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180)), sipRtn_OK);
  sippeer::PeerDialog p = sippeer::PeerDialog::sAsking(mInvite, lastSent("SIP/2.0 180"), 1);
  const SipDlgId dlg = ctx(id)->dlgInfo.dlgList[0].mDlgId;
  ASSERT_EQ(sipCallRemoveCtxNoDlgUnbind(ctx(id), uTrue), uTrue);
  const size_t traced = dlgtest::unusual().size();
  ASSERT_EQ(push(p.mRequest("UPDATE")), sipRtn_OK);
  EXPECT_EQ(sippeer::status(sippeer::sent("SIP/2.0").back()), 500);
  EXPECT_EQ(value(sippeer::sent("SIP/2.0").back(), "CSeq"), "2 UPDATE");
  // The UPDATE, then the 500 sent in a dialog whose call is gone.
  ASSERT_EQ(dlgtest::unusual().size(), traced + 2);
  EXPECT_EQ(sippeer::method(dlgtest::unusual()[traced].mText), "UPDATE");
  EXPECT_EQ(dlgtest::unusual()[traced].mIsSend, uFalse);
  EXPECT_EQ(dlgtest::unusual()[traced].mUserPtr, nullptr);
  EXPECT_EQ(dlgtest::unusual()[traced + 1].mIsSend, uTrue);
  const size_t answers = sippeer::sent("SIP/2.0").size();
  ASSERT_EQ(push(p.mRequest("ACK", "", 1)), sipRtn_OK);
  EXPECT_EQ(sippeer::sent("SIP/2.0").size(), answers) << "an ACK gets no answer";
  EXPECT_EQ(sipDlgTerm(dlg), sipRtn_OK);
}

// Dialog events: a fork only in Early; the end of any dialog ends the call;
// NeedSync keeps the call on its current dialog and drops it otherwise.
TEST_F(SipCallApiTest, DialogEvents) {
  const SipCallId id = incoming();
  SipTpInfo tp = ueTp();
  // A dialog of the subscription usage offered to a call in Proceeding.
  SipDlgId other = 0;
  int subs = 0;
  ASSERT_EQ(sipDlgCreate(&other, sipDlgUsage_Subscription, &subs, tp, nullptr), sipRtn_OK);
  sipCallHandleDlgEvt(mE, other, sipDlgEvent_Created, tp, sipCallId2Usage(id), const_cast<char*>("a"),
                      const_cast<char*>("b"));
  EXPECT_EQ(ctx(id)->dlgInfo.mDlgCnt, 1u);
  SipDlgCTX* row = find(other);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->mCallBind, uFalse) << "bound and unbound again";

  // NeedSync: the current dialog keeps the call; another drops it.
  ctx(id)->flags.needSyncWithDlg = 1;
  const SipDlgId cur = ctx(id)->dlgInfo.dlgList[0].mDlgId;
  sipCallHandleDlgEvt(mE, cur, sipDlgEvent_NeedSync, tp, sipCallId2Usage(id), nullptr, nullptr);
  EXPECT_EQ(ctx(id)->flags.needSyncWithDlg, 0u);
  ASSERT_EQ(sipDlgBindUsage(other, sipDlgUsage_Call, sipCallId2Usage(id)), sipRtn_OK);
  sipCallHandleDlgEvt(mE, other, sipDlgEvent_NeedSync, tp, sipCallId2Usage(id), nullptr, nullptr);
  EXPECT_EQ(ctx(id), nullptr) << "dlgId mismatched: the call is silently discarded";
  EXPECT_EQ(find(other)->mCallBind, uFalse);
  EXPECT_NE(find(cur), nullptr) << "its own dialog is not touched";
  EXPECT_TRUE(events(id).back() != sipCallEvtId_Terminated);
  EXPECT_EQ(sipDlgTerm(cur), sipRtn_OK);
  EXPECT_EQ(sipDlgTerm(other), sipRtn_OK);

  // Terminated of a dialog that is not the current one still ends the call.
  CallModel::sGet().mClear();
  const SipCallId id2 = incoming("", "uetag2", "de-2@x");
  SipDlgId extra = 0;
  ASSERT_EQ(sipDlgCreate(&extra, sipDlgUsage_Call, sipCallId2Usage(id2), tp, nullptr), sipRtn_OK);
  SipCallRelCause cause = sipCallRelCause_Unknown;
  CallModel::sGet().mOn = [&](const EvtRec& e) {
    if (e.mEvt.evtId == sipCallEvtId_Terminated) cause = ctx(id2)->relCause;
  };
  sipCallHandleDlgEvt(mE, extra, sipDlgEvent_Terminated, tp, sipCallId2Usage(id2), nullptr, nullptr);
  EXPECT_EQ(cause, sipCallRelCause_Dialog_destroyed);
  EXPECT_EQ(events(id2).back(), sipCallEvtId_Terminated);
  EXPECT_EQ(ctx(id2), nullptr);
  EXPECT_EQ(find(extra), nullptr) << "unbound from its only usage";
  EXPECT_EQ(dialogs(), 0u) << "the call's removal unbound its own dialog too";
  EXPECT_EQ(sipCallSendRsp(extra, sipMethod_INVITE, 0), uFalse);
}

// The tables: every state closes with the wildcard and holds no row behind
// it; every named event of a state appears once.
TEST(SipCallBsmTableTest, EveryStateEndsWithTheWildcard) {
  for (const auto* table : {g_OrigCallBsmStateTbl, g_TermCallBsmStateTbl}) {
    for (xui32 st = 0; st < sipCallState_Max; ++st) {
      SCOPED_TRACE(STR_SipCallState(static_cast<SipCallState>(st)));
      xui32 any = SIP_CALL_BSM_ROWS;
      for (xui32 r = 0; r < SIP_CALL_BSM_ROWS; ++r) {
        if (table[st][r].evtId == sipCallBsmEvt_Any && any == SIP_CALL_BSM_ROWS) any = r;
        if (any < r) {
          EXPECT_EQ(table[st][r].evtId, 0u);
          EXPECT_EQ(table[st][r].hdlr, nullptr);
        } else {
          EXPECT_NE(table[st][r].hdlr, nullptr) << r;
          for (xui32 q = 0; q < r; ++q) EXPECT_NE(table[st][q].evtId, table[st][r].evtId) << r;
        }
      }
      EXPECT_LT(any, SIP_CALL_BSM_ROWS);
    }
  }
  EXPECT_EQ(g_OrigCallBsmStateTbl[sipCallState_Trying][5].evtId,
            static_cast<xui32>(sipCallTimerEvt_Respond_await_expired));
  EXPECT_EQ(g_TermCallBsmStateTbl[sipCallState_Early][5].hdlr, procNoPrack);
  EXPECT_EQ(g_TermCallBsmStateTbl[sipCallState_Challenging][0].hdlr, procAuthenCall);
}

class SipCallReplTest : public CallFixture {
 protected:
  void SetUp() override {
    mReplicate = true;
    CallFixture::SetUp();
  }
  size_t updates() { return CallRepl::sGet().mCount(genShmOp_Update); }
};

// Replication: Set and Reset always; Update after each dispatch whose state
// before or after is Confirmed, none for a call that never got there.
TEST_F(SipCallReplTest, UpdatesOnlyAroundConfirmed) {
  CallRepl& r = CallRepl::sGet();
  const SipCallId id = outgoing();
  EXPECT_EQ(r.mCount(genShmOp_Set), 1u);
  ASSERT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
  EXPECT_EQ(updates(), 0u);
  ASSERT_EQ(peerRsp("200 OK"), sipRtn_OK);
  EXPECT_EQ(updates(), 1u);
  ASSERT_EQ(run(sipCallAck, id, makeReq(id, sipMethod_ACK)), sipRtn_OK);
  EXPECT_EQ(updates(), 2u);
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  EXPECT_EQ(updates(), 3u) << "Confirmed before";
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  EXPECT_EQ(updates(), 3u) << "Released to Terminated involves no Confirmed";
  EXPECT_EQ(r.mCount(genShmOp_Reset), 1u);
  expectGone(id);

  r.mChanges.clear();
  const SipCallId id2 = outgoing("", "repl-2@x");
  ASSERT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
  ASSERT_EQ(peerRsp("486 Busy Here"), sipRtn_OK);
  expectGone(id2);
  ASSERT_EQ(r.mChanges.size(), 2u) << "a call never confirmed: Set and Reset only";
  EXPECT_EQ(r.mChanges[0].mOp, genShmOp_Set);
  EXPECT_EQ(r.mChanges[1].mOp, genShmOp_Reset);
}

// A command issued from the upward callback runs nested and may end the
// call; a nested dispatch after mustBeTerminated does not end it twice.
TEST_F(SipCallApiTest, NestedDispatches) {
  SipCallEntity::sInstance->mCcParm.mSendACK2Non2xx = uFalse;
  const SipCallId id = outgoing();
  CallModel::sGet().mOn = [&](const EvtRec& e) {
    if (e.mEvt.evtId == sipCallEvtId_Rejected) {
      EXPECT_EQ(run(sipCallAck, id, makeReq(id, sipMethod_ACK)), sipRtn_OK);
    }
  };
  ASSERT_EQ(peerRsp("486 Busy Here"), sipRtn_OK);
  EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_Rejected, sipCallEvtId_Terminated}));
  expectGone(id);

  CallModel::sGet().mClear();
  SipCallEntity::sInstance->mCcParm.mSendACK2Non2xx = uTrue;
  const SipCallId id2 = outgoing("", "nested-2@x");
  CallModel::sGet().mOn = [&](const EvtRec& e) {
    if (e.mEvt.evtId != sipCallEvtId_Rejected) return;
    EXPECT_EQ(ctx(id2)->flags.mustBeTerminated, 1u) << "set before the upward event";
    SipCallBsmEvt t;
    memset(&t, 0, sizeof(t));
    t.evtId = sipCallTimerEvt_Call_complete_await_expired;
    sipCallBSM(&t, ctx(id2));
  };
  ASSERT_EQ(peerRsp("486 Busy Here"), sipRtn_OK);
  EXPECT_EQ(events(id2), (std::vector<SipCallEvtId>{sipCallEvtId_Rejected, sipCallEvtId_Terminated}));
  expectGone(id2);
}

// An unknown call type: one log line, nothing else, a command keeps OK.
TEST_F(SipCallApiTest, UnknownCallType) {
  const SipCallId id = outgoing();
  ctx(id)->callType = static_cast<SipCallType>(7);
  SipCallBsmEvt e;
  memset(&e, 0, sizeof(e));
  e.evtId = sipCallCmdEvt_Cancel;
  e.rslt = sipRtn_OK;
  sipCallBSM(&e, ctx(id));
  EXPECT_EQ(e.rslt, sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Trying);
  EXPECT_TRUE(events(id).empty());
  ctx(id)->callType = sipCallType_Orig;
  mDropCalls();
}

// The manager's start and end: a second start without end is refused and
// leaves an invalid manager that takes no call (fault mended: the next
// INVITE no longer crashes); a record of three clusters is refused.
TEST_F(SipCallApiTest, StartAndEnd) {
  SipCallParm p;
  ASSERT_EQ(sipCallGetDefaultParm(&p), sipRtn_OK);
  EXPECT_EQ(sipCallMgrInit(nullptr, callEvtFn, sipCallMgrType_Message, p), sipRtn_BadArg);
  EXPECT_EQ(sipCallMgrInit(mE, nullptr, sipCallMgrType_Message, p), sipRtn_BadArg);
  EXPECT_EQ(sipCallSetTraceFn(nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipCallGetDefaultParm(nullptr), sipRtn_BadArg);
  // The first manager is deleted without being ended: its data manager and
  // table stay behind as they were, the test frees them.
  SipCallDataMgr* old = SipCallEntity::sInstance->mCallDataMgr;
  EXPECT_EQ(sipCallMgrInit(mE, callEvtFn, sipCallMgrType_Message, p), sipRtn_InternalErr);
  ASSERT_NE(SipCallEntity::sInstance, nullptr);
  EXPECT_EQ(SipCallEntity::sInstance->mIsValid, uFalse);
  const size_t fiveHundreds = sippeer::sent("SIP/2.0 500").size();
  ASSERT_EQ(push(dlgtest::peerInvite()), sipRtn_OK);
  EXPECT_EQ(sippeer::sent("SIP/2.0 500").size(), fiveHundreds + 1) << "no call: the dialog layer answers 500";
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(dialogs(), 0u);
  SipCallId id = 0;
  EXPECT_EQ(sipCallCreate(&id, ueTp(), nullptr), sipRtn_NotExist);
  EXPECT_EQ(sipCallMgrTerm(), sipRtn_OK);
  EXPECT_EQ(sipCallMgrTerm(), sipRtn_NotExist);
  delete old;

  // Three clusters in the capacity record.
  mE->mCapaInfo.mClustNum = 3;
  EXPECT_EQ(sipCallMgrInit(mE, callEvtFn, sipCallMgrType_Message, p), sipRtn_InternalErr);
  mE->mCapaInfo.mClustNum = 1;
  EXPECT_EQ(sipCallMgrTerm(), sipRtn_OK);
}

}  // namespace
