// Transaction users: registration, the choice of the user, the receive,
// event and trace dispatchers, and the automatic 501 for a request no
// registered user can take.
//
// The user of a call: without a plug-in always the App user; with one, the
// transaction's mUserType, or for transaction id 0 (a stray ACK or 2xx) the
// plug-in's answer, asked with id 0.
#include "SipMsgApi.h"
#include "SipStkLog.h"
#include "SipTrsApi.h"
#include "SipTrsEntity.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrsEntity";

}  // namespace

// Stores the user selector on the entity. Once it is set, the dispatchers below pick the user from
// the transaction's mUserType, or for id 0 from the selector, instead of always the App user. A
// null selector is refused.
SipRtn sipAdpSetPlugIn(SipEntity* pEntity, SipUserSelectFn plugIn) {
  if (pEntity == nullptr || plugIn == nullptr) {
    SIP_STK_MIN(kSrc, "sipAdpSetPlugIn] pEntity(%p) or plugIn(%p) is NULL", static_cast<void*>(pEntity),
                reinterpret_cast<void*>(plugIn));
    return sipRtn_BadArg;
  }
  pEntity->mPlugInFn = plugIn;
  return sipRtn_OK;
}

// Registers the receive and event handlers of RegCore or Dialog, and both handlers are required.
// App and None are turned away, None as BadArg and App as InvalParam.
SipRtn sipAdpSetUser(SipEntity* pEntity, SipUserType type, SipTrsRecvMsgFn msgHandler, SipTrsEventFn eventHandler,
                     void* userPtr) {
  if (pEntity == nullptr || type == sipUserType_None || msgHandler == nullptr || eventHandler == nullptr) {
    SIP_STK_MIN(kSrc, "sipAdpSetUser] pEntity(%p), type(%u), msgHandler(%p) or eventHandler(%p) is NULL",
                static_cast<void*>(pEntity), static_cast<unsigned>(type), reinterpret_cast<void*>(msgHandler),
                reinterpret_cast<void*>(eventHandler));
    return sipRtn_BadArg;
  }
  SipTrsEntity* te = pEntity->mTrsEntity;
  if (te == nullptr) {
    SIP_STK_MIN(kSrc, "sipAdpSetUser] mTrsEntity is NULL");
    return sipRtn_InternalErr;
  }
  switch (type) {
    case sipUserType_RegCore:
      te->mTrsRecvFn4RC = msgHandler;
      te->mTrsEventFn4RC = eventHandler;
      te->mUserPtr4RC = userPtr;
      return sipRtn_OK;
    case sipUserType_Dialog:
      te->mTrsRecvFn4D = msgHandler;
      te->mTrsEventFn4D = eventHandler;
      te->mUserPtr4D = userPtr;
      return sipRtn_OK;
    default:
      SIP_STK_MIN(kSrc, "sipAdpSetUser] Invalid User Type(%d)", static_cast<int>(type));
      return sipRtn_InvalParam;
  }
}

// Sets the trace function of App, RegCore or Dialog. None gives BadArg, and any other value gives
// InvalParam.
SipRtn sipTrsSetTraceFn(SipEntity* pEntity, SipTrsTraceFn traceFn, SipUserType type) {
  if (pEntity == nullptr || pEntity->mTrsEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsSetTraceFn] pEntity(%p) or mTrsEntity is NULL", static_cast<void*>(pEntity));
    return sipRtn_InternalErr;
  }
  if (traceFn == nullptr || type == sipUserType_None) {
    SIP_STK_MIN(kSrc, "sipTrsSetTraceFn] traceFn(%p) or type(%u) is NULL", reinterpret_cast<void*>(traceFn),
                static_cast<unsigned>(type));
    return sipRtn_BadArg;
  }
  SipTrsEntity* te = pEntity->mTrsEntity;
  switch (type) {
    case sipUserType_App:
      te->mTrsTraceFn = traceFn;
      return sipRtn_OK;
    case sipUserType_RegCore:
      te->mTrsTraceFn4RC = traceFn;
      return sipRtn_OK;
    case sipUserType_Dialog:
      te->mTrsTraceFn4D = traceFn;
      return sipRtn_OK;
    default:
      SIP_STK_MIN(kSrc, "sipTrsSetTraceFn] Invalid User Type(%d)", static_cast<int>(type));
      return sipRtn_InvalParam;
  }
}

// The stored pointer is later handed to the trace function as mTraceInfo.mUserPtr.
SipRtn sipTrsSetTrUserPtr4Trace(SipEntity* pEntity, SipTrsId trsId, void* pUserPtr) {
  if (pEntity == nullptr || trsId == 0 || pUserPtr == nullptr || pEntity->mTrsEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsSetTrUserPtr4Trace] Bad argument.(SipEntity*=%p, SIpTrsId=%d, UserPtr*=%p)",
                static_cast<void*>(pEntity), static_cast<int>(trsId), pUserPtr);
    return sipRtn_BadArg;
  }
  SipTrs* trs = pEntity->mTrsEntity->mFindTrs(trsId);
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsSetTrUserPtr4Trace] SipTrsUID->mFind(SIpTrsId=%d) fail(%s)", static_cast<int>(trsId),
                errorData.string);
    return sipRtn_NotExist;
  }
  trs->mUserPtr4Trace = pUserPtr;
  return sipRtn_OK;
}

SipRtn SipTrsEntity::mRecvCallBack(SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* pEncMsg, xui32 encMsgLen) {
  SipEntity* e = mEntity;
  // Without a selector, the App receive function gets everything, and OK is returned even when
  // none is registered.
  if (e->mPlugInFn == nullptr) {
    if (mTrsRecvFn != nullptr) mTrsRecvFn(e, trsId, msgId, tpInfo, pEncMsg, encMsgLen, e->mUserPtr);
    return sipRtn_OK;
  }
  SipMethod method = sipMethod_EXTENSION;
  xui16 code = 0;
  // A status code of 0 marks a request. Only a request other than ACK can be answered with a 501.
  SipRtn rtn = sipMsgGetType(msgId, &method, nullptr, &code);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mRecvCallBack] sipMsgGetType(%d) Fail(%s)", static_cast<int>(msgId), STR_SipRtn(rtn));
    return rtn;
  }
  // Example: an incoming OPTIONS request has code 0 and is answerable. An ACK, or any response, is
  // not.
  bool answerable = code == 0 && method != sipMethod_ACK;  // a request other than ACK
  SipUserType user = sipUserType_None;
  // A known transaction decides the user through its mUserType. A stray message (id 0) is handed
  // to the selector instead.
  if (trsId != 0) {
    SipTrs* trs = mFindTrs(trsId);
    if (trs == nullptr) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mRecvCallBack] mFindTrs(%ld) Fail(%s)", static_cast<long>(trsId),
                  STR_SipRtn(sipRtn_NotExist));
      return sipRtn_NotExist;
    }
    user = trs->mUserType;
  } else {
    user = e->mPlugInFn(e, 0, tpInfo, msgId);
  }
  // The 501 for a request nobody registered takes: the transaction's
  // deletion is then asked for.
  auto notImplemented = [&](SipRtn okResult) {
    SipRtn r = mSendNotImpleMsg(trsId);
    if (r != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mRecvCallBack] mSendNotImpleMsg() Fail(%s)", STR_SipRtn(r));
      return r;
    }
    return okResult;
  };
  switch (user) {
    // A missing App handler yields InternalErr, and no 501 is sent.
    case sipUserType_App:
      if (mTrsRecvFn == nullptr) {
        SIP_STK_MIN(kSrc, "SipTrsEntity::mRecvCallBack] mTrsRecvFn is NULL");
        return sipRtn_InternalErr;
      }
      mTrsRecvFn(e, trsId, msgId, tpInfo, pEncMsg, encMsgLen, e->mUserPtr);
      return sipRtn_OK;
    case sipUserType_RegCore:
    case sipUserType_Dialog: {
      bool rc = user == sipUserType_RegCore;
      SipTrsRecvMsgFn fn = rc ? mTrsRecvFn4RC : mTrsRecvFn4D;
      if (fn != nullptr) {
        fn(e, trsId, msgId, tpInfo, pEncMsg, encMsgLen, rc ? mUserPtr4RC : mUserPtr4D);
        return sipRtn_OK;
      }
      SIP_STK_DEB0(kSrc, rc ? "SipTrsEntity::mRecvCallBack] CallBack Function for RegCore did not register."
                            : "SipTrsEntity::mRecvCallBack] CallBack Function for Dialog did not register.");
      // With no handler registered, an answerable request inside a transaction gets a 501 and OK.
      // Anything else gives InternalErr.
      if (answerable && trsId != 0) return notImplemented(sipRtn_OK);
      SIP_STK_MIN(kSrc, rc ? "SipTrsEntity::mRecvCallBack] msgType is Response, And mTrsRecvFn4RC  is NULL"
                           : "SipTrsEntity::mRecvCallBack] msgType is Response, And mTrsRecvFn4D  is NULL");
      return sipRtn_InternalErr;
    }
    default:
      // A user the selector did not name gets a 501 for an answerable request. Even when the 501
      // succeeds, InvalParam comes back, so the caller sees that no user took it.
      if (answerable && trsId != 0) {
        SIP_STK_DEB0(kSrc, "SipTrsEntity::mRecvCallBack] CallBack Function for anything did not register.");
        return notImplemented(sipRtn_InvalParam);
      }
      SIP_STK_MIN(kSrc, "SipTrsEntity::mRecvCallBack] msgType is Response, And mTrsRecvFn4D  is NULL");
      return sipRtn_InternalErr;
  }
}

SipRtn SipTrsEntity::mEventCallBack(SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent event, SipTrsState state,
                                    SipMsgId msgId) {
  SipEntity* e = mEntity;
  SipUserType user = sipUserType_App;
  if (e->mPlugInFn != nullptr) {
    // With a selector, an event naming neither a transaction nor a message leaves nothing to
    // select from, so it is refused with NotSupport.
    if (trsId == 0 && msgId == 0) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mEventCallBack] trsId is 0, msgId is 0");
      return sipRtn_NotSupport;
    }
    if (trsId == 0) {
      user = e->mPlugInFn(e, 0, tpInfo, msgId);
    } else {
      SipTrs* trs = mFindTrs(trsId);
      if (trs == nullptr) {
        SIP_STK_MIN(kSrc, "SipTrsEntity::mEventCallBack] mFindTrs(%ld) Fail(%s)", static_cast<long>(trsId),
                    STR_SipRtn(sipRtn_NotExist));
        return sipRtn_NotExist;
      }
      user = trs->mUserType;
    }
  }
  SipTrsEventFn fn = nullptr;
  void* ptr = nullptr;
  const char* missing = nullptr;
  switch (user) {
    case sipUserType_App:
      fn = mTrsEventFn, ptr = e->mUserPtr, missing = "SipTrsEntity::mEventCallBack] mTrsEventFn is NULL";
      break;
    case sipUserType_RegCore:
      fn = mTrsEventFn4RC, ptr = mUserPtr4RC, missing = "SipTrsEntity::mEventCallBack] mTrsEventFn4RC is NULL";
      break;
    case sipUserType_Dialog:
      fn = mTrsEventFn4D, ptr = mUserPtr4D, missing = "SipTrsEntity::mEventCallBack] mTrsEventFn4D is NULL";
      break;
    default:
      SIP_STK_MIN(kSrc, "SipTrsEntity::mEventCallBack] Invalid UserType(%d)", static_cast<int>(user));
      return sipRtn_InvalParam;
  }
  // A missing handler for the chosen user yields InternalErr, and nothing is called.
  if (fn == nullptr) {
    SIP_STK_MIN(kSrc, "%s", missing);
    return sipRtn_InternalErr;
  }
  fn(e, trsId, tpInfo, event, state, ptr);
  return sipRtn_OK;
}

SipRtn SipTrsEntity::mTraceCallBack(SipTrsId trsId, SipTpInfo tpInfo, Boolean isSend, Boolean isRetrans,
                                    char* pEncMsg, xui32 encMsgLen, SipMsgId msgId) {
  if (trsId == 0) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mTraceCallBack]  trsId is NULL");
    return sipRtn_BadArg;
  }
  SipTrs* trs = mFindTrs(trsId);
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mTraceCallBack] mFindTrs(%ld) Fail(%s)", static_cast<long>(trsId),
                STR_SipRtn(sipRtn_NotExist));
    return sipRtn_NotExist;
  }
  // The shared mTraceInfo member is refilled on each call, so the trace function sees only this
  // call's values.
  mTraceInfo.mEncMsg = pEncMsg;
  mTraceInfo.mEncMsgLen = encMsgLen;
  mTraceInfo.mTpInfo = tpInfo;
  mTraceInfo.mIsSend = isSend;
  mTraceInfo.mIsRetrans = isRetrans;
  mTraceInfo.mUserPtr = trs->mUserPtr4Trace;
  SipEntity* e = mEntity;
  // Without a selector the App trace function is used, and a missing one is then not even logged.
  // A missing trace function is never an error; OK is returned.
  SipUserType user = e->mPlugInFn == nullptr ? sipUserType_App : trs->mUserType;
  SipTrsTraceFn fn = nullptr;
  switch (user) {
    case sipUserType_App:
      fn = mTrsTraceFn;
      if (fn == nullptr && e->mPlugInFn != nullptr) SIP_STK_DEB0(kSrc, "SipTrsEntity::mTraceCallBack] mTrsTraceFn is NULL");
      break;
    case sipUserType_RegCore:
      fn = mTrsTraceFn4RC;
      if (fn == nullptr) SIP_STK_DEB0(kSrc, "SipTrsEntity::mTraceCallBack] CallBack Function for RegCore did not register.");
      break;
    case sipUserType_Dialog:
      fn = mTrsTraceFn4D;
      if (fn == nullptr) SIP_STK_DEB0(kSrc, "SipTrsEntity::mTraceCallBack] CallBack Function for Dialog did not register.");
      break;
    default:
      SIP_STK_DEB0(kSrc, "SipTrsEntity::mTraceCallBack] CallBack Function for anything did not register.");
      break;
  }
  if (fn != nullptr) fn(e, trsId, mTraceInfo, msgId);
  return sipRtn_OK;
}

SipRtn SipTrsEntity::mSendNotImpleMsg(SipTrsId trsId) {
  if (trsId == 0) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSendNotImpleMsg] trsId is NULL");
    return sipRtn_BadArg;
  }
  SipTrs* trs = mFindTrs(trsId);
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSendNotImpleMsg] pTrs is NULL");
    return sipRtn_NotExist;
  }
  SipMsgId rsp = 0;
  // A 501 is built from the transaction's request, sent, and the transaction's deletion is then
  // asked for.
  SipRtn rtn = trs->mMakeResponse(501, &rsp, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSendNotImpleMsg] mMakeResponse(501) Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  rtn = trs->mSend(rsp, uFalse, nullptr, nullptr, nullptr, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSendNotImpleMsg] mSend(%ld) Fail(%s)", static_cast<long>(rsp), STR_SipRtn(rtn));
    (void)sipMsgDelete(rsp);  // a failed send leaves the message with its maker
    return rtn;
  }
  // An absorbed or held 501 stays with its maker.
  SipMsgType left;
  // The probe succeeds only while the id still names a message. Only then is the 501 deleted here.
  if (sipMsgGetMsgType(rsp, &left) == sipRtn_OK) (void)sipMsgDelete(rsp);
  trs = mFindTrs(trsId);  // its trace user may have ended it
  if (trs == nullptr) return sipRtn_OK;
  // The deletion is unforced, so the state rules apply. For example, an INVITE server transaction
  // left in Completed is refused with Unexpected and is marked instead.
  rtn = mDeleteTrs(trs, uFalse);
  if (rtn != sipRtn_OK) {
    // No user owns the transaction: it goes as soon as its state lets it.
    trs->mDoDelete = uTrue;
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSendNotImpleMsg] mDeleteTrs() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  return sipRtn_OK;
}
