// Environment variables of the process under two process-wide spin locks,
// so that the client's threads read and change them safely. Lock order:
// the get lock, then the set lock.
#ifndef ACP_ENV_H
#define ACP_ENV_H

#include "acpTypes.h"

// Stores in *aValue a pointer into the environment: 0; 2 (ENOENT, *aValue
// untouched) when the variable is not set; 22 for a null name or output.
// The pointer stays valid until the variable is changed.
acp_rc_t acpEnvGet(const acp_char_t* aName, acp_char_t** aValue);
// setenv(aName, aValue, aOverwrite): 0 or its errno (22 for a null or empty
// name or one with "=").
acp_rc_t acpEnvSet(const acp_char_t* aName, const acp_char_t* aValue, acp_bool_t aOverwrite);
// Copies up to aEnvSize pointers of the environment ("NAME=value" texts)
// into aEnv (when not null) and the total number of variables into *aNoEnv
// (when not null): 0, or 40035 when there were more than aEnvSize.
acp_rc_t acpEnvList(acp_char_t** aEnv, acp_size_t aEnvSize, acp_size_t* aNoEnv);

#endif  // ACP_ENV_H
