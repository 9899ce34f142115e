// The scripted SIP peer of the tests.
#include "SipPeer.h"

#include <strings.h>

#include <cstdlib>

namespace sippeer {

namespace {

// CR LF ends the start line, every header line and the blank line before the body; the helpers
// below split and build texts on it.
const char kCrLf[] = "\r\n";

// The header lines of a text (start line and body excluded), without CR LF.
std::vector<std::string> sHeaderLines(const std::string& text) {
  // Starts at the first CR LF, the end of the start line, and takes the text between each pair of
  // CR LFs. For "A\r\nB: 1\r\n\r\nx", p=1 gives "B: 1"; then e equals b at the blank line and the
  // loop stops. A last header without a following CR LF is not returned.
  std::vector<std::string> lines;
  size_t p = text.find(kCrLf);
  while (p != std::string::npos) {
    size_t b = p + 2;
    size_t e = text.find(kCrLf, b);
    if (e == std::string::npos || e == b) break;  // the empty line ends the headers
    lines.push_back(text.substr(b, e - b));
    p = e;
  }
  return lines;
}

// A value made only of blanks gives an empty string.
std::string sTrimLeft(const std::string& s) {
  size_t i = s.find_first_not_of(" \t");
  return i == std::string::npos ? std::string() : s.substr(i);
}

std::string sLines(const char* name, const std::vector<std::string>& vals) {
  std::string out;
  for (const std::string& v : vals) out += std::string(name) + ": " + v + kCrLf;
  return out;
}

// Content-Length counts the body's bytes, so a body "v=0\r\n" gives 5; with no body the text ends
// "Content-Length: 0" and a blank line.
std::string sTail(const std::string& extra, const std::string& body) {
  return extra + "Content-Length: " + std::to_string(body.size()) + kCrLf + kCrLf + body;
}

}  // namespace

// With no CR LF, find gives npos and the whole text is returned.
std::string startLine(const std::string& text) { return text.substr(0, text.find(kCrLf)); }

// atoi reads the leading digits, so "SIP/2.0 180 Ringing" gives 180; a request, or a response
// whose code is not a number, gives 0.
int status(const std::string& text) {
  if (text.compare(0, 8, "SIP/2.0 ") != 0) return 0;
  return atoi(text.c_str() + 8);
}

// The method is the text up to the first space, e.g. "INVITE" from "INVITE sip:b@h SIP/2.0".
std::string method(const std::string& text) {
  if (status(text) != 0) return "";
  return text.substr(0, text.find(' '));
}

std::vector<std::string> values(const std::string& text, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& l : sHeaderLines(text)) {
    size_t colon = l.find(':');
    if (colon == std::string::npos) continue;
    std::string n = l.substr(0, colon);
    while (!n.empty() && (n.back() == ' ' || n.back() == '\t')) n.pop_back();
    // Comparing the sizes first keeps a longer name such as "Via-X" from matching "Via". Blanks
    // before the colon have been trimmed, so "Via :" still matches.
    if (n.size() == name.size() && strncasecmp(n.c_str(), name.c_str(), n.size()) == 0)
      out.push_back(sTrimLeft(l.substr(colon + 1)));
  }
  return out;
}

std::string value(const std::string& text, const std::string& name) {
  std::vector<std::string> v = values(text, name);
  return v.empty() ? std::string() : v[0];
}

// The search starts after the last '>', so a ";tag=" inside the bracketed URI is skipped:
// "<sip:a@h;tag=u>;tag=x1;p=2" gives "x1".
std::string tagOf(const std::string& fromTo) {
  size_t gt = fromTo.rfind('>');
  size_t p = fromTo.find(";tag=", gt == std::string::npos ? 0 : gt);
  if (p == std::string::npos) return "";
  size_t b = p + 5;
  size_t e = fromTo.find(';', b);
  return fromTo.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// Without angle brackets, URI parameters cannot be told apart from header parameters, so
// everything from the first ';' is dropped.
std::string uriOf(const std::string& nameAddr) {
  size_t lt = nameAddr.find('<');
  if (lt != std::string::npos) {
    size_t gt = nameAddr.find('>', lt);
    return nameAddr.substr(lt + 1, gt == std::string::npos ? std::string::npos : gt - lt - 1);
  }
  return nameAddr.substr(0, nameAddr.find(';'));
}

// strtoul reads the number before the method, so "5 INVITE" gives 5; a missing CSeq gives 0.
unsigned cseqOf(const std::string& text) { return static_cast<unsigned>(strtoul(value(text, "CSeq").c_str(), nullptr, 10)); }

std::vector<std::string> sent(const std::string& prefix) {
  std::vector<std::string> out;
  for (const SipHarnessTextCall& c : g_sipHarnessRelayed)
    if (c.mText.compare(0, prefix.size(), prefix) == 0) out.push_back(c.mText);
  return out;
}

std::string lastSent(const std::string& prefix) {
  const SipHarnessTextCall* c = lastSentCall(prefix);
  return c != nullptr ? c->mText : std::string();
}

// The pointer refers to an element of the recorder vector, so it is invalidated once that vector
// grows or is reset.
const SipHarnessTextCall* lastSentCall(const std::string& prefix) {
  for (auto it = g_sipHarnessRelayed.rbegin(); it != g_sipHarnessRelayed.rend(); ++it)
    if (it->mText.compare(0, prefix.size(), prefix) == 0) return &*it;
  return nullptr;
}

std::string response(const std::string& req, const std::string& statusText, const std::string& toTag,
                     const std::string& extra, bool copyRecordRoute, const std::string& body) {
  std::string to = value(req, "To");
  // An existing To tag is kept, so every response to the same request carries the tag it already
  // has.
  if (tagOf(to).empty() && !toTag.empty()) to += ";tag=" + toTag;
  std::string out = "SIP/2.0 " + statusText + kCrLf;
  out += sLines("Via", values(req, "Via"));
  if (copyRecordRoute) out += sLines("Record-Route", values(req, "Record-Route"));
  out += "From: " + value(req, "From") + kCrLf;
  out += "To: " + to + kCrLf;
  out += "Call-ID: " + value(req, "Call-ID") + kCrLf;
  out += "CSeq: " + value(req, "CSeq") + kCrLf;
  return out + sTail(extra, body);
}

PeerDialog PeerDialog::sAnswering(const std::string& req, const std::string& peerTag) {
  PeerDialog d;
  d.mCallId = value(req, "Call-ID");
  d.mRemote = value(req, "From");
  d.mLocal = value(req, "To");
  if (tagOf(d.mLocal).empty()) d.mLocal += ";tag=" + peerTag;
  d.mTarget = uriOf(value(req, "Contact"));
  d.mRoute = values(req, "Record-Route");
  // Starting at 0 makes the peer's first in-dialog request use CSeq 1.
  d.mCSeq = 0;
  return d;
}

PeerDialog PeerDialog::sAsking(const std::string& req, const std::string& rsp, unsigned cseq) {
  PeerDialog d;
  d.mCallId = value(req, "Call-ID");
  d.mLocal = value(req, "From");
  d.mRemote = value(rsp, "To");
  d.mTarget = uriOf(value(rsp, "Contact"));
  std::vector<std::string> rr = values(rsp, "Record-Route");
  d.mRoute.assign(rr.rbegin(), rr.rend());
  d.mCSeq = cseq;
  return d;
}

std::string PeerDialog::mRequest(const std::string& m, const std::string& extra, unsigned cseq,
                                 const std::string& body) {
  // A cseq passed in is used as given and leaves mCSeq unchanged.
  if (cseq == 0) cseq = ++mCSeq;
  std::string out = m + " " + mTarget + " SIP/2.0" + kCrLf;
  // The branch joins a counter with the method, e.g. "z9hG4bKpeer2BYE" for this dialog's second
  // request.
  out += "Via: " + mVia + ";branch=z9hG4bKpeer" + std::to_string(++mBranch) + m + kCrLf;
  out += "Max-Forwards: 70" + std::string(kCrLf);
  out += sLines("Route", mRoute);
  out += "From: " + mLocal + kCrLf;
  out += "To: " + mRemote + kCrLf;
  out += "Call-ID: " + mCallId + kCrLf;
  out += "CSeq: " + std::to_string(cseq) + " " + m + kCrLf;
  return out + sTail(extra, body);
}

// Only the cluster differs from the harness's default addressing.
SipRtn push(SipEntity* pEntity, const std::string& text, uint8_t cluster) {
  SipHarnessLinkIn in;
  in.mVC = cluster;
  return sipHarnessPush(pEntity, text, in);
}

}  // namespace sippeer
