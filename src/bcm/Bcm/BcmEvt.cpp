// Context ids and the texts of ids, events and state-machine enumerations.
#include "BcmEvt.h"

#include <sys/time.h>

#include <cstdio>

#include "BcmLog.h"

namespace {

const char kSrc[] = "BcmEvt";

// One row of the event-name table: a full 64-bit event id and its printable name.
struct EvtName {
  BcmEvtId mId;
  const char* mName;
};

// Each list entry becomes {class << 32 | code, "name"}, so the class fills the high 32 bits and
// the code the low 32; STR_BcmEvtId compares whole ids against these.
#define BCM_EVT_NAME_ROW(cls, name, code) {(cls) << 32 | (code), #name},
const EvtName kEvtNames[] = {BCM_EVT_ALL_LISTS(BCM_EVT_NAME_ROW)};
#undef BCM_EVT_NAME_ROW

// Shared by every STR_BcmBcsmId call, so each returned text is overwritten by the next call,
// including the one STR_BcsmCtx makes.
char sIdText[128];

}  // namespace

const xui32 g_BcmEvtNameNum = sizeof(kEvtNames) / sizeof(kEvtNames[0]);

// The high word packs bits 0–16 with the low 17 bits of sec, bits 17–24 with clustID, bits 25–27
// with the low 3 bits of instID and bits 28–30 with the low 3 bits of type; uid fills the low
// word. Example: type 1, clustID 2, instID 3, sec 0x20001 and uid 5 give high 0x16040001 and id
// 0x1604000100000005.
BcmBcsmId bcmUtilMakeBcmBcsmIdAt(B_bcsmType type, uint8_t clustID, uint8_t instID, xi32 uid, xui64 sec) {
  xui32 high = static_cast<xui32>(sec & 0x1FFFF) | static_cast<xui32>(clustID) << 17 |
               (static_cast<xui32>(instID) & 7) << 25 | (static_cast<xui32>(type) & 7) << 28;
  BcmBcsmId id = static_cast<BcmBcsmId>(high) << 32 | static_cast<xui32>(uid);
  BCM_LOG(L_DEB3, kSrc, "<%s> : %s clustID(%u) instID(%u) uid(%u) created bcmBcsmId(%lx:%lu)",
          "bcmUtilMakeBcmBcsmId", STR_B_bcsmType(type), clustID, instID, static_cast<xui32>(uid),
          id, id);
  return id;
}

// Uses the current wall-clock second, of which only 17 bits survive, so the time part repeats
// every 131,072 seconds.
BcmBcsmId bcmUtilMakeBcmBcsmId(B_bcsmType type, uint8_t clustID, uint8_t instID, xi32 uid) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return bcmUtilMakeBcmBcsmIdAt(type, clustID, instID, uid, static_cast<xui64>(tv.tv_sec));
}

const char* STR_BcmBcsmId(BcmBcsmId id) {
  snprintf(sIdText, sizeof(sIdText), "0x%lx(%lu, clustId:%u isntId:%u bcsmType:%s uid:%u)", id, id,
           bcmUtilGetClustId(id), bcmUtilGetInstId(id), STR_B_bcsmType(bcmUtilGetBcsmType(id)),
           static_cast<xui32>(bcmUtilGetUId(id)));
  return sIdText;
}

const char* STR_BcsmCtx(const void* ctx) {
  static char sText[512];
  // A null context gives the empty text without touching the buffer.
  if (ctx == nullptr) return "";
  const BcsmCtx_* c = static_cast<const BcsmCtx_*>(ctx);
  snprintf(sText, sizeof(sText), "mCtxId:%s mBcsmDir:%s mBcsmPic:%s mTimerId:0x%x", STR_BcmBcsmId(c->mCtxId),
           STR_B_bcsmDir(c->mBcsmDir), STR_B_bcsmPic(c->mBcsmPic), c->mTimerId);
  return sText;
}

const char* STR_BcmEvtId(BcmEvtId id) {
  static char sText[32];
  // Linear search; with duplicate ids the first row wins, and an unknown id is printed as 16 hex
  // digits into a static buffer reused by the next call.
  for (const EvtName& e : kEvtNames)
    if (e.mId == id) return e.mName;
  snprintf(sText, sizeof(sText), "0x%016lx", id);
  return sText;
}

const char* STR_B_bcsmType(B_bcsmType type) {
  static const char* const kNames[] = {"BCSM_TYPE_call", "BCSM_TYPE_reg", "BCSM_TYPE_subs", "BCSM_TYPE_tr",
                                       "BCSM_TYPE_opt",  "BCSM_TYPE_pa",  "BCSM_TYPE_restored"};
  xui32 v = static_cast<xui32>(type);
  // Only values 0 to 6 have names; larger values get the fallback text instead of reading past the
  // table.
  return v < sizeof(kNames) / sizeof(kNames[0]) ? kNames[v] : "unknown B_bcsmType";
}

const char* STR_B_bcsmDir(B_bcsmDir dir) {
  switch (dir) {
    case BCSM_DIR_originate: return "BCSM_DIR_originate";
    case BCSM_DIR_terminate: return "BCSM_DIR_terminate";
    default: return "unknown B_bcsmDir";
  }
}

const char* STR_B_bcsmPic(B_bcsmPic pic) {
  static const char* const kNames[] = {
      "BCSM_PIC_O_Null",          "BCSM_PIC_O_AuthAttempt", "BCSM_PIC_O_EvaliFC",
      "BCSM_PIC_O_AnalyzeNumber", "BCSM_PIC_O_SelectRoute", "BCSM_PIC_O_SendCall",
      "BCSM_PIC_O_Alerting",      "BCSM_PIC_O_Active",      "BCSM_PIC_O_Abandon",
      "BCSM_PIC_O_Disconnect",    "BCSM_PIC_T_Null",        "BCSM_PIC_T_AuthAttempt",
      "BCSM_PIC_T_EvaliFC",       "BCSM_PIC_T_AnalyzeNumber", "BCSM_PIC_T_SelectRoute",
      "BCSM_PIC_T_SendCall",      "BCSM_PIC_T_Alerting",    "BCSM_PIC_T_Active",
      "BCSM_PIC_T_Abandon",       "BCSM_PIC_T_Disconnect",  "BCSM_PIC_B_PlayAnn"};
  // Adding a PIC value without a matching name here stops the build.
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == BCSM_PIC_max, "one name per PIC");
  xui32 v = static_cast<xui32>(pic);
  return v < BCSM_PIC_max ? kNames[v] : "unknown B_bcsmPic";
}

const char* STR_B_bcsmTimer(B_bcsmTimer kind) {
  static const char* const kNames[] = {
      "BCSM_TIMER_Unspecfied", "BCSM_TIMER_CxQeury", "BCSM_TIMER_NrcQeury",  "BCSM_TIMER_RxQuery",
      "BCSM_TIMER_Terminated", "BCSM_TIMER_IpscQuery", "BCSM_TIMER_SeqFork", "BCSM_TIMER_AlgQeury"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == BCSM_TIMER_max, "one name per timer kind");
  xui32 v = static_cast<xui32>(kind);
  return v < BCSM_TIMER_max ? kNames[v] : "unknown B_bcsmTimer";
}
