// SIP texts of the transport and validation tests: a request from the
// harness's default peer (192.0.2.7:5070) and the lines of the automatic
// response the stack builds from it.
#ifndef SIPTPTESTMSG_H
#define SIPTPTESTMSG_H

#include <string>

// The copied lines of every answer to sipTestRequest (before Via).
inline std::string sipTestCopied(const std::string& method, const std::string& toTag = ";tag=00000001") {
  return "From: <sip:alice@ims.example.net>;tag=1928301774\r\n"
         "To: <sip:bob@ims.example.net>" +
         toTag +
         "\r\n"
         "Call-ID: a84b4c76e66710@192.0.2.7\r\n"
         "CSeq: 314159 " +
         method + "\r\n";
}

inline const char* sipTestVia() { return "SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bK776asdhds"; }

// A request of `method` with the usual headers (Max-Forwards 70 unless
// `extra` gives one), `extra` header lines (each ending in CR LF) and
// `body`; Content-Length with the body's length is added unless `extra`
// already carries one or noLength is set.
inline std::string sipTestRequest(const std::string& method, const std::string& extra = "",
                                  const std::string& body = "", const std::string& uri = "sip:bob@ims.example.net",
                                  bool noLength = false) {
  std::string s = method + " " + uri + " SIP/2.0\r\n";
  s += std::string("Via: ") + sipTestVia() + "\r\n";
  if (extra.find("Max-Forwards") == std::string::npos) s += "Max-Forwards: 70\r\n";
  s += "To: <sip:bob@ims.example.net>\r\n";
  s += "From: <sip:alice@ims.example.net>;tag=1928301774\r\n";
  s += "Call-ID: a84b4c76e66710@192.0.2.7\r\n";
  s += "CSeq: 314159 " + method + "\r\n";
  s += extra;
  if (!noLength && extra.find("Content-Length") == std::string::npos)
    s += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  s += "\r\n" + body;
  return s;
}

// The answer the validator sends to sipTestRequest(method, ...) as
// received from 192.0.2.7 (its top Via then carries received=192.0.2.7
// when it came through the transport): status line, the copied headers,
// `added` lines, and on TCP "Content-Length: 0".
inline std::string sipTestAnswer(const std::string& statusLine, const std::string& method,
                                 const std::string& added = "", bool received = true, bool tcp = false) {
  std::string s = "SIP/2.0 " + statusLine + "\r\n" + sipTestCopied(method);
  s += std::string("Via: ") + sipTestVia() + (received ? ";received=192.0.2.7" : "") + "\r\n";
  s += added;
  if (tcp) s += "Content-Length: 0\r\n";
  s += "\r\n";
  return s;
}

#endif  // SIPTPTESTMSG_H
