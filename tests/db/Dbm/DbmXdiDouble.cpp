/*
 * Holds the shared call record and the reset each monitor test starts from. Disconnect drops the
 * main connection and every replica connection, while reconnect tries only the host that
 * mDbHostIdx names.
 */
#include "DbmXdiDouble.h"

#include <cstdio>

namespace dbmtest {

XdiCalls g_xdi;

void resetXdi() {
  g_xdi = XdiCalls();
  gXdiConn = XdiConn();
  gXdiConn.mIsValid = uTrue;
  snprintf(gXdiConn.mConnScfg.mDbHost[0], XDI_PARAM_LEN, "h1");
  snprintf(gXdiConn.mConnScfg.mDbHost[1], XDI_PARAM_LEN, "h2");
  gXdiConn.mRepCnt = 1;
}

}  // namespace dbmtest

using dbmtest::g_xdi;

void xdiVuvuzureDisconnect() {
  g_xdi.calls.push_back("disconnect");
  gXdiConn.mDbConn.mConnStatus = 0;
  for (XdiConnElem& e : gXdiConn.mRepConn) e.mConnStatus = 0;
}

XdiRtn xdiVuvuzureReconnect(Boolean iteration) {
  (void)iteration;
  if (gXdiConn.mIsValid != uTrue) return xdiRtn_INVALID_VALUE;
  if (gXdiConn.mDbConn.mConnStatus != 0) {
    g_xdi.calls.push_back("up");
    return xdiRtn_SUCCESS;
  }
  const xui16 idx = gXdiConn.mConnScfg.mDbHostIdx;
  g_xdi.calls.push_back("attempt h" + std::to_string(idx));
  // Indexes above 1 fail before dbUp, which has two entries, is read. The attempt is still
  // recorded first.
  if (idx > 1 || !g_xdi.dbUp[idx]) return xdiRtn_SQL_ERROR;
  gXdiConn.mDbConn.mConnStatus = 1;
  return xdiRtn_SUCCESS;
}
