// The HA manager stand-in: owns the HA segment and the manager's side of the
// HA link. It builds the segment with the HA library in its creating role
// (HaShm(uTrue, key) and mInitLoading) from the process's HA topology (the
// configuration store, or the environment when "X_CLUST_L" is set), listens
// with TPKT framing on the manager's address (haUtilGetConnInfo: host and
// "HA_PORT"), prints one line per REGISTER, SWITCHOVER (FORCE) and CHANGE
// MODE it receives, and, on command, changes a server's status or the node
// mode in the segment and tells every registered client with a NOTIFY.
// Runs on an event world, in the hamgr process or in-process in tests.
//
// Lines (also kept in mLines):
//   LINK <state>                                  an event of the listener or a link
//   REGISTER HostID[h] BlockID[b] InstID[i] monitor=<0|1>
//   TOLD <vs> <status>                            after a REGISTER: the status told
//   SWITCHOVER vclust=<n> vserver=<n> all=<0|1>
//   SWITCHOVER_FORCE vclust=<n> vserver=<n> all=<0|1>
//   CHANGE_MODE <haModeCmd text>
//   MSG <id text>                                 any other message
//   VIEW sent=<n>                                 a client asked for every status (HamgrView.h)
//   BAD <why>                                     a packet shorter than a message
//   MATE up | MATE down <state>                   the link to the mate (pair mode)
//   MATE status <vs> <status> | MATE mode <mode>  what the mate set here
#ifndef HAMGRSERVER_H
#define HAMGRSERVER_H

#include <cstdio>
#include <string>
#include <vector>

#include "BkCTCP.h"
#include "HaShm.h"
#include "HaType.h"

class HamgrServer {
 public:
  explicit HamgrServer(BkWorld* world);
  // Closes the links and removes the segment.
  ~HamgrServer();
  HamgrServer(const HamgrServer&) = delete;
  HamgrServer& operator=(const HamgrServer&) = delete;

  // Creates, formats and loads the segment under haUtilGetShmKey's key.
  // Refuses (uFalse, *err) a topology whose cluster, server or VIP ids do
  // not stay below the capacities the segment is laid out for (topologies
  // number each kind densely from 1), and a loading that fails.
  Boolean mLoad(std::string* err);
  // Listens on haUtilGetConnInfo's host and port; portOverride (not 0)
  // replaces the port.
  Boolean mListen(xui16 portOverride, std::string* err);

  // Pair mode, for two hosts: the HA manager of the other host listens for
  // its clients at mateHost:matePort (mateHost "": the loopback name this
  // one listens on, haUtilGetConnInfo's). This one keeps a link to it (asked
  // again at once whenever it goes; the engine retries until it answers)
  // and sends it every status and mode that a command sets here, as a
  // NOTIFY; a NOTIFY that arrives on a link here (from the mate) sets that
  // status or mode in this host's segment and goes on to this host's
  // clients. So both hosts' segments say the same. After mListen.
  // A status change of a virtual server then goes only to the clients on
  // that server's host (the host of their REGISTER), as a host's manager
  // tells its own processes, and to monitoring clients (REGISTER with the
  // monitor flag, such as a load distributor in front of both hosts): a
  // process takes every status event it gets as its own cluster's, so the
  // other host's standby must not reach it.
  Boolean mStartPair(const char* mateHost, xui16 matePort, std::string* err);

  // One command line; its one-line answer ("ok ..." or "err <why>"):
  //   ping                          ok
  //   status <vs> <status>          segment word set, HA_STATUS_CHANGED sent
  //   mode <mode>                   segment word set, MODE_CHANGED sent
  //   get <vs>                      ok <status text> from the segment
  //   notify status|monitor <vs> <old> <cur>
  //   notify if <address>
  //   notify mgmt created|deleted <vs>
  //   notify mode <old> <cur>
  //   notify service connected|closed
  //   notify type <n>               an event of that type with an empty body
  //   drop                          closes every link (ok <n>)
  //   restart                       closes links and listener, listens again
  //   clients                       ok <registered links>
  //   quit                          ok; mQuit becomes uTrue
  //   view                          ok <id>:<name>=<status> for every vserver
  //   mate                          ok up|down (pair mode)
  // In pair mode status and mode answer "err mate not linked" and change
  // nothing while the link to the mate is down.
  // Statuses: UNKNOWN, ACTIVE, STANDBY, ACT_ALONE, SBY_ALONE or a number;
  // modes: Running, LockedRunning, Dormant or a number. NOTIFY messages go
  // to every link that has registered.
  std::string mCommand(const std::string& line);

  FILE* mOut;  // lines also go here when set (the hamgr process: stdout)
  std::vector<std::string> mLines;
  Boolean mQuit;
  HaShm* mShm;  // the segment, creating role
  key_t mKey;
  xui16 mPort;
  BkIPvMode mMode;

  // Internal: the engine's callbacks.
  void mOnRead(BkCTCPConn* conn, char* buff, unsigned int len);
  void mOnEvent(BkCTCPConn* conn, BkCTCPState state);

 private:
  struct Link {
    BkCTCPConn* mConn;
    Boolean mRegistered;
    xHostID mHost;     // of its REGISTER
    Boolean mMonitor;  // its REGISTER's monitor flag
  };
  void mPrint(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  Boolean mStartListener(std::string* err);
  void mCloseLinks();
  void mConnectMate();
  void mToMate(const HaEvent& ev);
  void mFromMate(const HaEvent& ev);
  xui32 mNotify(const HaEvent& ev);
  // Tells a client that has just registered the status of every virtual
  // server of its host that is not UNKNOWN, as HA_STATUS_CHANGED from
  // UNKNOWN (it knew nothing before), in server order, on its link only: a
  // process that (re)connects, a restarted one above all, learns where its
  // clusters stand.
  void mTellStatuses(BkCTCPConn* conn, xHostID host);
  // Answers the VIEW question on one link: a MONITOR event per virtual
  // server with its status as old and current one; the count sent.
  xui32 mSendView(BkCTCPConn* conn);
  std::string mNotifyCommand(const std::vector<std::string>& w);
  Boolean mStatusEvent(HaEventType type, xVServerID vs, HaStatus oldSts, HaStatus curSts, HaEvent* ev);

  BkWorld* mWorld;
  BkCTCPEntity* mEntity;
  BkCTCPConn* mListener;
  std::vector<Link> mLinks;
  BkCTCPParamsTPKT* mTx;
  Boolean mPair;
  char mMateHost[64];
  xui16 mMatePort;
  BkIPvMode mMateMode;
  BkCTCPConn* mMateConn;  // requested or up
  Boolean mMateUp;
};

#endif  // HAMGRSERVER_H
