// Environment handle: the root of a family of connections. Allocating the
// first environment starts the client (ulnInitialize); freeing the last one
// stops it.
#ifndef ULN_ENV_H
#define ULN_ENV_H

#include "ulnObject.h"
#include "ulnProperties.h"

struct ulnDbc;

struct ulnEnv {
  ulnObject mObj;
  acp_uint32_t mDbcCount;
  acp_list_t mDbcList;         // connections, in allocation order
  acp_uint32_t mOdbcVersion;   // SQL_OV_ODBC2 by default; 2 or 3
  acp_uint32_t mOutputNts;     // SQL_TRUE by default
  void* mUlnVersion;           // stored and returned unchanged
  ulnProperties mProperties;
};

// ulnInitialize, then the environment's own pool (4096, 20 save points, 2
// chunks), memory, the object with a save point, state E1, its lock and the
// diagnostic header with a pool of its own. 0, or -1 with *aEnv NULL and
// everything undone (ulnFinalize included when the start succeeded).
acp_sint32_t ulnEnvCreate(ulnEnv** aEnv);
// Defaults: no connection, ODBC 2, output NTS on, the properties.
acp_sint32_t ulnEnvInitialize(ulnEnv* aEnv);
// Properties, diagnostic header, type 6, memory, pool and ulnFinalize. The
// lock is left to the caller (it is held while the environment goes). 0, or
// -1 when the client stop failed.
acp_sint32_t ulnEnvDestroy(ulnEnv* aEnv);

void ulnEnvAddDbc(ulnEnv* aEnv, ulnDbc* aDbc);
acp_sint32_t ulnEnvRemoveDbc(ulnEnv* aEnv, ulnDbc* aDbc);
acp_uint32_t ulnEnvGetDbcCount(ulnEnv* aEnv);

// 0 for SQL_OV_ODBC2 / SQL_OV_ODBC3, -1 for any other value.
acp_sint32_t ulnEnvSetOdbcVersion(ulnEnv* aEnv, acp_uint32_t aVersion);
acp_uint32_t ulnEnvGetOdbcVersion(ulnEnv* aEnv);
void ulnEnvSetOutputNts(ulnEnv* aEnv, acp_uint32_t aOutputNts);
acp_uint32_t ulnEnvGetOutputNts(ulnEnv* aEnv);
void ulnEnvSetUlnVersion(ulnEnv* aEnv, void* aVersion);
void* ulnEnvGetUlnVersion(ulnEnv* aEnv);

#endif  // ULN_ENV_H
