// The replication server stand-in: listens for the replication client's link
// (24-byte head framing through gssMsgHeadHandle), decodes every message
// with GssMsg::mGetNextInfo, proves each announced table by attaching its
// segment read-only (key, size and offset), and prints one line per message
// and per record. It answers nothing on the link. Runs on an event world,
// in the gssb process or in-process in tests.
//
// Lines (also kept in mLines):
//   LINK <state>                                   a link event
//   MSG <id> seq=<n> cnt=<n> size=<n>              one message
//   TBL key=0x<k> size=<n> offset=<n> ok           a table whose segment matches
//   TBL key=0x<k> size=<n> offset=<n> bad(<why>)   one that does not
//   CHG tbl=<n> clust=<n> op=<op> index=<n>        a change record
//   REC <text>                                     a record of another kind
//   BAD <why>                                      a message that does not decode
//
// Pair mode (mStartPair) makes two of them, one per host, a replicating
// pair. Each listens for its mate on a pair address of its own and keeps
// one link to the mate's pair address; it sends on the link it opened and
// reads what the mate sends on the link it accepted:
//   - TBL_INFO from the client: the table is recorded (GssbTables) and its
//     parts are asked of the mate by REQ_COPY once its header is complete,
//     unless the client has changed the table since its link came up (then
//     this side is the one that writes, and its copy is the newer one);
//   - CHG_INFO from the client: the element's bytes, read now from this
//     host's segment, go to the mate as a COPY piece (changes of one
//     table keep their order; a change while no mate is linked is counted
//     and not kept: the mate asks for a whole copy when it links); a Clean
//     of a whole part sends the whole part;
//   - REQ_COPY from the mate: every element of that part as COPY pieces,
//     then END_COPY with the same record (at once when the part is not
//     known here);
//   - COPY or SYNC from the mate: written at the same place of this host's
//     segment of the table, after the place was checked (GssbTables::mWrite);
//   - HEARTBEAT every heartbeat period on the link it opened; a mate that
//     has sent nothing for three periods is lost: both links to it close
//     and the link to it is opened again (every 100 ms until it answers).
// Pair lines:
//   MATE up | MATE down <state> | MATE lost         the link to the mate
//   MATE in <state>                                the link from the mate
//   COPY ask clust=<c> tbl=<t>                     a part asked of the mate
//   COPY asked clust=<c> tbl=<t>                   the mate asked for a part
//   COPY sent clust=<c> tbl=<t> pieces=<n>         ... and got it whole
//   COPY none clust=<c> tbl=<t> <why>              ... which is not here
//   COPY done clust=<c> tbl=<t>                    the mate's END_COPY
//   DROP <what> <why>                              a record refused, not written
//   CHG unsent <n> (no mate link)                  changes of one message not sent
#ifndef GSSBSERVER_H
#define GSSBSERVER_H

#include <cstdio>
#include <string>
#include <vector>

#include <deque>
#include <set>
#include <utility>

#include "BkCTCP.h"
#include "BkTTm.h"
#include "GssMsg.h"
#include "GssbTables.h"

class GssbServer {
 public:
  // One message as received.
  struct Msg {
    GssMsgHead mHead;
    std::vector<GssMsgTblInfo> mTbls;
    std::vector<GenShmChgInfo> mChgs;
    std::vector<unsigned char> mBytes;  // the whole message
  };

  // sockBuffLen: socket buffer size of accepted links (0: the engine's).
  explicit GssbServer(BkWorld* world, xui32 sockBuffLen = 0);
  ~GssbServer();
  GssbServer(const GssbServer&) = delete;
  GssbServer& operator=(const GssbServer&) = delete;

  // "GSSB_PORT" and the IP mode of this host's IPC link set (type bit 0x4)
  // from a site topology file; uFalse with *err.
  static Boolean sReadTopo(const char* path, xui16* port, BkIPvMode* mode, std::string* err);

  // The id of the host named like this machine in a topology file; 0 when
  // the file has none.
  static xHostID sReadHostID(const char* path);
  // The address of this host's IPC link set (type bit 0x4); uFalse when
  // the topology has none.
  static Boolean sReadOwnAddr(const char* path, std::string* addr);

  // Listens on the loopback of that IP version. uFalse when the engine
  // refuses.
  Boolean mListen(xui16 port, BkIPvMode mode);

  // Pair mode (see the head of this file): listens for the mate on
  // ownHost:ownPort, links to the mate at mateHost:matePort, heartbeats
  // every hbMs (rounded to 100 ms) carrying hostId. Starts the world's
  // 100 ms timer wheel when it is missing. uFalse with *err.
  Boolean mStartPair(const char* ownHost, xui16 ownPort, const char* mateHost, xui16 matePort, xui32 hbMs,
                     xHostID hostId, std::string* err);

  // One command line; its one-line answer ("ok ..." or "err <why>"):
  //   ping           ok
  //   drop           closes the current link
  //   stop / read    stops or resumes reading the current link
  //   count          ok msgs=<n> tbl=<n> chg=<n>
  //   send           sends a HEARTBEAT head on the link (the client drops it)
  //   quit           ok; mQuit becomes uTrue
  // Pair mode adds to count " sent=<pieces> got=<pieces written> drop=<records
  // refused> unsent=<changes without a mate link>", and:
  //   mate           ok up|down (the link to the mate)
  std::string mCommand(const std::string& line);

  // Lines also go to this stream when it is set (the gssb process: stdout).
  FILE* mOut;
  std::vector<std::string> mLines;
  std::vector<Msg> mMsgs;
  BkCTCPConn* mPeer;      // the current accepted link, or null
  BkCTCPState mPeerState; // its last event
  Boolean mQuit;

  // Internal: the engine's callbacks and the pair's 100 ms tick.
  void mOnRead(BkCTCPConn* conn, char* buff, unsigned int len);
  void mOnEvent(BkCTCPConn* conn, BkCTCPState state);
  void mTick();

 private:
  void mPrint(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  std::string mCheckTable(const GssMsgTblInfo& t);

  // Pair mode (GssbPair.cpp).
  struct CopyJob {
    xui32 mClustId;
    xui32 mTblId;
    xui32 mNext;  // next element to send
    xui32 mSent;
  };
  enum LinkKind { linkClient, linkMateIn, linkMateOut };
  LinkKind mKindOf(BkCTCPConn* conn);
  void mOnMateEvent(BkCTCPConn* conn, LinkKind kind, BkCTCPState state);
  void mOnMateRead(const GssMsgHead& h);
  void mOnChange(const GenShmChgInfo& c);
  void mConnectMate();
  void mLoseMate(const char* why);
  void mAskCopies();
  void mPump();
  Boolean mSendTx();
  Boolean mStartTx(xui32 msgId);
  Boolean mAddPiece(xui32 tblId, xui32 clustId, GenShmOp op, xui32 index);

  BkWorld* mWorld;
  BkCTCPEntity* mEntity;
  BkCTCPConn* mServer;
  GssMsg* mRx;

  Boolean mPair;
  GssbTables mTables;
  char mMateHost[64];
  xui16 mMatePort;
  BkIPvMode mMateMode;
  xHostID mHostId;
  xui32 mHbTicks;         // heartbeat period in 100 ms ticks
  xui32 mTickCount;
  xui32 mSilentTicks;     // ticks since the mate last sent anything
  xui32 mTickTm;
  BkCTCPConn* mMateServer;  // the pair listener
  BkCTCPConn* mMateOut;     // the link to the mate (requested or up)
  Boolean mMateUp;          // ... and it is up
  BkCTCPConn* mMateIn;      // the link from the mate
  GssMsg* mTx;
  std::set<xui32> mWritten;                        // tables the client changed since its link came up
  std::set<std::pair<xui32, xui32>> mAsked;        // parts asked on the current link
  std::deque<CopyJob> mJobs;                       // whole parts to send
  size_t mSent, mGot, mDrops, mUnsent;
  size_t mUnsentMsg;  // of the message being read
  // Tags that tell the links apart through their user pointer.
  char mTagMateIn, mTagMateOut;
};

#endif  // GSSBSERVER_H
