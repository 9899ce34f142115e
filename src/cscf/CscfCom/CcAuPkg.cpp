#include "CcAuPkg.h"

#include <cstdio>
#include <cstring>

#include "CcFailCodeShm.h"
#include "CcShmAcc.h"
#include "CcUtil.h"

namespace {

const char kSrc[] = "CcAuPkg";
constexpr size_t kIdLen = sizeof(R_CSCF_ANNM_CODE::C_ANNM_ID);  // 17: ids may lack their NUL

// The tail of the package (" it=.. iv=..)").
char sTail[CC_AUPKG_LEN];

// The announcement row of fc, or null (with its line).
const R_CSCF_ANNM_CODE* sGetAnn(B_failCode fc) {
  const char* fn = "ccGetAnn";
  if (gFailCodeShm == nullptr || gFailCodeShm->mR_CSCF_ANNM_CODEHash == nullptr) {
    ULOG(L_MIN, APP, kSrc, "\t<%s> : SHM_ANNM_CODE is NULL.. ", fn);
    return nullptr;
  }
  const R_CSCF_FAIL_CODE* row = cscfDHGetFailCode(fc);
  if (row == nullptr) {
    ULOG(L_MIN, APP, kSrc, "\t<%s> : Not Exist FailCode(%s) in R_CSCF_FAIL_CODE", fn, STR_B_failCode(fc));
    return nullptr;
  }
  if (row->C_ANNM_ID[0] == '\0') {
    ULOG(L_MIN, APP, kSrc, "\t<%s> : Not Exist ANNM_ID", fn);
    return nullptr;
  }
  int i = 0;
  const R_CSCF_ANNM_CODE* hit =
      ccAccWalk(gFailCodeShm, &T_FailCodeShm::mR_CSCF_ANNM_CODEHash, [&](R_CSCF_ANNM_CODE* ann, const char*, xui32) {
        ULOG(L_INFO, APP, kSrc, "<%s> i=%d, ann=%.17s", fn, i, ann->C_ANNM_ID);
        ++i;
        return ccUtilTextEq(ann->C_ANNM_ID, kIdLen, row->C_ANNM_ID, kIdLen) == uTrue;
      });
  if (hit != nullptr) ULOG(L_MIN, APP, kSrc, "tttttttt i=%d, ann=%.17s, %.17s", i, hit->C_ANNM_ID, row->C_ANNM_ID);
  return hit;
}

// The variable segment of one language. No variables are configured in
// this system (the segment's script is empty), so the step only traces its
// input and adds nothing to the package.
void sVariables(const AuInput_t* in) {
  ULOG(L_DEB2, APP, kSrc, "\t<%s> : mDate(%04d) mTime(%04d) digits(%.32s)", "CcAuPkgMake", static_cast<int>(in->mDate),
       static_cast<int>(in->mTime), in->mCdDN);
}

// Appends text to the package, within its 254 characters.
void sAppend(char* pkg, const char* text) {
  const size_t len = strnlen(pkg, CC_AUPKG_LEN - 1);
  snprintf(pkg + len, CC_AUPKG_LEN - len, "%s", text);
}

}  // namespace

Boolean ccChkMRFAnnmID_byFC(B_failCode fc) {
  const R_CSCF_ANNM_CODE* ann = sGetAnn(fc);
  if (ann == nullptr) return uFalse;
  if (ann->C_MRF_ANNM_ID[0] != '\0') return uTrue;
  ULOG(L_DEB1, APP, kSrc, "\t<%s> Not Exist MRF_ANNM_ID", "ccChkMRFAnnmID_byFC");
  return uFalse;
}

Boolean ccGetAuPkg_byFailCode(B_failCode fc, AuPkgInfo_t* auPkg) {
  if (auPkg == nullptr) return uFalse;
  const R_CSCF_ANNM_CODE* ann = sGetAnn(fc);
  if (ann == nullptr) return uFalse;
  AuInput_t input;
  memset(&input, 0, sizeof(input));
  memset(auPkg, 0, sizeof(*auPkg));
  auPkg->mAppCtx.pkg = AC_AU;
  auPkg->mAppCtx.evt = 10;
  auPkg->mAppCtx.reserved = 0;
  snprintf(auPkg->mAuPkg, sizeof(auPkg->mAuPkg), "pa(an=%.17s", ann->C_MRF_ANNM_ID);
  if (ann->C_LANG_1 == annmLangType_none) {
    ULOG(L_DEB0, APP, kSrc, "\t<%s> : ANN(%.17s) Language 1 is Empty", "ccGetAuPkgStr", ann->C_ANNM_ID);
    return uFalse;
  }
  sVariables(&input);
  if (ann->C_LANG_2 != annmLangType_none && ann->C_LANG_2 != ann->C_LANG_1) {
    sAppend(auPkg->mAuPkg, ",");
    sVariables(&input);
  }
  snprintf(sTail, sizeof(sTail), " it=%d iv=%d)", static_cast<int>(ann->C_ITERATION),
           static_cast<int>(ann->C_INTERVAL * 10));
  sAppend(auPkg->mAuPkg, sTail);
  return uTrue;
}
