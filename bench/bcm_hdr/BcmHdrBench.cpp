// The Security-Client, Security-Verify and P-Charging-Vector getters on
// typical values (raw read from the message, grammar decode, copy out),
// beside a hand-rolled strtok/strtoul reader of the same raw texts that
// fills the same records, in the same run. After the runs each getter's
// figure is printed as a ratio to the hand-rolled reader of its header.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "BcmSipHdr.h"
#include "SipMsgApi.h"

namespace {

// The Security-Client text; its spi-c value 3929102 is what both Security-Client benchmarks
// compare against after their loops.
const char kClient[] =
    "ipsec-3gpp; alg=hmac-sha-1-96; ealg=aes-cbc; spi-c=3929102; spi-s=3929103; port-c=5062; "
    "port-s=5064; prot=esp; mod=trans";
// The Security-Verify text; it adds q before alg, and its port-s 5068 is the value the
// Security-Verify benchmarks check.
const char kVerify[] =
    "ipsec-3gpp; q=0.1; alg=hmac-sha-1-96; ealg=aes-cbc; spi-c=98765; spi-s=98766; port-c=5066; "
    "port-s=5068; prot=esp; mod=trans";
// The P-Charging-Vector text, whose first element is the quoted icid-value; orig-ioi home1.net is
// the value its benchmarks check.
const char kVector[] =
    "icid-value=\"AyretyU0dm+6O2IrT5tAFrbHLso=023551024\";icid-generated-at=192.0.6.8;"
    "orig-ioi=home1.net";

// A REGISTER whose Security-Client, Security-Verify and P-Charging-Vector headers carry the three
// texts above, closed by Content-Length 0 and the empty line.
std::string sText() {
  return std::string(
             "REGISTER sip:home.example SIP/2.0\r\n"
             "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK-1\r\n"
             "Max-Forwards: 70\r\n"
             "To: <sip:alice@home.example>\r\n"
             "From: <sip:alice@home.example>;tag=a1\r\n"
             "Call-ID: c1@10.0.0.1\r\n"
             "CSeq: 1 REGISTER\r\n"
             "Security-Client: ") +
         kClient + "\r\nSecurity-Verify: " + kVerify + "\r\nP-Charging-Vector: " + kVector +
         "\r\nContent-Length: 0\r\n\r\n";
}

// Each benchmark decodes its own message once, outside the timed loop. mText is initialised before
// the constructor body runs, so the buffer handed to sipMsgDecode is filled and lives as long as
// mId.
struct Msg {
  std::string mText = sText();
  SipMsgId mId = 0;
  Msg() {
    g_logLev = 0;
    // A failed decode aborts the run rather than timing getters on an empty message.
    if (sipMsgDecode(&mId, &mText[0], static_cast<xui32>(mText.size())) != sipRtn_OK) abort();
  }
  ~Msg() { sipMsgDelete(mId); }
};

// ---------------------------------------------------------------------------
// The hand-rolled reader: elements split at ";", names and values at "=".

char* sTrim(char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  // Trims in place by writing NULs over trailing blanks and returns a pointer into the same
  // buffer, so " esp " becomes "esp".
  size_t n = strlen(s);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) s[--n] = '\0';
  return s;
}

// Case-insensitive match that returns the word's index, or -1. Callers cast that index straight to
// an enum, so each table's order decides the value.
int sWord(const char* v, const char* const* words, int n) {
  for (int i = 0; i < n; ++i)
    if (strcasecmp(v, words[i]) == 0) return i;
  return -1;
}

// Mirrors the getter's contract: the first element must be ipsec-3gpp, every later element needs
// "=", and an unknown name or word fails the whole header. Returns true only if at least one
// parameter was set.
Boolean sRawSec(SipMsgId id, const char* hdr, BCM_SecMechanismName* pName, BCM_SecMechParm* pParm) {
  static const char* const kAlg[] = {"hmac-md5-96", "hmac-sha-1-96"};
  static const char* const kProt[] = {"ah", "esp"};
  static const char* const kMod[] = {"trans", "tun"};
  static const char* const kEalg[] = {"des-ede3-cbc", "aes-cbc", "null"};
  SipMsgHdrValue v{};
  if (sipMsgGetHdrValue(id, hdr, &v, 0) != sipRtn_OK) return uFalse;
  char buf[1024];
  // strtok_r writes into its input, so the value is copied into a local buffer. Anything past 1023
  // bytes is dropped.
  size_t len = v.mLength < sizeof(buf) - 1 ? v.mLength : sizeof(buf) - 1;
  memcpy(buf, v.mValue, len);
  buf[len] = '\0';
  char* save = nullptr;
  char* tok = strtok_r(buf, ";", &save);
  if (tok == nullptr || strcasecmp(sTrim(tok), "ipsec-3gpp") != 0) return uFalse;
  // Both records are cleared before the parameters are read, so bit_mask shows only what this
  // header carried.
  memset(pName, 0, sizeof(*pName));
  pName->choice = BCM_SecMechanismName_mBasic_chosen;
  pName->u.mBasicSecMechName = BCM_SecMechanismName_ipsec_3gpp;
  memset(pParm, 0, sizeof(*pParm));
  while ((tok = strtok_r(nullptr, ";", &save)) != nullptr) {
    char* eq = strchr(tok, '=');
    if (eq == nullptr) return uFalse;
    *eq = '\0';
    char* name = sTrim(tok);
    char* val = sTrim(eq + 1);
    int k = -1;
    if (strcasecmp(name, "q") == 0) {
      snprintf(pParm->mPreference, sizeof(pParm->mPreference), "%s", val);
      pParm->bit_mask |= BCM_SecMechParm_mPreference_present;
    } else if (strcasecmp(name, "alg") == 0 && (k = sWord(val, kAlg, 2)) >= 0) {
      pParm->mAlgorithm = static_cast<BCM_SecAlgorithm>(k);
      pParm->bit_mask |= BCM_SecMechParm_mAlgorithm_present;
    } else if (strcasecmp(name, "prot") == 0 && (k = sWord(val, kProt, 2)) >= 0) {
      pParm->mProtocol = static_cast<BCM_SecProtocol>(k);
      pParm->bit_mask |= BCM_SecMechParm_mProtocol_present;
    } else if (strcasecmp(name, "mod") == 0 && (k = sWord(val, kMod, 2)) >= 0) {
      pParm->mMode = static_cast<BCM_SecMode>(k);
      pParm->bit_mask |= BCM_SecMechParm_mMode_present;
    } else if (strcasecmp(name, "ealg") == 0 && (k = sWord(val, kEalg, 3)) >= 0) {
      pParm->mEncryptAlgorithm = static_cast<BCM_SecEncryptAlgorithm>(k);
      pParm->bit_mask |= BCM_SecMechParm_mEncryptAlgorithm_present;
    } else if (strcasecmp(name, "spi-c") == 0) {
      // strtoul with no end check takes the leading digits, so "5062" gives 5062 and a non-number
      // gives 0 while still marking the field present.
      pParm->mSpi_c = static_cast<xui32>(strtoul(val, nullptr, 10));
      pParm->bit_mask |= BCM_SecMechParm_mSpi_c_present;
    } else if (strcasecmp(name, "spi-s") == 0) {
      pParm->mSpi_s = static_cast<xui32>(strtoul(val, nullptr, 10));
      pParm->bit_mask |= BCM_SecMechParm_mSpi_s_present;
    } else if (strcasecmp(name, "port-c") == 0) {
      pParm->mPort_c = static_cast<xui32>(strtoul(val, nullptr, 10));
      pParm->bit_mask |= BCM_SecMechParm_mPort_c_present;
    } else if (strcasecmp(name, "port-s") == 0) {
      pParm->mPort_s = static_cast<xui32>(strtoul(val, nullptr, 10));
      pParm->bit_mask |= BCM_SecMechParm_mPort_s_present;
    } else {
      return uFalse;
    }
  }
  return pParm->bit_mask != 0 ? uTrue : uFalse;
}

// A quoted value without its quotes.
const char* sUnquote(char* v) {
  // Strips one pair of surrounding quotes in place, so "\"ab\"" gives ab. A lone quote character
  // (n = 1) is returned unchanged.
  size_t n = strlen(v);
  if (n >= 2 && v[0] == '"' && v[n - 1] == '"') {
    v[n - 1] = '\0';
    return v + 1;
  }
  return v;
}

// More lenient than sRawSec: elements without "=" are skipped and unknown names ignored. Only a
// first element other than icid-value fails; otherwise it returns true.
Boolean sRawVector(SipMsgId id, CscfICID* pICID, CscfName* pAddr, CscfIOI* pOrig, CscfIOI* pTerm,
                   CscfChaParm* pCha) {
  SipMsgHdrValue v{};
  if (sipMsgGetHdrValue(id, "P-Charging-Vector", &v, 0) != sipRtn_OK) return uFalse;
  char buf[1024];
  size_t len = v.mLength < sizeof(buf) - 1 ? v.mLength : sizeof(buf) - 1;
  memcpy(buf, v.mValue, len);
  buf[len] = '\0';
  (*pICID)[0] = (*pAddr)[0] = (*pOrig)[0] = (*pTerm)[0] = (*pCha)[0] = '\0';
  char* save = nullptr;
  bool first = true;
  for (char* tok = strtok_r(buf, ";", &save); tok != nullptr;
       tok = strtok_r(nullptr, ";", &save), first = false) {
    char* eq = strchr(tok, '=');
    if (eq == nullptr) continue;
    *eq = '\0';
    char* name = sTrim(tok);
    const char* val = sUnquote(sTrim(eq + 1));
    if (first) {
      if (strcasecmp(name, "icid-value") != 0) return uFalse;
      // snprintf cuts a value longer than the destination array to fit and keeps it terminated.
      snprintf(*pICID, sizeof(*pICID), "%s", val);
    } else if (strcasecmp(name, "icid-generated-at") == 0) {
      snprintf(*pAddr, sizeof(*pAddr), "%s", val);
    } else if (strcasecmp(name, "orig-ioi") == 0) {
      snprintf(*pOrig, sizeof(*pOrig), "%s", val);
    } else if (strcasecmp(name, "term-ioi") == 0) {
      snprintf(*pTerm, sizeof(*pTerm), "%s", val);
    } else if (strcasecmp(name, "cha") == 0) {
      snprintf(*pCha, sizeof(*pCha), "%s", val);
    }
  }
  return uTrue;
}

// ---------------------------------------------------------------------------

void BM_Getter_SecurityClient(benchmark::State& state) {
  Msg m;
  BCM_SecMechanismName name;
  BCM_SecMechParm parm;
  for (auto _ : state) benchmark::DoNotOptimize(bcmSipMsgGetSecurityClient(m.mId, &name, &parm));
  // The check reads the last iteration's output, so a getter that runs fast but fills wrong values
  // shows as an error instead of a time.
  if (parm.mSpi_c != 3929102u) state.SkipWithError("wrong spi-c");
}
void BM_Strtok_SecurityClient(benchmark::State& state) {
  Msg m;
  BCM_SecMechanismName name;
  BCM_SecMechParm parm;
  for (auto _ : state) benchmark::DoNotOptimize(sRawSec(m.mId, "Security-Client", &name, &parm));
  if (parm.mSpi_c != 3929102u) state.SkipWithError("wrong spi-c");
}
void BM_Getter_SecurityVerify(benchmark::State& state) {
  Msg m;
  BCM_SecMechanismName name;
  BCM_SecMechParm parm;
  for (auto _ : state) benchmark::DoNotOptimize(bcmSipMsgGetSecurityVerify(m.mId, &name, &parm));
  if (parm.mPort_s != 5068u) state.SkipWithError("wrong port-s");
}
void BM_Strtok_SecurityVerify(benchmark::State& state) {
  Msg m;
  BCM_SecMechanismName name;
  BCM_SecMechParm parm;
  for (auto _ : state) benchmark::DoNotOptimize(sRawSec(m.mId, "Security-Verify", &name, &parm));
  if (parm.mPort_s != 5068u) state.SkipWithError("wrong port-s");
}
void BM_Getter_PChargingVector(benchmark::State& state) {
  Msg m;
  CscfICID icid;
  CscfName addr;
  CscfIOI orig, term;
  CscfChaParm cha;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bcmSipMsgGetPChrgVector(m.mId, &icid, &addr, &orig, &term, &cha));
  }
  if (strcmp(orig, "home1.net") != 0) state.SkipWithError("wrong orig-ioi");
}
void BM_Strtok_PChargingVector(benchmark::State& state) {
  Msg m;
  CscfICID icid;
  CscfName addr;
  CscfIOI orig, term;
  CscfChaParm cha;
  for (auto _ : state)
    benchmark::DoNotOptimize(sRawVector(m.mId, &icid, &addr, &orig, &term, &cha));
  if (strcmp(orig, "home1.net") != 0) state.SkipWithError("wrong orig-ioi");
}

// The console report, keeping each run's real time per iteration by name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Only per-iteration runs without errors are kept; aggregate rows from repetitions are
      // skipped, as are failed runs. A later run with the same name overwrites the time.
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
        mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
      }
    }
    // The console output is unchanged; the times are only collected on the side.
    ConsoleReporter::ReportRuns(runs);
  }
  // "BM_Getter_X" against "BM_Strtok_X".
  void printRatios() const {
    for (const auto& t : mTimes) {
      // sizeof on the literal minus 1 is its length, 10. So BM_Getter_PChargingVector yields
      // PChargingVector and is paired with BM_Strtok_PChargingVector.
      if (t.first.rfind("BM_Getter_", 0) != 0) continue;
      std::string hdr = t.first.substr(sizeof("BM_Getter_") - 1);
      auto ref = mTimes.find("BM_Strtok_" + hdr);
      // A getter with no successful reader run, or a zero reader time, prints no ratio instead of
      // dividing by it.
      if (ref == mTimes.end() || ref->second <= 0) continue;
      // Above 1 means the getter is slower than the hand-rolled reader. Rows come out in name
      // order because mTimes is a std::map.
      printf("getter / strtok reader  %-20s %8.2f\n", hdr.c_str(), t.second / ref->second);
    }
  }

 private:
  std::map<std::string, double> mTimes;
};

}  // namespace

// Each getter is registered just before its hand-rolled reader, so the pair runs back to back.
BENCHMARK(BM_Getter_SecurityClient);
BENCHMARK(BM_Strtok_SecurityClient);
BENCHMARK(BM_Getter_SecurityVerify);
BENCHMARK(BM_Strtok_SecurityVerify);
BENCHMARK(BM_Getter_PChargingVector);
BENCHMARK(BM_Strtok_PChargingVector);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  // The custom reporter gathers times during the runs. The ratios can only be printed after every
  // benchmark has finished, since each needs both halves of its pair.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
