// Encoders of the agent libraries' results (item layouts in AlMsgCodec.h).
#include <cstring>

#include "AlMsgCodec.h"
#include "OaMsgMgr.h"
#include "OaUtil.h"

namespace {

const char kSrc[] = "AlMsgCodec";

// Appends items until the first failure, which it logs once and keeps.
class Enc {
 public:
  OaRtn mRtn = oaRtnSuccess;

  void num(const void* p, xui32 size) { add(p, size, uFalse); }
  void text(const char* p, xui32 len) { add(p, len, uTrue); }
  // A NUL-terminated field: its characters up to the NUL, at most width - 1.
  void field(const char* p, size_t width) { text(p, static_cast<xui32>(strnlen(p, width - 1))); }
  bool ok() const { return mRtn == oaRtnSuccess; }
  void fail(OaRtn r) {
    if (ok()) mRtn = r;
  }

 private:
  void add(const void* p, xui32 size, Boolean isStr) {
    if (!ok()) return;
    mRtn = gMsgMgr.mSetData(static_cast<const uint8_t*>(p), size, isStr);
    if (!ok()) ULOG(L_DEB2, LIBOAMA, kSrc, "encode fail(%s)", oaUtilOaRtn2Str(mRtn));
  }
};

OaRtn sBegin(const void* info, uint8_t* buffer, xui32* bufLen) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "alMsgEncode");
  if (info == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pResInfo=null)");
    return oaRtnInvalidParm;
  }
  if (buffer == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBuffer=null)");
    return oaRtnInvalidParm;
  }
  if (bufLen == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBuffLen=null)");
    return oaRtnInvalidParm;
  }
  OaRtn r = gMsgMgr.mInit(oaMsgMgrModeSet, buffer, *bufLen);
  if (r != oaRtnSuccess) ULOG(L_DEB2, LIBOAMA, kSrc, "gMsgMgr init fail(%s)", oaUtilOaRtn2Str(r));
  return r;
}

OaRtn sEnd(const Enc& e, xui32* bufLen) {
  if (!e.ok()) return e.mRtn;
  *bufLen = gMsgMgr.mGetCurSize();
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "alMsgEncode");
  return oaRtnSuccess;
}

// mResult, mErrorCode, mErrorInfoLen and, when that is not 0, the error
// text: the head of the configuration and measurement results.
void sResultHead(Enc& e, const Boolean& result, const xui32& code, const xui32& infoLen, const char* info) {
  e.num(&result, 4);
  e.num(&code, 4);
  e.num(&infoLen, 4);
  if (infoLen != 0) e.text(info, infoLen);
}

// mNum, then each entry's mLen and, when not 0, its text: the value list of
// the measurement and resource results.
void sDataList(Enc& e, const xui32& num, const OalData* data) {
  if (num > OAL_MAX_DATA_NUM) {
    ULOG(L_MIN, LIBOAMA, kSrc, "mNum(%d) too big(<%d)", static_cast<int>(num), static_cast<int>(OAL_MAX_DATA_NUM));
    e.fail(oaRtnInvalidParm);
    return;
  }
  e.num(&num, 4);
  for (xui32 i = 0; i < num && e.ok(); ++i) {
    e.num(&data[i].mLen, 4);
    if (data[i].mLen != 0) e.text(data[i].mData, data[i].mLen);
  }
}

}  // namespace

OaRtn alMsgEncode(OalConfResInfo* info, uint8_t* buffer, xui32* bufLen) {
  OaRtn r = sBegin(info, buffer, bufLen);
  if (r != oaRtnSuccess) return r;
  // A successful result carries no error, whatever the caller left there.
  if (info->mResult == uTrue) {
    info->mErrorCode = 0;
    info->mErrorInfoLen = 0;
    info->mErrorInfo = nullptr;
  }
  Enc e;
  sResultHead(e, info->mResult, info->mErrorCode, info->mErrorInfoLen, info->mErrorInfo);
  if (!e.ok()) return e.mRtn;
  if (info->mParaType == oalParaType_ParaList) {
    const OalParaList& list = info->mParaList;
    if (list.mNum > OAL_MAX_PARA_NUM) {
      ULOG(L_MIN, LIBOAMA, kSrc, "mParaList.mNum(%d) too big(<%d)", static_cast<int>(list.mNum),
           static_cast<int>(OAL_MAX_PARA_NUM));
      return oaRtnInvalidParm;
    }
    e.num(&info->mParaType, 4);
    e.num(&list.mNum, 4);
    for (xui32 i = 0; i < list.mNum && e.ok(); ++i) {
      e.field(list.mPara[i].mName, sizeof(list.mPara[i].mName));
      e.field(list.mPara[i].mVal, sizeof(list.mPara[i].mVal));
    }
  } else if (info->mParaType == oalParaType_BigPara) {
    e.num(&info->mParaType, 4);
    e.field(info->mParaList.mBigPara.mName, sizeof(info->mParaList.mBigPara.mName));
    e.field(info->mParaList.mBigPara.mVal, sizeof(info->mParaList.mBigPara.mVal));
  } else {
    ULOG(L_MIN, LIBOAMA, kSrc, "paraType(%d) is invalid", static_cast<int>(info->mParaType));
    return oaRtnFail;
  }
  return sEnd(e, bufLen);
}

OaRtn alMsgEncode(OalMsrmtResInfo* info, uint8_t* buffer, xui32* bufLen) {
  OaRtn r = sBegin(info, buffer, bufLen);
  if (r != oaRtnSuccess) return r;
  Enc e;
  sResultHead(e, info->mResult, info->mErrorCode, info->mErrorInfoLen, info->mErrorInfo);
  sDataList(e, info->mNum, info->mData);
  return sEnd(e, bufLen);
}

OaRtn alMsgEncode(OalRscmtResInfo* info, uint8_t* buffer, xui32* bufLen) {
  OaRtn r = sBegin(info, buffer, bufLen);
  if (r != oaRtnSuccess) return r;
  // The resource result travels in the measurement layout: a resource
  // answer is a success without error text.
  Enc e;
  sResultHead(e, uTrue, 0, 0, nullptr);
  sDataList(e, info->mNum, info->mData);
  return sEnd(e, bufLen);
}

OaRtn alMsgEncode(OalTestResInfo* info, uint8_t* buffer, xui32* bufLen) {
  OaRtn r = sBegin(info, buffer, bufLen);
  if (r != oaRtnSuccess) return r;
  Enc e;
  e.num(info, sizeof(*info));
  return sEnd(e, bufLen);
}

OaRtn alMsgEncode(OalEventResInfo* info, uint8_t* buffer, xui32* bufLen) {
  OaRtn r = sBegin(info, buffer, bufLen);
  if (r != oaRtnSuccess) return r;
  Enc e;
  e.num(&info->mEventId, 4);
  e.num(&info->mThresholdVal, 4);
  e.num(&info->mIsAlarmOn, 4);
  e.num(&info->mInfoLen, 4);
  if (info->mInfoLen != 0) e.text(info->mInfo, info->mInfoLen);
  e.num(&info->mProcKeyLen, 4);
  if (info->mProcKeyLen != 0) e.text(info->mProcKey, info->mProcKeyLen);
  e.num(&info->mOccurTime, 8);
  e.num(&info->mVClusterId, 4);
  return sEnd(e, bufLen);
}

OaRtn alMsgEncode(OalTraceResInfo* info, uint8_t* buffer, xui32* bufLen) {
  OaRtn r = sBegin(info, buffer, bufLen);
  if (r != oaRtnSuccess) return r;
  // The image carries no process address and no stale bytes: the receiver
  // takes the texts from the item that follows. Everything the chosen answer
  // does not use is sent as zeros.
  OalTraceResInfo img;
  memset(&img, 0, sizeof(img));
  img.mTraceChoice = info->mTraceChoice;
  const char* text = nullptr;
  xui32 textLen = 0;
  switch (info->mTraceChoice) {
    case OalTraceResChoice_Reg:
    case OalTraceResChoice_Unreg:
      img.u.mRes = info->u.mRes;
      img.u.mRes.mErrorInfo = nullptr;
      text = info->u.mRes.mErrorInfo;
      textLen = info->u.mRes.mErrorInfoLen;
      break;
    case OalTraceResChoice_Protocol:
      img.u.mProtocol = info->u.mProtocol;
      // Copying the member copies its padding too: clear the 4 bytes before
      // the slot again.
      memset(reinterpret_cast<uint8_t*>(&img) + offsetof(OalTraceResInfo, u.mProtocol.mMsgDetailLen) + 4, 0, 4);
      img.u.mProtocol.mMsgDetail = nullptr;
      text = info->u.mProtocol.mMsgDetail;
      textLen = info->u.mProtocol.mMsgDetailLen;
      break;
    case OalTraceResChoice_JobReq:
      img.u.mJobReq = info->u.mJobReq;
      break;
    default:
      ULOG(L_MIN, LIBOAMA, kSrc, "traceChoice(%d) is invalid", static_cast<int>(info->mTraceChoice));
      return oaRtnFail;
  }
  Enc e;
  e.num(&img, sizeof(img));
  if (textLen != 0) e.text(text, textLen);
  return sEnd(e, bufLen);
}
