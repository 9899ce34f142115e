// A byte stream from the HA manager on the process's HA client: the
// client's own link engine (TPKT framing, made by the client's mInitCTCP)
// cuts the stream and hands each packet to the client's read callback,
// which delivers the event of a NOTIFY to the handler registered for its
// type. The handlers are registered as the process registers them
// (HA_STATUS_CHANGED and SERVICE, the frame as user pointer) and run the
// process's bcmHaEventHandler on the application's frame of FuzzApp: a
// status change of the served cluster reloads the framework's parameters,
// takes the decision of the handler's table and runs the application's
// switch-over work on the contexts of the input.
//
// Input: byte 0 the state of the input's contexts (FuzzApp.h), byte 1 that
// of its bindings (sBindings: what the switch-over does with registrations
// turns on it), then the cut rule (FuzzStream.h), then the stream. The link
// comes up before the stream (CONNECTED: the client sends its REGISTER and
// raises SERVICE CONNECTED) and goes down with the manager's close (SERVICE
// CLOSED).
//
// Checked for every input:
//   - a packet the engine delivers reaches a handler exactly once when it is
//     a whole NOTIFY (724 bytes or more) of a registered type, and otherwise
//     not at all; the event handed over carries the packet's type and body
//     (for a status change its server, statuses and cluster) and the
//     registration's user pointer; its texts end within their fields and
//     its VIP count stays within its array;
//   - the link coming up: the client takes the connection and raises one
//     SERVICE CONNECTED; it goes down once;
//   - after each status change the cluster's stored status is what the
//     handler's table gives (BcmMainHa.cpp: the event's old and new status
//     decide; otherwise the stored one stays).
//
// What an input starts ends with it: the contexts, transactions, timers and
// messages (FuzzApp), the cluster's stored status (ACTIVE again, as the
// frame starts) and the SIP stack's HA status of the cluster. When its link
// goes down the client would ask at once for a new connection to the HA
// manager of this host, which a target must not reach: the target meets
// the close as the client does but without that request (sEvent), and the
// link stays down (the client's LOST state) until the next input.
//
// The client is made without a site: its constructor of the process's
// block, which stops where the configuration cannot be opened (the frame
// points the store where none is), before the HA segment: the link never
// reads it, and a replay runs beside sites and tests on the host, which
// take that segment's key (its default 12289). Its handler table is made
// where that constructor stopped before it, the world and the frame's
// identity set as haOpen sets them, then its link engine. It is not the
// process's g_HaEntity, so the frame's topology queries keep failing as in
// a process without a site.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BcmMain.h"
#include "BcmUtilConv.h"
#include "FuzzApp.h"
#include "FuzzFrame.h"
#include "FuzzStream.h"
#include "FuzzTargets.h"
#include "FuzzWorld.h"
#include "HaEntity.h"
#include "SipApi.h"
#include "SipHa.h"

namespace {

// The message in a packet as the engine delivers it, after the TPKT head.
constexpr size_t kIdAt = 4;
static_assert(kIdAt + sizeof(HaMsg) == HA_PKT_LEN, "a whole packet holds one message");

struct Link {
  FuzzApp* mApp = nullptr;
  HaEntity* mClient = nullptr;
  BkCTCPHandleRead mClientRead = nullptr;    // the client's own callbacks
  BkCTCPHandleEvent mClientEvent = nullptr;
  SipEntity* mSip = nullptr;                 // the stack the switch-over drives
  SipHaStatus mSipStatus = sipHaStatus_Init;  // its status of the cluster at set-up
  // Per input: events handed to a handler, and those the link raised itself.
  std::vector<HaEvent> mSeen;
  int mUp = 0, mDown = 0;
};

Link* g_link = nullptr;

void sFail(const char* what) {
  fprintf(stderr, "ha_msg: %s\n", what);
  abort();
}

// The bindings of the input, as byte 1 gives them: bit 0 the binding is
// registered (its AOR, contact, expiry and P-Associated-URI set); bit 1 it
// is a VDN registration, whose "reg" subscription a take-over starts again
// when it has none; bit 2 the input's subscription is the binding's; bit 3 a
// second registered binding of the same AOR and contact, which the take-over
// finds as a duplicate (bit 6: the first one registered before it, else
// after); bit 4 the load distributor was told of the registration, which an
// unregistered binding withdraws; bit 5 the AOR is one of its
// P-Associated-URIs; bit 7 no expiry (a restored binding gets a refresh
// window).
void sBindings(uint8_t bits, const FuzzContexts& c) {
  static const char kAor[] = "sip:alice@ims.example.com";
  static const char kContact[] = "sip:alice@192.0.2.7:5070";
  BcmPBindCTX_* b = c.mBind;
  BcmPBindCTX_* pair[2] = {b, (bits & 0x08) != 0 ? fuzzAppBinding() : nullptr};
  for (int i = 0; i < 2 && pair[i] != nullptr; ++i) {
    BcmPBindCTX_* x = pair[i];
    snprintf(x->mAor, sizeof(x->mAor), "%s", kAor);
    snprintf(x->mCanContact, sizeof(x->mCanContact), "%s", kContact);
    snprintf(x->mContact, sizeof(x->mContact), "<%s>", kContact);
    bcmUtilSetSipAddress(&x->mUEAddr, "192.0.2.7", 5070, ipVer_v4);
    bcmUtilSetSipAddress(&x->mRmtAddr, "192.0.2.7", 5070, ipVer_v4);
    x->mExpires = (bits & 0x80) != 0 ? 0 : 600;
    x->mPAssocURICnt = 1;
    snprintf(x->mPAssocURI[0], sizeof(x->mPAssocURI[0]), "%s", (bits & 0x20) != 0 ? kAor : "tel:+15550100");
    x->mFlags.mAorInAssocURI = (bits & 0x20) != 0 ? 1 : 0;
    x->mFlags.mRegistered = i == 1 || (bits & 0x01) != 0 ? 1 : 0;
    x->mBindTime.mInitRegiTime.tv_sec = ((bits & 0x40) != 0) == (i == 0) ? 100 : 200;
  }
  b->mFlags.mIsVDNRegi = (bits & 0x02) != 0 ? 1 : 0;
  b->mFlags.mNotiReg2Sld = (bits & 0x10) != 0 ? 1 : 0;
  if ((bits & 0x04) != 0) {
    c.mSubs->mUserBindId = b->mBindId;
    b->mSubsCtxId = c.mSubs->mBcsm.mCtxId;
  }
}

bool sIsActive(HaStatus s) { return s == haStatus_ACTIVE || s == haStatus_ACT_ALONE; }

bool sEnds(const char* text, size_t width) { return strnlen(text, width) < width; }

// The handler as the process registers it, watched.
void sHandler(HaEvent* ev) {
  Link* l = g_link;
  l->mSeen.push_back(*ev);
  if (ev->mUserPtr != l->mApp->f) sFail("an event without the registration's user pointer");
  if (ev->mType != haEventType_HA_STATUS_CHANGED) {
    bcmHaEventHandler(ev);
    return;
  }
  const HaEventStatus& s = ev->u.mStatus;
  if (!sEnds(s.mVServerName, HA_NAME_LEN) || !sEnds(s.mVClustName, HA_NAME_LEN) ||
      !sEnds(s.mVClustType, HA_NAME_LEN) || s.mVClustIpNum > HA_MAX_VIP_PER_VCLUST)
    sFail("a status event with an open text or a VIP count beyond its array");
  for (const HaVClustIp& ip : s.mVClustIp)
    if (!sEnds(ip.mIP, HA_IP_LEN) || !sEnds(ip.mName, HA_NAME_LEN)) sFail("a VIP with an open text");
  BcmClustInfo* c = l->mApp->f->mGetClustInfo(s.mVClustID);
  HaStatus want = c != nullptr ? c->mHaStatus : haStatus_UNKNOWN;
  const bool now = sIsActive(s.mCurStatus), before = sIsActive(s.mOldStatus);
  if ((now && !before) || (!now && (before || s.mOldStatus == haStatus_UNKNOWN))) want = s.mCurStatus;
  const xVClustID vc = s.mVClustID;
  bcmHaEventHandler(ev);
  c = l->mApp->f->mGetClustInfo(vc);
  if (c != nullptr && c->mHaStatus != want) sFail("the stored status is not the table's");
}

// A packet as the engine delivers it, to the client's read callback.
void sRead(BkCTCPEntity* entity, BkCTCPConn* conn, char* buff, unsigned int len) {
  Link* l = g_link;
  const size_t before = l->mSeen.size();
  l->mClientRead(entity, conn, buff, len);
  const size_t calls = l->mSeen.size() - before;
  HaMsg msg;
  memset(&msg, 0, sizeof(msg));
  bool delivered = false;
  if (len >= HA_PKT_LEN) {
    memcpy(&msg, buff + kIdAt, sizeof(msg));
    delivered = msg.mMsgID == haMsgID_NOTIFY &&
                (msg.u.mNotify.mType == haEventType_HA_STATUS_CHANGED || msg.u.mNotify.mType == haEventType_SERVICE);
  }
  if (calls != (delivered ? 1u : 0u)) sFail(delivered ? "a NOTIFY missed its handler" : "a packet reached a handler");
  if (!delivered) return;
  const HaEvent& got = l->mSeen[before];
  const HaEvent& sent = msg.u.mNotify;
  if (got.mType != sent.mType) sFail("an event of another type");
  if (got.mType == haEventType_SERVICE && got.u.mConn.mState != sent.u.mConn.mState) sFail("another service state");
  if (got.mType == haEventType_HA_STATUS_CHANGED) {
    const HaEventStatus &g = got.u.mStatus, &s = sent.u.mStatus;
    if (g.mVServerID != s.mVServerID || g.mCurStatus != s.mCurStatus || g.mOldStatus != s.mOldStatus ||
        g.mVClustID != s.mVClustID || memcmp(g.mVServerName, s.mVServerName, HA_NAME_LEN - 1) != 0)
      sFail("a status event other than the packet's");
  }
}

// The link's events. CONNECTED goes to the client's own callback, which
// sends its REGISTER and raises SERVICE CONNECTED. A closing state is met
// as the client meets it, its connection forgotten and SERVICE CLOSED
// raised through its delivery, but not by the client's own callback: that
// asks at once for a new connection to the HA manager of this host, which
// resolves the manager's names (a DNS query where "localhost6" is not in
// the hosts file) and connects to it, neither of which a target may do. The
// link then stays down until the next input, as the client's does when its
// request is refused.
void sEvent(BkCTCPEntity* entity, BkCTCPConn* conn, BkCTCPState state) {
  Link* l = g_link;
  HaEntity* e = l->mClient;
  const size_t before = l->mSeen.size();
  switch (state) {
    case bkCTCPStateCLOSE:
    case bkCTCPStateABORT:
    case bkCTCPStateCANCEL:
    case bkCTCPStateFDMAX:
    case bkCTCPStateRSVD:
    case bkCTCPStateBADDATA: {
      ++l->mDown;
      e->mClient = nullptr;
      HaEvent ev;
      memset(&ev, 0, sizeof(ev));
      ev.mType = haEventType_SERVICE;
      ev.u.mConn.mState = haConnState_CLOSED;
      e->mCallback(&ev);
      return;
    }
    default: break;
  }
  l->mClientEvent(entity, conn, state);
  if (state != bkCTCPStateCONNECTED) {
    if (l->mSeen.size() != before) sFail("an event raised by a link event that changes nothing");
    return;
  }
  ++l->mUp;
  if (e->mClient != conn || l->mSeen.size() != before + 1 || l->mSeen.back().mType != haEventType_SERVICE ||
      l->mSeen.back().u.mConn.mState != haConnState_CONNECTED)
    sFail("the link came up without SERVICE CONNECTED on its connection");
}

Link* sLink() {
  if (g_link != nullptr) return g_link;
  Link* l = new Link();
  l->mApp = fuzzApp();
  BcmMain* f = l->mApp->f;
  HaEntity* e = new HaEntity(fuzzWorld(), f->mBlkName, f->mInstID);
  if (e->mShmManager != nullptr) sFail("the HA client opened the HA segment");
  if (e->mMsgArray == nullptr)
    e->mMsgArray = new HaMsgArray(HA_MSG_ARRAY_INIT, HA_MSG_ARRAY_GROW, nullptr, nullptr, haMsgArrayGrowFn);
  e->mWorld = fuzzWorld();
  e->mMyIpcID = f->mMyIpcID;
  if (e->mMsgArray->mIsValid != uTrue || e->mInitCTCP() != uTrue) sFail("no HA client");
  for (HaEventType t : {haEventType_HA_STATUS_CHANGED, haEventType_SERVICE})
    if (e->mRegEvent(t, sHandler, f) != uTrue) sFail("a handler refused");
  l->mClient = e;
  BkCTCPEntity* ent = e->mCTCPEntity;
  l->mClientRead = ent->mHandleRead;
  l->mClientEvent = ent->mHandleEvent;
  ent->mHandleRead = sRead;
  ent->mHandleEvent = sEvent;
  l->mSip = getSipEntity();
  if (l->mSip != nullptr) (void)sipGetHaStatus(l->mSip, kFuzzClust, &l->mSipStatus);
  g_link = l;
  // The first status that is active reloads the framework's parameters from
  // their defaults (no segment holds others): done here once, so that every
  // input starts with them reloaded.
  HaEvent ev;
  memset(&ev, 0, sizeof(ev));
  ev.mType = haEventType_HA_STATUS_CHANGED;
  ev.u.mStatus.mVClustID = kFuzzClust;
  ev.u.mStatus.mOldStatus = haStatus_ACTIVE;
  ev.u.mStatus.mCurStatus = haStatus_ACTIVE;
  ev.mUserPtr = f;
  bcmHaEventHandler(&ev);
  return l;
}

}  // namespace

int fuzzOne_ha_msg(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t state = data[0], bindings = data[1];
  data += 2;
  size -= 2;
  FuzzStreamCuts cuts;
  if (!fuzzStreamCuts(&data, &size, &cuts)) return 0;
  Link* l = sLink();
  sBindings(bindings, fuzzAppBegin(state));
  l->mSeen.clear();
  l->mUp = l->mDown = 0;
  (void)fuzzStreamFeed(l->mClient->mCTCPEntity, bkCTCPChoiceClient, data, size, cuts);
  if (l->mUp != 1 || l->mDown != 1) sFail("the link did not come up and go down once");
  // What the status changes started.
  BcmClustInfo* c = l->mApp->f->mGetClustInfo(kFuzzClust);
  if (c != nullptr) c->mHaStatus = haStatus_ACTIVE;
  if (l->mSip != nullptr) (void)sipSetHaStatus(l->mSip, kFuzzClust, l->mSipStatus);
  fuzzAppEnd();
  return 0;
}
