// Stand-in VASK call-trace library: every call appends one record (one line)
// to the file named by VASK_RECORD_FILE; without the variable nothing is
// recorded. The line format is in VaskRecord.h.
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool sInitDone = false;

void sAppend(const std::string& line) {
  const char* path = getenv("VASK_RECORD_FILE");
  if (path == nullptr || path[0] == '\0') return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  // One write per record: records of concurrent writers never interleave.
  ssize_t n = write(fd, line.data(), line.size());
  (void)n;
  close(fd);
}

std::string sHex(const char* p, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    s += kHex[c >> 4];
    s += kHex[c & 0xF];
  }
  return s;
}

// A text given with a length: the bytes that exist up to that length, as
// hexadecimal ("-" for a null text), and whether the length disagrees with
// the text (shorter or longer than its NUL-terminated characters).
std::string sText(const char* key, const char* p, int len, bool* mismatch) {
  std::string out = std::string(" ") + key + "=";
  if (p == nullptr) {
    *mismatch = len != 0;
    return out + "-";
  }
  if (len < 0) {
    *mismatch = true;
    return out;
  }
  size_t have = strnlen(p, static_cast<size_t>(len));
  *mismatch = have < static_cast<size_t>(len) || p[len] != '\0';
  return out + sHex(p, have);
}

std::string sAddr(const char* key, const char* p) {
  std::string out = std::string(" ") + key + "=";
  if (p == nullptr) return out + "-";
  return out + sHex(p, strlen(p));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ntrace_init(int a, int b) {
  sInitDone = true;
  char line[64];
  snprintf(line, sizeof(line), "init a=%d b=%d\n", a, b);
  sAppend(line);
  return 0;
}

extern "C" __attribute__((visibility("default"))) int ntrace_trace(unsigned int job, struct timeval* when,
                                                                    int protocol, const char* src, const char* dst,
                                                                    int dir, const char* brief, int briefLen,
                                                                    const char* detail, int detailLen) {
  char head[160];
  snprintf(head, sizeof(head), "trace job=%u sec=%ld usec=%ld protocol=%d dir=%d", job,
           when != nullptr ? static_cast<long>(when->tv_sec) : -1L,
           when != nullptr ? static_cast<long>(when->tv_usec) : -1L, protocol, dir);
  std::string line = head;
  line += sAddr("src", src);
  line += sAddr("dst", dst);
  bool briefBad = false;
  bool detailBad = false;
  line += sText("brief", brief, briefLen, &briefBad);
  line += " briefLen=" + std::to_string(briefLen);
  line += sText("detail", detail, detailLen, &detailBad);
  line += " detailLen=" + std::to_string(detailLen);
  line += std::string(" beforeInit=") + (sInitDone ? "0" : "1");
  line += std::string(" briefLenBad=") + (briefBad ? "1" : "0");
  line += std::string(" detailLenBad=") + (detailBad ? "1" : "0");
  line += "\n";
  sAppend(line);
  return 0;
}
