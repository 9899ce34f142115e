// Cost of one log record: uLogGen to the record file with and without
// ONCEOPEN, against a plain fprintf of the same text to a kept stream, a
// plain write(2) of the same record formatted into a buffer, and the
// formatting alone (no destination).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ULog.h"

namespace {

// A private directory for the record files, removed at exit.
struct BenchDir {
  std::string mPath;
  BenchDir() {
    char tmpl[] = "/tmp/ulogbench.XXXXXX";
    mPath = mkdtemp(tmpl) ? tmpl : "/tmp";
  }
  ~BenchDir() {
    std::string cmd = "rm -rf '" + mPath + "'";
    if (mPath != "/tmp") (void)!system(cmd.c_str());
  }
};

BenchDir& sDir() {
  static BenchDir d;
  return d;
}

void sUseFile(const char* name, xui32 lev) {
  snprintf(g_destFile, sizeof(g_destFile), "%s/%s", sDir().mPath.c_str(), name);
  unlink(g_destFile);
  if (m_destFd >= 0) close(m_destFd);
  m_destFd = -1;
  g_logSize = 100000000;
  m_bkupNo = 1;
  g_logLev = lev;
}

void BM_uLogGenOpenPerRecord(benchmark::State& state) {
  sUseFile("per_record.log", L_FILE | L_INFO);
  int i = 0;
  for (auto _ : state) uLogGen(L_INFO, "Bench.cpp", 42, "record %d of the benchmark with a value %s", ++i, "text");
  g_logLev = 0;
}

void BM_uLogGenOnceOpen(benchmark::State& state) {
  sUseFile("once_open.log", L_FILE | L_ONCEOPEN | L_INFO);
  int i = 0;
  for (auto _ : state) uLogGen(L_INFO, "Bench.cpp", 42, "record %d of the benchmark with a value %s", ++i, "text");
  g_logLev = 0;
  if (m_destFd >= 0) close(m_destFd);
  m_destFd = -1;
}

void BM_uLogGenNoDestination(benchmark::State& state) {
  g_logLev = L_INFO | L_SEQNO | L_DATE;
  int i = 0;
  for (auto _ : state) uLogGen(L_INFO, "Bench.cpp", 42, "record %d of the benchmark with a value %s", ++i, "text");
  g_logLev = 0;
}

void BM_fprintfKeptStream(benchmark::State& state) {
  std::string path = sDir().mPath + "/fprintf.log";
  FILE* fp = fopen(path.c_str(), "a");
  int i = 0;
  for (auto _ : state)
    fprintf(fp, "12:00:00.0000 0 (Bench.cpp     ,   42) INF record %d of the benchmark with a value %s\n", ++i,
            "text");
  fclose(fp);
}

void BM_fprintfFlushedPerRecord(benchmark::State& state) {
  std::string path = sDir().mPath + "/fprintf_flush.log";
  FILE* fp = fopen(path.c_str(), "a");
  int i = 0;
  for (auto _ : state) {
    fprintf(fp, "12:00:00.0000 0 (Bench.cpp     ,   42) INF record %d of the benchmark with a value %s\n", ++i,
            "text");
    fflush(fp);
  }
  fclose(fp);
}

// What a record needs at the least: the same text formatted into a buffer
// and written at once to a descriptor kept open for appending.
void BM_WritePerRecord(benchmark::State& state) {
  std::string path = sDir().mPath + "/write.log";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
  char buf[512];
  int i = 0;
  for (auto _ : state) {
    int n = snprintf(buf, sizeof(buf),
                     "12:00:00.0000 0 (Bench.cpp     ,   42) INF record %d of the benchmark with a value %s\n", ++i,
                     "text");
    benchmark::DoNotOptimize(write(fd, buf, static_cast<size_t>(n)));
  }
  close(fd);
}

// A record kept open beside the bare write it is compared with, so that a
// run without interleaving measures both under the same load.
BENCHMARK(BM_uLogGenOpenPerRecord);
BENCHMARK(BM_uLogGenOnceOpen);
BENCHMARK(BM_WritePerRecord);
BENCHMARK(BM_uLogGenNoDestination);
BENCHMARK(BM_fprintfKeptStream);
BENCHMARK(BM_fprintfFlushedPerRecord);

}  // namespace
