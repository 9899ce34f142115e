/*
 * Maps agent libraries to their module ids through one table that is searched in both directions,
 * gives the byte size of each statistics column type, and turns the agent manager's enum values
 * into text. Every text function goes through one helper that indexes a constant table by the
 * value. A value outside the table is formatted as "Unknown(%d)" into the file's single 128-byte
 * buffer, so a returned pointer can be overwritten by the next such call. alUtilSetOneShot fills a
 * zeroed timer record and hands it to the timer wheel.
 */
#include "AlUtil.h"

#include <cstdio>
#include <cstring>

#include "UType.h"

namespace {

// The module ids follow their own order (event, trace, test, configuration,
// resource, measurement), not the library values.
struct LibMod {
  OalLib mLib;
  OaModId mMod;
};
// Both lookups scan this table from the start and stop at the first match, so each library and
// each module id must appear only once; for example, oaModIdAlTrc gives oalLib_Trace and
// oalLib_Trace gives oaModIdAlTrc.
constexpr LibMod kLibMods[] = {
    {oalLib_Event, oaModIdAlEvt}, {oalLib_Trace, oaModIdAlTrc},  {oalLib_Test, oaModIdAlTst},
    {oalLib_Conf, oaModIdAlCfg},  {oalLib_Rscmt, oaModIdAlRscmt}, {oalLib_Msrmt, oaModIdAlMsrmt},
};

}  // namespace

OalLib alUtilGetLibType(OaModId modId) {
  for (const LibMod& m : kLibMods)
    if (m.mMod == modId) return m.mLib;
  // No entry matched, which includes any id outside the six agent library modules.
  return oalLib_Max;
}

OaModId alUtilGetModId(OalLib lib) {
  for (const LibMod& m : kLibMods)
    if (m.mLib == lib) return m.mMod;
  return oaModIdMax;
}

int alUtilSizeOfDataType(STAT_DATA_TYPE type) {
  switch (type) {
    case SDT_XC8:
    case SDT_XUC8:
    case SDT_XI8:
    case SDT_XUI8: return 1;
    case SDT_XI16:
    case SDT_XUI16: return 2;
    case SDT_XI32:
    case SDT_XUI32:
    case SDT_XF32: return 4;
    case SDT_XI64:
    case SDT_XUI64:
    case SDT_XF64: return 8;
    default: break;
  }
  // Every other value, including out-of-range casts of the enum, ends here and is logged as a
  // plain int.
  ULOG(L_MIN, LIBOAMA, "AlUtil", "Invalid SDT_DATA_TYPE(%d)", static_cast<int>(type));
  return -1;
}

namespace {

constexpr const char* kSrc = "AlUtil";
// Written by sText for unknown values and by alUtilBlkInfo2Str for every call, so the text from
// one call lasts only until the next call that writes it.
char sAlTmpStr[128];

// The text of value v in a table of n, or "Unknown(%d)" in sAlTmpStr; the
// entry and exit of fn at DEB1.
const char* sText(const char* fn, int v, const char* const* table, int n) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", fn);
  const char* t = nullptr;
  // The signed test also catches negative values: v = -1 or v = 3 against the three-entry
  // connection table both print "Unknown(...)".
  if (v >= 0 && v < n) {
    t = table[v];
  } else {
    snprintf(sAlTmpStr, sizeof(sAlTmpStr), "Unknown(%d)", v);
    t = sAlTmpStr;
  }
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", fn);
  return t;
}

// Taking the array by reference makes N its real entry count, so each caller's bound always
// matches its own table.
template <size_t N>
const char* sText(const char* fn, int v, const char* const (&table)[N]) {
  return sText(fn, v, table, static_cast<int>(N));
}

}  // namespace

const char* alUtilConnectSt2Str(AlConnSt st) {
  static const char* const k[] = {"alConnStDisconnected", "alConnStDisconnecting", "alConnStConnected"};
  return sText("alUtilConnectSt2Str", st, k);
}

const char* alUtilRegProcSt2Str(AlRegProcSt st) {
  static const char* const k[] = {"alRegProcStIdle", "alRegProcStReqReg", "alRegProcStReqUnreg"};
  return sText("alUtilRegProcSt2Str", st, k);
}

const char* alUtilRegSt2Str(AlRegSt st) {
  static const char* const k[] = {"alRegStIdle", "alRegStUnregisterd", "alRegStRegisterd"};
  return sText("alUtilRegSt2Str", st, k);
}

const char* alUtilSvcSt2Str(AlSvcSt st) {
  static const char* const k[] = {"alSvcStOut", "alSvcStIn"};
  return sText("alUtilSvcSt2Str", st, k);
}

const char* alUtilMsgBdlType2Str(AlMsgBdlType type) {
  static const char* const k[] = {"alMsgBdlTypeNone", "alMsgBdlTypeQueue", "alMsgBdlTypeTime"};
  return sText("alUtilMsgBdlType2Str", type, k);
}

const char* alUtilLibType2Str(OalLib lib) {
  // Indexed by the library value itself, so this order must follow the OalLib enum, not the module
  // order in kLibMods.
  static const char* const k[] = {"oalLib_Event", "oalLib_Msrmt", "oalLib_Conf",
                                  "oalLib_Rscmt", "oalLib_Trace", "oalLib_Test"};
  return sText("alUtilLibType2Str", lib, k);
}

const char* alUtilNtfyType2Str(AlNtfy ntfy) {
  static const char* const k[] = {"alNtfyRegSt", "alNtfySvcSt", "alNtfyReqRpt", "alNtfySndAppMsg",
                                  "alNtfySndMgMsg"};
  return sText("alUtilNtfyType2Str", ntfy, k);
}

const char* alUtilDmId2Str(const OaBlkPhy* dmId) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "alUtilDmId2Str");
  const char* t = oaUtilBlkPhy2Str(dmId);
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "alUtilDmId2Str");
  return t;
}

const char* alUtilBlkInfo2Str(const OalBlkInfo* blkInfo) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "alUtilBlkInfo2Str");
  if (blkInfo == nullptr) {
    // A null record still gives a full text, "blkname:(null), instid:0".
    snprintf(sAlTmpStr, sizeof(sAlTmpStr), "blkname:%s, instid:%d", "(null)", 0);
  } else {
    snprintf(sAlTmpStr, sizeof(sAlTmpStr), "blkname:%s, instid:%d",
             blkInfo->mName != nullptr ? blkInfo->mName : "(null)", static_cast<int>(blkInfo->mInstId));
  }
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "alUtilBlkInfo2Str");
  return sAlTmpStr;
}

void alUtilSetOneShot(xui32 msec, void* user, BkTTmHandle handler, xui32* id) {
  BkTTmInfo info;
  // Zeroing gives every field not set below a value of 0.
  memset(static_cast<void*>(&info), 0, sizeof(info));
  info.mTimeMsec = msec;
  // A repeat count of 1 makes the timer fire only once.
  info.mRepeatNum = 1;
  info.mUserPtr = user;
  info.mTTmHandle = handler;
  info.mRes = TTM_100Msec;
  // The wheel's return value is discarded.
  bkTTmSet(info, id);
}
