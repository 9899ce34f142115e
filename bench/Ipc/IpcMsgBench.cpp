// One message to network order and back (what a TCP send does to the
// caller's buffer) beside a memcpy of the same bytes: a full trace-route
// request (the largest control body, every field converted), a relay-channel
// request and a 512-byte application message (head only).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "IpcMsg.h"

namespace {

struct Fixture {
  Fixture(IpcMsgID id, xui32 bodyLen) : mLen(24 + bodyLen), mMsg(new IpcMsg()), mCopy(mLen) {
    memset(mMsg, 0, sizeof(IpcMsg));
    mMsg->mHead = {id, {0x0F030701}, {0x0F030901}, 1, 0, bodyLen};
    for (xui32 i = 0; i < bodyLen; ++i) mMsg->mBody[i] = static_cast<unsigned char>(i);
    if (id == _IPC_MSG_ID_REQ_TRACE_RTE_) {
      auto* t = reinterpret_cast<IpcInternalReqTraceRteType*>(mMsg->mBody);
      t->mMaxDest = IPC_TRACE_DEST_MAX;
      t->mNextHistory = IPC_TRACE_HISTORY_MAX;
    }
  }
  ~Fixture() { delete mMsg; }
  size_t mLen;
  IpcMsg* mMsg;
  std::vector<unsigned char> mCopy;
};

void convert(benchmark::State& state, IpcMsgID id, xui32 bodyLen) {
  Fixture f(id, bodyLen);
  for (auto _ : state) {
    ipcConnHtoN(f.mMsg);
    benchmark::ClobberMemory();
    ipcConnNtoH(f.mMsg);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.mLen));
}

void copy(benchmark::State& state, IpcMsgID id, xui32 bodyLen) {
  Fixture f(id, bodyLen);
  for (auto _ : state) {
    memcpy(f.mCopy.data(), f.mMsg, f.mLen);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.mLen));
}

void BM_HtoNNtoH_TraceRoute(benchmark::State& s) { convert(s, _IPC_MSG_ID_REQ_TRACE_RTE_, 2136); }
void BM_Memcpy_TraceRoute(benchmark::State& s) { copy(s, _IPC_MSG_ID_REQ_TRACE_RTE_, 2136); }
void BM_HtoNNtoH_RelayChannel(benchmark::State& s) { convert(s, _IPC_MSG_ID_REQ_RDM_CHN_, 16); }
void BM_Memcpy_RelayChannel(benchmark::State& s) { copy(s, _IPC_MSG_ID_REQ_RDM_CHN_, 16); }
void BM_HtoNNtoH_App512(benchmark::State& s) { convert(s, 0x01950E32, 512); }
void BM_Memcpy_App512(benchmark::State& s) { copy(s, 0x01950E32, 512); }

BENCHMARK(BM_HtoNNtoH_TraceRoute);
BENCHMARK(BM_Memcpy_TraceRoute);
BENCHMARK(BM_HtoNNtoH_RelayChannel);
BENCHMARK(BM_Memcpy_RelayChannel);
BENCHMARK(BM_HtoNNtoH_App512);
BENCHMARK(BM_Memcpy_App512);

}  // namespace
