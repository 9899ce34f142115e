#include "CcNrcApp.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "CcIpc.h"
#include "CcSysParaShm.h"
#include "Ha.h"
#include "Scfg.h"

namespace {

const char kSrc[] = "CcNrcApp";
const char kNrcm[] = "NRCM";
constexpr xui32 kVcHaFailed = 254;  // any host that runs the block
constexpr xui32 kAnyInstance = 255;

// Remembered for the life of the process.
xui32 vcId = 0;
xui8 blkId = 0;
ScfgBlkInfo mNRCM;
xui32 instId = 0;
int ipcRdmID = 15;

void sFindCluster() {
  xHostID me = 0;
  scfgGetMyHostID(&me);
  HaVClust* list = nullptr;
  xui32 count = 0;
  if (haGetVClustByHostBlk(me, kNrcm, &list, &count) != haRtn_SUCCESS) {
    ULOG(L_MIN, APP, kSrc, "<%s> haGetVClustByBlkName fail blk(%s)", "nrcAppSend", kNrcm);
    vcId = kVcHaFailed;
    return;
  }
  for (xui32 i = 0; i < count; ++i) {
    ULOG(L_DEB0, APP, kSrc, "%s blk(%s) has VCID(%d)", "nrcAppSend", kNrcm, static_cast<int>(list[i].mID));
    HaVClust vc;
    if (haGetVClust(list[i].mID, &vc) != haRtn_SUCCESS) continue;
    const xui32 servers = vc.mVServerNum < HA_MAX_VSERVER_PER_VCLUST ? vc.mVServerNum : HA_MAX_VSERVER_PER_VCLUST;
    for (xui32 j = 0; j < servers; ++j) {
      xHostID host = 0;
      // The last matching cluster of the list wins.
      if (haGetHostID(list[i].mVServerID[j], &host) == haRtn_SUCCESS && host == me) vcId = list[i].mID;
    }
  }
}

void sFindBlock() {
  scfgOpen();
  xBlockID id = 0;
  scfgGetBlkID(kNrcm, &id);
  blkId = static_cast<xui8>(id);
  scfgGetBlkInfo(kNrcm, &mNRCM);
  ULOG(L_MIN, APP, kSrc, "<%s> scfgGetBlkID(%s) is %d mMaxInst(%d)", "nrcAppSend", kNrcm, static_cast<int>(blkId),
       static_cast<int>(static_cast<int8_t>(mNRCM.mMaxInst)));
}

// The instance of this send. The count is the store's 8-bit field read as
// signed; a block without a positive count has only instance 0 to offer.
xui32 sInstance(xui32 msgID, const IpcMsg* message) {
  const int maxInst = static_cast<int8_t>(mNRCM.mMaxInst);
  if (msgID == CSCF_rqTran) {
    xui32 word;
    memcpy(&word, message->mBody, sizeof(word));
    return maxInst > 0 ? word % static_cast<xui32>(maxInst) : 0;
  }
  const xui32 next = instId + 1;
  return maxInst > 0 && next < static_cast<xui32>(maxInst) ? next : 0;
}

// ---------------------------------------------------------------------------
// Number normalisation.

struct Plan {
  std::string mCountry, mToll, mIntl, mVideo;
};

std::string sField(const char* f, size_t size) { return std::string(f, strnlen(f, size)); }

Plan sPlan(const char* fn) {
  const R_CSCF_NUM_PLAN* row = cscfDHGetNumPlan(1);
  if (row != nullptr)
    return Plan{sField(row->C_COUNTRY_CODE, sizeof(row->C_COUNTRY_CODE)),
                sField(row->C_TOLL_ACCESS_CODE, sizeof(row->C_TOLL_ACCESS_CODE)),
                sField(row->C_INTL_ACCESS_CODE, sizeof(row->C_INTL_ACCESS_CODE)),
                sField(row->C_VIDEO_ACCESS_CODE, sizeof(row->C_VIDEO_ACCESS_CODE))};
  const Plan def{"82", "0", "00", "*"};
  ULOG(L_MIN, APP, kSrc, "<%s> NUMBERING PLAN is Not Accessable !!!", fn);
  ULOG(L_MIN, APP, kSrc, "<%s> default local::local::%s %s %s %s ", fn, def.mCountry.c_str(), def.mToll.c_str(),
       def.mIntl.c_str(), def.mVideo.c_str());
  return def;
}

bool sStarts(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The common start: the checks of the input and the dialled characters
// into *dialled; false when the input is refused.
bool sStart(const char* fn, const T_addrInfo* in, const char* domainText, std::string* dialled, Plan* plan) {
  if (in == nullptr) return false;
  if (in->mDomain[0] != '\0') {
    ULOG(L_DEB3, APP, kSrc, "<%s> Input mCdAddr->mDomain is %s", fn, domainText);
    return false;
  }
  if (in->mUserInfo[0] == '\0') {
    ULOG(L_DEB3, APP, kSrc, "<%s> Input mCdAddr->mUserInfo is NULL", fn);
    return false;
  }
  *plan = sPlan(fn);
  dialled->clear();
  const size_t len = strnlen(in->mUserInfo, sizeof(in->mUserInfo) - 1);
  for (size_t i = 0; i < len; ++i) {
    const char c = in->mUserInfo[i];
    if ((c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+') *dialled += c;
  }
  return !dialled->empty();
}

// Prefix pairs live in 16-byte working areas: longer ones are refused.
bool sPairFits(const char* fn, const std::string& pair) {
  if (pair.size() <= 15) return true;
  ULOG(L_MIN, APP, kSrc, "<%s> prefix codes too long (%s)", fn, pair.c_str());
  return false;
}

// Writes the result into the 64-byte user part and tells whether it
// differs from the input's; a result that does not fit refuses the whole
// conversion before anything is written.
bool sResultFits(const char* fn, const std::string& out) {
  if (out.size() < CC_ADDR_TEXT_LEN) return true;
  ULOG(L_MIN, APP, kSrc, "<%s> result too long (%zu characters)", fn, out.size());
  return false;
}

Boolean sCompare(const char* fn, const T_addrInfo* in, const T_addrInfo* out) {
  if (strncmp(in->mUserInfo, out->mUserInfo, CC_ADDR_TEXT_LEN) != 0) return uTrue;
  ULOG(L_MIN, APP, kSrc, "<%s> mCdAddr and mChgCdAddr are equal!", fn);
  return uFalse;
}

void sWrite(char* field, const std::string& text) {
  memset(field, 0, CC_ADDR_TEXT_LEN);
  memcpy(field, text.data(), text.size());
}

}  // namespace

void ccNrcAppReset() {
  vcId = 0;
  blkId = 0;
  memset(&mNRCM, 0, sizeof(mNRCM));
  instId = 0;
}

Boolean nrcAppSend(xui32 msgID, int bodysize, IpcMsg* msg) {
  const char* fn = "nrcAppSend";
  if (vcId == 0) sFindCluster();
  if (blkId == 0) sFindBlock();
  IpcMsg* message = msg != nullptr ? msg : g_IpcMsg;
  if (message == nullptr || bodysize < 0 || bodysize > static_cast<int>(IPC_MSG_TCP_BODY_MAX)) {
    // No buffer before ipcInit, and a length no IPC message can carry.
    ULOG(L_MAJ, APP, kSrc, "<%s> Fail vc(%d) blk(%d) msgID(%x)", fn, static_cast<int>(vcId), static_cast<int>(blkId),
         msgID);
    return uFalse;
  }
  const xui32 inst = sInstance(msgID, message);
  instId = inst;
  const xui16 size = static_cast<xui16>(bodysize);
  if (ipcAppSend2VC(msgID, size, vcId, blkId, inst, IpcAddrChoice_VirClustAct, &ipcRdmID, message, 0) == uTrue)
    return uTrue;
  if (ipcAppSend2VC(msgID, size, vcId, blkId, kAnyInstance, IpcAddrChoice_VirClustAct, &ipcRdmID, message, 0) == uTrue)
    return uTrue;
  ULOG(L_MAJ, APP, kSrc, "<%s> Fail vc(%d) blk(%d) msgID(%x)", fn, static_cast<int>(vcId), static_cast<int>(blkId),
       msgID);
  return uFalse;
}

Boolean ccNumberNormalize_Global2Local(T_addrInfo* oAddr, const T_addrInfo* iAddr) {
  const char* fn = "ccNumberNormalize_Global2Local";
  std::string d;
  Plan p;
  if (oAddr == nullptr || !sStart(fn, iAddr, "NOTNULL,", &d, &p)) return uFalse;
  const std::string cc = "+" + p.mCountry;
  const std::string tv = p.mToll + p.mVideo;
  if (!sPairFits(fn, tv)) return uFalse;
  std::string out;
  bool withContext = false;
  if (d[0] != '+') {
    out = d;
  } else if (sStarts(d, cc)) {
    withContext = true;
    out = p.mToll + d.substr(cc.size());
    // The video prefix goes in front of the toll prefix.
    if (sStarts(out, tv)) out = p.mVideo + p.mToll + out.substr(tv.size());
  } else {
    out = p.mIntl + d.substr(1);
  }
  if (!sResultFits(fn, out) || !sResultFits(fn, cc)) return uFalse;
  ULOG(L_DEB0, APP, kSrc, "<%s> mCdAddr(%.63s)--> mChgCdAddr(%s)", fn, iAddr->mUserInfo, out.c_str());
  if (withContext) sWrite(oAddr->mPhoneContext, cc);
  sWrite(oAddr->mUserInfo, out);
  return sCompare(fn, iAddr, oAddr);
}

Boolean ccNumberNormalize_Local2Global(T_addrInfo* oAddr, const T_addrInfo* iAddr) {
  const char* fn = "ccNumberNormalize_Local2Global";
  std::string d;
  Plan p;
  // The library's trace on this path reads "is NULL"; operators look for it.
  if (oAddr == nullptr || !sStart(fn, iAddr, "NULL", &d, &p)) return uFalse;
  const std::string vt = p.mVideo + p.mToll;
  const std::string vi = p.mVideo + p.mIntl;
  if (!sPairFits(fn, vt) || !sPairFits(fn, vi)) return uFalse;
  std::string out;
  bool write = true;
  if (sStarts(d, p.mIntl)) {
    out = "+" + d.substr(p.mIntl.size());
  } else if (sStarts(d, p.mToll)) {
    out = "+" + p.mCountry + d.substr(p.mToll.size());
  } else if (sStarts(d, vi)) {
    write = false;  // video and international together: left as the caller set it
    out = std::string(oAddr->mUserInfo, strnlen(oAddr->mUserInfo, CC_ADDR_TEXT_LEN - 1));
  } else if (sStarts(d, vt)) {
    out = "+" + p.mCountry + p.mVideo + d.substr(vt.size());
  } else {
    out = d;
  }
  if (!sResultFits(fn, out)) return uFalse;
  ULOG(L_DEB0, APP, kSrc, "<%s> mCdAddr(%.63s) --> mChgCdAddr(%s)", fn, iAddr->mUserInfo, out.c_str());
  if (write) sWrite(oAddr->mUserInfo, out);
  return sCompare(fn, iAddr, oAddr);
}
