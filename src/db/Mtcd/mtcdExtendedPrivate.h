// Helpers shared by the ECHAR, EVARCHAR, CLOB and VARBYTE slot units.
#ifndef MTCD_EXTENDED_PRIVATE_H
#define MTCD_EXTENDED_PRIVATE_H

#include "mtcdExtended.h"

// Counted bytes; length 0 is a null value.
struct mtcdBytes {
  const acp_uint8_t* mBytes;
  acp_uint32_t mLength;
};

// Key order of two values: a null side sorts after every value in both
// directions, two nulls are equal; otherwise unsigned bytes over the
// shorter length, then the shorter first (reversed when aDescending).
acp_sint32_t mtcdCompareBytes(const mtcdBytes& aValue1, const mtcdBytes& aValue2, bool aDescending);

// Copies a literal token into aDest (room aRoom bytes), reading '' as one
// quote. Sets *aLength to the bytes written. 0 done; 1 the room ran out
// before the token did; -1 a quote not followed by another.
acp_sint32_t mtcdCopyQuoted(acp_uint8_t* aDest, acp_uint64_t aRoom, const void* aToken, acp_uint32_t aTokenLength,
                            acp_uint32_t* aLength);

// Initialises aColumn for aModule through the framework's column
// initialisation, then writes what the client's framework leaves to the
// module: argument count, precision and scale (and the module and type).
void mtcdSetColumn(mtcColumn* aColumn, const mtdModule* aModule, acp_uint32_t aArguments, acp_sint32_t aPrecision,
                   acp_sint32_t aScale);

// The estimate of the four types: no arguments give one argument of
// aDefaultPrecision; another count than one is aArgumentError; a precision
// above aMaximum (compared unsigned) mtErrInvalidLength; the column size is
// the precision plus aHeader.
ACI_RC mtcdEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                    acp_sint32_t aDefaultPrecision, acp_uint32_t aArgumentError, acp_uint32_t aMaximum,
                    acp_uint32_t aHeader);

#endif  // MTCD_EXTENDED_PRIVATE_H
