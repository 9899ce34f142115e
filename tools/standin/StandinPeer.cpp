// The peer stand-ins' shared machinery (see StandinPeer.h).
#include "StandinPeer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "BkWorld.h"
#include "Ipc.h"
#include "Standin.h"

namespace {

// A message waiting for its delay: the head and the bytes of its body.
struct Delayed {
  // One is kept for each pending send and deleted by sDelayed once it has sent. mPeer and mLayout
  // are held as pointers, while the name and the whole message are copies.
  StandinPeer* mPeer;
  std::string mName;
  const StandinLayout* mLayout;
  std::vector<uint8_t> mBytes;
};

// Splits at the first '='. A word without one, or with nothing before it, is refused; an empty
// value after it is accepted.
bool splitSet(const std::string& w, std::string* field, std::string* value) {
  const size_t eq = w.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *field = w.substr(0, eq);
  *value = w.substr(eq + 1);
  return true;
}

// The condition holds on the body: numbers compared as numbers, texts as
// texts. A field that did not arrive never matches.
bool holds(const StandinLayout& l, const uint8_t* body, size_t len, const std::string& field, const std::string& v) {
  uint32_t off = 0;
  const StandinField* f = nullptr;
  // A field that ends past the arrived length counts as not arrived, so a short message fails
  // every condition on its tail.
  if (!standinFind(l, field, &off, &f) || off + f->mSize > len) return false;
  if (f->mKind == standinKind_Text) {
    std::string want;
    return standinUnescape(v, &want) && standinText(l, body, len, field) == want;
  }
  // Record-kind fields have no single value to compare, so a condition on one never holds.
  if (f->mKind == standinKind_Rec) return false;
  // A scratch body takes the value through the field's own parser, so a
  // negative number of a signed field compares as the field reads it.
  std::vector<uint8_t> scratch(l.mSize, 0);
  // A value the field refuses makes the condition false rather than an error, because mAddRule
  // only checks that the condition's field exists.
  if (!standinSet(l, scratch.data(), field, v).empty()) return false;
  return standinNum(l, scratch.data(), scratch.size(), field) == standinNum(l, body, len, field);
}

}  // namespace

std::vector<std::string> standinWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool standinU64(const std::string& w, uint64_t* v) {
  // A leading minus is refused here because strtoull would accept it and wrap it to a large value.
  // Base 0 reads 0x as hex and a leading 0 as octal.
  if (w.empty() || w[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long u = strtoull(w.c_str(), &end, 0);
  if (errno != 0 || *end != '\0') return false;
  *v = u;
  return true;
}

bool standinU32(const std::string& w, uint32_t* v) {
  uint64_t u = 0;
  if (!standinU64(w, &u) || u > 0xFFFFFFFFull) return false;
  *v = static_cast<uint32_t>(u);
  return true;
}

std::string standinApplySets(const StandinLayout& l, uint8_t* body, const std::vector<std::string>& words,
                             size_t from, long* len) {
  for (size_t i = from; i < words.size(); ++i) {
    std::string field, value;
    // The len= word is taken only when the caller passes len; otherwise it goes to standinSet as a
    // field named len.
    if (len != nullptr && words[i].rfind("len=", 0) == 0) {
      uint32_t n = 0;
      if (!standinU32(words[i].substr(4), &n) || n > IPC_MSG_TCP_BODY_MAX) return "bad " + words[i];
      *len = static_cast<long>(n);
      continue;
    }
    if (!splitSet(words[i], &field, &value)) return "not FIELD=VALUE: " + words[i];
    const std::string why = standinSet(l, body, field, value);
    if (!why.empty()) return why;
  }
  return "";
}

std::string standinApplyShape(const StandinLayout& l, uint8_t* body, const StandinShape& shape) {
  // Pairs are written in shape order, so when two rules set the same field the later rule's value
  // stays.
  for (const auto& kv : shape.mSet) {
    const std::string why = standinSet(l, body, kv.first, kv.second);
    if (!why.empty()) return why;
  }
  return "";
}

StandinPeer::StandinPeer(const char* name, std::vector<StandinAnswer> answers)
    : mName(name), mAnswers(std::move(answers)) {}

const StandinAnswer* StandinPeer::mFindAnswer(const std::string& name) const {
  for (const StandinAnswer& a : mAnswers)
    if (name == a.mName) return &a;
  return nullptr;
}

bool StandinPeer::mOpenRecord(const std::string& path, unsigned long long cap) {
  if (!mRecord.mOpen(path, cap)) {
    standinSay("%s error record file %s", mName, path.c_str());
    return false;
  }
  return true;
}

bool StandinPeer::mLoadRules(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    standinSay("%s error rules %s unreadable", mName, path.c_str());
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // A '#' anywhere ends the line, so a value read from a file cannot hold one. n counts every
    // line, blank ones too, so the error names the real line.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    if (standinWords(line).empty()) continue;
    const std::string why = mAddRule(line);
    if (!why.empty()) {
      standinSay("%s error rules %s:%d %s", mName, path.c_str(), n, why.c_str());
      return false;
    }
  }
  return true;
}

std::string StandinPeer::mAddRule(const std::string& line) {
  const std::vector<std::string> w = standinWords(line);
  if (w.empty()) return "empty rule";
  const StandinAnswer* a = mFindAnswer(w[0]);
  if (a == nullptr) return "unknown answer " + w[0];
  StandinRule r;
  r.mAnswer = w[0];
  // Field values are tried on a scratch answer so that a bad one is refused
  // now rather than when the answer goes out.
  std::vector<uint8_t> scratch(a->mAnswer != nullptr ? a->mAnswer->mSize : 0, 0);
  for (size_t i = 1; i < w.size(); ++i) {
    std::string field, value;
    if (w[i] == "silent") {
      r.mSilent = true;
    } else if (w[i][0] == '?') {
      if (a->mRequest == nullptr || !splitSet(w[i].substr(1), &field, &value)) return "bad condition " + w[i];
      uint32_t off = 0;
      const StandinField* f = nullptr;
      if (!standinFind(*a->mRequest, field, &off, &f)) return "unknown field " + field;
      r.mWhen.push_back({field, value});
    } else if (w[i].rfind("delay=", 0) == 0 || w[i].rfind("len=", 0) == 0) {
      uint32_t v = 0;
      if (!standinU32(w[i].substr(w[i].find('=') + 1), &v) || v > 600000) return "bad " + w[i];
      (w[i][0] == 'd' ? r.mDelayMs : r.mLen) = static_cast<long>(v);
    } else if (splitSet(w[i], &field, &value)) {
      if (a->mAnswer == nullptr) return "no fields in " + w[0];
      const std::string why = standinSet(*a->mAnswer, scratch.data(), field, value);
      if (!why.empty()) return why;
      r.mSet.push_back({field, value});
    } else {
      r.mWords.push_back(w[i]);
    }
  }
  if (r.mLen > static_cast<long>(IPC_MSG_TCP_BODY_MAX)) return "len above " + std::to_string(IPC_MSG_TCP_BODY_MAX);
  if (!r.mWords.empty() && !mCheckRule) return "unknown word " + r.mWords[0];
  if (mCheckRule) {
    const std::string why = mCheckRule(r);
    if (!why.empty()) return why;
  }
  // Every refusal returns before this push, so a bad rule leaves mRules unchanged.
  mRules.push_back(std::move(r));
  return "";
}

StandinShape StandinPeer::mShape(const std::string& answer, const uint8_t* body, size_t len) const {
  StandinShape s;
  const StandinAnswer* a = mFindAnswer(answer);
  // Rules are walked in order, and one without conditions always applies. Example: with rules A
  // delay=100 and A ?x=1 len=8, a message with x=1 gives delay 100 and length 8, and one with x=2
  // gives delay 100 and length -1.
  for (const StandinRule& r : mRules) {
    if (r.mAnswer != answer) continue;
    bool ok = true;
    for (const auto& c : r.mWhen) ok = ok && a != nullptr && a->mRequest != nullptr && holds(*a->mRequest, body, len, c.first, c.second);
    if (!ok) continue;
    s.mSilent = s.mSilent || r.mSilent;
    // A rule's -1 means unset and keeps the earlier value; the shape's own default delay is 0.
    if (r.mDelayMs >= 0) s.mDelayMs = r.mDelayMs;
    if (r.mLen >= 0) s.mLen = r.mLen;
    s.mSet.insert(s.mSet.end(), r.mSet.begin(), r.mSet.end());
    if (!r.mWords.empty()) s.mWords = r.mWords;
  }
  return s;
}

void StandinPeer::mStart(IpcEntity* ipc) {
  mIpc = ipc;
  mSrc.value = ipc->mMyPhID.value;
}

void StandinPeer::mHeard(const IpcMsgHead& h) {
  if (!mTargetByCommand) {
    // Each message moves the target to its sender, so requests follow whoever spoke last.
    mTargetAddr = h.mSrcID;
    mHaveTarget = true;
  }
  // mSrc follows every message, even after `to`, because it depends on the address the message
  // came to, not on its sender.
  mSrc = mAnswerSrc(h.mDestID);
}

IpcAddrID StandinPeer::mAnswerSrc(IpcAddrID dest) const {
  IpcAddrID a;
  a.value = mIpc != nullptr ? mIpc->mMyPhID.value : 0x0F000000u;
  const xui32 choice = dest.mChoice;
  if (mIpc == nullptr || choice == IpcAddrChoice_Physical || choice >= IpcAddrChoice_LAST_VAL) return a;
  // Bit layout: the kind goes in the top 4 bits and the RDM in the next 4, bits 16-23 are copied
  // from dest, then come block and instance. With block 0x12 and instance 3, the low 16 bits are
  // 0x1203.
  a.value = (choice << 28) | (IPC_ADDR_RDM_NOT_SPEC << 24) | (dest.value & 0x00FF0000u) |
            (static_cast<xui32>(mIpc->mMyPhID.mBlkID) << 8) | mIpc->mMyPhID.mInstID;
  return a;
}

void StandinPeer::mRecordMsg(const char* dir, const char* name, const IpcMsgHead& h, const std::string& check,
                             const StandinLayout* l, const uint8_t* body) {
  if (!mRecord.mIsOpen()) return;
  char head[160];
  snprintf(head, sizeof(head), " seq=%u src=%08X dst=%08X user=%08X len=%u check=", h.mSeqNum, h.mSrcID.value,
           h.mDestID.value, h.mUserParm, h.mBodyLen);
  std::string line = std::string(dir) + " " + name + head + check;
  if (l != nullptr) line += standinDecode(*l, body, h.mBodyLen);
  // The length comes from the head, so the body must hold at least mBodyLen bytes.
  line += " body=" + standinHex(body, h.mBodyLen);
  mRecord.mWrite(line);
}

void StandinPeer::mSendNow(const char* name, const StandinLayout* l, IpcMsg* msg, std::string* answer) {
  int rdm = -1;
  const xui32 seq = msg->mHead.mSeqNum;
  const IpcRtn rtn = ipcSend(msg, &rdm, nullptr, mIpc);
  if (rtn != ipcRtn_SUCCESS) {
    standinSay("fail %s seq=%u err=%d", name, seq, static_cast<int>(rtn));
    if (answer != nullptr) *answer = "err send " + std::to_string(static_cast<int>(rtn));
    return;
  }
  // Only successful sends are recorded. A failed one leaves just the fail line and, when asked,
  // the err answer.
  mRecordMsg("out", name, msg->mHead, "sent", l, msg->mBody);
  standinSay("sent %s seq=%u len=%u dst=%08X rdm=%d", name, seq, msg->mHead.mBodyLen, msg->mHead.mDestID.value, rdm);
  if (answer != nullptr) *answer = "ok rdm=" + std::to_string(rdm);
}

void StandinPeer::sDelayed(BkWorld*, BkSensorTimer* timer) {
  void* p = nullptr;
  bkSensorTimerGetUserPtr(timer, &p);
  Delayed* d = static_cast<Delayed*>(p);
  if (d == nullptr) return;
  static IpcMsg msg;
  memcpy(&msg, d->mBytes.data(), d->mBytes.size());
  // The answer is null because no command waits on a delayed send. d is freed only after the send,
  // which still reads its name and layout.
  d->mPeer->mSendNow(d->mName.c_str(), d->mLayout, &msg, nullptr);
  delete d;
}

std::string StandinPeer::mSend(const char* name, const StandinLayout* l, const IpcMsg& msg, long delayMs) {
  static IpcMsg out;
  // Only the head and the used body are copied; a body length above IPC_MSG_BODY_MAX copies the
  // head alone. Example: a 100-byte body copies IPC_MSG_HEAD_LEN plus 100 bytes.
  const size_t n = IPC_MSG_HEAD_LEN + (msg.mHead.mBodyLen <= IPC_MSG_BODY_MAX ? msg.mHead.mBodyLen : 0);
  if (delayMs <= 0) {
    memcpy(&out, &msg, n);
    std::string answer;
    mSendNow(name, l, &out, &answer);
    return answer;
  }
  // This copy lets the caller reuse msg at once. The layout pointer is kept as is, so it must
  // outlive the delay.
  Delayed* d = new Delayed{this, name, l, std::vector<uint8_t>(n)};
  memcpy(d->mBytes.data(), &msg, n);
  BkSensorTimerOpt opt;
  bkSensorTimerOptSetDefault(&opt);
  opt.mHandleTimer = sDelayed;
  opt.mInitial = static_cast<xui32>(delayMs);
  opt.mReload = static_cast<xui32>(delayMs);
  opt.mRepeatNum = 1;
  opt.mUserPtr = d;
  BkSensorTimer* t = nullptr;
  if (mIpc == nullptr || bkWorldRegister(mIpc->mWorld, &opt, &t) != bkRtn_SUCCESS) {
    delete d;
    return "err timer";
  }
  standinSay("later %s seq=%u delay=%ld", name, msg.mHead.mSeqNum, delayMs);
  return "ok later";
}

bool StandinPeer::mCommand(const std::vector<std::string>& w, std::string* answer) {
  const std::string& c = w[0];
  if (c == "to") {
    uint32_t host = 0, blk = 0, inst = 0, word = 0;
    // Three numbers must each fit in a byte, while a single word is taken as a whole 32-bit
    // address.
    if (w.size() == 4 && standinU32(w[1], &host) && standinU32(w[2], &blk) && standinU32(w[3], &inst) && host < 256 &&
        blk < 256 && inst < 256) {
      mTargetAddr.value = ipcPhAddr(host, blk, inst).value;
    } else if (w.size() == 2 && standinU32(w[1], &word)) {
      mTargetAddr.value = word;
    } else {
      *answer = "err usage: to HOST BLK INST | to ADDR";
      return true;
    }
    // Setting mTargetByCommand stops mHeard from moving the target for the rest of the run.
    mHaveTarget = mTargetByCommand = true;
    *answer = "ok";
    return true;
  }
  if (c == "raw") {
    uint32_t id = 0;
    std::string body;
    if (w.size() != 3 || !standinU32(w[1], &id)) {
      *answer = "err usage: raw ID HEX";
    } else if (w[2] != "-" && !standinUnhex(w[2], &body)) {
      *answer = "err hex";
    } else if (body.size() > IPC_MSG_TCP_BODY_MAX) {
      *answer = "err too long";
    } else if (!mHaveTarget) {
      *answer = "err no target";
    } else {
      static IpcMsg msg;
      memset(&msg.mHead, 0, sizeof(msg.mHead));
      msg.mHead.mMsgID = id;
      msg.mHead.mSrcID = mSrc;
      msg.mHead.mDestID = mTargetAddr;
      // raw takes the next sequence number and sends from mSrc, the address the last message came
      // to.
      msg.mHead.mSeqNum = mNextSeq();
      msg.mHead.mBodyLen = static_cast<xui32>(body.size());
      memcpy(msg.mBody, body.data(), body.size());
      *answer = mSend("raw", nullptr, msg, 0);
    }
    return true;
  }
  if (c == "rule") {
    // The words are joined again with single blanks, so mAddRule parses the same rule a rules-file
    // line would give.
    const std::string why = w.size() < 2 ? "usage: rule ANSWER ..." : mAddRule([&] {
      std::string rest;
      for (size_t i = 1; i < w.size(); ++i) rest += (i > 1 ? " " : "") + w[i];
      return rest;
    }());
    *answer = why.empty() ? "ok " + std::to_string(mRules.size()) : "err " + why;
    return true;
  }
  if (c == "rules") {
    if (w.size() == 2 && w[1] == "clear") mRules.clear();
    *answer = w.size() == 1 || (w.size() == 2 && w[1] == "clear") ? "ok " + std::to_string(mRules.size())
                                                                    : "err usage: rules [clear]";
    return true;
  }
  if (c == "silence") {
    if (w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
      mSilence = w[1] == "on";
      *answer = "ok";
    } else {
      *answer = "err usage: silence on|off";
    }
    return true;
  }
  // Returning false lets the caller try its own commands on the same words.
  return false;
}
