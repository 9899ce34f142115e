// Readers of what the site tests' sipp runs saw (message traces) and of
// the stand-ins' record files, for the calls and out-of-dialog requests
// through the process's site (scenarios in scripts/sipp).
#ifndef TORQSITECALLSIPP_H
#define TORQSITECALLSIPP_H

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TorqSiteSipp.h"

namespace torqsipp {

// The Service-Route of scripts/sipp/scscf-register.xml, which the UE's
// scenarios put in their Route.
constexpr const char kServiceRoute[] = "<sip:orig@127.0.0.30:5060;lr>";

// The SDP lines of these types ("c=", "m=", ...) in the body of the first
// message in a sipp message trace that starts with startLine (from on),
// in their order, without line endings.
inline std::vector<std::string> sdpLines(const std::string& trace, const std::string& startLine,
                                         const std::vector<std::string>& types, size_t from = 0) {
  std::vector<std::string> lines;
  const size_t at = trace.find(startLine, from);
  if (at == std::string::npos) return lines;
  size_t body = trace.find("\r\n\r\n", at);
  const size_t lf = trace.find("\n\n", at);
  if (body == std::string::npos || (lf != std::string::npos && lf < body)) body = lf;
  if (body == std::string::npos) return lines;
  std::istringstream in(trace.substr(body, trace.find("\n------", body) - body));
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    for (const auto& t : types)
      if (l.rfind(t, 0) == 0) lines.push_back(l);
  }
  return lines;
}

// The head (start line and headers) of the first message in a sipp
// message trace that starts with startLine, "" when there is none. sipp
// writes the lines with CR LF or LF alone: both end a head.
inline std::string headOf(const std::string& trace, const std::string& startLine, size_t from = 0) {
  const size_t at = trace.find(startLine, from);
  if (at == std::string::npos) return "";
  size_t end = trace.find("\r\n\r\n", at);
  const size_t lf = trace.find("\n\n", at);
  if (end == std::string::npos || (lf != std::string::npos && lf < end)) end = lf;
  return trace.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The values of a header in a message head, one per header line.
inline std::vector<std::string> headerValues(const std::string& head, const std::string& name) {
  std::vector<std::string> values;
  std::istringstream in(head);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() > name.size() && l.compare(0, name.size() + 1, name + ":") == 0) {
      const size_t v = l.find_first_not_of(' ', name.size() + 1);
      values.push_back(v == std::string::npos ? "" : l.substr(v));
    }
  }
  return values;
}

// The messages of a sipp message trace, each with the line sipp puts
// before it ("... message received ..." or "... message sent ...").
inline std::vector<std::string> tracedMessages(const std::string& trace) {
  std::vector<std::string> all;
  const std::string mark = "\n---------------";
  size_t at = trace.rfind("---------------", 0) == 0 ? 0 : trace.find(mark);
  while (at != std::string::npos) {
    const size_t next = trace.find(mark, at + 1);
    all.push_back(trace.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return all;
}

// The Call-IDs of the messages of a trace that sipp received (dir
// "received") or sent ("sent") and that hold every one of the parts. A
// message that came or went again (a retransmission on a loaded machine)
// is still one Call-ID, so a set of them can be compared where a count
// could not.
inline std::set<std::string> callIdsOf(const std::string& trace, const std::string& dir,
                                       const std::vector<std::string>& parts) {
  static const std::regex cid("\nCall-ID: *([^\r\n]+)");
  std::set<std::string> ids;
  for (const std::string& m : tracedMessages(trace)) {
    bool all = m.find("message " + dir) != std::string::npos;
    for (const std::string& p : parts) all = all && m.find(p) != std::string::npos;
    std::smatch c;
    if (all && std::regex_search(m, c, cid)) ids.insert(c[1].str());
  }
  return ids;
}

// The lines of a stand-in's record file that start with head.
inline std::vector<std::string> recordLines(const std::string& file, const std::string& head) {
  std::ifstream f(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);)
    if (l.rfind(head, 0) == 0) lines.push_back(l);
  return lines;
}

// The value of " NAME=" in a record line, up to the next blank ("" when
// absent).
inline std::string recordField(const std::string& line, const std::string& name) {
  const size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

}  // namespace torqsipp

#endif
