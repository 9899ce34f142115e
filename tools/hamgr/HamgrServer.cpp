// The HA manager stand-in (see HamgrServer.h).
#include "HamgrServer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "GenErr.h"
#include "HaConfig.h"
#include "HaText.h"
#include "HaUtil.h"
#include "HamgrView.h"
#include "Standin.h"

namespace {

bool parseUnsigned(const std::string& text, unsigned long max, unsigned long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = strtoul(text.c_str(), &end, 0);
  // Base 0 accepts decimal, 0x hex and leading-0 octal. strtoul accepts and negates a leading '-',
  // so that case is refused explicitly.
  if (errno != 0 || *end != '\0' || v > max || text[0] == '-') return false;
  *out = v;
  return true;
}

bool parseStatus(const std::string& text, HaStatus* out) {
  static const struct {
    const char* name;
    HaStatus value;
  } names[] = {{"UNKNOWN", haStatus_UNKNOWN},
               {"ACTIVE", haStatus_ACTIVE},
               {"STANDBY", haStatus_STANDBY},
               {"ACT_ALONE", haStatus_ACT_ALONE},
               {"SBY_ALONE", haStatus_SBY_ALONE}};
  // Names are tried first, then any 32-bit number, so a status value that has no name can still be
  // given.
  for (const auto& n : names) {
    if (text == n.name) {
      *out = n.value;
      return true;
    }
  }
  unsigned long v = 0;
  if (!parseUnsigned(text, 0xFFFFFFFFul, &v)) return false;
  *out = static_cast<HaStatus>(v);
  return true;
}

bool parseMode(const std::string& text, HaMode* out) {
  if (text == "Running") *out = haMode_Running;
  else if (text == "LockedRunning") *out = haMode_LockedRunning;
  else if (text == "Dormant") *out = haMode_Dormant;
  else {
    unsigned long v = 0;
    if (!parseUnsigned(text, 0xFFFFFFFFul, &v)) return false;
    *out = static_cast<HaMode>(v);
  }
  return true;
}

bool parseVServer(const std::string& text, xVServerID* out) {
  unsigned long v = 0;
  // Vserver ids are limited to 0..255 here.
  if (!parseUnsigned(text, 0xFF, &v)) return false;
  *out = static_cast<xVServerID>(v);
  return true;
}

// Ids of one kind must stay below the capacity the segment is laid out for.
bool checkId(xui32 id, xui32 capacity, const char* kind, std::string* err) {
  // With capacity 8, ids 0 to 7 pass and 8 is refused.
  if (id < capacity) return true;
  *err = std::string(kind) + " id " + std::to_string(id) + " is not below the capacity " + std::to_string(capacity) +
         " (number clusters, servers and VIPs densely from 1)";
  return false;
}

}  // namespace

HamgrServer::HamgrServer(BkWorld* world)
    : mOut(nullptr),
      mQuit(uFalse),
      mShm(nullptr),
      mKey(HA_DEFAULT_SHMKEY),
      mPort(0),
      mMode(bkIPvModeV4),
      mWorld(world),
      mEntity(nullptr),
      mListener(nullptr),
      mTx(new BkCTCPParamsTPKT()),
      mPair(uFalse),
      mMateHost(),
      mMatePort(0),
      mMateMode(bkIPvModeV4),
      mMateConn(nullptr),
      mMateUp(uFalse) {}

HamgrServer::~HamgrServer() {
  if (mEntity != nullptr) bkCTCPDestroy(mEntity);
  delete mShm;  // the creating view removes the segment
  delete mTx;
}

void HamgrServer::mPrint(const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof(line), fmt, ap);
  va_end(ap);
  // Every line is also kept in mLines, whether or not mOut is set; text longer than the 1024-byte
  // buffer is cut.
  mLines.emplace_back(line);
  if (mOut != nullptr) {
    fprintf(mOut, "%s\n", line);
    fflush(mOut);
  }
}

Boolean HamgrServer::mLoad(std::string* err) {
  HaConfigBase* config = haUtilConfig();
  if (config->Open() != uTrue) {
    *err = "no HA topology: the configuration store is not attached or does not name this host";
    return uFalse;
  }
  xui32 capaVc = 0, capaVs = 0, capaVip = 0;
  // Capacities are read first so that every configured id can be checked before the segment is
  // made.
  config->GetMaxCapa(&capaVc, &capaVs, &capaVip);
  std::vector<HaCfgHost> hosts(HA_CFG_MAX_HOST);
  std::vector<HaCfgVClust> vcs(HA_CFG_MAX_VCLUST);
  std::vector<HaCfgVServer> vss(HA_CFG_MAX_VSERVER);
  std::vector<HaCfgVIP> vips(HA_CFG_MAX_VIP);
  const xui32 hostNum = config->GetHostList(hosts.data());
  // Vcluster and vserver ids are checked per host; the first id at or above its capacity stops the
  // load with checkId's reason.
  for (xui32 h = 0; h < hostNum; ++h) {
    const xui32 vcNum = config->GetVClustList(hosts[h].mHostID, vcs.data());
    for (xui32 i = 0; i < vcNum; ++i)
      if (!checkId(vcs[i].mVCID, capaVc, "vcluster", err)) return uFalse;
    const xui32 vsNum = config->GetVServerList(hosts[h].mHostID, vss.data());
    for (xui32 i = 0; i < vsNum; ++i)
      if (!checkId(vss[i].mVSID, capaVs, "vserver", err)) return uFalse;
  }
  const xui32 vipNum = config->GetVIPList(vips.data());
  for (xui32 i = 0; i < vipNum; ++i)
    if (!checkId(vips[i].mVIPID, capaVip, "vip", err)) return uFalse;

  haUtilGetShmKey(&mKey);
  mShm = new HaShm(uTrue, mKey);
  if (mShm->mIsValid != uTrue) {
    *err = "cannot create the HA segment with key " + std::to_string(mKey);
    return uFalse;
  }
  if (mShm->mInitLoading() != uTrue) {
    *err = std::string("loading the HA segment failed: ") + errorData.string;
    return uFalse;
  }
  return uTrue;
}

Boolean HamgrServer::mStartListener(std::string* err) {
  BkCTCPInitServerOpt opt;
  bkCTCPInitServerOptSetDefault(&opt);
  char host[HA_HOST_NAME_LEN];
  host[0] = '\0';
  BkIPvMode mode = bkIPvModeV4;
  xui16 port = 0;
  // The same call gives the loopback host and the default port; an empty host means that neither
  // name resolved.
  haUtilGetConnInfo(&mode, host, &port, nullptr);
  if (host[0] == '\0') {
    *err = "neither localhost6 nor localhost resolves";
    return uFalse;
  }
  // A nonzero port from mListen is kept in mPort, so restart listens on that port again rather
  // than on the default.
  if (mPort == 0) mPort = port;
  mMode = mode;
  if (bkCTCPInitializeServer(mEntity, mode, host, mPort, this, &opt, &mListener) != bkRtn_SUCCESS) {
    *err = "cannot listen on " + std::string(host) + " port " + std::to_string(mPort);
    mListener = nullptr;
    return uFalse;
  }
  return uTrue;
}

Boolean HamgrServer::mListen(xui16 portOverride, std::string* err) {
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  if (bkCTCPInit(mWorld, bkCTCPEntityTPKT, standinOnRead<HamgrServer>, standinOnEvent<HamgrServer>, this, &opt,
                 &mEntity) != bkRtn_SUCCESS) {
    mEntity = nullptr;
    *err = "no TCP engine";
    return uFalse;
  }
  // Must follow bkCTCPInit: mStartListener and mStartPair use mEntity.
  mPort = portOverride;
  return mStartListener(err);
}

Boolean HamgrServer::mStartPair(const char* mateHost, xui16 matePort, std::string* err) {
  // The host must fit mMateHost together with its terminator.
  if (mEntity == nullptr || strlen(mateHost) >= sizeof(mMateHost)) {
    *err = mEntity == nullptr ? "no TCP engine" : "mate address too long";
    return uFalse;
  }
  // A colon in the address means IPv6. An empty address takes both the mode and the host from
  // haUtilGetConnInfo instead.
  mMateMode = strchr(mateHost, ':') != nullptr ? bkIPvModeV6 : bkIPvModeV4;
  char host[HA_HOST_NAME_LEN];
  host[0] = '\0';
  if (mateHost[0] == '\0') {
    // The mate listens where this one does, on the manager's loopback name.
    haUtilGetConnInfo(&mMateMode, host, nullptr, nullptr);
    mateHost = host;
  }
  snprintf(mMateHost, sizeof(mMateHost), "%s", mateHost);
  mMatePort = matePort;
  mPair = uTrue;
  mConnectMate();
  // A null connection means the request itself failed; a mate that is not yet listening is handled
  // by the retry options in mConnectMate.
  if (mMateConn == nullptr) {
    *err = std::string("cannot ask for a link to the mate at ") + mateHost + ":" + std::to_string(matePort);
    return uFalse;
  }
  return uTrue;
}

void HamgrServer::mConnectMate() {
  BkCTCPReqConnOpt opt;
  bkCTCPReqConnOptSetDefault(&opt);
  opt.mRetryNum = 0;    // until the mate answers
  opt.mRetryTout = 10;  // every 100 ms
  if (bkCTCPRequestConnection(mEntity, mMateMode, mMateHost, mMatePort, nullptr, 0, this, &opt, &mMateConn) !=
      bkRtn_SUCCESS)
    mMateConn = nullptr;
}

void HamgrServer::mToMate(const HaEvent& ev) {
  HaMsg msg;
  memset(&msg, 0, sizeof(msg));
  msg.mMsgID = haMsgID_NOTIFY;
  msg.u.mNotify = ev;
  // mTx is shared, so the message is copied into it right before this send.
  memcpy(mTx->mBody, &msg, sizeof(msg));
  if (bkCTCPConnSendTPKT(mMateConn, mTx, HA_MSG_LEN, uFalse) != bkRtn_SUCCESS) mPrint("MATE send failed");
}

void HamgrServer::mFromMate(const HaEvent& ev) {
  if (mShm == nullptr) return;
  // The mate's change is written to this segment and announced to local clients, but mToMate is
  // not called, so changes do not bounce between the two managers.
  if (ev.mType == haEventType_HA_STATUS_CHANGED) {
    const xVServerID vs = ev.u.mStatus.mVServerID;
    const HaStatus cur = ev.u.mStatus.mCurStatus;
    HaStatus old = haStatus_UNKNOWN;
    // The old status is read first so that the local event carries both the old and the new
    // status.
    if (mShm->mGetHaStatus(vs, &old) != uTrue || mShm->mSetHaStatus(vs, cur) != uTrue) {
      mPrint("MATE status %u: no such vserver here", vs);
      return;
    }
    HaEvent here;
    mStatusEvent(haEventType_HA_STATUS_CHANGED, vs, old, cur, &here);
    mNotify(here);
    mPrint("MATE status %u %s", vs, haStatus2Str(cur, nullptr));
  } else if (ev.mType == haEventType_MODE_CHANGED) {
    HaMode old = static_cast<HaMode>(0);
    mShm->mGetHaMode(&old);
    mShm->mSetHaMode(ev.u.mMode.mCurrMode);
    HaEvent here;
    memset(&here, 0, sizeof(here));
    here.mType = haEventType_MODE_CHANGED;
    here.u.mMode.mOldMode = old;
    here.u.mMode.mCurrMode = ev.u.mMode.mCurrMode;
    mNotify(here);
    mPrint("MATE mode %u", static_cast<unsigned>(ev.u.mMode.mCurrMode));
  } else {
    mPrint("MATE event %s ignored", haEventType2Str(ev.mType));
  }
}

void HamgrServer::mOnEvent(BkCTCPConn* conn, BkCTCPState state) {
  BkCTCPText text;
  // Mate link events are handled on their own. Any state other than CONNECTED or OVERFLOW counts
  // as the link lost, and a new connection is requested at once.
  if (mPair == uTrue && conn == mMateConn) {
    if (state == bkCTCPStateCONNECTED) {
      mMateUp = uTrue;
      mPrint("MATE up");
    } else if (state != bkCTCPStateOVERFLOW) {
      mPrint("MATE down %s", bkCTCPState2Str(state, &text));
      mMateUp = uFalse;
      mMateConn = nullptr;
      mConnectMate();
    }
    return;
  }
  mPrint("LINK %s", bkCTCPState2Str(state, &text));
  if (conn == mListener) {
    // The listener is forgotten on any state except LISTEN, CONNECTED or FDMAX; a restart command
    // then makes a new one.
    if (state != bkCTCPStateLISTEN && state != bkCTCPStateCONNECTED && state != bkCTCPStateFDMAX) mListener = nullptr;
    return;
  }
  if (state == bkCTCPStateCONNECTED) {
    // A new link starts unregistered, and mNotify skips it until its REGISTER arrives.
    mLinks.push_back({conn, uFalse, 0, uFalse});
    return;
  }
  // OVERFLOW keeps the link; any other state removes it from mLinks.
  if (state == bkCTCPStateOVERFLOW) return;
  for (size_t i = 0; i < mLinks.size(); ++i) {
    if (mLinks[i].mConn == conn) {
      mLinks.erase(mLinks.begin() + static_cast<long>(i));
      break;
    }
  }
}

void HamgrServer::mOnRead(BkCTCPConn* conn, char* buff, unsigned int len) {
  if (len < HA_PKT_LEN) {
    mPrint("BAD short packet len=%u", len);
    return;
  }
  HaMsg msg;
  // The message begins 4 bytes into the packet, after its header.
  memcpy(&msg, buff + 4, sizeof(msg));
  switch (static_cast<xi32>(msg.mMsgID)) {
    case haMsgID_REGISTER: {
      const IpcIDStruct& id = msg.u.mReg.mID.ipcid_s;
      for (Link& l : mLinks)
        if (l.mConn == conn) l = {conn, uTrue, id.mHostID, msg.u.mReg.mMonitor == uTrue ? uTrue : uFalse};
      mPrint("REGISTER HostID[%u] BlockID[%u] InstID[%u] monitor=%d", id.mHostID, id.mBlkID, id.mInstID,
             msg.u.mReg.mMonitor == uTrue ? 1 : 0);
      // A newly registered client is told at once every known status of its own host's vservers.
      mTellStatuses(conn, id.mHostID);
      break;
    }
    case haMsgID_SWITCHOVER:
    case haMsgID_SWITCHOVER_FORCE:
      mPrint("%s vclust=%u vserver=%u all=%d", msg.mMsgID == haMsgID_SWITCHOVER ? "SWITCHOVER" : "SWITCHOVER_FORCE",
             msg.u.mSwitch.mVClustID, msg.u.mSwitch.mVServerID, msg.u.mSwitch.mIsAll == uTrue ? 1 : 0);
      break;
    case haMsgID_CHANGE_MODE: mPrint("CHANGE_MODE %s", haModeCmd2Str(msg.u.mModeCmd)); break;
    case HAMGR_MSG_VIEW: mPrint("VIEW sent=%u", mSendView(conn)); break;
    case haMsgID_NOTIFY:
      // Only the mate sends notifications to a manager.
      if (mPair == uTrue) {
        mFromMate(msg.u.mNotify);
        break;
      }
      mPrint("MSG %s", haMsgID2Str(msg.mMsgID));
      break;
    default: mPrint("MSG %s", haMsgID2Str(msg.mMsgID)); break;
  }
}

xui32 HamgrServer::mSendView(BkCTCPConn* conn) {
  xui32 sent = 0;
  // Ids run from 1 below HA_SHM_MAX_ID8. Each existing vserver is sent as a MONITOR event whose
  // old and current status are both the present status.
  for (xui32 id = 1; mShm != nullptr && id < HA_SHM_MAX_ID8; ++id) {
    HaStatus sts = haStatus_UNKNOWN;
    HaEvent ev;
    if (mShm->mGetHaStatus(static_cast<xVServerID>(id), &sts) != uTrue ||
        !mStatusEvent(haEventType_MONITOR, static_cast<xVServerID>(id), sts, sts, &ev))
      continue;
    HaMsg msg;
    memset(&msg, 0, sizeof(msg));
    msg.mMsgID = haMsgID_NOTIFY;
    msg.u.mNotify = ev;
    memcpy(mTx->mBody, &msg, sizeof(msg));
    if (bkCTCPConnSendTPKT(conn, mTx, HA_MSG_LEN, uFalse) == bkRtn_SUCCESS) sent++;
  }
  return sent;
}

void HamgrServer::mTellStatuses(BkCTCPConn* conn, xHostID host) {
  for (xui32 id = 1; mShm != nullptr && id < HA_SHM_MAX_ID8; ++id) {
    HaVServer vs;
    // Only vservers of the registering host whose status is known are reported, each as a change
    // from UNKNOWN.
    if (mShm->mGetVServer(static_cast<xVServerID>(id), &vs) == nullptr || vs.mHostID != host ||
        vs.mStatus == haStatus_UNKNOWN)
      continue;
    HaEvent ev;
    if (!mStatusEvent(haEventType_HA_STATUS_CHANGED, vs.mID, haStatus_UNKNOWN, vs.mStatus, &ev)) continue;
    HaMsg msg;
    memset(&msg, 0, sizeof(msg));
    msg.mMsgID = haMsgID_NOTIFY;
    msg.u.mNotify = ev;
    memcpy(mTx->mBody, &msg, sizeof(msg));
    const bool sent = bkCTCPConnSendTPKT(conn, mTx, HA_MSG_LEN, uFalse) == bkRtn_SUCCESS;
    mPrint("TOLD %u %s%s", static_cast<unsigned>(vs.mID), haStatus2Str(vs.mStatus, nullptr),
           sent ? "" : " send failed");
  }
}

void HamgrServer::mCloseLinks() {
  for (const Link& l : mLinks) bkCTCPRequestDisConn(mEntity, l.mConn);
  mLinks.clear();
}

xui32 HamgrServer::mNotify(const HaEvent& ev) {
  HaMsg msg;
  memset(&msg, 0, sizeof(msg));
  msg.mMsgID = haMsgID_NOTIFY;
  msg.u.mNotify = ev;
  memcpy(mTx->mBody, &msg, sizeof(msg));
  // Two hosts: a server's status is its own host's processes' business.
  int host = -1;
  HaVServer vs;
  // In pair mode, a status change goes only to monitors and to clients of the vserver's host.
  // Every other event, and every event outside pair mode, goes to all registered links. For a
  // vserver on host 2, a non-monitor client registered as host 1 is skipped.
  if (mPair == uTrue && ev.mType == haEventType_HA_STATUS_CHANGED && mShm != nullptr &&
      mShm->mGetVServer(ev.u.mStatus.mVServerID, &vs) != nullptr)
    host = vs.mHostID;
  xui32 sent = 0;
  for (const Link& l : mLinks) {
    if (l.mRegistered != uTrue) continue;
    if (host >= 0 && l.mMonitor != uTrue && l.mHost != host) continue;
    if (bkCTCPConnSendTPKT(l.mConn, mTx, HA_MSG_LEN, uFalse) == bkRtn_SUCCESS) sent++;
  }
  return sent;
}

Boolean HamgrServer::mStatusEvent(HaEventType type, xVServerID vsID, HaStatus oldSts, HaStatus curSts, HaEvent* ev) {
  HaVServer vs;
  if (mShm == nullptr || mShm->mGetVServer(vsID, &vs) == nullptr) return uFalse;
  memset(ev, 0, sizeof(*ev));
  ev->mType = type;
  HaEventStatus& s = ev->u.mStatus;
  s.mVServerID = vs.mID;
  memcpy(s.mVServerName, vs.mName, sizeof(s.mVServerName));
  s.mOldStatus = oldSts;
  s.mCurStatus = curSts;
  s.mVClustID = vs.mVClustID;
  HaVClust vc;
  if (mShm->mGetVClust(vs.mVClustID, &vc) != nullptr) {
    memcpy(s.mVClustName, vc.mName, sizeof(s.mVClustName));
    memcpy(s.mVClustType, vc.mType, sizeof(s.mVClustType));
    // At most HA_MAX_VIP_PER_VCLUST entries of vc.mVIPID are read; VIPs that are not found are
    // skipped, so mVClustIpNum can be below n.
    const xui32 n = vc.mVIPNum < HA_MAX_VIP_PER_VCLUST ? vc.mVIPNum : HA_MAX_VIP_PER_VCLUST;
    for (xui32 i = 0; i < n; ++i) {
      HaVIP vip;
      if (mShm->mGetVIP(vc.mVIPID[i], &vip) == nullptr) continue;
      HaVClustIp& out = s.mVClustIp[s.mVClustIpNum++];
      out.mID = vip.mID;
      memcpy(&out.mIPvMode, &vip.mIPvMode, sizeof(out.mIPvMode));
      memcpy(out.mIP, vip.mIP, sizeof(out.mIP));
      memcpy(out.mName, vip.mName, sizeof(out.mName));
    }
  }
  return uTrue;
}

std::string HamgrServer::mNotifyCommand(const std::vector<std::string>& w) {
  HaEvent ev;
  memset(&ev, 0, sizeof(ev));
  // A missing kind becomes empty and falls through to the usage reply.
  const std::string kind = w.size() > 1 ? w[1] : "";
  if ((kind == "status" || kind == "monitor") && w.size() == 5) {
    xVServerID vs = 0;
    HaStatus oldSts, curSts;
    if (!parseVServer(w[2], &vs) || !parseStatus(w[3], &oldSts) || !parseStatus(w[4], &curSts))
      return "err bad arguments";
    // "status" gives HA_STATUS_CHANGED and "monitor" gives MONITOR; neither changes the segment,
    // both only notify.
    if (!mStatusEvent(kind == "status" ? haEventType_HA_STATUS_CHANGED : haEventType_MONITOR, vs, oldSts, curSts,
                      &ev))
      return "err no such vserver";
  } else if (kind == "if" && w.size() == 3) {
    ev.mType = haEventType_IP_INTERFACE_CHANGED;
    snprintf(ev.u.mIf.mIP, sizeof(ev.u.mIf.mIP), "%s", w[2].c_str());
  } else if (kind == "mgmt" && w.size() == 4 && (w[2] == "created" || w[2] == "deleted")) {
    xVServerID vs = 0;
    if (!parseVServer(w[3], &vs) || mShm == nullptr || mShm->mGetVServer(vs, &ev.u.mMgmt.mVServer) == nullptr)
      return "err no such vserver";
    ev.mType = haEventType_MANAGEMENT;
    ev.u.mMgmt.mAct = w[2] == "created" ? haAct_Created : haAct_Deleted;
  } else if (kind == "mode" && w.size() == 4) {
    // Both modes are parsed straight into the event; on an error the event is not sent.
    if (!parseMode(w[2], &ev.u.mMode.mOldMode) || !parseMode(w[3], &ev.u.mMode.mCurrMode)) return "err bad mode";
    ev.mType = haEventType_MODE_CHANGED;
  } else if (kind == "service" && w.size() == 3 && (w[2] == "connected" || w[2] == "closed")) {
    ev.mType = haEventType_SERVICE;
    ev.u.mConn.mState = w[2] == "connected" ? haConnState_CONNECTED : haConnState_CLOSED;
  } else if (kind == "type" && w.size() == 3) {
    unsigned long t = 0;
    if (!parseUnsigned(w[2], 0x7FFFFFFF, &t)) return "err bad type";
    // Sends an event of any numeric type whose body is all zero.
    ev.mType = static_cast<HaEventType>(t);
  } else {
    return "err usage: notify status|monitor|if|mgmt|mode|service|type ...";
  }
  // The reply counts the links that the event was sent to.
  return "ok " + std::to_string(mNotify(ev));
}

std::string HamgrServer::mCommand(const std::string& line) {
  std::istringstream is(line);
  std::vector<std::string> w;
  for (std::string t; is >> t;) w.push_back(t);
  if (w.empty()) return "err empty command";
  const std::string& verb = w[0];
  if (verb == "ping") return "ok";
  if (verb == "quit") {
    mQuit = uTrue;
    return "ok";
  }
  // Only registered links are counted.
  if (verb == "clients") {
    xui32 n = 0;
    for (const Link& l : mLinks) n += l.mRegistered == uTrue ? 1 : 0;
    return "ok " + std::to_string(n);
  }
  if (verb == "drop") {
    const size_t n = mLinks.size();
    mCloseLinks();
    return "ok " + std::to_string(n);
  }
  if (verb == "restart") {
    // Restart closes every link and the listener, then listens again on mPort with the existing
    // TCP entity.
    mCloseLinks();
    if (mListener != nullptr) bkCTCPRequestDisConn(mEntity, mListener);
    mListener = nullptr;
    std::string err;
    if (mEntity == nullptr || mStartListener(&err) != uTrue) return "err " + err;
    return "ok";
  }
  if (verb == "notify") return mNotifyCommand(w);
  if (verb == "mate") {
    if (mPair != uTrue) return "err not in pair mode";
    return mMateUp == uTrue ? "ok up" : "ok down";
  }
  // The commands below all use the segment.
  if (mShm == nullptr) return "err no segment";
  if (verb == "view" && w.size() == 1) {
    std::string a = "ok";
    for (xui32 id = 1; id < HA_SHM_MAX_ID8; ++id) {
      HaVServer vs;
      if (mShm->mGetVServer(static_cast<xVServerID>(id), &vs) == nullptr) continue;
      a += " " + std::to_string(id) + ":" + vs.mName + "=" + haStatus2Str(vs.mStatus, nullptr);
    }
    return a;
  }
  // In pair mode, status and mode changes are refused while the mate is down, so a change is never
  // made on only one host.
  if ((verb == "status" || verb == "mode") && mPair == uTrue && mMateUp != uTrue) return "err mate not linked";
  if (verb == "get" && w.size() == 2) {
    xVServerID vs = 0;
    HaStatus sts = haStatus_UNKNOWN;
    if (!parseVServer(w[1], &vs) || mShm->mGetHaStatus(vs, &sts) != uTrue) return "err no such vserver";
    return std::string("ok ") + haStatus2Str(sts, nullptr);
  }
  if (verb == "status" && w.size() == 3) {
    xVServerID vs = 0;
    HaStatus cur;
    if (!parseVServer(w[1], &vs) || !parseStatus(w[2], &cur)) return "err bad arguments";
    HaStatus old = haStatus_UNKNOWN;
    // The old status is read before the new one is set so that the event carries both.
    if (mShm->mGetHaStatus(vs, &old) != uTrue || mShm->mSetHaStatus(vs, cur) != uTrue) return "err no such vserver";
    HaEvent ev;
    mStatusEvent(haEventType_HA_STATUS_CHANGED, vs, old, cur, &ev);
    // The mate is told before local clients are notified.
    if (mPair == uTrue) mToMate(ev);
    return "ok " + std::to_string(mNotify(ev));
  }
  if (verb == "mode" && w.size() == 2) {
    HaMode cur;
    if (!parseMode(w[1], &cur)) return "err bad mode";
    HaMode old = static_cast<HaMode>(0);
    // The old mode is read before the new one is set; the event gets both.
    mShm->mGetHaMode(&old);
    mShm->mSetHaMode(cur);
    HaEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.mType = haEventType_MODE_CHANGED;
    ev.u.mMode.mOldMode = old;
    ev.u.mMode.mCurrMode = cur;
    if (mPair == uTrue) mToMate(ev);
    return "ok " + std::to_string(mNotify(ev));
  }
  return "err unknown command '" + verb + "'";
}
