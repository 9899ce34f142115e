// Start line and message type: method, response class and code with their
// per-message cache, the request line read and written.
//
// Cache bits of SipMsg::mGetTypeCache used here:
//   0x1 mMsgType valid      set by sipMsgGetType, sipMsgGetMsgType,
//                           sipMsgSetReqLine (message with a start line)
//   0x2 mMethod, mRspCls,   set by sipMsgGetType, sipMsgGetReqLine
//       mRspCode valid
//   0x20 mCSeqMethod valid  set by a typed CSeq write of a base method
// Both are dropped by every write of the start line (and 0x2 and 0x20 by a
// write of CSeq, where a response's method comes from), so a rewritten start
// line is never answered from stale values.
#include <cstdio>
#include <cstring>

#include "ApGlb.h"
#include "GenSList.h"
#include "SipMsgApi.h"
#include "SipMsgLog.h"
#include "SipMsgParser.h"
#include "SipMsgText.h"

namespace {

// Method, class, code and type of a message, from the cache or the typed
// start line (and CSeq for a response), then cached.
SipRtn sGetType(SipMsgFactory* f, SipMsgId id, SipMsg** ppMsg) {
  SipMsg* msg = nullptr;
  SipRtn rtn = f->mFindMsg(id, &msg);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("sipMsgGetType] mFindMsg(%d)  Fail()", static_cast<int>(id));
    return rtn;
  }
  *ppMsg = msg;
  if (msg->mGetTypeCache & SIP_MSG_CACHE_METHOD) return sipRtn_OK;
  // The read caches the whole record in the message: no byte of it may be
  // left from the stack.
  SipStartLineValue sl;
  memset(&sl, 0, sizeof(sl));
  rtn = f->mGetValue(id, sipMsgPDU_StartLine, &sl, sizeof(sl), 0);
  if (rtn != sipRtn_OK) return rtn;
  SipMethod method;
  SipRspCls cls = sipRspCls_none;
  xui32 code = 0;
  SipMsgType type;
  if (sl.choice == SipStartLineValue_mRequest_chosen) {
    method = sl.u.mRequest.mMethod;
    type = sipMsgType_Request;
  } else if (sl.choice == SipStartLineValue_mResponse_chosen) {
    code = sl.u.mResponse.mStatusCode;
    sipMsgUtilRspCode2RspCls(static_cast<xui16>(code), &cls);
    // A CSeq written typed gave its method; with DEB3 on the read is made
    // for the lines it writes.
    if ((msg->mGetTypeCache & SIP_MSG_CACHE_CSEQ) != 0 && (g_logLev & L_DEB3) == 0) {
      method = msg->mCSeqMethod;
    } else {
      SipCSeqValue cseq;
      memset(&cseq, 0, sizeof(cseq));
      rtn = f->mGetValue(id, sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0);
      if (rtn != sipRtn_OK) return rtn;
      method = cseq.mMethod;
    }
    type = sipMsgType_Response;
  } else {
    SIP_MSG_MIN("sipMsgGetType : StartLine unknown choice(%u)", static_cast<xui32>(sl.choice));
    return sipRtn_InternalErr;
  }
  msg->mMethod = method;
  msg->mRspCls = cls;
  msg->mRspCode = code;
  msg->mMsgType = type;
  msg->mGetTypeCache |= SIP_MSG_CACHE_METHOD | SIP_MSG_CACHE_MSGTYPE;
  SIP_MSG_DEB3("sipMsgGetType()  method, rspCls, rspCode and type was cached");
  return sipRtn_OK;
}

// The message type from the cache or a fresh decode, then cached.
SipRtn sGetMsgType(SipMsgFactory* f, SipMsgId id, SipMsgType* pType) {
  SipMsg* msg = nullptr;
  SipRtn rtn = f->mFindMsg(id, &msg);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("sipMsgGetType] mFindMsg(%d)  Fail()", static_cast<int>(id));
    return rtn;
  }
  if ((msg->mGetTypeCache & SIP_MSG_CACHE_MSGTYPE) == 0) {
    SipMsgType t;
    rtn = f->mGetMsgType(id, &t);
    if (rtn != sipRtn_OK) return rtn;
    msg->mMsgType = t;
    msg->mGetTypeCache |= SIP_MSG_CACHE_MSGTYPE;
    SIP_MSG_DEB3("sipMsgGetMsgType()  MsgType was cached");
  }
  *pType = msg->mMsgType;
  return sipRtn_OK;
}

}  // namespace

SipRtn SipMsgFactory::mGetMsgType(SipMsgId id, SipMsgType* pType) {
  if (id == 0) {
    SIP_MSG_MIN("%s : Invalid input. %s is null.", "mGetMsgType", "id");
    return sipRtn_InvalParam;
  }
  if (pType == nullptr) {
    SIP_MSG_MIN("mGetMsgType] pType is NULL");
    return sipRtn_BadArg;
  }
  SipMsgHdrValue raw = {};
  SipRtn rtn = mGetHdrValue(id, "StartLine", &raw, 0, sipMsgPDU_StartLine);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("mGetMsgType : get hdr(%s) value fail", "StartLine");
    return rtn;
  }
  SipMsgHdrValue rawCopy = {};
  void* tree = nullptr;
  SipMsg* msg = nullptr;
  if (mFindMsg(id, &msg) != sipRtn_OK) msg = nullptr;
  rtn = mDecodeText("mGetMsgType", sipMsgPDU_StartLine, raw, &rawCopy, &tree, msg, 0);
  if (rtn != sipRtn_OK) return rtn;
  xui16 choice = static_cast<FS_StartLineValue*>(tree)->choice;
  if (choice == 1) {
    *pType = sipMsgType_Response;
  } else if (choice == 2) {
    *pType = sipMsgType_Request;
  } else {
    SIP_MSG_MIN("sipMsgFS_StartLineValue2SipStartLineValue : unknown choice(%u)", static_cast<xui32>(choice));
    return sipRtn_InternalErr;
  }
  SIP_MSG_DEB3("mGetMsgType: msgID(%u) %s", static_cast<xui32>(id), STR_SipMsgType(*pType));
  return sipRtn_OK;
}

SipRtn sipMsgGetType(SipMsgId id, SipMethod* pMethod, SipRspCls* pRspCls, xui16* pRspCode) {
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  SipMsg* msg = nullptr;
  SipRtn rtn = sGetType(f, id, &msg);
  if (rtn != sipRtn_OK) return rtn;
  SIP_MSG_DEB3("sipMsgGetType : msgID(%u) %s %s %u", static_cast<xui32>(id), STR_SipMethod(msg->mMethod, uFalse),
               STR_SipRspCls(msg->mRspCls), msg->mRspCode);
  if (pMethod != nullptr) *pMethod = msg->mMethod;
  if (pRspCls != nullptr) *pRspCls = msg->mRspCls;
  if (pRspCode != nullptr) *pRspCode = static_cast<xui16>(msg->mRspCode);
  return sipRtn_OK;
}

SipRtn sipMsgGetMsgType(SipMsgId id, SipMsgType* pType) {
  if (pType == nullptr) return sipMsgNull("sipMsgGetMsgType", "pType");
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  SipRtn rtn = sGetMsgType(f, id, pType);
  if (rtn == sipRtn_OK) SIP_MSG_DEB3("sipMsgGetMsgType : msgID(%u) %s", static_cast<xui32>(id), STR_SipMsgType(*pType));
  return rtn;
}

SipRtn sipMsgGetReqLine(SipMsgId msgId, SipMethod* pMethod, char* pReqUri, xui32 uriBuffSize, xui32* pUsedLen) {
  static const char* const kFn = "sipMsgGetReqLine";
  if (pMethod == nullptr) return sipMsgNull(kFn, "pMethod");
  if (pReqUri == nullptr) return sipMsgNull(kFn, "pReqUri");
  if (uriBuffSize == 0) {
    SIP_MSG_MIN("%s : Invalid input. %s is null.", kFn, "uriBuffSize");
    return sipRtn_InvalParam;
  }
  return sipMsgApiCall(kFn, [&](SipMsgFactory* f) {
    SipMsg* msg = nullptr;
    SipRtn rtn = sGetType(f, msgId, &msg);
    if (rtn != sipRtn_OK) {
      SIP_MSG_MIN("sipMsgGetReqLine] sipMsgGetMsgType() fail(%d)", static_cast<int>(rtn));
      return rtn;
    }
    *pMethod = msg->mMethod;
    if (msg->mRspCode != 0) {
      SIP_MSG_MIN("sipMsgGetReqLine] msg is not request");
      return sipRtn_BadArg;
    }
    SipMsgHdrValue raw = {};
    rtn = f->mGetHdrValue(msgId, "StartLine", &raw, 0);
    if (rtn != sipRtn_OK) {
      SIP_MSG_MIN("sipMsgGetReqLine] sipMsgGetHdrValue() fail(%d)", static_cast<int>(rtn));
      return rtn;
    }
    SIP_MSG_DEB3("sipMsgGetReqLine] StartLine: value(%s),length(%d)", raw.mValue, static_cast<int>(raw.mLength));
    // Three fields split at white space, each bounded: a longer field is a
    // fault of the stored line, never an overflow.
    const xui32 caps[3] = {32, 128, 15};
    const char* start[3] = {};
    xui32 len[3] = {};
    int found = 0;
    xui32 i = 0;
    while (i < raw.mLength && found < 3) {
      while (i < raw.mLength && (raw.mValue[i] == ' ' || raw.mValue[i] == '\t')) ++i;
      if (i >= raw.mLength) break;
      start[found] = raw.mValue + i;
      while (i < raw.mLength && raw.mValue[i] != ' ' && raw.mValue[i] != '\t') ++i;
      len[found] = static_cast<xui32>(raw.mValue + i - start[found]);
      if (len[found] > caps[found]) {
        SIP_MSG_MIN("sipMsgGetReqLine] StartLine field(%d) too long(%u) > max(%u)", found, len[found], caps[found]);
        return sipRtn_InternalErr;
      }
      ++found;
    }
    if (found < 3) {
      SIP_MSG_MIN("sipMsgGetReqLine] invalid StartLine format(%d)", found);
      return sipRtn_InternalErr;
    }
    SIP_MSG_DEB3("sipMsgGetReqLine] reqUriLen(%d),uriBuffSize(%d)", static_cast<int>(len[1]),
                 static_cast<int>(uriBuffSize));
    if (len[1] >= uriBuffSize) {
      SIP_MSG_MIN("sipMsgGetReqLine] uriBuffSize too small: reqUriLen(%d), uriBuffSize(%d)", static_cast<int>(len[1]),
                  static_cast<int>(uriBuffSize));
      return sipRtn_BadArg;
    }
    memcpy(pReqUri, start[1], len[1]);
    pReqUri[len[1]] = '\0';
    if (pUsedLen != nullptr) *pUsedLen = len[1];
    SIP_MSG_DEB3("sipMsgGetReqLine] Method(%.*s), Req-URI:value(%s),length(%d), ver(%.*s)", static_cast<int>(len[0]),
                 start[0], pReqUri, static_cast<int>(len[1]), static_cast<int>(len[2]), start[2]);
    return sipRtn_OK;
  });
}

SipRtn sipMsgSetReqLine(SipMsgId msgId, SipMethod method, const char* uriStr) {
  static const char* const kFn = "sipMsgSetReqLine";
  if (uriStr == nullptr) return sipMsgNull(kFn, "uriStr");
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) {
    SIP_MSG_MIN("sipMsgSetReqLine] pFactory is NULL");
    return sipRtn_NotInit;
  }
  return sipMsgApiCall(kFn, [&](SipMsgFactory*) {
    xui32 count = 0;
    SipRtn rtn = f->mGetValueCount(msgId, sipMsgPDU_StartLine, &count);
    if (rtn != sipRtn_OK) {
      SIP_MSG_MIN("sipMsgSetReqLine] mGetValuecount() fail (%d)", static_cast<int>(rtn));
      return rtn;
    }
    SIP_MSG_DEB3("sipMsgSetReqLine] hdrCnt(%d)", static_cast<int>(count));
    if (count > 1) {
      SIP_MSG_MIN("sipMsgSetReqLine] invalid startLine count(%d)", static_cast<int>(count));
      return sipRtn_BadArg;
    }
    if (count == 1) {
      SipMsgType type;
      rtn = sGetMsgType(f, msgId, &type);
      if (rtn != sipRtn_OK) {
        SIP_MSG_MIN("sipMsgGetReqLine] sipMsgGetMsgType() fail(%d)", static_cast<int>(rtn));
        return rtn;
      }
      SIP_MSG_DEB3("sipMsgGetReqLine] msgType(%s)", STR_SipMsgType(type));
      if (type != sipMsgType_Request) {
        SIP_MSG_MIN("sipMsgGetReqLine] msg is not request");
        return sipRtn_BadArg;
      }
    }
    size_t uriLen = strlen(uriStr);
    if (uriLen >= 129) {
      SIP_MSG_MIN("sipMsgSetReqLine] invalid length(%d),max(%d)", static_cast<int>(uriLen), 128);
      return sipRtn_BadArg;
    }
    // A blank, CR or LF in the URI would add fields or lines to the start
    // line.
    if (strpbrk(uriStr, " \t\r\n") != nullptr) {
      SIP_MSG_MIN("sipMsgSetReqLine] blank or line break in Request-URI(%s)", uriStr);
      return sipRtn_InvalParam;
    }
    SIP_MSG_DEB3("Request-URI(%s)", uriStr);
    char line[256];
    int n = snprintf(line, sizeof(line), "%s %s %s", STR_SipMethod(method, uTrue), uriStr, "SIP/2.0");
    if (n < 0 || static_cast<size_t>(n) >= sizeof(line)) {
      SIP_MSG_MIN("sipMsgSetReqLine] sprintf() fail(%d)", n);
      return sipRtn_InternalErr;
    }
    SIP_MSG_DEB3("startLine(%s)", line);
    SipMsgHdrValue v = {line, static_cast<xui32>(n)};
    rtn = (count == 1) ? f->mChgHdrValue(msgId, "StartLine", v, 0)
                       : f->mAddHdrValue(msgId, sipMsgPDU2HeaderName(sipMsgPDU_StartLine), v, uFalse);
    if (rtn != sipRtn_OK) {
      SIP_MSG_MIN("sipMsgSetReqLine] pFactory->mAddHdrValue() fail(%d)", static_cast<int>(rtn));
      return rtn;
    }
    SIP_MSG_DEB3("sipMsgSetReqLine] header %s", count == 1 ? "changed" : "added");
    return sipRtn_OK;
  });
}
