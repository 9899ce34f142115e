// Run-time settings of the frame taken from the system information, and
// the reload when the configuration-data process changes a part of the
// system-parameter segment.
//
// A missing parameter never clears a setting: the previous value stays
// (only the temporary-GRUU switch falls back to off). Each update answers
// uFalse for a missing parameter; only construction treats that as fatal
// (for the prefix), the reloads go on with the next update.
#include <cstdlib>
#include <cstring>

#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmUtil.h"
#include "CcSysParaShm.h"

namespace {

const char kSrc[] = "BcmMain";
const char kDefGruuKey[] = "kivotra.qqz";

// The C_VALUE text of a system-information key, or NULL when the segment
// has no row for it.
const char* sSysInfo(B_systemInfoType key) {
  R_CSCF_SYSTEM_INFO* row = cscfDHGetSystemInfo(key);
  return row != nullptr ? row->C_VALUE : nullptr;
}

// The notice's type names 0..11; 12 and above print empty.
const char* sParaTypeName(xui32 type) { return type <= sysParaType_all ? cscfSysParaType2Str(static_cast<int>(type)) : ""; }

}  // namespace

void BcmMain::mHandleChgShmInfo(B_sysParaType type) {
  static const char fn[] = "mHandleChgShmInfo";
  BCM_BEGIN(kSrc, fn);
  BCM_LOG(L_INFO, kSrc, "<%s> : %s", fn, sParaTypeName(static_cast<xui32>(type)));
  switch (type) {
    case sysParaType_systemInfo:
      // Each runs whatever the one before answered.
      mUpdateTCPParm();
      mUpdatePA();
      mUpdateCP();
      mUpdateParm();
      mUpdateGRUU();
      break;
    case sysParaType_timerInfo:
      mInitSipParm();
      mUpdateSipParm();
      mUpdateSipTrsTimer();
      break;
    default:  // sysParaType_all included: the loader's whole reload names no part
      break;
  }
  BCM_END(kSrc, fn);
}

Boolean BcmMain::mUpdatePA() {
  static const char fn[] = "mUpdatePA";
  BCM_BEGIN(kSrc, fn);
  const char* v = sSysInfo(systemInfoType_annm_prefix);
  if (v == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetSystemInfo(systemInfoType_annm_prefix) fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : systemInfoType_annm_prefix [%s]", fn, v);
  char prefix[sizeof(mAnnmPrefix)];
  snprintf(prefix, sizeof(prefix), "%s", v);
  size_t n = strlen(prefix);
  while (n < 8) prefix[n++] = '0';
  prefix[n] = '\0';
  memcpy(mAnnmPrefix, prefix, sizeof(mAnnmPrefix));
  BCM_LOG(L_MIN, kSrc, "<%s> : mAnnmPrefix[%s]", fn, mAnnmPrefix);
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mUpdateCP() {
  static const char fn[] = "mUpdateCP";
  BCM_BEGIN(kSrc, fn);
  const char* fork = sSysInfo(systemInfoType_forkingMethod);
  if (fork == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetSystemInfo(systemInfoType_forkingMethod) fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : systemInfoType_forkingMethod [%s]", fn, fork);
  mIsSequentialFork = bcmUtilIsSeqFork(fork);
  const char* pref = sSysInfo(systemInfoType_useFeaturePreference);
  if (pref == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetSystemInfo(systemInfoType_useFeaturePreference) fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : systemInfoType_useFeaturePreference [%s]", fn, pref);
  mSvcFeatPref = bcmUtilIsYes(pref);
  BCM_LOG(L_MIN, kSrc, "<%s> : mIsSequentialFork[%u] mSvcFeatPref[%u]", fn, static_cast<xui32>(mIsSequentialFork),
          static_cast<xui32>(mSvcFeatPref));
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mUpdateParm() {
  static const char fn[] = "mUpdateParm";
  BCM_BEGIN(kSrc, fn);
  const char* v = sSysInfo(systemInfoType_dscpQosClass);
  if (v == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetSystemInfo(systemInfoType_dscpQosClass) fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : systemInfoType_dscpQosClass [%s]", fn, v);
  // The TOS byte: DSCP in the upper six bits. Unsigned arithmetic, so a
  // huge or negative reading wraps instead of overflowing.
  mDSCP = static_cast<xui8>(static_cast<unsigned long>(atol(v)) * 4u);
  // The configured class and the byte handed to the distributor.
  BCM_LOG(L_MIN, kSrc, "<%s> : DSCP[%u:0x%02x]", fn, static_cast<xui32>(mDSCP >> 2), static_cast<xui32>(mDSCP));
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mUpdateGRUU() {
  static const char fn[] = "mUpdateGRUU";
  BCM_BEGIN(kSrc, fn);
  const char* gruu = sSysInfo(systemInfoType_useGruu);
  if (gruu == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetSystemInfo(systemInfoType_useGruu) fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : systemInfoType_useGruu [%s]", fn, gruu);
  mSvcGruu = bcmUtilIsYes(gruu);

  const char* temp = sSysInfo(systemInfoType_useTempGruu);
  if (temp == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetSystemInfo(systemInfoType_useTempGruu) fail, Set Default:[NO]", fn);
    mSvcTempGruu = uFalse;
  } else {
    BCM_LOG(L_MIN, kSrc, "<%s> : systemInfoType_useTempGruu [%s]", fn, temp);
    mSvcTempGruu = bcmUtilIsYes(temp);
  }

  const char* key = sSysInfo(systemInfoType_gruuEncryptKey);
  if (key == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetSystemInfo(systemInfoType_gruuEncryptKey) fail. Set Default Value:[%s]", fn,
            kDefGruuKey);
    snprintf(mGruuEncryptKey, sizeof(mGruuEncryptKey), "%s", kDefGruuKey);
  } else {
    BCM_LOG(L_MIN, kSrc, "<%s> : systemInfoType_gruuEncrpytKey [%s]", fn, key);
    if (strlen(key) < sizeof(mGruuEncryptKey)) {
      snprintf(mGruuEncryptKey, sizeof(mGruuEncryptKey), "%s", key);
    } else {
      // A cut key would encrypt differently from the peers: take the
      // default whole instead.
      BCM_LOG(L_MIN, kSrc,
              "<%s> : cscfDHGetSystemInfo(systemInfoType_gruuEncryptKey) fail:GRUU Encryption Key is too long! Set "
              "Default Value:[%s]",
              fn, kDefGruuKey);
      snprintf(mGruuEncryptKey, sizeof(mGruuEncryptKey), "%s", kDefGruuKey);
    }
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : mSvcGruu[%u], mSvcTempGruu[%u] mGruuEncrypt[%s]", fn, static_cast<xui32>(mSvcGruu),
          static_cast<xui32>(mSvcTempGruu), mGruuEncryptKey);
  BCM_END(kSrc, fn);
  return uTrue;
}

void bcmHandleNfShmInfo(IpcMsg* msg) {
  static const char fn[] = "bcmDefaultMsgHandler";
  if (msg == nullptr) return;
  // The body is one 32-bit type; a peer body of another length is dropped
  // before any byte of it is read.
  if (msg->mHead.mBodyLen != sizeof(CSCF_nfShmInfoType)) {
    BCM_LOG(L_MIN, kSrc, "<%s> : CSCF_nfShmInfo body(%u) != defined(%u), dropped", fn, msg->mHead.mBodyLen,
            static_cast<xui32>(sizeof(CSCF_nfShmInfoType)));
    return;
  }
  CSCF_nfShmInfoType info;
  memcpy(&info, msg->mBody, sizeof(info));
  BCM_LOG(L_DEB2, kSrc,
          "\n\t\t===== CSCF_nfShmInfoType =====================================================\n\t\t\t\tSYSPARA_TYPE(%s)"
          "\n\t\t==============================================================================",
          sParaTypeName(info.mSysParaType));
  if (BcmMain::sInstance == nullptr) return;
  // A type beyond the list reloads nothing, like sysParaType_max; it is
  // never loaded into the enumeration as it came.
  B_sysParaType type =
      info.mSysParaType <= sysParaType_all ? static_cast<B_sysParaType>(info.mSysParaType) : sysParaType_max;
  BcmMain::sInstance->mHandleChgShmInfo(type);
}
