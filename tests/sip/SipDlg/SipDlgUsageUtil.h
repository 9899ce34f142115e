// Test usages of the dialog layer: a recorder per usage (Call and
// Subscription) registered through sipDlgMgrInit on the harness's stack,
// keeping every callback in order with what the message said while it
// existed, and scriptable reactions (by default a new dialog is bound with
// the usage's own pointer).
#ifndef SIPDLGUSAGEUTIL_H
#define SIPDLGUSAGEUTIL_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SipDlgApi.h"
#include "SipDlgStackUtil.h"

namespace dlgtest {

struct UsageRec {
  struct Created {
    SipDlgId mDlgId;
    void* mUsageInfo;
    std::string mLocalTag;
    std::string mRemoteTag;
    SipTpInfo mTpInfo;
  };
  struct Msg {
    SipDlgId mDlgId;
    SipMsgId mMsgId;
    void* mUsageInfo;
    std::string mText;
  };
  struct TrsEvt {
    SipDlgId mDlgId;
    SipDlgTrsEvent mEvent;
    void* mUsageInfo;
  };
  struct Trace {
    SipDlgId mDlgId;
    Boolean mIsSend;
    Boolean mIsRetrans;
    std::string mText;
    void* mUsageInfo;
    void* mUserPtr;
  };
  SipDlgUsage mUsage = sipDlgUsage_None;
  int mSelf = 0;  // the usage's pointer is &mSelf
  std::vector<Created> mCreated;
  std::vector<Created> mSyncs;  // sipDlgEvent_NeedSync, in order
  std::vector<Msg> mMsgs;
  std::vector<TrsEvt> mEvents;
  std::vector<Trace> mTraces;
  std::vector<std::string> mOrder;  // "created", "sync", "trace", "msg", "event"
  // Reactions; mOnCreated null: bind with usagePtr() (a copy keeps the
  // pointer it came with). mOnSync: none by default.
  std::function<void(const Created&)> mOnCreated;
  std::function<void(const Created&)> mOnSync;
  std::function<void(const Msg&)> mOnMsg;
  std::function<void(const TrsEvt&)> mOnEvent;
  bool mBind = true;

  void* usagePtr() { return &mSelf; }
  void mClear() {
    mCreated.clear();
    mSyncs.clear();
    mMsgs.clear();
    mEvents.clear();
    mTraces.clear();
    mOrder.clear();
    mOnCreated = nullptr;
    mOnSync = nullptr;
    mOnMsg = nullptr;
    mOnEvent = nullptr;
    mBind = true;
  }
  // The status codes or methods of the messages delivered, in order.
  std::vector<std::string> mStarts() const {
    std::vector<std::string> v;
    for (const Msg& m : mMsgs) v.push_back(sippeer::startLine(m.mText).substr(0, 11));
    return v;
  }

  static UsageRec& sOf(SipDlgUsage u) {
    static UsageRec sCall, sSubs;
    return u == sipDlgUsage_Subscription ? sSubs : sCall;
  }
};

template <SipDlgUsage U>
void usageMsgFn(SipEntity*, SipDlgId dlgId, SipMsgId msgId, SipTpInfo, void* usageInfo, char* text, xui32 len) {
  UsageRec& r = UsageRec::sOf(U);
  r.mMsgs.push_back(UsageRec::Msg{dlgId, msgId, usageInfo, text != nullptr ? std::string(text, len) : ""});
  r.mOrder.push_back("msg");
  if (r.mOnMsg) r.mOnMsg(r.mMsgs.back());
}

template <SipDlgUsage U>
void usageEventFn(SipEntity*, SipDlgId dlgId, SipDlgEvent event, SipTpInfo tpInfo, void* usageInfo, char* localTag,
                  char* remoteTag) {
  UsageRec& r = UsageRec::sOf(U);
  if (event == sipDlgEvent_NeedSync) {
    r.mSyncs.push_back(UsageRec::Created{dlgId, usageInfo, localTag, remoteTag, tpInfo});
    r.mOrder.push_back("sync");
    if (r.mOnSync) r.mOnSync(r.mSyncs.back());
    return;
  }
  EXPECT_EQ(event, sipDlgEvent_Created);
  r.mCreated.push_back(UsageRec::Created{dlgId, usageInfo, localTag, remoteTag, tpInfo});
  r.mOrder.push_back("created");
  if (r.mOnCreated) {
    r.mOnCreated(r.mCreated.back());
  } else if (r.mBind) {
    EXPECT_EQ(sipDlgBindUsage(dlgId, U, usageInfo != nullptr ? usageInfo : r.usagePtr()), sipRtn_OK);
  }
}

template <SipDlgUsage U>
void usageTrsEventFn(SipEntity*, SipDlgId dlgId, SipDlgTrsEvent event, void* usageInfo) {
  UsageRec& r = UsageRec::sOf(U);
  r.mEvents.push_back(UsageRec::TrsEvt{dlgId, event, usageInfo});
  r.mOrder.push_back("event");
  if (r.mOnEvent) r.mOnEvent(r.mEvents.back());
}

template <SipDlgUsage U>
void usageTraceFn(SipEntity*, SipDlgId dlgId, SipTraceInfo info, void* usageInfo, SipMsgId) {
  UsageRec& r = UsageRec::sOf(U);
  r.mTraces.push_back(UsageRec::Trace{dlgId, info.mIsSend, info.mIsRetrans,
                                      info.mEncMsg != nullptr ? std::string(info.mEncMsg, info.mEncMsgLen) : "",
                                      usageInfo, info.mUserPtr});
  r.mOrder.push_back("trace");
}

// A trace record as a callback saw it. The record's text is the stack's
// buffer, reused once the callback returns: the copy keeps the text itself.
struct TraceCopy {
  Boolean mIsSend;
  Boolean mIsRetrans;
  void* mUserPtr;
  SipTpInfo mTpInfo;
  std::string mText;
};
inline TraceCopy traceCopy(const SipTraceInfo& info) {
  return TraceCopy{info.mIsSend, info.mIsRetrans, info.mUserPtr, info.mTpInfo,
                   info.mEncMsg != nullptr ? std::string(info.mEncMsg, info.mEncMsgLen) : std::string()};
}

// What the stack's unusual-message trace received.
inline std::vector<TraceCopy>& unusual() {
  static std::vector<TraceCopy> v;
  return v;
}
inline void unusualFn(SipEntity*, SipTraceInfo info) { unusual().push_back(traceCopy(info)); }

// The stack with the dialog layer registered by the test usages (Call and,
// when mWithSubs, Subscription), each with a trace callback.
class ApiFixture : public StackFixture {
 protected:
  void SetUp() override {
    mStart(false);
    UsageRec::sOf(sipDlgUsage_Call).mClear();
    UsageRec::sOf(sipDlgUsage_Subscription).mClear();
    UsageRec::sOf(sipDlgUsage_Call).mUsage = sipDlgUsage_Call;
    UsageRec::sOf(sipDlgUsage_Subscription).mUsage = sipDlgUsage_Subscription;
    unusual().clear();
    ASSERT_EQ(sipSetUnusualTraceFn(mE, unusualFn), sipRtn_OK);
    ASSERT_EQ(registerUsage(sipDlgUsage_Call), sipRtn_OK);
    if (mWithSubs) {
      ASSERT_EQ(registerUsage(sipDlgUsage_Subscription), sipRtn_OK);
    }
    mMgr = SipDlgDataMgr::sInstance;
  }
  SipRtn registerUsage(SipDlgUsage u) {
    if (u == sipDlgUsage_Call)
      return sipDlgMgrInit(mE, u, usageMsgFn<sipDlgUsage_Call>, usageEventFn<sipDlgUsage_Call>,
                           usageTrsEventFn<sipDlgUsage_Call>, usageTraceFn<sipDlgUsage_Call>);
    return sipDlgMgrInit(mE, u, usageMsgFn<sipDlgUsage_Subscription>, usageEventFn<sipDlgUsage_Subscription>,
                         usageTrsEventFn<sipDlgUsage_Subscription>, usageTraceFn<sipDlgUsage_Subscription>);
  }
  UsageRec& call() { return UsageRec::sOf(sipDlgUsage_Call); }
  UsageRec& subs() { return UsageRec::sOf(sipDlgUsage_Subscription); }

  // Builds the response in the dialog and sends it; the message is deleted
  // when it is not sent.
  SipRtn answer(SipDlgId id, SipMethod method, xui16 code, xui32 cseq = 0) {
    SipMsgId msg = 0;
    SipRtn rtn = sipDlgMakeResp(id, method, code, &msg, cseq, nullptr);
    if (rtn != sipRtn_OK) return rtn;
    rtn = sipDlgSend(id, msg);
    if (rtn != sipRtn_OK) sipMsgDelete(msg);
    return rtn;
  }
  // Builds an in-dialog request and sends it.
  SipRtn request(SipDlgId id, SipMethod method) {
    SipMsgId msg = 0;
    SipRtn rtn = sipDlgMakeReq(id, method, &msg);
    if (rtn != sipRtn_OK) return rtn;
    rtn = sipDlgSend(id, msg);
    if (rtn != sipRtn_OK) sipMsgDelete(msg);
    return rtn;
  }
  // An orig dialog towards the UE with the usual create information.
  SipDlgId createOrig(const std::string& callId = "orig-call-1@198.51.100.1", const std::string& tag = "pcorig") {
    SipDlgCreateInfo info;
    memset(&info, 0, sizeof(info));
    strcpy(info.mCallID, callId.c_str());
    strcpy(info.mLocalTag, tag.c_str());
    strcpy(info.mLocalURI, "<sip:pcscf@ims.example.net>");
    strcpy(info.mRemoteURI, "<sip:ue@ims.example.net>");
    strcpy(info.mLocalTargetURI, "<sip:pcscf@198.51.100.1:5060>");
    strcpy(info.mReqURI, "sip:ue@192.0.2.7:5070");
    info.mLocalCSeq = 0;
    SipDlgId id = 0;
    EXPECT_EQ(sipDlgCreate(&id, sipDlgUsage_Call, call().usagePtr(), ueTp(), &info), sipRtn_OK);
    return id;
  }

  bool mWithSubs = false;
};

}  // namespace dlgtest

#endif  // SIPDLGUSAGEUTIL_H
