// Helpers of the IPC tests: a test site (plsm with a topology of the test's
// own and its own IPC segment key, optionally icsm formatting that segment in
// another process), an application entity shell with relay connections, and
// the site topology shared by the decision tests.
#ifndef IPCTESTUTIL_H
#define IPCTESTUTIL_H

#include <netinet/in.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "Ipc.h"
#include "IpcConfig.h"
#include "IpcEntity.h"
#include "IpcShm.h"
#include "PlsmTopo.h"
#include "Scfg.h"
#include "HaTestUtil.h"
#include "ScfgTestUtil.h"
#include "ShmTestUtil.h"

namespace ipctest {

// Two consecutive free ports (a port base for two instances); 0 if none.
inline unsigned short portPair() {
  for (int i = 0; i < 50; ++i) {
    unsigned short p = bkt::freePort();
    bkt::Fd s(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<unsigned short>(p + 1));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (p < 65000 && bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) return p;
  }
  return 0;
}

// One host on 127.0.0.1 (IPC address 127.0.0.2): the manager on port sm,
// two relays from port rd and two TORQ instances from port app.
inline std::string oneHostSiteTopo(unsigned short sm, unsigned short rd, unsigned short app) {
  return "host 1 @local subsys=1\n"
         "subsys 1 CSCF blocks=7\n"
         "block 1 ICSM maxinst=1 ports=" + std::to_string(sm) + "\n"
         "block 2 ICRD maxinst=2 portbase=" + std::to_string(rd) + "\n"
         "block 7 TORQ maxinst=2 portbase=" + std::to_string(app) + "\n"
         "inst 1 1 0\ninst 1 2 0\ninst 1 2 1\ninst 1 7 0\ninst 1 7 1\n"
         "linkset 1 ipc-h1 1 0x4 127.0.0.2\n";
}

using ToolProc = scfgtest::ToolProc;

// Host 1 is this machine, host 2 a peer, host 3 a second peer. ICSM and
// ICRD (3 relay channels) run on every host; TORQ (block 7) has 3 instances
// on hosts 1 and 2; QMIM (block 9) has 4 instances on host 1; NRSH (block
// 12) 1 instance on host 3. Virtual servers: 1 (host 1) and 2 (host 2) form
// cluster 1; 3 (host 3) forms cluster 2 alone; 4 (host 2) and 5 (host 3)
// form cluster 3.
constexpr const char* kSite =
    "host 1 @local subsys=1,2\n"
    "host 2 peer subsys=1\n"
    "host 3 peer3 subsys=2\n"
    "subsys 1 CSCF blocks=7,9\n"
    "subsys 2 NRS blocks=12\n"
    "block 1 ICSM maxinst=1 ports=31000\n"
    "block 2 ICRD maxinst=3 portbase=31010\n"
    "block 7 TORQ maxinst=3 portbase=31100\n"
    "block 9 QMIM maxinst=4 portbase=31200\n"
    "block 12 NRSH maxinst=1 ports=31300\n"
    "inst 1 1 0\ninst 1 2 0\ninst 1 2 1\ninst 1 2 2\n"
    "inst 2 1 0\ninst 2 2 0\ninst 2 2 1\ninst 2 2 2\n"
    "inst 3 1 0\ninst 3 2 0\ninst 3 2 1\ninst 3 2 2\n"
    "inst 1 7 0\ninst 1 7 1\ninst 1 7 2\n"
    "inst 2 7 0\ninst 2 7 1\ninst 2 7 2\n"
    "inst 1 9 0\ninst 1 9 1\ninst 1 9 2\ninst 1 9 3\n"
    "inst 3 12 0\n"
    "linkset 1 ipc-h1 1 0x4 127.0.0.1\n"
    "linkset 2 ipc-h2 2 0x4 127.0.0.2\n"
    "linkset 3 ipc-h3 3 0x6 ::1 ipv=6\n"
    "vserver 1 vs-a 1 subsys=1\n"
    "vserver 2 vs-b 2 subsys=1\n"
    "vserver 3 vs-c 3 subsys=2\n"
    "vserver 4 vs-d 2 subsys=1\n"
    "vserver 5 vs-e 3 subsys=2\n"
    "vcluster 1 vc-cscf type=ACT_STBY vservers=1,2\n"
    "vcluster 2 vc-nrs type=ACT_STBY vservers=3\n"
    "vcluster 3 vc-pair type=ACT_STBY vservers=4,5\n";

// A site: plsm with the topology plus "IPC_SHMKEY" (a key of the test's
// own), the HA segment key and HA_PORT (hatest::Site), the store attached in
// this process; hamgr and icsm can be started on it. Everything is removed
// again.
class Site {
 public:
  Site() : mIpcKey(mHa.mHaKeys.mNew()) {}
  ~Site() { stop(); }
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  bool start(const std::string& topo) {
    return mHa.start(topo + "\nshmkey IPC_SHMKEY " + std::to_string(mIpcKey) + "\n");
  }
  // The process's one topology source (made at its first use, then kept)
  // reads the store and the HA segment attached now; an earlier site's stop
  // closed HA, so the source opens it again once this site's manager has
  // made the segment. In a process of its own that is the first use.
  bool startHamgr() { return mHa.startHamgr() && ipcUtilConfig()->Open() == uTrue; }
  bool startIcsm() {
    return mIcsm.start(ICSM_PATH, {"-f", mHa.mTopo, "-k", std::to_string(mHa.mKeys.plsm()), "--shm-only"},
                       "icsm ready");
  }
  // icsm with its network role (manager port, handshakes, -6/-15 answers).
  bool startIcsmNet() {
    return mIcsm.start(ICSM_PATH, {"-f", mHa.mTopo, "-k", std::to_string(mHa.mKeys.plsm())}, "icsm ready");
  }
  void stop() {
    mIcsm.stop();
    mHa.stop();
  }
  const std::string& topoPath() const { return mHa.mTopo; }

  hatest::Site mHa;
  ToolProc mIcsm;
  key_t mIpcKey;
};

// An application entity shell of host 1, block 7 (TORQ) instance 0, with
// the relay block 2 and `channels` relay connections in mRdmConnArray,
// all CONNECTED. The caller attaches mShm.
class AppEntity {
 public:
  explicit AppEntity(xui32 channels, xHostID host = 1, xBlockID blk = 7, xInstID inst = 0)
      : mRdm(channels > 0 ? channels : 1, 1), mApp(16, 16), mConns(channels) {
    mEntity.mChoice = IpcEntityChoice_App;
    mEntity.mMyPhID.mHostID = host;
    mEntity.mMyPhID.mBlkID = blk;
    mEntity.mMyPhID.mInstID = inst;
    mEntity.mBlkIdIPCRDM = 2;
    mEntity.mBlkIdIPCSM = 1;
    mEntity.mRdmConnMaxNum = static_cast<xui16>(channels);
    mEntity.mRdmConnArray = &mRdm;
    mEntity.mAppConnArray = &mApp;
    for (xui32 c = 0; c < channels; ++c) {
      IpcConn& conn = mConns[c];
      conn.mEntity = &mEntity;
      conn.mPhID.mHostID = host;
      conn.mPhID.mBlkID = 2;
      conn.mPhID.mInstID = static_cast<xui8>(c);
      conn.mPrimitive.mWith = IpcConnWith_IPCRDM;
      conn.mPrimitive.mState = IpcConnState_CONNECTED;
      IpcConn* p = &conn;
      mRdm.mISet(&p, c, nullptr, uTrue);
      conn.mArrayID = static_cast<xi32>(c);
    }
  }
  ~AppEntity() { delete mEntity.mShm; }
  void attach() { mEntity.mShm = new IpcShm(&mEntity); }

  IpcEntity mEntity;
  IpcConnPtrArray mRdm;
  IpcConnPtrArray mApp;
  std::vector<IpcConn> mConns;
  IpcConn mLoop;
};

// The topology variables of both environment sources for a site topology
// (the parity helper): clusters, servers (blocks gathered from their
// subsystems, as the store source gathers them), hosts with their block
// lists, VIPs, link sets in the HA layout ("LS_" with type letters), blocks
// with three fields ("B_" id, port of instance 0, instance maximum) and the
// parameters ("P_").
inline std::vector<std::pair<std::string, std::string>> envOfTopo(const PlsmTopo& topo) {
  std::vector<std::pair<std::string, std::string>> env;
  auto list = [&](const char* var, const std::vector<std::string>& names) {
    std::string v;
    for (const std::string& n : names) v += (v.empty() ? "" : " ") + n;
    env.push_back({var, v});
  };
  auto ids = [](const auto* l, xui32 n) {
    std::string v = std::to_string(n);
    for (xui32 i = 0; i < n; ++i) v += " " + std::to_string(static_cast<unsigned>(l[i]));
    return v;
  };
  std::vector<std::string> names;
  for (const VClusInfo& c : topo.mVClus) {
    names.push_back(c.mName);
    env.push_back({std::string("C_") + c.mName, std::to_string(c.mID) + " " + (c.mType[0] ? c.mType : "-") + " " +
                                                     ids(c.mVServIDList.mList, c.mVServIDList.mCnt)});
  }
  list("X_CLUST_L", names);
  names.clear();
  for (const VServInfo& vs : topo.mVServs) {
    std::vector<xBlockID> blocks;
    for (xui32 i = 0; i < vs.mSubsysIDList.mCnt; ++i)
      for (const SubsysInfo& sub : topo.mSubsys)
        if (sub.mID == vs.mSubsysIDList.mList[i])
          for (xui32 b = 0; b < sub.mBlkIDList.mCnt; ++b) blocks.push_back(sub.mBlkIDList.mList[b]);
    names.push_back(vs.mName);
    env.push_back({std::string("S_") + vs.mName, std::to_string(vs.mID) + " " + std::to_string(vs.mHostID) + " " +
                                                      ids(blocks.data(), static_cast<xui32>(blocks.size()))});
  }
  list("X_SERVER_L", names);
  names.clear();
  for (const HostInfo& h : topo.mHosts) {
    names.push_back(h.mName);
    env.push_back({std::string("H_") + h.mName, std::to_string(h.mID) + " " + ids(h.mBlkIDList.mList, h.mBlkIDList.mCnt)});
  }
  list("X_HOST_L", names);
  names.clear();
  for (const VClusIP& v : topo.mVips) {
    names.push_back(v.mName);
    env.push_back({std::string("V_") + v.mName, std::to_string(v.mID) + " " + v.mVCIPAddr + " " +
                                                    (v.mVCIPMask[0] ? v.mVCIPMask : "-") + " " +
                                                    std::to_string(v.mVClusID) + " " +
                                                    ids(v.mLinkSetIDList.mList, v.mLinkSetIDList.mCnt)});
  }
  list("X_VIP_L", names);
  names.clear();
  for (const LinkSet& ls : topo.mLinkSets) {
    std::string letters;
    if (ls.mType & 0x1) letters += "G";
    if (ls.mType & 0x2) letters += "M";
    if (ls.mType & 0x4) letters += "I";
    names.push_back(ls.mName);
    env.push_back({std::string("LS_") + ls.mName, std::to_string(ls.mID) + " " + (letters.empty() ? "G" : letters) +
                                                      " " + std::to_string(ls.mHostID) + " " + ls.mHostIP + " " +
                                                      (ls.mHostIPMask[0] ? ls.mHostIPMask : "-") + " 0"});
  }
  list("X_LINKSET_L", names);
  names.clear();
  for (const BlkInfo& b : topo.mBlks) {
    names.push_back(b.mName);
    env.push_back({std::string("B_") + b.mName,
                   std::to_string(b.mID) + " " + std::to_string(b.mPort[0]) + " " + std::to_string(b.mMaxInst)});
  }
  list("X_BLOCK_L", names);
  names.clear();
  for (const SysParam& p : topo.mParams) {
    names.push_back(p.mName);
    env.push_back({std::string("P_") + p.mName, p.mValue});
  }
  list("X_PARAM_L", names);
  return env;
}

inline IpcPhysicalID ph(xui32 host, xui32 blk, xui32 inst, xui32 rdm = 15) { return ipcPhAddr(host, blk, inst, rdm); }

// Runs the world until a message from `from` to `to` leaves, up to ms:
// complete and reachable is not yet always routable at once (a relay may
// not carry the destination yet), so a test waits for this before its first
// send. The probe is a one-byte message of id 0x01950001, which the
// destination is expected to ignore; false when none could leave in time.
inline bool routable(BkWorld* world, IpcEntity* from, IpcPhysicalID to, int ms = 8000) {
  static IpcMsg probe;
  return bkt::runUntil(world, [&] {
    int r = -1;
    return ipcSend2Phy(0x01950001, 1, to, &r, &probe, 0, from) == ipcRtn_SUCCESS;
  }, ms);
}

inline IpcAddrID addr(xui32 choice, xui32 x, xui32 blk, xui32 inst, xui32 rdm = 15) {
  IpcAddrID a;
  a.value = (choice << 28) | (rdm << 24) | (x << 16) | (blk << 8) | inst;
  return a;
}

}  // namespace ipctest

#endif  // IPCTESTUTIL_H
