// The stand-in distributor's link reader and SIP stream cutter.
#include "SldWire.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace {

const char* const kViolNames[sldViol_MAX] = {"version", "type", "len", "typelen", "useridx", "dest"};

// Expected body length of a type, from its head and body; -1 when any
// length is allowed ("as sent").
long expectedLen(xi32 type, const char* body, xui32 len) {
  switch (type) {
    case sldMsgTypePrcInfo: return SLD_PRC_INFO_LEN;
    case sldMsgTypeWatchdog: return 0;
    case sldMsgTypeReg:
    case sldMsgTypeDereg: return SLD_REG_LEN;
    case sldMsgTypeCtrlTbl: {
      if (len < SLD_CTRL_TBL_FIX) return SLD_CTRL_TBL_FIX;
      xui32 n;
      memcpy(&n, body + offsetof(SldCtrlTbl, mKeyNum), sizeof(n));
      if (n > SLD_MAX_TBL_KEY) return -2;
      return SLD_CTRL_TBL_FIX + SLD_TBL_KEY_INFO_LEN * n;
    }
    case sldMsgTypeOutSIPMsg: {
      if (len < SLD_OUT_SIP_FIX) return SLD_OUT_SIP_FIX;
      xui32 n;
      memcpy(&n, body + offsetof(SldOutSIPMsg, mSIPMsgLen), sizeof(n));
      if (n > SLD_MAX_SIP_MSG_LEN) return -2;
      return SLD_OUT_SIP_FIX + n;
    }
    default: return -1;
  }
}

bool lineStartsWithName(const std::string& line, const char* name) {
  size_t n = strlen(name);
  if (line.size() <= n || strncasecmp(line.c_str(), name, n) != 0) return false;
  size_t i = n;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i < line.size() && line[i] == ':';
}

std::string headerValue(const std::string& line) {
  size_t c = line.find(':');
  size_t b = line.find_first_not_of(" \t", c + 1);
  if (b == std::string::npos) return "";
  size_t e = line.find_last_not_of(" \t\r");
  return line.substr(b, e - b + 1);
}

}  // namespace

const char* sldViolation2Str(int viol) { return viol >= 0 && viol < sldViol_MAX ? kViolNames[viol] : "UNKNOWN"; }

unsigned SldFrameReader::total() const {
  unsigned n = 0;
  for (unsigned v : mViol) n += v;
  return n;
}

bool SldFrameReader::feed(const char* data, size_t len,
                          const std::function<void(const SldMsgHeader&, const char*)>& onFrame) {
  mBuf.append(data, len);
  size_t off = 0;
  bool keep = true;
  while (mBuf.size() - off >= SLD_HEAD_LEN) {
    SldMsgHeader h;
    memcpy(&h, mBuf.data() + off, sizeof(h));
    if (h.mLen > SLD_MAX_BODY_LEN) {
      ++mViol[sldViolLen];
      keep = false;
      break;
    }
    if (mBuf.size() - off < SLD_HEAD_LEN + static_cast<size_t>(h.mLen)) break;
    const char* body = mBuf.data() + off + SLD_HEAD_LEN;
    off += SLD_HEAD_LEN + h.mLen;
    if (sChkSldMsgVersion(&h.mMsgVer) != uTrue) {
      ++mViol[sldViolVersion];
      continue;
    }
    const xi32 type = sldRawInt(h.mMsgType);
    if (type < sldMsgTypePrcInfo || type >= sldMsgType_MAX) {
      ++mViol[sldViolType];
      continue;
    }
    long want = expectedLen(type, body, h.mLen);
    if (want != -1 && want != static_cast<long>(h.mLen)) {
      ++mViol[sldViolTypeLen];
      keep = false;
      break;
    }
    if (h.mUserIdx != 0) ++mViol[sldViolUserIdx];
    if (h.mDest.mVC != mExpectDest.mVC || h.mDest.mInst != mExpectDest.mInst) ++mViol[sldViolDest];
    onFrame(h, body);
  }
  mBuf.erase(0, off);
  return keep;
}

std::string sldFrame(xi32 type, SldPrcAddr src, SldPrcAddr dest, const std::string& body) {
  SldMsgHeader h;
  memset(&h, 0, sizeof(h));
  sMkSldMsgVersion(&h.mMsgVer);
  h.mMsgType = static_cast<SldMsgType>(type);
  h.mLen = static_cast<xui32>(body.size());
  h.mSrc = src;
  h.mDest = dest;
  return std::string(reinterpret_cast<const char*>(&h), sizeof(h)) + body;
}

int sldSipCut(std::string* stream, std::string* msg) {
  size_t skip = 0;
  while (stream->size() - skip >= 2 && (*stream)[skip] == '\r' && (*stream)[skip + 1] == '\n') skip += 2;
  while (skip < stream->size() && (*stream)[skip] == '\n') ++skip;
  stream->erase(0, skip);
  if (stream->empty()) return 0;
  size_t end = stream->find("\r\n\r\n");
  if (end == std::string::npos) return stream->size() > SLD_MAX_SIP_MSG_LEN ? -1 : 0;
  std::string head = stream->substr(0, end + 2);
  size_t eol = head.find("\r\n");
  std::string first = head.substr(0, eol);
  if (first.rfind("SIP/2.0 ", 0) != 0 && first.find(" SIP/2.0") == std::string::npos) return -1;
  long body = 0;
  for (size_t p = eol + 2; p < head.size();) {
    size_t q = head.find("\r\n", p);
    std::string line = head.substr(p, q - p);
    p = q + 2;
    if (!lineStartsWithName(line, "Content-Length") && !lineStartsWithName(line, "l")) continue;
    std::string v = headerValue(line);
    char* e = nullptr;
    body = v.empty() ? -1 : strtol(v.c_str(), &e, 10);
    if (body < 0 || e == nullptr || *e != '\0') return -1;
  }
  size_t total = end + 4 + static_cast<size_t>(body);
  if (total > SLD_MAX_SIP_MSG_LEN) return -1;
  if (stream->size() < total) return 0;
  *msg = stream->substr(0, total);
  stream->erase(0, total);
  return 1;
}

bool sldSipIsResponse(const std::string& text) { return text.rfind("SIP/2.0 ", 0) == 0; }

std::string sldSipRequestUri(const std::string& text) {
  size_t a = text.find(' ');
  size_t eol = text.find("\r\n");
  if (a == std::string::npos || a > eol) return "";
  size_t b = text.find(' ', a + 1);
  if (b == std::string::npos || b > eol) return "";
  return text.substr(a + 1, b - a - 1);
}

bool sldSipTopBranch(const std::string& text, std::string* branch) {
  size_t p = text.find("\r\n");
  while (p != std::string::npos && p + 2 < text.size()) {
    size_t q = text.find("\r\n", p + 2);
    std::string line = text.substr(p + 2, q == std::string::npos ? std::string::npos : q - p - 2);
    if (line.empty()) return false;
    if (lineStartsWithName(line, "Via") || lineStartsWithName(line, "v")) {
      std::string v = headerValue(line);
      v = v.substr(0, v.find(','));
      std::string lower = v;
      for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      size_t b = lower.find(";branch=");
      if (b == std::string::npos) return false;
      b += 8;
      size_t e = v.find_first_of("; \t", b);
      *branch = v.substr(b, e == std::string::npos ? std::string::npos : e - b);
      return true;
    }
    p = q;
  }
  return false;
}

bool sldBranchProcess(const std::string& branch, SldPrcAddr* prc) {
  if (branch.size() < 13 || branch.compare(0, 8, "z9hG4bKv") != 0 || branch[10] != 'i') return false;
  auto hex2 = [](const std::string& s, size_t at, xui8* out) {
    if (!isxdigit(static_cast<unsigned char>(s[at])) || !isxdigit(static_cast<unsigned char>(s[at + 1])))
      return false;
    *out = static_cast<xui8>(strtoul(s.substr(at, 2).c_str(), nullptr, 16));
    return true;
  };
  return hex2(branch, 8, &prc->mVC) && hex2(branch, 11, &prc->mInst);
}
