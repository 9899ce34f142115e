// Helpers of the transaction tests on the harness's relay-mode stack: texts
// of requests and responses between the stack and the UE at 192.0.2.7:5070,
// client transactions with their first request sent, and answers built from
// what the stack sent.
#ifndef SIPTRSTESTUTIL_H
#define SIPTRSTESTUTIL_H

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "SipApi.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipTrsEntity.h"

namespace sipt {

// The UE's side of the default link record, as a send target.
inline SipTpInfo ueInfo(SipProtocol p = sipProtocol_udp) {
  SipTpInfo t = sipHarnessLinkTpInfo();
  t.mProtocol = p;
  return t;
}

// A request from the UE (its own Via with the given branch); extra lines end
// in CR LF.
inline std::string ueRequest(const std::string& method, const std::string& branch = "z9hG4bKue1",
                             const std::string& extra = "", const std::string& cseqMethod = "") {
  std::string m = cseqMethod.empty() ? method : cseqMethod;
  return method + " sip:pcscf@198.51.100.1 SIP/2.0\r\n"
                  "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=" +
         branch +
         "\r\n"
         "Max-Forwards: 70\r\n"
         "From: <sip:ue@ims.example.net>;tag=uetag\r\n"
         "To: <sip:pcscf@ims.example.net>\r\n"
         "Call-ID: call-1@192.0.2.7\r\n"
         "CSeq: 7 " +
         m + "\r\n" + extra + "Content-Length: 0\r\n\r\n";
}

// A request for the stack to send (no Via: the stack adds it).
inline std::string stackRequest(const std::string& method, const std::string& extra = "",
                                const std::string& cseqMethod = "") {
  std::string m = cseqMethod.empty() ? method : cseqMethod;
  return method + " sip:ue@192.0.2.7:5070 SIP/2.0\r\n"
                  "Max-Forwards: 70\r\n"
                  "From: <sip:pcscf@ims.example.net>;tag=pctag\r\n"
                  "To: <sip:ue@ims.example.net>\r\n"
                  "Call-ID: call-2@198.51.100.1\r\n"
                  "CSeq: 9 " +
         m + "\r\n" + extra + "\r\n";
}

// The first header line named `name` of a text (without CR LF), or "".
inline std::string line(const std::string& text, const std::string& name) {
  size_t p = text.find("\r\n" + name + ":");
  if (p == std::string::npos) return "";
  size_t e = text.find("\r\n", p + 2);
  return text.substr(p + 2, e - p - 2);
}

// The UE's answer to a request the stack sent: its Via lines, From, To
// (tagged), Call-ID and CSeq, with the given status line and extra lines.
inline std::string answer(const std::string& sent, const std::string& status, const std::string& extra = "") {
  std::string to = line(sent, "To");
  if (to.find("tag=") == std::string::npos) to += ";tag=uetag2";
  return "SIP/2.0 " + status + "\r\n" + line(sent, "Via") + "\r\n" + line(sent, "From") + "\r\n" + to + "\r\n" +
         line(sent, "Call-ID") + "\r\n" + line(sent, "CSeq") + "\r\n" + extra + "Content-Length: 0\r\n\r\n";
}

// A message decoded from text; owned by the caller (or the stack once sent).
inline SipMsgId decode(const std::string& text) {
  static std::deque<std::vector<char>> keep;  // decoded bodies point into their text
  keep.emplace_back(text.begin(), text.end());
  std::vector<char>& buf = keep.back();
  SipMsgId id = 0;
  EXPECT_EQ(sipMsgDecode(&id, buf.data(), static_cast<xui32>(buf.size())), sipRtn_OK) << text;
  return id;
}

// A client transaction of the App user with its request sent to the UE.
inline SipTrsId sendRequest(SipEntity* e, const std::string& method, SipProtocol p = sipProtocol_udp,
                            const std::string& extra = "", void* userPtr = nullptr) {
  SipTrsId id = 0;
  SipTpInfo to = ueInfo(p);
  EXPECT_EQ(sipCreateTrs(e, to, userPtr, &id, sipUserType_App), sipRtn_OK);
  SipMsgId msg = decode(stackRequest(method, extra));
  EXPECT_EQ(sipTrsSend(e, id, msg, nullptr, nullptr, nullptr), sipRtn_OK);
  return id;
}

// The server transaction the last received request got (from the receive
// recorder), or 0.
inline SipTrsId lastServerTrs() {
  return g_sipHarnessTrsReceived.empty() ? 0 : g_sipHarnessTrsReceived.back().mTrsId;
}

// Sends a response built by the stack with `code` on server transaction id.
inline SipRtn respond(SipEntity* e, SipTrsId id, xui32 code, const char* reason = nullptr) {
  SipMsgId rsp = 0;
  SipRtn rtn = sipTrsMakeResponse(e, code, id, &rsp, const_cast<char*>(reason));
  if (rtn != sipRtn_OK) return rtn;
  rtn = sipTrsSend(e, id, rsp, nullptr, nullptr, nullptr);
  if (rtn != sipRtn_OK) sipMsgDelete(rsp);
  return rtn;
}

// Harness-clock times of the relayed texts that start with `prefix` and
// went out at `t0` or later, relative to `t0`.
inline std::vector<xui64> sentAt(const std::string& prefix, xui64 t0) {
  std::vector<xui64> v;
  for (const SipHarnessTextCall& c : g_sipHarnessRelayed)
    if (c.mAtMs >= t0 && c.mText.compare(0, prefix.size(), prefix) == 0) v.push_back(c.mAtMs - t0);
  return v;
}

inline SipTrsState state(SipEntity* e, SipTrsId id) {
  SipTrsState s = sipTrsStateIdle;
  EXPECT_EQ(sipTrsGetState(e, id, &s), sipRtn_OK);
  return s;
}

}  // namespace sipt

#endif  // SIPTRSTESTUTIL_H
