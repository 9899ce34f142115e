// Dispatch lookup: the first row with an id in a handler table of 100 rows
// (the entity's linear scan) against one std::unordered_map lookup.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "IpcEntity.h"

namespace {

void noop(IpcEntity*, IpcConn*, IpcMsg*, void*) {}

struct Table {
  IpcEntity e;
  IpcMsgHandlerArray rows{100, 100};
  std::unordered_map<xui32, IpcMsgHandler> map;
  Table() {
    e.mMsgHandlerArray = &rows;
    for (xui32 i = 0; i < 100; ++i) {
      IpcMsgHandler r{"row", 0x01950000u + i, noop, nullptr};
      xui32 idx = 0;
      rows.mSet(&r, nullptr, &idx);
      map[r.mMsgID] = r;
    }
  }
};

void BM_TableScan(benchmark::State& state) {
  Table t;
  xui32 id = 0x01950000u + static_cast<xui32>(state.range(0));
  for (auto _ : state) {
    IpcMsgHandler* row = nullptr;
    benchmark::DoNotOptimize(t.e.mFindMsgHandleFnFromHandleArray(id, &row));
    benchmark::DoNotOptimize(row);
  }
}
BENCHMARK(BM_TableScan)->Arg(0)->Arg(50)->Arg(99);

void BM_UnorderedMap(benchmark::State& state) {
  Table t;
  xui32 id = 0x01950000u + static_cast<xui32>(state.range(0));
  for (auto _ : state) {
    auto it = t.map.find(id);
    benchmark::DoNotOptimize(it);
  }
}
BENCHMARK(BM_UnorderedMap)->Arg(0)->Arg(50)->Arg(99);

}  // namespace

BENCHMARK_MAIN();
