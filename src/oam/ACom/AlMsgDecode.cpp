// Decoders of the agent libraries' requests (item layouts in AlMsgCodec.h).
#include <cstring>

#include "AlMsgCodec.h"
#include "OaMsgMgr.h"
#include "OaUtil.h"

namespace {

const char kSrc[] = "AlMsgCodec";

// Reads items until the first failure, which it logs once and keeps.
class Dec {
 public:
  OaRtn mRtn = oaRtnSuccess;

  // One item of at most `capacity` bytes into `out`; its length in *len.
  void item(void* out, xui32 capacity, xui32* len = nullptr) {
    if (!ok()) return;
    mRtn = gMsgMgr.mGetDataByCpy(static_cast<uint8_t*>(out), capacity, len);
    if (!ok()) ULOG(L_DEB2, LIBOAMA, kSrc, "decode fail(%s)", oaUtilOaRtn2Str(mRtn));
  }
  // A text item into a field of `width` bytes, left NUL-terminated: a peer's
  // item may fill the field without a NUL.
  void text(char* field, xui32 width) {
    xui32 len = 0;
    item(field, width, &len);
    if (ok()) sTerminate(field, width, len);
  }
  bool ok() const { return mRtn == oaRtnSuccess; }

  static void sTerminate(char* field, xui32 width, xui32 len) {
    xui32 n = len < width ? len : width;
    if (memchr(field, '\0', n) == nullptr) field[n < width ? n : width - 1] = '\0';
  }
};

OaRtn sBegin(uint8_t* buffer, xui32 bufLen, const void* info) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "alMsgDecode");
  if (buffer == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBuffer=null)");
    return oaRtnInvalidParm;
  }
  if (info == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pReqInfo=null)");
    return oaRtnInvalidParm;
  }
  OaRtn r = gMsgMgr.mInit(oaMsgMgrModeGet, buffer, bufLen);
  if (r != oaRtnSuccess) ULOG(L_DEB2, LIBOAMA, kSrc, "gMsgMgr init fail(%s)", oaUtilOaRtn2Str(r));
  return r;
}

OaRtn sDone() {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "alMsgDecode");
  return oaRtnSuccess;
}

OaRtn sEnd(const Dec& d) { return d.ok() ? sDone() : d.mRtn; }

// The measurement request layout: cluster byte, key count, keys, start time.
OaRtn sKeyRequest(uint8_t* vclust, OalKeyList* keys, char* stime, xui32 stimeWidth) {
  Dec d;
  d.item(vclust, 1);
  d.item(&keys->mNum, 4);
  if (!d.ok()) return d.mRtn;
  if (keys->mNum > OAL_MAX_KEY_NUM) {
    ULOG(L_MIN, LIBOAMA, kSrc, "mKeyList.mNum(%d) too big(<%d)", static_cast<int>(keys->mNum),
         static_cast<int>(OAL_MAX_KEY_NUM));
    return oaRtnFail;
  }
  for (xui32 i = 0; i < keys->mNum && d.ok(); ++i) d.item(&keys->mKey[i], 4);
  d.text(stime, stimeWidth);
  return sEnd(d);
}

template <size_t N>
void sTerm(char (&field)[N]) {
  Dec::sTerminate(field, N, N);
}

void sTerminateItem(OalTraceItem* it) {
  sTerm(it->mCgDn);
  sTerm(it->mCdDn);
  sTerm(it->mSrcIP);
  sTerm(it->mDestIP);
  sTerm(it->mPrId);
  sTerm(it->mPuId);
  sTerm(it->mCgSvc);
  sTerm(it->mCdSvc);
}

// A record sent whole: one item of at most its size.
template <class Rec>
OaRtn sImage(uint8_t* buffer, xui32 bufLen, Rec* info) {
  OaRtn r = sBegin(buffer, bufLen, info);
  if (r != oaRtnSuccess) return r;
  Dec d;
  d.item(info, sizeof(*info));
  return d.mRtn;
}

}  // namespace

OaRtn alMsgDecode(uint8_t* buffer, xui32 bufLen, OalConfReqInfo* info) {
  OaRtn r = sBegin(buffer, bufLen, info);
  if (r != oaRtnSuccess) return r;
  Dec d;
  d.item(&info->mCmdNum, 4);
  d.item(&info->mSrcFlag, 4);
  d.item(&info->mParaList.mNum, 4);
  if (!d.ok()) return d.mRtn;
  OalParaList& list = info->mParaList;
  if (list.mNum > OAL_MAX_PARA_NUM) {
    ULOG(L_MIN, LIBOAMA, kSrc, "mParaList.mNum(%d) too big(<%d)", static_cast<int>(list.mNum),
         static_cast<int>(OAL_MAX_PARA_NUM));
    return oaRtnFail;
  }
  for (xui32 i = 0; i < list.mNum && d.ok(); ++i) {
    d.text(list.mPara[i].mName, sizeof(list.mPara[i].mName));
    d.text(list.mPara[i].mVal, sizeof(list.mPara[i].mVal));
  }
  return sEnd(d);
}

OaRtn alMsgDecode(uint8_t* buffer, xui32 bufLen, OalMsrmtReqInfo* info) {
  OaRtn r = sBegin(buffer, bufLen, info);
  if (r != oaRtnSuccess) return r;
  return sKeyRequest(&info->mVclust, &info->mKeyList, info->mStime, sizeof(info->mStime));
}

OaRtn alMsgDecode(uint8_t* buffer, xui32 bufLen, OalRscmtReqInfo* info) {
  OaRtn r = sBegin(buffer, bufLen, info);
  if (r != oaRtnSuccess) return r;
  // The resource request travels in the measurement layout; its cluster
  // byte has no place in the record and is dropped.
  uint8_t vclust = 0;
  return sKeyRequest(&vclust, &info->mKeyList, info->mStime, sizeof(info->mStime));
}

OaRtn alMsgDecode(uint8_t* buffer, xui32 bufLen, OalTestReqInfo* info) {
  OaRtn r = sImage(buffer, bufLen, info);
  if (r != oaRtnSuccess) return r;
  // The three forms overlap: only the chosen one's texts are terminated.
  switch (info->mTestChoice) {
    case OalTestChoice_Call:
      sTerm(info->u.mCall.mCalledDialNum);
      sTerm(info->u.mCall.mCallingDialNum);
      break;
    case OalTestChoice_CallPath:
      sTerm(info->u.mCallPath.mCalledDialNum);
      sTerm(info->u.mCallPath.mOutEntName);
      sTerm(info->u.mCallPath.mOutLocalId);
      sTerm(info->u.mCallPath.mCallingDialNum);
      sTerm(info->u.mCallPath.mInEntName);
      sTerm(info->u.mCallPath.mInLocalId);
      break;
    case OalTestChoice_Entity:
      sTerm(info->u.mEntity.mIpAddr);
      break;
    default:
      break;
  }
  return sDone();
}

OaRtn alMsgDecode(uint8_t* buffer, xui32 bufLen, OalTraceReqInfo* info) {
  OaRtn r = sImage(buffer, bufLen, info);
  if (r != oaRtnSuccess) return r;
  if (info->mTraceChoice == OalTraceReqChoice_Reg) sTerminateItem(&info->u.mRqReg.mItem);
  return sDone();
}
