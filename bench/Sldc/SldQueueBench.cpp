// What the stand-in distributor's outgoing queue costs when the link peer
// keeps up: InSIPMsg frames of a 540-byte OPTIONS, each built as sld builds
// it, sent over loopback TCP to a reader thread that drains everything.
//   BM_SldLinkQueue:  through SldOutQueue on a non-blocking socket, as sld
//                     sends: the frame goes out at once when the socket
//                     takes it; when it waits, the loop's poll for POLLOUT
//                     and the flush follow.
//   BM_DirectWrite:   the same frames written whole by a blocking write on
//                     the same kind of connection (sld's old way, without
//                     its give-up).
// Both in one run, so their ratio is measured alike.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "BkCTCPTestUtil.h"
#include "SldOutQueue.h"
#include "SldServer.h"
#include "SldWire.h"

namespace {

const std::string kOptions =
    "OPTIONS sip:127.0.0.10:5060 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 127.0.0.20:5080;branch=z9hG4bK-bench-0001\r\n"
    "Max-Forwards: 70\r\n"
    "To: <sip:127.0.0.10:5060>\r\n"
    "From: <sip:bench@127.0.0.20:5080>;tag=bench-tag-0001\r\n"
    "Call-ID: bench-call-id-0001@127.0.0.20\r\n"
    "CSeq: 1 OPTIONS\r\n"
    "Contact: <sip:bench@127.0.0.20:5080>\r\n"
    "Accept: application/sdp\r\n"
    "User-Agent: bench\r\n"
    "Content-Length: 0\r\n\r\n";

// The frame of one InSIPMsg as sld's delivery builds it.
std::string inSipFrame() {
  SldInSIPMsg head;
  memset(&head, 0, SLD_IN_SIP_FIX);
  head.mProt = sldTpProtUDP;
  head.mIPver = bkIPvModeV4;
  head.mIMSEntType = sldIMSEntityPCSCF;
  head.mSIPMsgLen = static_cast<xui32>(kOptions.size());
  std::string body(reinterpret_cast<const char*>(&head), SLD_IN_SIP_FIX);
  return sldFrame(sldMsgTypeInSIPMsg, SldPrcAddr{2, 0}, SldPrcAddr{1, 0}, body + kOptions);
}

// A loopback TCP connection whose far end a thread drains until the end.
class Drained {
 public:
  Drained() {
    bkt::Fd l = bkt::rawListen();
    mOut = bkt::rawConnect(AF_INET, bkt::portOf(l.fd));
    bkt::Fd peer = bkt::rawAccept(l.fd);
    mReader = std::thread([fd = peer.release()] {
      char buf[65536];
      while (recv(fd, buf, sizeof(buf), 0) > 0) {
      }
      close(fd);
    });
    mFd = mOut.fd;
  }
  ~Drained() {
    mOut.reset();
    if (mReader.joinable()) mReader.join();
  }
  bkt::Fd mOut;
  int mFd = -1;
  std::thread mReader;
};

void BM_SldLinkQueue(benchmark::State& state) {
  Drained d;
  fcntl(d.mFd, F_SETFL, O_NONBLOCK);
  SldOutQueue q(kSldLinkQueueBound);
  const long long now = sldNowMs();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string frame = inSipFrame();
    bytes += frame.size();
    SldOutQueueRtn r = q.mPush(d.mFd, std::move(frame), true, now);
    // What waits goes out as the loop would send it: on POLLOUT.
    while (r == sldOutQueueRtnQueued) {
      pollfd p = {d.mFd, POLLOUT, 0};
      poll(&p, 1, -1);
      r = q.mFlush(d.mFd, now);
    }
    if (r != sldOutQueueRtnSent) {
      state.SkipWithError(sldOutQueueRtn2Str(r));
      break;
    }
    benchmark::DoNotOptimize(q.mTakeSipDone());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SldLinkQueue);

void BM_DirectWrite(benchmark::State& state) {
  Drained d;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string frame = inSipFrame();
    bytes += frame.size();
    for (size_t off = 0; off < frame.size();) {
      const ssize_t w = send(d.mFd, frame.data() + off, frame.size() - off, MSG_NOSIGNAL);
      if (w <= 0) {
        state.SkipWithError("write");
        break;
      }
      off += static_cast<size_t>(w);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectWrite);

}  // namespace
