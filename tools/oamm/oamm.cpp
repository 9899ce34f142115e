// oamm: an OAM manager stand-in on plain sockets and poll, with its own TPKT
// and pack code (it shares nothing with the agent's link). Commands on
// standard input, one per line, answered "ok ..." or "err ..."; events on
// standard output. See README.md.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "BkWorld.h"
#include "CfgSHMMng.h"
#include "Ipc.h"
#include "Standin.h"

namespace {

struct Conn {
  int fd = -1;
  int id = 0;
  bool first = true;  // the next frame is the first one
  uint32_t txFsn = 0;  // sequence number of the last pack sent by "msgs"
  std::string in;
};

int g_listen = -1;
int g_port = 0;        // server mode: own port; client mode: the agent's port
bool g_server = true;
int g_nextId = 1;
std::vector<Conn> g_conns;

// FNV-1a over a payload: tests compare it with their own.
uint32_t fnv(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
void put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string tpkt(const std::string& payload) {
  size_t total = payload.size() + 4;
  std::string f;
  f.push_back(3);
  f.push_back(0);
  f.push_back(static_cast<char>((total >> 8) & 0xFF));
  f.push_back(static_cast<char>(total & 0xFF));
  return f + payload;
}

// A pack of `len` payload bytes: pack header (1 message, len - 16 bytes),
// then bytes i * seed + 7 (low 8 bits).
std::string pack(uint32_t len, uint32_t seed) {
  std::string p;
  put32(&p, 1);
  put32(&p, len >= 16 ? len - 16 : 0);
  put32(&p, 0);
  put32(&p, 0);
  p.resize(len < 16 ? 16 : len);
  for (uint32_t i = 16; i < len; ++i) p[i] = static_cast<char>(i * seed + 7);
  p.resize(len);
  return p;
}

// IfRegister pack: destination and source block addresses, message type.
std::string regPack(uint32_t dst, uint32_t src, uint32_t type) {
  std::string p;
  for (uint32_t v : {1u, 24u, 0u, 0u, type, dst, 0x800u, src, 0x800u, 0u}) put32(&p, v);
  return p;
}

// One line per message of a received pack, as a manager reads them: the
// pack's sequence number, then each message's type, modules and body size.
// A message that claims more than the pack holds ends the walk.
void sayMsgs(int id, const uint8_t* p, size_t len) {
  if (len < 16) return;
  const uint32_t count = le32(p);
  const uint32_t fsn = le32(p + 8);
  size_t off = 16;
  for (uint32_t i = 0; i < count && off + 24 <= len; ++i) {
    const uint8_t* m = p + off;
    const uint32_t body = le32(m + 20);
    if (off + 24 + body > len) {
      standinSay("msg %d bad fsn=%u", id, fsn);
      return;
    }
    standinSay("msg %d fsn=%u type=%u dstmod=%X srcmod=%X src=%08X body=%u hash=%08X", id, fsn, le32(m), le32(m + 8),
        le32(m + 16), le32(m + 12), body, fnv(m + 24, body));
    off += 24 + body;
  }
}

// A pack of messages "TYPE:MOD:HEX" (module and body of each; the sender's
// module is the manager application 0x200), sequence number fsn.
bool msgPack(std::istringstream& in, uint32_t fsn, std::string* out) {
  std::string msgs, item;
  uint32_t n = 0;
  while (in >> item) {
    size_t a = item.find(':'), b = item.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) return false;
    std::string body;
    if (!standinUnhex(item.substr(b + 1), &body)) return false;
    for (uint32_t v : {static_cast<uint32_t>(strtoul(item.substr(0, a).c_str(), nullptr, 0)), 0u,
                       static_cast<uint32_t>(strtoul(item.substr(a + 1, b - a - 1).c_str(), nullptr, 0)), 0u, 0x200u,
                       static_cast<uint32_t>(body.size())})
      put32(&msgs, v);
    msgs += body;
    ++n;
  }
  put32(out, n);
  put32(out, static_cast<uint32_t>(msgs.size()));
  put32(out, fsn);
  put32(out, 0);
  *out += msgs;
  return n > 0;
}

// The segments a site's other OAM processes publish: the trace-job table
// (10 slots of 544 bytes: job id, then the item's texts) and the CPU-load
// figure (int64 time, float idle) under its semaphore. oamm creates them on
// command and removes them when it ends, however it ends.
struct Seg {
  int id = -1;
  uint8_t* p = nullptr;
};
Seg g_jobSeg, g_cpuSeg;
int g_cpuSem = -1;

void removeSegs() {
  for (Seg* s : {&g_jobSeg, &g_cpuSeg}) {
    if (s->p != nullptr) shmdt(s->p);
    if (s->id >= 0) shmctl(s->id, IPC_RMID, nullptr);
    s->id = -1;
    s->p = nullptr;
  }
  if (g_cpuSem >= 0) semctl(g_cpuSem, 0, IPC_RMID);
  g_cpuSem = -1;
}

void onTerm(int) {
  removeSegs();
  _exit(0);
}

bool makeSeg(Seg* s, key_t key, size_t size) {
  if (s->id >= 0) return false;
  s->id = shmget(key, size, IPC_CREAT | IPC_EXCL | 0600);
  if (s->id < 0) return false;
  void* p = shmat(s->id, nullptr, 0);
  if (p == reinterpret_cast<void*>(-1)) return false;
  s->p = static_cast<uint8_t*>(p);
  memset(s->p, 0, size);
  return true;
}

// Offsets and widths of the item's texts inside a slot (after the id).
struct JobField {
  const char* name;
  size_t off, width;
};
const JobField kJobFields[] = {{"CgDn", 4, 32},   {"CdDn", 36, 32},   {"SrcIP", 68, 46},  {"DestIP", 114, 46},
                               {"PrId", 160, 128}, {"PuId", 288, 128}, {"CgSvc", 416, 64}, {"CdSvc", 480, 64}};

// job SLOT ID [FIELD=TEXT | FIELD=*C (the whole width of C, no NUL)]...
bool setJob(std::istringstream& in) {
  unsigned slot = 0, id = 0;
  if (!(in >> slot >> id) || slot >= 10 || g_jobSeg.p == nullptr) return false;
  uint8_t* p = g_jobSeg.p + slot * 544;
  memset(p, 0, 544);
  memcpy(p, &id, 4);
  std::string kv;
  while (in >> kv) {
    size_t eq = kv.find('=');
    if (eq == std::string::npos) return false;
    const JobField* f = nullptr;
    for (const JobField& j : kJobFields)
      if (kv.compare(0, eq, j.name) == 0 && strlen(j.name) == eq) f = &j;
    if (f == nullptr) return false;
    std::string v = kv.substr(eq + 1);
    if (v.size() == 2 && v[0] == '*') v = std::string(f->width, v[1]);
    memcpy(p + f->off, v.data(), v.size() < f->width ? v.size() : f->width);
  }
  return true;
}

Conn* newest() { return g_conns.empty() ? nullptr : &g_conns.back(); }

bool writeAll(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t n = write(fd, s.data() + off, s.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 1000);
      continue;
    }
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

bool openListener() {
  g_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(g_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(g_port));
  if (bind(g_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(g_listen, 16) != 0) {
    close(g_listen);
    g_listen = -1;
    return false;
  }
  socklen_t l = sizeof(a);
  getsockname(g_listen, reinterpret_cast<sockaddr*>(&a), &l);
  g_port = ntohs(a.sin_port);
  return true;
}

void closeConn(size_t i, const char* why) {
  close(g_conns[i].fd);
  standinSay("%s %d", why, g_conns[i].id);
  g_conns.erase(g_conns.begin() + static_cast<long>(i));
}

void stopAll() {
  if (g_listen >= 0) close(g_listen);
  g_listen = -1;
  while (!g_conns.empty()) closeConn(g_conns.size() - 1, "closed");
}

// Checks a first frame (head included) as an IfRegister, byte for byte
// except the two addresses.
void onFirst(Conn& c, const uint8_t* f, size_t n) {
  std::string want = tpkt(regPack(0, 0, 6));
  bool ok = n == want.size();
  for (size_t i = 0; ok && i < n; ++i) {
    bool addr = (i >= 24 && i < 28) || (i >= 32 && i < 36);
    if (!addr && f[i] != static_cast<uint8_t>(want[i])) ok = false;
  }
  if (ok)
    standinSay("reg %d ok dst=%08X src=%08X hex=%s", c.id, le32(f + 24), le32(f + 32), standinHex(f, n).c_str());
  else
    standinSay("reg %d bad hex=%s", c.id, standinHex(f, n < 64 ? n : 64).c_str());
}

// Takes whole frames out of a connection's input; false on a broken head.
bool onData(Conn& c) {
  for (;;) {
    if (c.in.size() < 4) return true;
    const uint8_t* h = reinterpret_cast<const uint8_t*>(c.in.data());
    size_t total = (static_cast<size_t>(h[2]) << 8) | h[3];
    if (h[0] != 3 || total < 4) return false;
    if (c.in.size() < total) return true;
    const uint8_t* f = h;
    if (c.first && g_server) {
      onFirst(c, f, total);
    } else {
      standinSay("pack %d len=%zu hash=%08X head=%s", c.id, total - 4, fnv(f + 4, total - 4),
          standinHex(f + 4, total - 4 < 40 ? total - 4 : 40).c_str());
      sayMsgs(c.id, f + 4, total - 4);
    }
    c.first = false;
    c.in.erase(0, total);
  }
}

bool connectAgent() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(g_port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return false;
  }
  Conn c;
  c.fd = fd;
  c.id = g_nextId++;
  g_conns.push_back(c);
  standinSay("connected %d", c.id);
  return true;
}

void command(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  Conn* c = newest();
  if (cmd == "send" || cmd == "sendraw" || cmd == "msgs" || cmd == "reg" || cmd == "close") {
    if (c == nullptr) {
      standinSay("err no connection");
      return;
    }
  }
  if (cmd == "send") {  // send LEN SEED: one pack in one frame
    uint32_t len = 0, seed = 1;
    in >> len >> seed;
    std::string p = pack(len, seed);
    if (!writeAll(c->fd, tpkt(p))) return standinSay("err write");
    standinSay("ok sent len=%u hash=%08X", len, fnv(reinterpret_cast<const uint8_t*>(p.data()), p.size()));
  } else if (cmd == "msgs") {  // msgs TYPE:MOD:HEX...: one pack of these messages
    std::string p;
    if (!msgPack(in, ++c->txFsn, &p)) return standinSay("err msgs");
    if (!writeAll(c->fd, tpkt(p))) return standinSay("err write");
    standinSay("ok msgs len=%zu", p.size());
  } else if (cmd == "jobseg") {  // jobseg KEY: the 5,440-byte trace-job table
    long key = 0;
    in >> key;
    if (!makeSeg(&g_jobSeg, static_cast<key_t>(key), 5440)) return standinSay("err jobseg");
    standinSay("ok jobseg");
  } else if (cmd == "job") {  // job SLOT ID FIELD=TEXT...: set a slot
    if (!setJob(in)) return standinSay("err job");
    standinSay("ok job");
  } else if (cmd == "jobclr") {  // jobclr SLOT: free it (id 0)
    unsigned slot = 10;
    in >> slot;
    if (slot >= 10 || g_jobSeg.p == nullptr) return standinSay("err jobclr");
    memset(g_jobSeg.p + slot * 544, 0, 4);
    standinSay("ok jobclr");
  } else if (cmd == "cpuseg") {  // cpuseg SHMKEY SEMKEY: the CPU-load figure
    long key = 0, semKey = 0;
    in >> key >> semKey;
    if (!makeSeg(&g_cpuSeg, static_cast<key_t>(key), 1024)) return standinSay("err cpuseg");
    g_cpuSem = semget(static_cast<key_t>(semKey), 3, IPC_CREAT | IPC_EXCL | 0600);
    if (g_cpuSem < 0) return standinSay("err cpusem");
    semctl(g_cpuSem, 0, SETVAL, 1);  // the lock, free
    standinSay("ok cpuseg");
  } else if (cmd == "cpu") {  // cpu AGE IDLE: published AGE seconds ago (negative: future)
    long age = 0;
    float idle = 0;
    in >> age >> idle;
    if (g_cpuSeg.p == nullptr) return standinSay("err cpu");
    const int64_t t = static_cast<int64_t>(time(nullptr)) - age;
    memcpy(g_cpuSeg.p, &t, 8);
    memcpy(g_cpuSeg.p + 8, &idle, 4);
    standinSay("ok cpu time=%lld", static_cast<long long>(t));
  } else if (cmd == "sendraw") {  // sendraw HEX: exact bytes, framing included
    std::string h, bytes;
    in >> h;
    if (!standinUnhex(h, &bytes)) return standinSay("err hex");
    if (!writeAll(c->fd, bytes)) return standinSay("err write");
    standinSay("ok sent raw=%zu", bytes.size());
  } else if (cmd == "reg") {  // reg SRC [TYPE] [DST]: an IfRegister (or another type)
    std::string src, type = "6", dst = "0";
    in >> src >> type >> dst;
    std::string p = regPack(static_cast<uint32_t>(strtoul(dst.c_str(), nullptr, 0)),
                            static_cast<uint32_t>(strtoul(src.c_str(), nullptr, 0)),
                            static_cast<uint32_t>(strtoul(type.c_str(), nullptr, 0)));
    if (!writeAll(c->fd, tpkt(p))) return standinSay("err write");
    standinSay("ok reg");
  } else if (cmd == "close") {
    closeConn(g_conns.size() - 1, "closed");
    standinSay("ok close");
  } else if (cmd == "connect") {
    if (!connectAgent()) return standinSay("err connect");
    standinSay("ok connect");
  } else if (cmd == "stop") {
    stopAll();
    standinSay("ok stop");
  } else if (cmd == "restart") {
    stopAll();
    if (!g_server || !openListener()) return standinSay("err listen");
    standinSay("ok restart port=%d", g_port);
  } else if (cmd == "quit") {
    stopAll();
    removeSegs();
    standinSay("ok quit");
    exit(0);
  } else {
    standinSay("err unknown command");
  }
}

bool writeCfg(const std::string& home, const std::string& blk, const std::string& inst) {
  std::string dir = home + "/COMMON";
  mkdir(dir.c_str(), 0755);
  dir += "/config";
  mkdir(dir.c_str(), 0755);
  FILE* f = fopen((dir + "/OAM_CFG.ini").c_str(), "w");
  if (f == nullptr) return false;
  fprintf(f, "[IF_INFO]\nIF_TYPE IF_TCP\n\n[OAMC_INFO]\n0 %s %s 127.0.0.1 %d EVENT TRACE TEST CONF MSRMT RSCMT\n",
          blk.c_str(), inst.c_str(), g_port);
  return fclose(f) == 0;
}

// IPC mode: a manager block on the IPC library. Every "OAMA_rqGenMsg" it
// receives is reported as "ipc pack src=HHBBII id=... seq=... len=...
// hash=..." (address as host, block, instance bytes in hex); "send HOST BLK
// INST LEN SEED" sends a pack of the server mode's content as one
// "OAMA_rqGenMsg" to that block instance.
constexpr uint32_t kGenMsg = 0x01920DF3;
IpcEntity* g_ipc = nullptr;

void onIpcPack(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  IpcPhysicalID src;
  src.value = m->mHead.mSrcID.value;
  standinSay("ipc pack src=%02X%02X%02X id=%08X seq=%u len=%u hash=%08X", src.mHostID, src.mBlkID, src.mInstID,
      m->mHead.mMsgID, m->mHead.mSeqNum, m->mHead.mBodyLen, fnv(m->mBody, m->mHead.mBodyLen));
}

std::string ipcCommand(const std::string& line, bool* quit) {
  std::istringstream in(line);
  std::string w;
  in >> w;
  if (w == "quit") {
    *quit = true;
    return "ok";
  }
  if (w == "ping") return "ok";
  if (w != "send") return "err unknown command";
  unsigned host = 0, blk = 0, inst = 0, len = 0, seed = 0;
  if (!(in >> host >> blk >> inst >> len >> seed) || len == 0 || len > IPC_MSG_TCP_BODY_MAX) return "err usage";
  static IpcMsg msg;
  std::string p = pack(len, seed);
  memcpy(msg.mBody, p.data(), len);
  int rdm = -1;
  if (ipcSend2Phy(kGenMsg, static_cast<xui16>(len), ipcPhAddr(host, blk, inst), &rdm, &msg, 0, g_ipc) !=
      ipcRtn_SUCCESS)
    return "err send";
  return "ok rdm=" + std::to_string(rdm);
}

int ipcMode(const std::string& blk, long inst, long storeKey, int argc, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (storeKey > 0) CfgSHMMng::sSetShmKeys(static_cast<key_t>(storeKey), static_cast<key_t>(storeKey + 1));
  BkWorldOpt wopt;
  bkWorldOptSetDefault(bkWorld_Select, &wopt);
  wopt.mIsUseSignalHandler = uFalse;
  BkWorld* world = nullptr;
  if (bkWorldInit(bkWorld_Select, argc, argv, wopt, &world) != bkRtn_SUCCESS) {
    standinSay("oamm error no event world");
    return 1;
  }
  static IpcMsgHandler rows[] = {{"OAMA_rqGenMsg", kGenMsg, onIpcPack, nullptr}, {nullptr, 0, nullptr, nullptr}};
  std::vector<char> name(blk.begin(), blk.end());
  name.push_back('\0');
  if (ipcInit(world, name.data(), static_cast<xInstID>(inst), rows, nullptr, IpcEntityChoice_App, &g_ipc) !=
      ipcRtn_SUCCESS) {
    standinSay("oamm error ipc %s %ld", blk.c_str(), inst);
    return 1;
  }
  bool quit = false;
  if (standinReadCommands(world, [&](const std::string& c) { return ipcCommand(c, &quit); },
                          [&] { return quit; }) != uTrue) {
    standinSay("oamm error commands");
    return 1;
  }
  standinSay("oamm ready ipc=%s/%ld pid=%d", blk.c_str(), inst, static_cast<int>(getpid()));
  bkWorldRun(world);
  ipcTerm(g_ipc);
  return 0;
}

int usage() {
  fprintf(stderr,
          "usage: oamm server [-p port] [-q QZ_HOME -b block -i instance]\n"
          "       oamm client -p agent-port\n"
          "       oamm ipc -b block -i instance -k store-key\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTERM, onTerm);
  if (argc < 2) return usage();
  if (strcmp(argv[1], "ipc") == 0) {
    std::string b = "OAMM";
    long i = 0, k = -1;
    for (int a = 2; a + 1 < argc; a += 2) {
      std::string o = argv[a];
      if (o == "-b")
        b = argv[a + 1];
      else if (o == "-i")
        i = strtol(argv[a + 1], nullptr, 10);
      else if (o == "-k")
        k = strtol(argv[a + 1], nullptr, 0);
      else
        return usage();
    }
    return ipcMode(b, i, k, argc, argv);
  }
  g_server = strcmp(argv[1], "server") == 0;
  if (!g_server && strcmp(argv[1], "client") != 0) return usage();
  std::string home, blk = "CMIF", inst = "0";
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string o = argv[i];
    if (o == "-p")
      g_port = atoi(argv[i + 1]);
    else if (o == "-q")
      home = argv[i + 1];
    else if (o == "-b")
      blk = argv[i + 1];
    else if (o == "-i")
      inst = argv[i + 1];
    else
      return usage();
  }
  if (g_server) {
    if (!openListener()) {
      printf("oamm error listen port %d: %s\n", g_port, strerror(errno));
      return 1;
    }
    if (!home.empty() && !writeCfg(home, blk, inst)) {
      printf("oamm error config under %s\n", home.c_str());
      return 1;
    }
  } else if (g_port <= 0) {
    return usage();
  }
  standinSay("oamm ready port=%d", g_port);
  std::string cmdBuf;
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({STDIN_FILENO, POLLIN, 0});
    if (g_listen >= 0) fds.push_back({g_listen, POLLIN, 0});
    const size_t base = fds.size();
    for (const Conn& c : g_conns) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    // Connections first, so that their frames are reported before a
    // command that was sent after them acts.
    for (size_t i = g_conns.size(); i-- > 0;) {
      if (fds[base + i].revents == 0) continue;
      char buf[65536];
      ssize_t n = read(g_conns[i].fd, buf, sizeof(buf));
      if (n <= 0) {
        closeConn(i, "closed");
        continue;
      }
      g_conns[i].in.append(buf, static_cast<size_t>(n));
      if (!onData(g_conns[i])) closeConn(i, "badframe");
    }
    if (g_listen >= 0 && (fds[1].revents & POLLIN) != 0) {
      int fd = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        Conn c;
        c.fd = fd;
        c.id = g_nextId++;
        g_conns.push_back(c);
        standinSay("accept %d", c.id);
      }
    }
    if (fds[0].revents != 0) {
      char buf[4096];
      ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
      if (n <= 0) {  // the driver went away
        removeSegs();
        return 0;
      }
      cmdBuf.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = cmdBuf.find('\n')) != std::string::npos) {
        std::string line = cmdBuf.substr(0, nl);
        cmdBuf.erase(0, nl + 1);
        if (!line.empty()) command(line);
      }
    }
  }
}
