// The stand-in distributor's HA view: which host runs the active side of
// each served virtual cluster, kept from the HA managers' events as a load
// distributor keeps it, so that SIP from the network goes to the process on
// that host and, after a switch-over, to the process on the new active
// host. Test equipment, plain sockets.
//
// One link per HA manager (each host's manager on its own port; on two
// hosts both are linked, so one host's manager going away loses nothing).
// Link states and who moves them:
//
//   DOWN --mStartDue (retry time reached): non-blocking connect--> CONNECTING
//   CONNECTING --writable, connected (mServe)--> UP: REGISTER as the
//        distributor's instance 0 with the monitor flag (so that a host's
//        manager tells it about the other host's servers too), then the stand-in manager's VIEW question
//        (HamgrView.h), whose answer is every server's status
//   CONNECTING or UP --error, end of stream, bad packet (mServe)--> DOWN,
//        next attempt 100 ms later
//   UP --its packets untaken for kSldStallMs (mStartDue)--> DOWN, likewise
//
// Packets go out through a queue of the link's own (SldOutQueue.h), written
// on POLLOUT: the distributor's loop never waits for a manager.
//
// Every HA_STATUS_CHANGED or MONITOR event sets its server's status; other
// events are read and passed over. A status stays as the last event told
// it while links are down. Packets are TPKT-framed HaMsg records of 724
// bytes; a TPKT head of another version or length closes the link (a
// manager never sends one).
#ifndef SLDHA_H
#define SLDHA_H

#include <poll.h>

#include <map>
#include <string>
#include <vector>

#include "SldOutQueue.h"
#include "SldSite.h"

// Bytes an HA link may queue.
constexpr size_t kSldHaQueueBound = 64 << 10;

class SldHaView {
 public:
  // managers: "[address:]port" of each HA manager; without an address the
  // loopback name the HA library uses ("localhost6" when it resolves, else
  // "localhost"). out (may be null) gets the lines below.
  //   HALINK <port> up|down          a manager link came or went
  //   HA <vserver> <status>          a server's status changed here
  //   ACTIVE vclust=<vc> host=<h>    the active host of a served cluster
  //                                  changed (0: none)
  SldHaView(const SldSite& site, FILE* out);
  ~SldHaView();
  SldHaView(const SldHaView&) = delete;
  SldHaView& operator=(const SldHaView&) = delete;

  // Adds one manager; false (with *err) for an unreadable "[address:]port"
  // or an address that does not resolve. No traffic before mStartDue.
  bool mAdd(const std::string& manager, std::string* err);
  // Closes every UP link whose packets have waited kSldStallMs, then
  // starts a connection on every DOWN link whose retry time has come.
  void mStartDue();
  // Appends the links' poll entries; mServe then takes the same entries
  // (with their revents) in the same order.
  void mAddPolls(std::vector<pollfd>* pf) const;
  void mServe(const pollfd* pf);
  size_t mPollCount() const;

  // Host of the first server of the cluster (vcluster line order) whose
  // status counts as active (bit 0); 0 when none does or none is known.
  xui8 mActiveHost(xui8 vc) const;
  // Links UP now.
  int mUp() const;

 private:
  enum State { stateDown, stateConnecting, stateUp };
  struct Link {
    std::string mText;  // as given
    int mFamily;
    std::string mAddr;  // numeric
    xui16 mPort;
    int mFd = -1;
    State mState = stateDown;
    long long mRetryAt = 0;  // monotonic ms
    std::string mIn;
    // REGISTER and VIEW as the link comes up: control items, never dropped.
    SldOutQueue mOut{kSldHaQueueBound};
  };
  void mClose(Link* lk);
  void mOnUp(Link* lk);
  void mRead(Link* lk);
  void mOnPacket(const char* msg);
  void mSay(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  SldSite mSite;
  FILE* mOut;
  std::vector<Link> mLinks;
  std::map<xui8, xui32> mStatus;  // per virtual server, as the last event told
  std::map<xui8, xui8> mActive;   // per served cluster: the host last printed
};

#endif  // SLDHA_H
