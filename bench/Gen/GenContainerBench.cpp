// Payload pool, trie, paged id table and chained hash against the standard
// containers that would otherwise do their jobs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "GenList.h"
#include "GenPId.h"
#include "GenPool.h"
#include "GenTrie.h"

namespace {

// --- payload pool: a connection's send queue -------------------------------
void BM_GenPoolSetGet(benchmark::State& state) {
  // Each iteration makes sixteen mSetPayload calls with the same len bytes of 'p', then sixteen
  // mGetPayload calls on the same pool. len comes from the Arg, which is 16, 200 or 1500.
  const xui16 len = static_cast<xui16>(state.range(0));
  std::vector<char> payload(len, 'p');
  // The pool is built once, outside the timed loop, so its construction is not part of the
  // measured time.
  GenPool pool(64 * 1024, 0, 64 * 1024, 0, 0, 0, "bench", 0, nullptr, 0);
  for (auto _ : state) {
    for (int i = 0; i < 16; ++i) pool.mSetPayload(payload.data(), len, nullptr, nullptr, 0);
    for (int i = 0; i < 16; ++i) {
      void* p;
      xui16 l;
      pool.mGetPayload(&p, &l, nullptr, nullptr);
      benchmark::DoNotOptimize(p);
    }
  }
  // Counts sixteen items per iteration, one for each set-and-get pair, so the rate lines up with
  // BM_DequeSetGet's.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 16);
}
BENCHMARK(BM_GenPoolSetGet)->Arg(16)->Arg(200)->Arg(1500);

void BM_DequeSetGet(benchmark::State& state) {
  const size_t len = static_cast<size_t>(state.range(0));
  std::vector<char> payload(len, 'p');
  std::deque<std::vector<char>> q;
  for (auto _ : state) {
    // Each push builds a fresh vector from the payload bytes, so each element costs its own
    // allocation. The element moved out of the front is freed when v leaves scope at the end of
    // that inner step.
    for (int i = 0; i < 16; ++i) q.emplace_back(payload.begin(), payload.end());
    for (int i = 0; i < 16; ++i) {
      std::vector<char> v = std::move(q.front());
      q.pop_front();
      benchmark::DoNotOptimize(v.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 16);
}
BENCHMARK(BM_DequeSetGet)->Arg(16)->Arg(200)->Arg(1500);

// --- trie: the SIP header-name registry ------------------------------------
const std::vector<std::string>& headerNames() {
  static const std::vector<std::string> names = {
      "Accept", "Accept-Contact", "Accept-Encoding", "Accept-Language", "Alert-Info", "Allow", "Allow-Events",
      "Authentication-Info", "Authorization", "Call-ID", "Call-Info", "Contact", "Content-Disposition",
      "Content-Encoding", "Content-Language", "Content-Length", "Content-Type", "CSeq", "Date", "Error-Info",
      "Event", "Expires", "From", "In-Reply-To", "Max-Forwards", "MIME-Version", "Min-Expires", "Min-SE",
      "Organization", "P-Access-Network-Info", "P-Asserted-Identity", "P-Associated-URI", "P-Called-Party-ID",
      "P-Charging-Function-Addresses", "P-Charging-Vector", "P-Preferred-Identity", "P-Visited-Network-ID",
      "Path", "Priority", "Privacy", "Proxy-Authenticate", "Proxy-Authorization", "Proxy-Require", "RAck",
      "Reason", "Record-Route", "Refer-To", "Referred-By", "Reject-Contact", "Reply-To", "Require", "Retry-After",
      "Route", "RSeq", "Security-Client", "Security-Server", "Security-Verify", "Server", "Service-Route",
      "Session-Expires", "Subject", "Subscription-State", "Supported", "To", "Unsupported", "User-Agent", "Via",
      "Warning", "WWW-Authenticate"};
  return names;
}

void BM_TrieLookup(benchmark::State& state) {
  // The trie is built once before timing. Every header name is stored with the same zeroed 24-byte
  // record, and the lookups below ask only for those names.
  GenTrie trie(64, 24, 128, 128);
  char rec[24] = {};
  for (auto& n : headerNames()) trie.mSet(n.data(), n.size(), rec, sizeof(rec), nullptr);
  const auto& names = headerNames();
  size_t i = 0;
  for (auto _ : state) {
    // Names are taken round-robin: i++ % names.size() wraps back to the first name after the last,
    // so each name is looked up equally often.
    const std::string& n = names[i++ % names.size()];
    void* v;
    xui32 l;
    benchmark::DoNotOptimize(trie.mFind(n.data(), n.size(), &v, &l));
  }
}
BENCHMARK(BM_TrieLookup);

void BM_UnorderedMapLookup(benchmark::State& state) {
  std::unordered_map<std::string, int> m;
  int k = 0;
  // The value is only the insertion index; the lookups below test presence alone.
  for (auto& n : headerNames()) m[n] = k++;
  const auto& names = headerNames();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& n = names[i++ % names.size()];
    benchmark::DoNotOptimize(m.find(n));
  }
}
BENCHMARK(BM_UnorderedMapLookup);

// --- paged id table: transaction keys --------------------------------------
std::vector<std::string> txKeys(size_t len, size_t n) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < n; ++i) {
    // Each key is exactly len characters. It is filled with '0', and the decimal digits of i *
    // 2654435761u, computed in size_t, are copied over its start and cut at len. For i = 1 and len
    // 16 that gives 2654435761 followed by six '0's. For i = 0 it gives len '0's.
    std::string k(len, '0');
    std::string num = std::to_string(i * 2654435761u);
    memcpy(&k[0], num.data(), num.size() < len ? num.size() : len);
    keys.push_back(k);
  }
  return keys;
}

void BM_GenPIdSetFindReset(benchmark::State& state) {
  const xui16 len = static_cast<xui16>(state.range(0));
  // Keys are generated before the timed loop, so building the strings is not measured.
  auto keys = txKeys(len, 4096);
  GenUIntPId t(4096, 4, len, "bench", -1, -1);
  GenUInt v(1);
  for (auto _ : state) {
    // Each iteration sets, then finds, then resets the whole key list in that order. The next pass
    // starts from whatever the resets left.
    for (auto& k : keys) t.mSet(k.data(), len, &v, nullptr, nullptr);
    for (auto& k : keys) {
      GenUInt* out;
      benchmark::DoNotOptimize(t.mFind(k.data(), len, &out));
    }
    for (auto& k : keys) t.mReset(k.data(), len);
  }
  // Three operations per key per iteration: a set, a find and a reset for each of the 4096 keys.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3 * 4096);
}
BENCHMARK(BM_GenPIdSetFindReset)->Arg(16)->Arg(40);

void BM_GenUIntHashSetFindDelete(benchmark::State& state) {
  const xui32 len = static_cast<xui32>(state.range(0));
  auto keys = txKeys(len, 4096);
  GenUIntHash h(len, nullptr, 4099, 2, 4099);
  GenUInt v(1);
  for (auto _ : state) {
    // This follows the same pattern as the id table, with insert, lookup and delete over the same
    // keys and the same 4096-key count.
    for (auto& k : keys) h.mInsert(k.data(), len, &v, uFalse);
    for (auto& k : keys) {
      GenUInt* out;
      benchmark::DoNotOptimize(h.mLookup(k.data(), len, &out));
    }
    for (auto& k : keys) h.mDelete(k.data(), len);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3 * 4096);
}
BENCHMARK(BM_GenUIntHashSetFindDelete)->Arg(16)->Arg(40);

void BM_UnorderedMapSetFindErase(benchmark::State& state) {
  const size_t len = static_cast<size_t>(state.range(0));
  auto keys = txKeys(len, 4096);
  std::unordered_map<std::string, xui32> m;
  // reserve sizes the bucket array for 4096 elements up front, so emplace does not rehash inside
  // the timed loop. erase leaves the buckets in place for the next pass.
  m.reserve(4096);
  for (auto _ : state) {
    for (auto& k : keys) m.emplace(k, 1);
    for (auto& k : keys) benchmark::DoNotOptimize(m.find(k));
    for (auto& k : keys) m.erase(k);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3 * 4096);
}
BENCHMARK(BM_UnorderedMapSetFindErase)->Arg(16)->Arg(40);

}  // namespace
