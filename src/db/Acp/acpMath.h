// Mathematical functions of the system library with their error reported as
// a result code: each clears errno, calls the function, stores the result
// through the last pointer and returns errno. Functions marked "EDOM as 22"
// report a domain error as 22; the others return errno as it is (34 ERANGE
// for overflow). Safe from any thread (errno is per thread).
#ifndef ACP_MATH_H
#define ACP_MATH_H

#include "acpTypes.h"

acp_rc_t acpMathAcos(acp_double_t aX, acp_double_t* aResult);   // EDOM as 22
acp_rc_t acpMathAsin(acp_double_t aX, acp_double_t* aResult);   // EDOM as 22
acp_rc_t acpMathAtan(acp_double_t aX, acp_double_t* aResult);
acp_rc_t acpMathAtan2(acp_double_t aY, acp_double_t aX, acp_double_t* aResult);
acp_rc_t acpMathCos(acp_double_t aX, acp_double_t* aResult);    // EDOM as 22
acp_rc_t acpMathSin(acp_double_t aX, acp_double_t* aResult);    // EDOM as 22
acp_rc_t acpMathTan(acp_double_t aX, acp_double_t* aResult);    // EDOM as 22
acp_rc_t acpMathCosh(acp_double_t aX, acp_double_t* aResult);   // EDOM as 22
acp_rc_t acpMathSinh(acp_double_t aX, acp_double_t* aResult);   // EDOM as 22
acp_rc_t acpMathTanh(acp_double_t aX, acp_double_t* aResult);
acp_rc_t acpMathExp(acp_double_t aX, acp_double_t* aResult);    // EDOM as 22
acp_rc_t acpMathLog(acp_double_t aX, acp_double_t* aResult);    // EDOM as 22
acp_rc_t acpMathLog10(acp_double_t aX, acp_double_t* aResult);  // EDOM as 22
acp_rc_t acpMathFrexp(acp_double_t aX, acp_sint32_t* aExponent, acp_double_t* aResult);
acp_rc_t acpMathLdexp(acp_double_t aX, acp_sint32_t aExponent, acp_double_t* aResult);  // EDOM as 22
acp_rc_t acpMathModf(acp_double_t aX, acp_double_t* aIntegral, acp_double_t* aResult);
acp_rc_t acpMathPow(acp_double_t aX, acp_double_t aY, acp_double_t* aResult);  // EDOM as 22
// The processor's square root; the library call is made only for a NaN
// result, so that errno is set. EDOM as 22.
acp_rc_t acpMathSqrt(acp_double_t aX, acp_double_t* aResult);
acp_rc_t acpMathFmod(acp_double_t aX, acp_double_t aY, acp_double_t* aResult);  // EDOM as 22
acp_rc_t acpMathCeil(acp_double_t aX, acp_double_t* aResult);
acp_rc_t acpMathFloor(acp_double_t aX, acp_double_t* aResult);
acp_rc_t acpMathFabs(acp_double_t aX, acp_double_t* aResult);
// The current errno, EDOM as 22.
acp_rc_t acpMathGetException();

#endif  // ACP_MATH_H
