// Helpers of the reginfo codec tests: RFC 3680 bodies built from parts, and
// text access to the binding tree.
#ifndef REGEVTTESTUTIL_H
#define REGEVTTESTUTIL_H

#include <string>
#include <vector>

#include "PxscTestUtil.h"
#include "RegEvt.h"

namespace regevttest {

using pxsctest::s;
using pxsctest::u;

const std::string kNs = "urn:ietf:params:xml:ns:reginfo";
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// <contact> with the three required attributes, `extra` attributes and the
// given children (a <uri> first unless `children` says otherwise).
inline std::string contact(const std::string& id, const std::string& uri, const std::string& state = "active",
                           const std::string& event = "registered", const std::string& extra = "",
                           const std::string& more = "") {
  return "<contact id=\"" + id + "\" state=\"" + state + "\" event=\"" + event + "\"" + extra + ">\n  <uri>" + uri +
         "</uri>" + more + "\n</contact>\n";
}

inline std::string registration(const std::string& aor, const std::string& id, const std::string& body,
                                 const std::string& state = "active") {
  return "<registration aor=\"" + aor + "\" id=\"" + id + "\" state=\"" + state + "\">\n" + body + "</registration>\n";
}

inline std::string reginfo(const std::string& body, const std::string& version = "0",
                           const std::string& state = "full") {
  return kDecl + "<reginfo xmlns=\"" + kNs + "\" version=\"" + version + "\" state=\"" + state + "\">\n" + body +
         "</reginfo>\n";
}

// A document whose root is the given element, in the reginfo namespace.
inline std::string rootDoc(const std::string& element) {
  std::string e = element;
  size_t at = e.find_first_of(" />");
  e.insert(at, " xmlns=\"" + kNs + "\"");
  return kDecl + e;
}

// n contacts named <prefix>0.., uris sip:<prefix>N@192.0.2.N.
inline std::string contacts(int n, const std::string& prefix = "c") {
  std::string b;
  for (int i = 0; i < n; ++i) {
    b += contact(prefix + std::to_string(i), "sip:" + prefix + std::to_string(i) + "@192.0.2." + std::to_string(i));
  }
  return b;
}

inline std::string text(const xuc8* t) { return t == nullptr ? std::string() : reinterpret_cast<const char*>(t); }

}  // namespace regevttest

#endif  // REGEVTTESTUTIL_H
