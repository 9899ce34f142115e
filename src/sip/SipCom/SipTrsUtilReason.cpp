// Reading and replacing the entity's default reason phrases.
#include <cstring>

#include "SipApi.h"

namespace {

const char* const kSrc = "SipTrsUtil";
#define SIP_REASON_MIN(...) ULOG(L_MIN, APP, kSrc, __VA_ARGS__)

// Longest phrase an entry holds.
constexpr xui32 SIP_MSG_MAX_REASON_LEN = SIP_DFT_REASON_LEN - 1;

}  // namespace

// Copies the stored default reason phrase of statusCode out of pEntity into pReason as
// NUL-terminated text; the table is only read here, never changed.
SipRtn sipTrsUtilSetDftReason(SipEntity* pEntity, xui16 statusCode, char* pReason, xui32 buffLen) {
  if (pEntity == nullptr || statusCode == 0 || pReason == nullptr || buffLen == 0) {
    SIP_REASON_MIN(
        "sipTrsUtilSetDftReason] pEntity(%p), statusCode(%d), pReason(%p) or buffLen(%d) is NULL",
        static_cast<void*>(pEntity), statusCode, static_cast<void*>(pReason), buffLen);
    return sipRtn_BadArg;
  }
  // buffLen must reach SIP_DFT_REASON_LEN - 1 even when the stored phrase is shorter, so callers
  // size for the longest phrase.
  if (buffLen < SIP_MSG_MAX_REASON_LEN) {
    SIP_REASON_MIN("sipTrsUtilSetDftReason] buffLen(%d) is too Small(%d)", buffLen,
                   SIP_MSG_MAX_REASON_LEN);
    return sipRtn_BadArg;
  }
  if (statusCode < 100 || statusCode > 699) {
    SIP_REASON_MIN(
        "sipTrsUtilSetDftReason] Invalid statusCode. 100 > statusCode(%d), or statusCode(%d) > 699",
        statusCode, statusCode);
    return sipRtn_InvalParam;
  }
  // Codes 100 to 699 index entries 0 to 599; for example 486 reads entry 386.
  const char* entry = pEntity->mDftReason[statusCode - 100];
  size_t len = strnlen(entry, SIP_DFT_REASON_LEN - 1);
  // An empty entry means no default phrase is set for that code.
  if (len == 0) {
    SIP_REASON_MIN("sipTrsUtilSetDftReason] Default Reason(%d) does not Exist", statusCode);
    return sipRtn_NotExist;
  }
  // A 64-character phrase and its NUL need 65 bytes: never write past buffLen.
  if (len + 1 > buffLen) {
    SIP_REASON_MIN("sipTrsUtilSetDftReason] buffLen(%d) is too Small(%d)", buffLen,
                   static_cast<int>(len + 1));
    return sipRtn_BadArg;
  }
  memcpy(pReason, entry, len);
  pReason[len] = '\0';
  return sipRtn_OK;
}

// Stores pReason as the default phrase for statusCode, replacing the one held before.
SipRtn sipSetDftRspReason(SipEntity* pEntity, xui16 statusCode, const char* pReason) {
  if (pEntity == nullptr || statusCode == 0 || pReason == nullptr) {
    SIP_REASON_MIN("sipSetDftRspReason] pEntity(%p), statusCode(%d), or pReason(%p) is NULL",
                   static_cast<void*>(pEntity), statusCode, static_cast<const void*>(pReason));
    return sipRtn_BadArg;
  }
  if (statusCode < 100 || statusCode > 699) {
    SIP_REASON_MIN(
        "sipSetDftRspReason] Invalid Status Code(%d). statusCode < 100, or statusCode > 699",
        statusCode);
    return sipRtn_InvalParam;
  }
  size_t len = strlen(pReason);
  // Longer phrases are refused rather than cut, so an entry holds at most SIP_DFT_REASON_LEN - 1
  // characters and its NUL.
  if (len > SIP_MSG_MAX_REASON_LEN) {
    SIP_REASON_MIN("sipSetDftRspReason] pReason len(%d) > SIP_MSG_MAX_REASON_LEN(%d)",
                   static_cast<int>(len), SIP_MSG_MAX_REASON_LEN);
    return sipRtn_InvalParam;
  }
  // len + 1 copies the NUL too; an empty pReason stores an empty entry, which the reader above
  // then reports as sipRtn_NotExist.
  memcpy(pEntity->mDftReason[statusCode - 100], pReason, len + 1);
  return sipRtn_OK;
}
