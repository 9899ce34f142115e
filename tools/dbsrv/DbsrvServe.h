// What every transport of the stand-in shares: the options, the state of
// one client connection, and the handling of the blocks it sends (header
// and sequence checks, message assembly, the connect handshake's answer,
// echoes and their scripted faults). A transport feeds received bytes into
// mIn and calls consume(); replies leave through writeOut(), which writes
// to the socket (plain or TLS) or hands them to the connection's own
// writer (an IPC channel).
#ifndef DBSRV_SERVE_H
#define DBSRV_SERVE_H

#include <openssl/ssl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dbsrv {

struct Options {
  std::vector<std::string> mAddresses{"127.0.0.1", "::1"};
  bool mAddressesGiven = false;
  int mPort = 0;
  std::string mPath;
  int mBacklog = 16;
  long mErrorCode = -1;       // handshake answered with this error code
  size_t mErrorLength = 0;    // and a message of this many bytes
  std::string mFault;         // README: reply=<n>, v6, badseq, silence, ... and the IPC faults
  bool mCompress = false;
  int mReceiveBuffer = 0;
  long mJumpSequence = -1;   // after the handshake both sequences jump here
  bool mTls = false;         // --tls: every connection speaks TLS
  std::string mCert, mKey, mCa;
  bool mVerifyClient = false;
  bool mQuiet = false;       // -q: no line per header and message
  std::string mIpcPath;      // --ipc: the IPC socket file
  int mChannels = 1;         // --channels
  int mUndo = 1;             // --undo
  key_t mShmKey = 0;         // --shm-key
  key_t mSemKey = 0;         // --sem-key: channel c's set has key + c
};

extern Options gOptions;

struct Connection;
typedef bool (*Writer)(Connection* aConn, const uint8_t* aData, size_t aLength);

struct Connection {
  int mFd = -1;
  int mId = 0;
  std::vector<uint8_t> mIn;
  std::vector<uint8_t> mMessage;
  uint32_t mExpected = 0;    // running receive sequence
  uint32_t mSendSequence = 0;
  bool mHandshaken = false;
  bool mPaused = false;      // stopread: not read until "resume"
  SSL* mSsl = nullptr;       // TLS mode
  std::vector<uint8_t> mHeld;  // stallmid: the rest of an echo, sent on "resume"
  Writer mWriter = nullptr;  // null: the socket; else the transport's own
  void* mTransport = nullptr;  // the writer's state
};

// Writes whole blocks (one or several) of a reply.
bool writeOut(Connection* aConn, const uint8_t* aData, size_t aLength);
// Takes every complete block out of mIn. false ends the connection
// (protocol error, fault or write failure).
bool consume(Connection* aConn);

}  // namespace dbsrv

#endif  // DBSRV_SERVE_H
