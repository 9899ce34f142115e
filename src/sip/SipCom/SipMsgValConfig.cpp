// Configuration of the request validator: plain switches, comma-separated
// lists of allowed values, and the content types.
#include <cstring>
#include <vector>

#include "GenSList.h"
#include "SipMsgApi.h"
#include "SipMsgValCheck.h"
#include "SipStkLog.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipMsgValCheck";

// The entity's validator, or null after the caller's log line.
SipMsgValEntity* sValidator(const char* fn, SipEntity* pEntity) {
  if (pEntity == nullptr) {
    SIP_STK_MIN(kSrc, "%s] pEntity is NULL", fn);
    return nullptr;
  }
  if (pEntity->mMsgValEntity == nullptr) SIP_STK_MIN(kSrc, "%s] mMsgValEntity is NULL", fn);
  return pEntity->mMsgValEntity;
}

SipRtn sSwitch(const char* fn, SipEntity* pEntity, Boolean SipMsgValEntity::*field, Boolean doCheck) {
  SipMsgValEntity* v = sValidator(fn, pEntity);
  if (v == nullptr) return sipRtn_InternalErr;
  v->*field = doCheck;
  return sipRtn_OK;
}

// One list of the validator: entries of `width` bytes, at most `maxCount`,
// each shorter than `lenLimit` characters.
struct ValList {
  char* mTable;
  xui32 mWidth;
  xui32 mMaxCount;
  xui32 mLenLimit;
  xui32* mCount;
};

// Splits `list` into the table. With doCheck uFalse only empties it. A list
// over the limits leaves count (and the caller's switch) as they were;
// entries copied before the over-long one stay.
SipRtn sSetList(const char* fn, const ValList& l, const char* list, Boolean doCheck) {
  if (doCheck != uTrue) {
    *l.mCount = 0;
    return sipRtn_OK;
  }
  if (list == nullptr) {
    SIP_STK_MIN(kSrc, "%s] list is NULL", fn);
    return sipRtn_BadArg;
  }
  // The split runs in an arena of this call, with room for the record
  // pointers of every value: the message model's own split arena is never
  // cleaned, so configuring again and again would spend it. One entry more
  // than a list may hold tells an over-long list apart.
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  std::vector<char> arena(SIP_MSG_SLIST_LEN);
  if (genSlistInit(arena.data(), static_cast<xui32>(arena.size()), 4 * (SIP_MSG_VAL_CHECK_LIST_MAX + 1)) != uTrue)
    return sipRtn_InternalErr;
  FS_MValue_* head = sipMsgSplitMValue(f->mApGlb, list, static_cast<xui32>(strlen(list)), arena.data());
  SipMsgMValue values[SIP_MSG_VAL_CHECK_LIST_MAX + 1];
  xui32 cnt = 0;
  SipRtn rtn = head != nullptr ? sipMsgUtilFSMValue2SipMValue(head, values, &cnt, SIP_MSG_VAL_CHECK_LIST_MAX + 1)
                               : sipRtn_InternalErr;
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "%s] sipMsgDecodeMValue() Fail(%s)", fn, STR_SipRtn(rtn));
    return rtn;
  }
  if (cnt > SIP_MSG_VAL_CHECK_LIST_MAX || cnt > l.mMaxCount) {
    SIP_STK_MIN(kSrc, "%s] value count(%u) > max(%u)", fn, cnt, l.mMaxCount);
    return sipRtn_InvalidMsgSize;
  }
  for (xui32 i = 0; i < cnt; ++i) {
    if (values[i].mLength >= l.mLenLimit) {
      SIP_STK_MIN(kSrc, "%s] value len(%u) >= max(%u)", fn, values[i].mLength, l.mLenLimit);
      return sipRtn_InvalidMsgSize;
    }
    char* entry = l.mTable + static_cast<size_t>(i) * l.mWidth;
    memcpy(entry, values[i].mValue, values[i].mLength);
    entry[values[i].mLength] = '\0';
  }
  *l.mCount = cnt;
  return sipRtn_OK;
}

// The body check is on while any of its three lists holds a value.
void sBodyRule(SipMsgValEntity* v, Boolean doCheck, bool logIt) {
  if (doCheck == uTrue) v->mBodyChecking = uTrue;
  if (v->mContentTypeCount == 0 && v->mContentLangCount == 0 && v->mContentEncodingCount == 0) {
    if (logIt) SIP_STK_MIN(kSrc, "sipCheckContentType] No BodyChecking");
    v->mBodyChecking = uFalse;
  }
}

}  // namespace

SipRtn sipCheckContentLength(SipEntity* pEntity, Boolean doCheck) {
  return sSwitch(__func__, pEntity, &SipMsgValEntity::mContentLengthChecking, doCheck);
}

SipRtn sipCheckMaxForwards(SipEntity* pEntity, Boolean doCheck) {
  return sSwitch(__func__, pEntity, &SipMsgValEntity::mMaxForwardsChecking, doCheck);
}

SipRtn sipCheckURIScheme(SipEntity* pEntity, Boolean doCheck) {
  return sSwitch(__func__, pEntity, &SipMsgValEntity::mURISchemeChecking, doCheck);
}

namespace {

// The five list switches: their table, limits and switch (none for the body
// lists, whose switch follows the body rule).
enum ListKind { kMethods, kRequire, kProxyRequire, kLanguages, kEncodings };

SipRtn sListSwitch(const char* fn, SipEntity* pEntity, const char* list, Boolean doCheck, ListKind kind) {
  SipMsgValEntity* v = sValidator(fn, pEntity);
  if (v == nullptr) return sipRtn_InternalErr;
  ValList l;
  Boolean* sw = nullptr;
  switch (kind) {
    case kMethods:
      l = {&v->mMethod[0][0], SIP_MSG_VAL_CHECK_METHOD_LEN, SIP_MSG_VAL_CHECK_MAX_METHOD, 32, &v->mMethodCount};
      sw = &v->mMethodChecking;
      break;
    case kRequire:
      l = {&v->mRequire[0][0], SIP_MSG_VAL_CHECK_REQUIRE_LEN, SIP_MSG_VAL_CHECK_MAX_REQUIRE, 16, &v->mRequireCount};
      sw = &v->mRequireChecking;
      break;
    case kProxyRequire:
      l = {&v->mProxyRequire[0][0], SIP_MSG_VAL_CHECK_REQUIRE_LEN, SIP_MSG_VAL_CHECK_MAX_REQUIRE, 16,
           &v->mPRequireCount};
      sw = &v->mProxyRequireChecking;
      break;
    case kLanguages:
      l = {&v->mContentLang[0][0], SIP_MSG_VAL_CHECK_CONT_LEN, SIP_MSG_VAL_CHECK_MAX_CONTLANG, 32,
           &v->mContentLangCount};
      break;
    case kEncodings:
      l = {&v->mContentEncoding[0][0], SIP_MSG_VAL_CHECK_CONT_LEN, SIP_MSG_VAL_CHECK_MAX_CONTENC, 10,
           &v->mContentEncodingCount};
      break;
  }
  SipRtn rtn = sSetList(fn, l, list, doCheck);
  if (rtn != sipRtn_OK) return rtn;
  if (sw != nullptr)
    *sw = doCheck == uTrue ? uTrue : uFalse;
  else
    sBodyRule(v, doCheck, false);
  return sipRtn_OK;
}

}  // namespace

SipRtn sipCheckAllowMethod(SipEntity* pEntity, const char* methodList, Boolean doCheck) {
  return sListSwitch(__func__, pEntity, methodList, doCheck, kMethods);
}

SipRtn sipCheckRequire(SipEntity* pEntity, const char* requireList, Boolean doCheck) {
  return sListSwitch(__func__, pEntity, requireList, doCheck, kRequire);
}

SipRtn sipCheckProxyRequire(SipEntity* pEntity, const char* proxyRequireList, Boolean doCheck) {
  return sListSwitch(__func__, pEntity, proxyRequireList, doCheck, kProxyRequire);
}

SipRtn sipCheckContentLanguage(SipEntity* pEntity, const char* contLangList, Boolean doCheck) {
  return sListSwitch(__func__, pEntity, contLangList, doCheck, kLanguages);
}

SipRtn sipCheckContentEncoding(SipEntity* pEntity, const char* contEncList, Boolean doCheck) {
  return sListSwitch(__func__, pEntity, contEncList, doCheck, kEncodings);
}

SipRtn sipCheckContentType(SipEntity* pEntity, const SipContTypeValue* pContTypeList, xui32 listCnt,
                           Boolean doCheck) {
  SipMsgValEntity* v = sValidator(__func__, pEntity);
  if (v == nullptr) return sipRtn_InternalErr;
  if (doCheck == uTrue) {
    if (listCnt > SIP_MSG_VAL_CHECK_MAX_CONTTYPE) {
      SIP_STK_MIN(kSrc, "sipCheckContentType] listCnt(%d) > SIP_MSG_VAL_CHECK_MAX_CONTTYPE(%d)", listCnt,
                  SIP_MSG_VAL_CHECK_MAX_CONTTYPE);
      return sipRtn_InvalidMsgSize;
    }
    if (listCnt > 0 && pContTypeList == nullptr) {
      SIP_STK_MIN(kSrc, "sipCheckContentType] pContTypeList is NULL");
      return sipRtn_BadArg;
    }
    for (xui32 i = 0; i < listCnt; ++i) {
      v->mContentType[i] = pContTypeList[i];
      // A record from the caller is not trusted to end in NUL.
      v->mContentType[i].mType[sizeof(v->mContentType[i].mType) - 1] = '\0';
      v->mContentType[i].mSubType[sizeof(v->mContentType[i].mSubType) - 1] = '\0';
    }
    v->mContentTypeCount = listCnt;
  } else {
    v->mContentTypeCount = 0;
  }
  sBodyRule(v, doCheck, true);
  return sipRtn_OK;
}
