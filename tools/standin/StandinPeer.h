// What the peer-block stand-ins (nrcm, qmim, mgfm, cdrm) share beyond the
// block main of Standin.h: the record file, the rules that shape their
// answers, the addresses they answer from and send to, sends now or after a
// delay, and the commands every one of them takes. One StandinPeer per
// process, used on the event world's thread only. Test equipment.
//
// Rules. One rule per line (the rules file, `#` comments and blank lines
// skipped, or the `rule` command):
//
//     ANSWER [?FIELD=VALUE ...] [silent] [delay=MS] [len=N] [FIELD=VALUE ...] [WORD ...]
//
// ANSWER names what the rule shapes (each stand-in lists its names). A rule
// applies when every ?FIELD=VALUE condition holds on the message being
// answered (its numbers compared as numbers, texts as unescaped texts).
// Every rule that applies is used, in order: `silent` in any of them sends
// nothing; the last `delay=` and `len=` win; FIELD=VALUE words set fields
// of the answer after its defaults (standinSet's values), later rules after
// earlier ones; the WORDs of the last rule that has any are the stand-in's
// own (nrcm's routing outcome, for instance).
#ifndef STANDINPEER_H
#define STANDINPEER_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BkWorld.h"
#include "IpcEntity.h"
#include "IpcMsg.h"
#include "StandinBody.h"
#include "StandinRecord.h"

struct StandinRule {
  std::string mAnswer;
  std::vector<std::pair<std::string, std::string>> mWhen;
  bool mSilent = false;
  long mDelayMs = -1;
  long mLen = -1;
  std::vector<std::pair<std::string, std::string>> mSet;
  std::vector<std::string> mWords;
};

// What the rules that apply to one answer make of it.
struct StandinShape {
  bool mSilent = false;
  long mDelayMs = 0;  // 0: at once
  long mLen = -1;     // -1: the record's length
  std::vector<std::pair<std::string, std::string>> mSet;
  std::vector<std::string> mWords;
};

// Splits a line at blanks.
std::vector<std::string> standinWords(const std::string& line);
// A number in decimal or 0x hex within 32 bits; false otherwise.
bool standinU32(const std::string& w, uint32_t* v);
bool standinU64(const std::string& w, uint64_t* v);

// Writes the FIELD=VALUE pairs of a shape into a body laid out by l; ""
// on success, else the reason.
std::string standinApplyShape(const StandinLayout& l, uint8_t* body, const StandinShape& shape);

// FIELD=VALUE words from index `from` on, written into a body laid out by
// l; "" on success, else the reason (the body is then partly written).
// Words without '=' are refused. With `len` given, a word len=N (at most
// the largest IPC body) sets *len instead: the body length to send.
std::string standinApplySets(const StandinLayout& l, uint8_t* body, const std::vector<std::string>& words,
                             size_t from, long* len = nullptr);

// One kind of answer that rules may shape: its name, the layout of the
// answer (where FIELD=VALUE words go) and of the message it answers (where
// ?FIELD=VALUE conditions look; null: conditions are refused).
struct StandinAnswer {
  const char* mName;
  const StandinLayout* mAnswer;
  const StandinLayout* mRequest;
};

class StandinPeer {
 public:
  // name: the program's name in its lines; answers: what its rules may
  // shape.
  StandinPeer(const char* name, std::vector<StandinAnswer> answers);

  // Opens the record file for appending under a cap (StandinRecord.h; 0:
  // none); false (and a "<name> error" line) when it cannot be opened.
  bool mOpenRecord(const std::string& path, unsigned long long cap = StandinRecord::kDefaultCap);
  // Reads a rules file; false (and a "<name> error rules FILE:LINE REASON"
  // line) at the first bad line.
  bool mLoadRules(const std::string& path);
  // Parses one rule; "" when it was added, else the reason.
  std::string mAddRule(const std::string& line);
  // The shape of the answer of that name to a message whose body has len
  // bytes.
  StandinShape mShape(const std::string& answer, const uint8_t* body, size_t len) const;

  // Once the entity exists (the block main's mOnStart): the stand-in's own
  // physical address is its source until a message says otherwise.
  void mStart(IpcEntity* ipc);
  // A message arrived: unless `to` chose a target, its sender becomes the
  // target of the stand-in's own requests, and the address it came to
  // gives the source of what the stand-in sends (see mAnswerSrc).
  void mHeard(const IpcMsgHead& h);
  // The source of an answer to a message sent to `dest`: the same kind of
  // address (physical, virtual server or cluster with its id) naming this
  // block and instance, relay 15; physical when the kind is not known.
  IpcAddrID mAnswerSrc(IpcAddrID dest) const;
  // The source of the stand-in's own requests: the last mAnswerSrc.
  IpcAddrID mOwnSrc() const { return mSrc; }
  bool mHasTarget() const { return mHaveTarget; }
  IpcAddrID mTarget() const { return mTargetAddr; }
  // The sequence number of the stand-in's next own request (from 1).
  xui32 mNextSeq() { return mSeq++; }

  // Appends one message to the record file as "DIR NAME seq=N src=H dst=H
  // user=H len=N check=C<decoded> body=HEX" (DIR "in" or "out"; decoded by
  // `l` when given). Without a record file nothing is formatted: a charging
  // record is 11.8 KB, and its hex is costly work on a peer's core.
  void mRecordMsg(const char* dir, const char* name, const IpcMsgHead& h, const std::string& check,
                  const StandinLayout* l, const uint8_t* body);

  // Sends msg (head filled but for what the IPC layer sets) at once or
  // after delayMs, records it as "out" and prints "sent NAME seq=N len=N
  // dst=H rdm=N" (or "fail NAME seq=N err=N"). Its answer: "ok rdm=N",
  // "ok later" or "err send N". The body is copied before a delay.
  std::string mSend(const char* name, const StandinLayout* l, const IpcMsg& msg, long delayMs);

  // The commands every peer stand-in takes: `to HOST BLK INST`, `to ADDR`,
  // `raw ID HEX`, `rule ...`, `rules clear`, `silence on|off`. False when
  // the line is none of them.
  bool mCommand(const std::vector<std::string>& w, std::string* answer);
  bool mSilenced() const { return mSilence; }

  // The stand-in's own check of a parsed rule (its WORDs): "" to accept it,
  // else the reason. Unset: rules with WORDs are refused.
  std::function<std::string(const StandinRule&)> mCheckRule;

 private:
  void mSendNow(const char* name, const StandinLayout* l, IpcMsg* msg, std::string* answer);
  static void sDelayed(BkWorld* world, BkSensorTimer* timer);

  const StandinAnswer* mFindAnswer(const std::string& name) const;

  const char* mName;
  std::vector<StandinAnswer> mAnswers;
  std::vector<StandinRule> mRules;
  StandinRecord mRecord;
  IpcEntity* mIpc = nullptr;
  bool mSilence = false;
  bool mHaveTarget = false, mTargetByCommand = false;
  IpcAddrID mTargetAddr{};
  IpcAddrID mSrc{};
  xui32 mSeq = 1;
};

#endif  // STANDINPEER_H
