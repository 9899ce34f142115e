// The stand-in SIP load distributor: plain sockets and poll (not the
// product's engine, so that it checks the client independently). It takes
// the processes' hub and LP links, answers PrcInfo and Watchdog, keeps the
// routing keys and the registration set, carries SIP between the network
// (UDP and TCP on 127.0.0.0/8) and the processes, and counts every
// violation of the link format. Test equipment.
//
// It never waits for a socket. Each link and each TCP connection towards a
// UE writes through a queue of its own (SldOutQueue.h), drained on POLLOUT:
//   - a link queues up to kSldLinkQueueBound bytes; SIP beyond it is
//     dropped whole and counted (`full`), its control frames are kept;
//   - a UE's connection queues up to kSldTcpQueueBound bytes; the message
//     that does not fit closes it (that message and those still queued
//     counted `full`), so it never carries half a message and then another;
//   - a queue whose socket has taken nothing for kSldStallMs closes its
//     connection (a link: its SIP counted `nolink`; a UE's: `notsent`);
//   - a connect towards a UE completes in the loop; its messages wait in
//     the queue meanwhile, and are counted `notsent` when it fails.
// Every source is read at most a slice per pass, so one busy peer does not
// hold the others.
#ifndef SLDSERVER_H
#define SLDSERVER_H

#include <netinet/in.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SldHa.h"
#include "SldOutQueue.h"
#include "SldSite.h"
#include "SldWire.h"

// Bytes a link may queue for SIP (twice as much for its control frames).
constexpr size_t kSldLinkQueueBound = 1 << 20;
// Bytes a UE's TCP connection may queue.
constexpr size_t kSldTcpQueueBound = 256 << 10;

struct SldOptions {
  std::string mBlk = "GAXL";     // distributor block
  std::string mServed = "TORQ";  // served block
  std::vector<std::string> mUdp, mTcp;  // "ip:port"
  std::vector<std::string> mHa;         // HA managers, "[address:]port"
  bool mAnswerPrcInfo = true;
  bool mAnswerHubWatchdog = true;
  bool mAnswerLpWatchdog = true;
};

class SldServer {
 public:
  SldServer(const SldSite& site, const SldOptions& opt);
  ~SldServer();
  SldServer(const SldServer&) = delete;
  SldServer& operator=(const SldServer&) = delete;

  // Opens every listener and SIP socket and takes the HA managers (linked
  // from the first pass on); false with *err.
  bool mStart(std::string* err);
  // One pass: waits up to waitMs, then serves what is ready. With cmdFd
  // (>= 0) that descriptor is polled too: *cmdReady says whether it is
  // readable (or at its end); reading it is the caller's.
  void mPass(int waitMs, int cmdFd = -1, bool* cmdReady = nullptr);
  // Closes the hub links (lp false) or the LP links.
  void mDrop(bool lp);
  // One status line: counts per type, SIP carried and lost, violations,
  // links, keys, registrations.
  std::string mStatus() const;
  unsigned mViolations() const;
  // Where served process i (topology order) stands with the distributor:
  // "down" (no open link of its own), "linked" (a link, but nothing heard
  // from it since its hub PrcInfo was answered), "in" (its hub PrcInfo was
  // answered and a later frame other than a PrcInfo came from it: the
  // client starts its watchdogs, and sends anything but PrcInfo, only once
  // it has taken the answer and is in service).
  const char* mServiceOf(size_t i) const;
  // Each served process as "<host>/<vc>/<inst>=<state>", blank-separated.
  std::string mServed() const;
  // The index of the served process of that host and instance, -1 when
  // none.
  int mPrcOf(unsigned host, unsigned inst) const;

 private:
  struct Link {
    Link(int fd, int slot, SldPrcAddr me) : mFd(fd), mSlot(slot), mReader(me) {}
    int mFd;
    int mSlot;  // -1 hub
    SldFrameReader mReader;
    SldOutQueue mOut{kSldLinkQueueBound};
    int mPrc = -1;  // index in the site's processes, -1 before its PrcInfo
    unsigned long mAnsweredAt = 0;  // frame number of its last PrcInfo answered (0: none)
    unsigned long mHeardAt = 0;     // frame number of its last frame other than PrcInfo
    unsigned long mFullDrops = 0;   // SIP dropped at the bound since the queue was last empty
  };
  struct SipTcp {
    int mFd;
    sockaddr_storage mPeer;
    sockaddr_storage mLocal;
    std::string mIn;
    bool mConnecting = false;  // our connect towards the UE still in progress
    SldOutQueue mOut{kSldTcpQueueBound};
  };
  struct Listener {
    int mFd;
    int mSlot;  // -2 SIP TCP, -1 hub, else LP slot
  };
  struct Key {
    SldPrcAddr mOwner;
    Boolean mWCard;
    std::string mVDN;
  };

  void mAcceptLink(const Listener& l);
  void mReadLink(Link* lk);
  // Writes what waits on a link (POLLOUT); closes it when its socket failed.
  void mFlushLink(Link* lk);
  // Counts what a link's queue has written and reports a drained episode.
  void mSettleLink(Link* lk);
  // Completes a connect towards a UE or writes what waits (POLLOUT).
  void mWriteTcp(SipTcp* c);
  // Closes a UE's connection; what waited there is counted in *lost.
  void mCloseTcp(SipTcp* c, unsigned* lost, const char* why);
  // Closes every connection whose queue has stalled for kSldStallMs.
  void mCloseStalled();
  void mOnFrame(Link* lk, const SldMsgHeader& h, const char* body);
  void mOnPrcInfo(Link* lk, const SldMsgHeader& h, const char* body);
  bool mAnswerPrcInfo(Link* lk, const SldMsgHeader& h, const SldPrcInfo& info);
  void mOnCtrlTbl(Link* lk, const SldMsgHeader& h, const char* body);
  void mOnOutSip(const char* body);
  void mReadUdp(int fd);
  void mReadTcp(SipTcp* c);
  // Routes one SIP message from the network to a process.
  void mDeliver(SldTpProt prot, const sockaddr_storage& src, const sockaddr_storage& dst, const std::string& text);
  // Sends or queues one frame on a link (sip: droppable at the bound).
  // Full: a SIP frame was dropped whole (the caller counts it); Error: the
  // link failed and is closed.
  SldOutQueueRtn mSendFrame(Link* lk, SldMsgType type, SldPrcAddr dest, const std::string& body, bool sip = false);
  void mCloseLink(Link* lk, const char* why = nullptr);
  const char* mLinkName(const Link* lk, char* buf, size_t size) const;
  // The served process of a cluster and instance: the one on the host
  // where the cluster is active when the HA view knows it, else the first
  // in topology order; -1 when none has that cluster and instance.
  int mFindPrc(xui8 vc, xui8 inst) const;
  // Where a message that names no process goes: the first process on the
  // active host of its cluster, else the first process.
  int mDefaultPrc() const;

  SldSite mSite;
  SldOptions mOpt;
  SldHaView mHa;
  std::vector<Listener> mListeners;
  std::vector<std::unique_ptr<Link>> mLinks;
  std::vector<std::pair<int, sockaddr_storage>> mUdp;
  std::vector<std::unique_ptr<SipTcp>> mTcp;
  std::map<std::string, Key> mKeys;
  std::set<std::string> mRegs;
  std::map<int, unsigned> mRr;  // per process: next LP link
  unsigned mRecv[sldMsgType_MAX] = {};
  unsigned mViolClosed[sldViol_MAX] = {};  // of links already closed
  unsigned mInSip = 0, mOutSip = 0, mNoLink = 0, mNotSent = 0, mFull = 0, mBadTcp = 0;
  unsigned long mFrames = 0;  // frames received on all links, numbering them
  long long mNow = 0;         // monotonic ms of the pass being served
};

// Reads "ip:port", the ip an IPv4 address in 127.0.0.0/8 and the port a
// decimal number from 1 to 65535, into *addr; true then. Otherwise false,
// with *why (when not null) naming the first thing wrong, in this order: "no
// IPv4 address", "no port: ip:port", "bad port: 1 to 65535", "127.0.0.0/8
// only"; *why is emptied on success.
bool sldParseLoopAddr(const std::string& text, sockaddr_in* addr, std::string* why);

#endif  // SLDSERVER_H
