// The client's link to the HA manager over real TPKT, with a raw socket in
// the manager's place: the exact bytes of REGISTER and of the requests,
// delivery of NOTIFY events to handlers, packets that are too short, and
// the order of events when the manager drops the link.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "HaTestUtil.h"

namespace {

using hatest::Site;
using scfgtest::LogCapture;

// What the handlers saw.
struct Seen {
  std::vector<std::string> mOrder;
  std::vector<HaEvent> mEvents;
  std::vector<void*> mPtrs;
  std::vector<int> mWhich;
  int mListenFd = -1;  // the manager's listening socket
  bkt::Fd mPeer;       // accepted inside the CONNECTED handler
  bool mRegisterFirst = false;
};
Seen g_seen;

void onService(HaEvent* ev) {
  const bool up = ev->u.mConn.mState == haConnState_CONNECTED;
  g_seen.mOrder.push_back(up ? "CONNECTED" : "CLOSED");
  g_seen.mPtrs.push_back(ev->mUserPtr);
  if (up && g_seen.mListenFd >= 0 && !g_seen.mPeer.ok()) {
    // The REGISTER is in the socket before the handler hears of the link.
    g_seen.mPeer = bkt::rawAccept(g_seen.mListenFd, 2000);
    char buf[HA_PKT_LEN];
    ssize_t n = recv(g_seen.mPeer.fd, buf, sizeof(buf), MSG_PEEK | MSG_DONTWAIT);
    xi32 id = 0;
    if (n == static_cast<ssize_t>(HA_PKT_LEN)) memcpy(&id, buf + 4, 4);
    g_seen.mRegisterFirst = id == haMsgID_REGISTER;
    if (g_seen.mRegisterFirst) g_seen.mOrder.push_back("REGISTER");
  }
}

void onEvent1(HaEvent* ev) {
  g_seen.mEvents.push_back(*ev);
  g_seen.mPtrs.push_back(ev->mUserPtr);
  g_seen.mWhich.push_back(1);
}

void onEvent2(HaEvent* ev) {
  g_seen.mEvents.push_back(*ev);
  g_seen.mPtrs.push_back(ev->mUserPtr);
  g_seen.mWhich.push_back(2);
}

// Reads exactly n bytes (or fails after 5 s).
std::string readExact(int fd, size_t n) {
  std::string out;
  const long long end = scfgtest::nowMs() + 5000;
  while (out.size() < n && scfgtest::nowMs() < end) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    ssize_t r = recv(fd, buf, n - out.size() < sizeof(buf) ? n - out.size() : sizeof(buf), 0);
    if (r <= 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  return out;
}

// A whole packet as the manager sends it: TPKT head with the length, then
// the message bytes.
std::string packet(const HaMsg& msg, size_t len = HA_PKT_LEN) {
  std::string p(len, '\0');
  p[0] = 3;
  p[2] = static_cast<char>((len >> 8) & 0xFF);
  p[3] = static_cast<char>(len & 0xFF);
  memcpy(&p[4], &msg, len - 4 < sizeof(msg) ? len - 4 : sizeof(msg));
  return p;
}

std::string wantPacket(const HaMsg& msg) { return packet(msg); }

HaMsg zeroMsg(HaMsgID id) {
  HaMsg m;
  memset(&m, 0, sizeof(m));
  m.mMsgID = id;
  return m;
}

class HaLink : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen();
    mListen = bkt::rawListen(hatest::managerFamily());
    ASSERT_TRUE(mListen.ok());
    g_seen.mListenFd = mListen.fd;
    ASSERT_TRUE(mSite.start(hatest::kQuerySite, bkt::portOf(mListen.fd)));
    // The segment, as the manager would keep it.
    mShm.reset(new HaShm(uTrue, mSite.mHaKey));
    ASSERT_EQ(mShm->mInitLoading(), uTrue);
    ASSERT_EQ(haOpen(bkTestMainWorld(), "TORQ", 1), haRtn_SUCCESS);
  }
  void TearDown() override {
    haClose();
    g_seen.mPeer.reset();
    g_seen.mListenFd = -1;
  }
  // Registers the SERVICE handler and waits until the link is up.
  void connect() {
    ASSERT_EQ(haRegEvent(haEventType_SERVICE, onService, &mUser), haRtn_SUCCESS);
    ASSERT_TRUE(hatest::runUntil([] { return !g_seen.mOrder.empty(); }));
    ASSERT_TRUE(g_seen.mPeer.ok());
  }
  std::string nextPacket() { return readExact(g_seen.mPeer.fd, HA_PKT_LEN); }
  void send(const std::string& bytes) { ASSERT_TRUE(bkt::writeAll(g_seen.mPeer.fd, bytes)); }

  int mUser = 0;
  int mOther = 0;
  bkt::Fd mListen;
  Site mSite;
  std::unique_ptr<HaShm> mShm;
};

TEST_F(HaLink, RegisterAndRequestsGoOutByteForByte) {
  connect();
  EXPECT_TRUE(g_seen.mRegisterFirst);
  ASSERT_EQ(g_seen.mOrder.size(), 2u);  // CONNECTED, then the REGISTER seen in it
  EXPECT_EQ(g_seen.mPtrs[0], &mUser);
  HaMsg reg = zeroMsg(haMsgID_REGISTER);
  reg.u.mReg.mID = ipcIDMake(1, 7, 1);
  std::string got = nextPacket();
  EXPECT_EQ(got, wantPacket(reg));
  EXPECT_EQ(got.substr(0, 4), std::string("\x03\x00\x02\xd4", 4));
  EXPECT_EQ(got.substr(4, 16), std::string("\x01\0\0\0\0\0\0\0\x01\x07\x01\0\0\0\0\0", 16));
  Boolean up = uFalse;
  EXPECT_EQ(haGetServiceState(&up), haRtn_SUCCESS);
  EXPECT_EQ(up, uTrue);

  // A MONITOR handler marks the REGISTER, which goes out again at once.
  ASSERT_EQ(haRegEvent(haEventType_MONITOR, onEvent1, &mUser), haRtn_SUCCESS);
  reg.u.mReg.mMonitor = uTrue;
  EXPECT_EQ(nextPacket(), wantPacket(reg));

  // Switch-over needs this host's server of the cluster exactly ACTIVE.
  ASSERT_EQ(mShm->mSetHaStatus(1, haStatus_ACTIVE), uTrue);
  ASSERT_EQ(haReqSwitchover(1, uFalse), haRtn_SUCCESS);
  HaMsg sw = zeroMsg(haMsgID_SWITCHOVER);
  sw.u.mSwitch.mVClustID = 1;
  sw.u.mSwitch.mVServerID = 1;
  EXPECT_EQ(nextPacket(), wantPacket(sw));
  ASSERT_EQ(haReqSwitchover(1, uTrue), haRtn_SUCCESS);
  sw.mMsgID = haMsgID_SWITCHOVER_FORCE;
  got = nextPacket();
  EXPECT_EQ(got, wantPacket(sw));
  EXPECT_EQ(got.substr(4, 14), std::string("\x04\0\0\0\0\0\0\0\0\0\0\0\x01\x01", 14));
  ASSERT_EQ(haReqSwitchoverAll(uTrue), haRtn_SUCCESS);
  HaMsg all = zeroMsg(haMsgID_SWITCHOVER_FORCE);
  all.u.mSwitch.mIsAll = uTrue;
  EXPECT_EQ(nextPacket(), wantPacket(all));

  ASSERT_EQ(mShm->mSetHaMode(haMode_Running), uTrue);
  ASSERT_EQ(haReqChgMode(haModeCmd_Lock), haRtn_SUCCESS);
  HaMsg mode = zeroMsg(haMsgID_CHANGE_MODE);
  mode.u.mModeCmd = haModeCmd_Lock;
  got = nextPacket();
  EXPECT_EQ(got, wantPacket(mode));
  EXPECT_EQ(got.substr(4, 12), std::string("\x05\0\0\0\0\0\0\0\x01\0\0\0", 12));

  // Refused locally: nothing goes out.
  LogCapture log(L_MIN, LIBHA);
  EXPECT_EQ(haReqChgMode(haModeCmd_UnLock), haRtn_OTHER_STATUS);
  EXPECT_TRUE(log.has("<haReqChgMode> : haModeCmd_UnLock is invalid in mode(haMode_Running)"));
  EXPECT_EQ(haReqChgMode(static_cast<HaModeCmd>(5)), haRtn_BADVAL);
  ASSERT_EQ(mShm->mSetHaStatus(1, haStatus_ACT_ALONE), uTrue);
  EXPECT_EQ(haReqSwitchover(1, uTrue), haRtn_OTHER_STATUS);
  EXPECT_TRUE(log.has("haReqSwitchOver : vcluster(1) vserver(1) is not ACTIVE. ACT_ALONE"));
  EXPECT_EQ(haReqSwitchover(3, uTrue), haRtn_BADARG);  // no server of cluster 3 on this host
  EXPECT_TRUE(log.has("haReqSwitchOver : get local vserver for vcluster[3} fail"));
  char b;
  EXPECT_LT(recv(g_seen.mPeer.fd, &b, 1, MSG_DONTWAIT), 0);
}

TEST_F(HaLink, NotifyReachesItsHandlerWithTheRegistrationsUserPointer) {
  connect();
  nextPacket();  // REGISTER
  ASSERT_EQ(haRegEvent(haEventType_HA_STATUS_CHANGED, onEvent1, &mUser), haRtn_SUCCESS);
  HaMsg n = zeroMsg(haMsgID_NOTIFY);
  n.u.mNotify.mType = haEventType_HA_STATUS_CHANGED;
  n.u.mNotify.mUserPtr = reinterpret_cast<void*>(0x1234);  // no meaning on the wire
  HaEventStatus& s = n.u.mNotify.u.mStatus;
  s.mVServerID = 2;
  strcpy(s.mVServerName, "vs-b");
  s.mOldStatus = haStatus_STANDBY;
  s.mCurStatus = haStatus_ACTIVE;
  s.mVClustID = 1;
  s.mVClustIpNum = 1000;  // beyond the four entries
  memset(s.mVClustType, 'T', sizeof(s.mVClustType));  // no NUL
  strcpy(s.mVClustIp[0].mIP, "10.0.0.1");
  send(packet(n));
  ASSERT_TRUE(hatest::runUntil([] { return g_seen.mEvents.size() == 1; }));
  EXPECT_EQ(g_seen.mWhich[0], 1);
  EXPECT_EQ(g_seen.mPtrs.back(), &mUser);
  const HaEventStatus& got = g_seen.mEvents[0].u.mStatus;
  EXPECT_EQ(got.mVServerID, 2);
  EXPECT_STREQ(got.mVServerName, "vs-b");
  EXPECT_EQ(got.mCurStatus, haStatus_ACTIVE);
  EXPECT_EQ(got.mVClustIpNum, 4u);
  EXPECT_EQ(strlen(got.mVClustType), 63u);

  // A second registration of the type replaces the handler and keeps the
  // first user pointer; unregistered types and other messages are dropped.
  ASSERT_EQ(haRegEvent(haEventType_HA_STATUS_CHANGED, onEvent2, &mOther), haRtn_SUCCESS);
  LogCapture log(L_DEB3 | L_INFO | L_CRIT, LIBHA | APP);
  HaMsg other = zeroMsg(haMsgID_NOTIFY);
  other.u.mNotify.mType = haEventType_IP_INTERFACE_CHANGED;
  send(packet(other));
  send(packet(zeroMsg(haMsgID_SWITCHOVER)));
  send(packet(n));
  ASSERT_TRUE(hatest::runUntil([] { return g_seen.mEvents.size() == 2; }));
  EXPECT_EQ(g_seen.mWhich[1], 2);
  EXPECT_EQ(g_seen.mPtrs.back(), &mUser);
  EXPECT_TRUE(log.has("Event[IP_INTERFACE_CHANGED] is not registered"));
  EXPECT_TRUE(log.has("this message[SWITCHOVER] is not implemented"));
  EXPECT_TRUE(log.has("<mCallback> : HA EVENT\ntype[HA_STATUS_CHANGED] VServer[2:vs-b] status[STANDBY => ACTIVE]"));
  EXPECT_TRUE(log.has("VCIP[10.0.0.1:::]"));
}

// Packets shorter than a message are dropped whole (under the sanitizers no
// byte past them is read); the link goes on.
TEST_F(HaLink, ShortPacketsAreDropped) {
  connect();
  nextPacket();
  ASSERT_EQ(haRegEvent(haEventType_MODE_CHANGED, onEvent1, &mUser), haRtn_SUCCESS);
  HaMsg n = zeroMsg(haMsgID_NOTIFY);
  n.u.mNotify.mType = haEventType_MODE_CHANGED;
  n.u.mNotify.u.mMode.mOldMode = haMode_Running;
  n.u.mNotify.u.mMode.mCurrMode = haMode_Dormant;
  LogCapture log(L_MIN, LIBHA);
  for (size_t len : {4u, 5u, 8u, 12u, 20u, 40u, 723u}) send(packet(n, len));
  send(packet(n));
  ASSERT_TRUE(hatest::runUntil([] { return g_seen.mEvents.size() == 1; }));
  EXPECT_EQ(g_seen.mEvents[0].u.mMode.mCurrMode, haMode_Dormant);
  EXPECT_EQ(log.count("haCTCPHandleRead : short packet len("), 7);
  EXPECT_TRUE(log.has("short packet len(723) < 724. dropped"));
  Boolean up = uFalse;
  EXPECT_EQ(haGetServiceState(&up), haRtn_SUCCESS);
  EXPECT_EQ(up, uTrue);
}

// The manager drops the link: SERVICE CLOSED, then (on the new connection)
// the REGISTER, then SERVICE CONNECTED.
TEST_F(HaLink, AfterADropClosedRegisterConnectedInOrder) {
  connect();
  nextPacket();
  g_seen.mPeer.reset();  // the manager closes
  ASSERT_TRUE(hatest::runUntil([] { return g_seen.mOrder.size() >= 5; }));
  const std::vector<std::string> want = {"CONNECTED", "REGISTER", "CLOSED", "CONNECTED", "REGISTER"};
  EXPECT_EQ(g_seen.mOrder, want);
  for (void* p : g_seen.mPtrs) EXPECT_EQ(p, &mUser);
  HaMsg reg = zeroMsg(haMsgID_REGISTER);
  reg.u.mReg.mID = ipcIDMake(1, 7, 1);
  EXPECT_EQ(nextPacket(), wantPacket(reg));
}

TEST_F(HaLink, RequestsWithoutALinkAndTheHandlerTable) {
  LogCapture log(L_MIN | L_DEB0, LIBHA);
  // Not started yet: no connection to send on.
  EXPECT_EQ(haReqSwitchoverAll(uFalse), haRtn_NOTCONN);
  EXPECT_TRUE(log.has("mSend : I have no client connection"));
  Boolean up = uTrue;
  EXPECT_EQ(haGetServiceState(&up), haRtn_SUCCESS);
  EXPECT_EQ(up, uFalse);
  EXPECT_EQ(haRegEvent(haEventType_SERVICE, nullptr, &mUser), haRtn_BADARG);
  EXPECT_EQ(haGetServiceState(nullptr), haRtn_BADARG);

  // Six types take six of the seven slots; an eighth grows the table by one.
  const HaEventType types[] = {haEventType_HA_STATUS_CHANGED, haEventType_IP_INTERFACE_CHANGED,
                               haEventType_MANAGEMENT,        haEventType_SERVICE,
                               haEventType_MONITOR,           haEventType_MODE_CHANGED};
  for (HaEventType t : types) ASSERT_EQ(haRegEvent(t, onEvent1, &mUser), haRtn_SUCCESS);
  HaMsgArray* table = g_HaEntity->mMsgArray;
  EXPECT_EQ(table->mMaxEleNum, 7u);
  EXPECT_EQ(table->mHoldNum, 6u);
  ASSERT_EQ(haRegEvent(haEventType_SERVICE, onEvent2, &mOther), haRtn_SUCCESS);
  EXPECT_TRUE(log.has("mRegEvent : event[SERVICE] update handle["));
  EXPECT_EQ(table->mHoldNum, 6u);
  ASSERT_EQ(haRegEvent(static_cast<HaEventType>(20), onEvent1, &mUser), haRtn_SUCCESS);
  ASSERT_EQ(haRegEvent(static_cast<HaEventType>(21), onEvent1, &mUser), haRtn_SUCCESS);
  EXPECT_EQ(table->mMaxEleNum, 8u);
  EXPECT_TRUE(log.has("HaMsgArrayGrow : (7) = > (8)"));
}

}  // namespace
