// The connection set's statement side as the monitor's tests see it. The
// monitor drives xdiVuvuzureDisconnect() and xdiVuvuzureReconnect(), which
// run connect and disconnect statements over the embedded-SQL runtime; these
// test versions keep the main connection's status in gXdiConn the way the
// real ones do and record every call with the host it aimed at. A reconnect
// attempt succeeds when the test has marked that host's database up.
#ifndef DBMXDIDOUBLE_H
#define DBMXDIDOUBLE_H

#include <string>
#include <vector>

#include "XdiConn.h"

namespace dbmtest {

struct XdiCalls {
  // "disconnect", "attempt h<idx>" (a connect attempt on that host), "up"
  // (asked while the main connection stood: no attempt).
  std::vector<std::string> calls;
  bool dbUp[2] = {false, false};
  int count(const std::string& what) const {
    int n = 0;
    for (const std::string& c : calls) n += c == what ? 1 : 0;
    return n;
  }
};
extern XdiCalls g_xdi;

// A valid connection set on hosts "h1" and "h2", main connection down, host
// index 0, both databases down, no calls.
void resetXdi();

}  // namespace dbmtest

#endif  // DBMXDIDOUBLE_H
