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
#ifndef GSSBSERVER_H
#define GSSBSERVER_H

#include <cstdio>
#include <string>
#include <vector>

#include "BkCTCP.h"
#include "GssMsg.h"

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

  // Listens on the loopback of that IP version. uFalse when the engine
  // refuses.
  Boolean mListen(xui16 port, BkIPvMode mode);

  // One command line; its one-line answer ("ok ..." or "err <why>"):
  //   ping           ok
  //   drop           closes the current link
  //   stop / read    stops or resumes reading the current link
  //   count          ok msgs=<n> tbl=<n> chg=<n>
  //   send           sends a HEARTBEAT head on the link (the client drops it)
  //   quit           ok; mQuit becomes uTrue
  std::string mCommand(const std::string& line);

  // Lines also go to this stream when it is set (the gssb process: stdout).
  FILE* mOut;
  std::vector<std::string> mLines;
  std::vector<Msg> mMsgs;
  BkCTCPConn* mPeer;      // the current accepted link, or null
  BkCTCPState mPeerState; // its last event
  Boolean mQuit;

  // Internal: the engine's callbacks.
  void mOnRead(BkCTCPConn* conn, char* buff, unsigned int len);
  void mOnEvent(BkCTCPConn* conn, BkCTCPState state);

 private:
  void mPrint(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  std::string mCheckTable(const GssMsgTblInfo& t);

  BkWorld* mWorld;
  BkCTCPEntity* mEntity;
  BkCTCPConn* mServer;
  GssMsg* mRx;
};

#endif  // GSSBSERVER_H
