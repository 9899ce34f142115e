// Id-table element operations on a 100k-row table in a real segment, beside
// std::unordered_map; and the uncontended cost of the two process-shared
// locks (robust mutex, semaphore set).
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstring>
#include <unordered_map>

#include "GenShmBenchSeg.h"
#include "GenShmUId.h"
#include "USem.h"

namespace {

struct BenchRec {
  xui64 mId;
  char mBody[248];
};
GEN_SHM_UID_DECLARE(BenchShmUId, BenchRec);

constexpr xui32 kRows = 100000;
// The single cluster id. It is listed in the clusters array given to mInit and passed to every
// element call.
constexpr xui32 kClust = 1;

// A formatted table filled to `fill` rows.
struct Fixture {
  // The segment and mInit both use mGetRequiredSize(1, kRows), so the table is formatted over
  // exactly the segment's size. mOk stays true only if the segment attached, mInit returned uTrue
  // and each prefill mPreSet succeeded. The fill loop stops at the first failure.
  explicit Fixture(xui32 fill) : mSeg(BenchShmUId::mGetRequiredSize(1, kRows)), mFront(mSeg.mAddr, 0) {
    xui32 clusters[] = {kClust};
    mOk = mSeg.mAddr != nullptr && mFront.mInit(BenchShmUId::mGetRequiredSize(1, kRows), 1, kRows, nullptr, nullptr,
                                                nullptr, 1, 1, clusters, nullptr, uFalse) == uTrue;
    for (xui32 i = 0; mOk && i < fill; ++i) {
      xi32 uid;
      BenchRec* rec;
      mOk = mFront.mPreSet(kClust, &uid, &rec, nullptr) == uTrue;
    }
  }
  // mSeg must stay declared before mFront. Members are built in declaration order, and mFront's
  // initialiser reads mSeg.mAddr.
  Seg mSeg;
  BenchShmUId mFront;
  bool mOk = false;
};

void BM_ShmUIdPreSetReset(benchmark::State& state) {
  // range(0) is the number of rows prefilled: 0, 50000 or 90000.
  Fixture fx(static_cast<xui32>(state.range(0)));
  if (!fx.mOk) {
    state.SkipWithError(errorData.string);
    return;
  }
  // Each iteration takes one row and gives it back, so every pass works at the prefilled level.
  for (auto _ : state) {
    xi32 uid;
    BenchRec* rec;
    fx.mFront.mPreSet(kClust, &uid, &rec, nullptr);
    rec->mId = static_cast<xui64>(uid);
    fx.mFront.mReset(kClust, uid);
  }
}
BENCHMARK(BM_ShmUIdPreSetReset)->Arg(0)->Arg(kRows / 2)->Arg(kRows * 9 / 10);

void BM_UnorderedMapInsertErase(benchmark::State& state) {
  std::unordered_map<uint32_t, BenchRec> map;
  map.reserve(kRows);
  const uint32_t fill = static_cast<uint32_t>(state.range(0));
  for (uint32_t i = 0; i < fill; ++i) map[i + 1] = BenchRec{};
  // next is always at least fill + 1, so it never equals a prefilled key in 1..fill. Each
  // iteration inserts a new key and erases it. With fill = 50000 the keys run 50001, then 50001 +
  // 50001 = 100002, then 2 + 50001 = 50003.
  uint32_t next = fill + 1;
  for (auto _ : state) {
    BenchRec& rec = map[next];
    rec.mId = next;
    map.erase(next);
    next = next % kRows + fill + 1;
  }
}
BENCHMARK(BM_UnorderedMapInsertErase)->Arg(0)->Arg(kRows / 2)->Arg(kRows * 9 / 10);

void BM_ShmUIdFind(benchmark::State& state) {
  Fixture fx(kRows);
  if (!fx.mOk) {
    state.SkipWithError(errorData.string);
    return;
  }
  // uid cycles through 1..kRows, and kRows wraps back to 1.
  xi32 uid = 1;
  for (auto _ : state) {
    BenchRec* rec;
    benchmark::DoNotOptimize(fx.mFront.mFind(kClust, uid, &rec, nullptr));
    uid = uid % static_cast<xi32>(kRows) + 1;
  }
}
BENCHMARK(BM_ShmUIdFind);

void BM_UnorderedMapFind(benchmark::State& state) {
  std::unordered_map<uint32_t, BenchRec> map;
  map.reserve(kRows);
  for (uint32_t i = 1; i <= kRows; ++i) map[i] = BenchRec{};
  uint32_t key = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(key));
    // Keys cycle through 1..kRows, as uid does above.
    key = key % kRows + 1;
  }
}
BENCHMARK(BM_UnorderedMapFind);

void BM_GenMutexLockUnlock(benchmark::State& state) {
  Seg seg(4096);
  // The mutex sits at the start of a 4096-byte segment. A failed Seg leaves mAddr null, and the
  // benchmark is then skipped. mInit before the loop and mDestroy after it bracket the mutex's
  // use.
  GenMutex* m = reinterpret_cast<GenMutex*>(seg.mAddr);
  if (m == nullptr || !m->mInit()) {
    state.SkipWithError("mutex");
    return;
  }
  for (auto _ : state) {
    m->mLock();
    m->mUnlock();
  }
  m->mDestroy();
}
BENCHMARK(BM_GenMutexLockUnlock);

void BM_GenSemLockUnlock(benchmark::State& state) {
  // The key keeps the low 24 bits of the process id under a fixed high byte. For example, pid
  // 0x1234 gives 0x5B001234, so processes whose pids differ in those bits use different semaphore
  // sets.
  const key_t key = static_cast<key_t>(0x5B000000u | (static_cast<unsigned>(getpid()) & 0xFFFFFFu));
  int id = uSemCreate(key, 1);
  if (id < 0) {
    state.SkipWithError("semaphore set");
    return;
  }
  GenSem sem;
  // GenSem gets all-zero contents before its first mLock.
  memset(&sem, 0, sizeof(sem));
  for (auto _ : state) {
    sem.mLock(id);
    sem.mUnlock(id);
  }
  // Closes the set created above once timing is done.
  uSemClose(id);
}
BENCHMARK(BM_GenSemLockUnlock);

}  // namespace
