// The operator variant field OP of Milenage, fixed when the system is built.
// Kept alone in this file so that the linker takes it only when no other
// definition of OP is given.
#include "SecDigest.h"

#ifndef SEC_MILENAGE_OP
#define SEC_MILENAGE_OP 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
#endif

extern const unsigned char OP[16] = {SEC_MILENAGE_OP};
