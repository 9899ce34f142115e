// Log texts of the HA values, records and events. Every text is built with
// bounds and cut where its buffer ends; counts read from records are bounded
// by their arrays first.
#include "HaText.h"

#include <cstdio>
#include <cstring>

#include "HaPriv.h"

namespace {

// Precision widths for %.*s. The name and address fields are fixed arrays, so printing stops at
// the field's length even when a field has no NUL.
constexpr int NAME_W = static_cast<int>(HA_NAME_LEN);
constexpr int IP_W = static_cast<int>(HA_IP_LEN);

// Caps a count read from a record at its array's capacity before that many ids are listed.
xui32 bounded(xui32 n, xui32 max) { return n < max ? n : max; }

// Known modes return a literal and leave buf alone. Only an unknown value is formatted into buf: 9
// gives "unknown(9)".
const char* modeName(HaMode mode, char* buf, size_t len) {
  switch (mode) {
    case haMode_Running: return "haMode_Running";
    case haMode_LockedRunning: return "haMode_LockedRunning";
    case haMode_Dormant: return "haMode_Dormant";
  }
  snprintf(buf, len, "unknown(%u)", static_cast<unsigned>(mode));
  return buf;
}

}  // namespace

const char* haRtn2Str(HaRtn rtn) {
  // Every call with an unknown value shares this buffer, so such a text lasts only until the next
  // such call.
  static char text[32];
  switch (rtn) {
    case haRtn_SUCCESS: return "SUCCESS";
    case haRtn_BADARG: return "BADARG";
    case haRtn_BADVAL: return "BADVAL";
    case haRtn_BADCFG: return "BADCFG";
    case haRtn_NOTCONN: return "NOT CONNECTED";
    case haRtn_SENDFAIL: return "SEND FAIL";
    case haRtn_ALREADY: return "ALREADY";
    case haRtn_OTHER_STATUS: return "OTHER STATUS";
    default: break;  // NOTEXIST has no text of its own
  }
  snprintf(text, sizeof(text), "unknown[%u]", static_cast<unsigned>(rtn));
  return text;
}

const char* haEventType2Str(HaEventType type) {
  static char text[32];
  switch (type) {
    case haEventType_HA_STATUS_CHANGED: return "HA_STATUS_CHANGED";
    case haEventType_IP_INTERFACE_CHANGED: return "IP_INTERFACE_CHANGED";
    case haEventType_MANAGEMENT: return "VSERVER_CHANGED";
    case haEventType_SERVICE: return "SERVICE";
    case haEventType_MONITOR: return "MONITOR";
    default: break;  // MODE_CHANGED has no text of its own
  }
  snprintf(text, sizeof(text), "unknown[%u]", static_cast<unsigned>(type));
  return text;
}

char* haStatus2Str(HaStatus status, HaStatusText* buffer) {
  static HaStatusText own;
  char* out = (buffer != nullptr ? buffer : &own)->mText;
  const char* name = nullptr;
  switch (status) {
    case haStatus_UNKNOWN: name = "UNKNOWN"; break;
    case haStatus_ACTIVE: name = "ACTIVE"; break;
    case haStatus_STANDBY: name = "STANDBY"; break;
    case haStatus_ACT_ALONE: name = "ACT_ALONE"; break;
    case haStatus_SBY_ALONE: name = "SBY_ALONE"; break;
  }
  // Any status outside the five named ones is formatted with its number, so 9 gives "unknown[9]".
  if (name != nullptr)
    snprintf(out, HA_STATUS_STR_LEN, "%s", name);
  else
    snprintf(out, HA_STATUS_STR_LEN, "unknown[%u]", static_cast<unsigned>(status));
  return out;
}

const char* haMode2Str(HaMode mode) {
  static char text[32];
  return modeName(mode, text, sizeof(text));
}

const char* haModeCmd2Str(HaModeCmd cmd) {
  static char text[32];
  switch (cmd) {
    case haModeCmd_Lock: return "haModeCmd_Lock";
    case haModeCmd_UnLock: return "haModeCmd_UnLock";
    case haModeCmd_Shutdown: return "haModeCmd_Shutdown";
    case haModeCmd_NoShutdown: return "haModeCmd_NoShutdown";
  }
  snprintf(text, sizeof(text), "unknown(%u)", static_cast<unsigned>(cmd));
  return text;
}

char* haVClust2Str(const HaVClust* vc, HaRecText* buffer) {
  static HaRecText own;
  char* out = (buffer != nullptr ? buffer : &own)->mText;
  HaTextBuf t(out, HA_REC_STR_LEN);
  if (vc == nullptr) return out;
  t.mAdd("VClust[%u:%.*s] type[%.*s] vsnum[%u] [", vc->mID, NAME_W, vc->mName, NAME_W, vc->mType, vc->mVServerNum);
  t.mAddList(vc->mVServerID, bounded(vc->mVServerNum, HA_MAX_VSERVER_PER_VCLUST));
  t.mAdd("] vipnum[%u] [", vc->mVIPNum);
  t.mAddList(vc->mVIPID, bounded(vc->mVIPNum, HA_MAX_VIP_PER_VCLUST));
  t.mAdd("]");
  return out;
}

char* haVServer2Str(const HaVServer* vs, HaRecText* buffer) {
  static HaRecText own;
  char* out = (buffer != nullptr ? buffer : &own)->mText;
  HaTextBuf t(out, HA_REC_STR_LEN);
  if (vs == nullptr) return out;
  // A local status text keeps this call from writing into haStatus2Str's own static buffer, which
  // a caller could still be holding.
  HaStatusText status;
  t.mAdd("VServer[%u:%.*s] status[%s] vclustID[%u] hostID[%u] blknum[%u] [", vs->mID, NAME_W, vs->mName,
         haStatus2Str(haShmLoadStatus(vs), &status), vs->mVClustID, vs->mHostID, vs->mBlockNum);
  t.mAddList(vs->mBlockID, bounded(vs->mBlockNum, HA_MAX_BLOCK_PER_VSERVER));
  t.mAdd("]");
  return out;
}

char* haVIP2Str(const HaVIP* vip, HaVIPText* buffer) {
  static HaVIPText own;
  char* out = (buffer != nullptr ? buffer : &own)->mText;
  HaTextBuf t(out, HA_VIP_STR_LEN);
  if (vip == nullptr) return out;
  t.mAdd("ID[%u] Name[%.*s] IP[%.*s] Netmask[%.*s] LinkSetNum[%u][", vip->mID, NAME_W, vip->mName, IP_W, vip->mIP,
         IP_W, vip->mNetmask, vip->mLinkSetNum);
  t.mAddList(vip->mLinkSetID, bounded(vip->mLinkSetNum, HA_MAX_LINKSET_PER_VIP));
  t.mAdd("]");
  return out;
}

const char* haEvent2Str(const HaEvent* event) {
  static char text[HA_EVENT_STR_LEN];
  HaTextBuf t(text, sizeof(text));
  if (event == nullptr) return t.mStr();
  t.mAdd("type[%s] ", haEventType2Str(event->mType));
  switch (event->mType) {
    case haEventType_HA_STATUS_CHANGED:
    case haEventType_MONITOR: {
      const HaEventStatus& s = event->u.mStatus;
      // Two separate buffers are needed. Both texts are arguments of one mAdd, so with a single
      // shared buffer both pointers would show whichever status was written last.
      HaStatusText oldText;
      HaStatusText curText;
      t.mAdd("VServer[%u:%.*s] status[%s => %s] VClust[%u:%.*s] type[%.*s] ", s.mVServerID, NAME_W, s.mVServerName,
             haStatus2Str(s.mOldStatus, &oldText), haStatus2Str(s.mCurStatus, &curText), s.mVClustID, NAME_W,
             s.mVClustName, NAME_W, s.mVClustType);
      t.mAdd("VCIP[");
      const xui32 n = bounded(s.mVClustIpNum, HA_MAX_VIP_PER_VCLUST);
      for (xui32 i = 0; i < n; ++i) t.mAdd("%.*s:", IP_W, s.mVClustIp[i].mIP);
      // Drops the ':' after the last address, so two addresses read "VCIP[a:b]". With no addresses
      // there is nothing to drop.
      if (n > 0) t.mDropLast();
      t.mAdd("]");
      break;
    }
    case haEventType_SERVICE:
      t.mAdd("%s", event->u.mConn.mState == haConnState_CONNECTED ? "AVAILABLE [CONNECTED]"
                                                                  : "UNAVAILABLE [DISCONNECTED]");
      break;
    case haEventType_MODE_CHANGED: {
      // Each mode gets its own buffer, for the same reason as the status texts: otherwise an
      // unknown old mode would be overwritten by the current one.
      char oldText[32];
      char curText[32];
      t.mAdd("Old[%s] => ", modeName(event->u.mMode.mOldMode, oldText, sizeof(oldText)));
      t.mAdd("Current[%s]", modeName(event->u.mMode.mCurrMode, curText, sizeof(curText)));
      break;
    }
    // MANAGEMENT and IP_INTERFACE_CHANGED events show only their type.
    default: break;
  }
  return t.mStr();
}
