// What the stand-in distributor checks of the link and of SIP over TCP: the
// frame reader of one link (cut by the 24-byte head, every violation of the
// link format counted) and the cutter of SIP messages from a TCP stream,
// with the few SIP text lookups the distributor routes by. Test equipment.
#ifndef SLDWIRE_H
#define SLDWIRE_H

#include <functional>
#include <string>

#include "SldMsg.h"

// Kinds of violations of the link format.
enum SldViolation {
  sldViolVersion = 0,  // version or patch other than 1.2
  sldViolType,         // type outside 1..25
  sldViolLen,          // mLen above the largest body
  sldViolTypeLen,      // length wrong for the type (or its text or key count)
  sldViolUserIdx,      // mUserIdx not 0
  sldViolDest,         // mDest not the distributor's address
  sldViol_MAX
};
const char* sldViolation2Str(int viol);

// The distributor's reader of one link.
class SldFrameReader {
 public:
  explicit SldFrameReader(SldPrcAddr expectDest) : mExpectDest(expectDest) {}

  // Takes bytes of the stream and calls onFrame with every whole frame whose
  // version and type are good (counted violations of user index and
  // destination do not stop a frame). false when a length violation means
  // the link must close; what follows it is not read.
  bool feed(const char* data, size_t len, const std::function<void(const SldMsgHeader&, const char*)>& onFrame);

  unsigned total() const;
  unsigned mViol[sldViol_MAX] = {};
  SldPrcAddr mExpectDest;

 private:
  std::string mBuf;
};

// One whole frame: head (version 1.2, user index 0) and body.
std::string sldFrame(xi32 type, SldPrcAddr src, SldPrcAddr dest, const std::string& body);

// Cuts one SIP message off the front of a TCP stream: CR LF keep-alives are
// skipped, a message ends after the empty line and Content-Length (or "l")
// bytes of body (none means 0). 1 with *msg, 0 when more bytes are needed,
// -1 for a malformed stream (bad start line or length, or longer than
// 131072 bytes).
int sldSipCut(std::string* stream, std::string* msg);

// Lookups in one SIP message text.
bool sldSipIsResponse(const std::string& text);
// Second token of the request line; "" when there is none.
std::string sldSipRequestUri(const std::string& text);
// The branch of the topmost Via ("Via" or "v"); false when there is none.
bool sldSipTopBranch(const std::string& text, std::string* branch);
// The process of a branch "z9hG4bKv<cc>i<ii>..." (two hexadecimal digits each).
bool sldBranchProcess(const std::string& branch, SldPrcAddr* prc);

#endif  // SLDWIRE_H
