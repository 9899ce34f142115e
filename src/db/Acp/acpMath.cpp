// Mathematics wrappers.
#include "acpMath.h"

#include <cerrno>
#include <cmath>

namespace {

// Only EDOM is renamed, to 22 (EINVAL); ERANGE and 0 pass through unchanged.
inline acp_rc_t sDomainAs22(acp_rc_t aErrno) { return aErrno == EDOM ? ACP_RC_EINVAL : aErrno; }

template <typename F>
acp_rc_t sCall(F aCall, acp_double_t* aResult, bool aDomainAs22) {
  // errno is cleared first, so a value left by an earlier call is not reported as this call's
  // failure.
  errno = 0;
  *aResult = aCall();
  // For example, acpMathAcos(2.0) sets EDOM and returns 22, while a wrapper that passes false
  // would return the EDOM value itself.
  return aDomainAs22 ? sDomainAs22(errno) : errno;
}

}  // namespace

acp_rc_t acpMathAcos(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return acos(aX); }, aResult, true);
}
acp_rc_t acpMathAsin(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return asin(aX); }, aResult, true);
}
acp_rc_t acpMathAtan(acp_double_t aX, acp_double_t* aResult) {
  // atan, atan2, tanh, frexp, modf, ceil, floor and fabs pass false, so any errno they leave is
  // returned as it is.
  return sCall([&] { return atan(aX); }, aResult, false);
}
acp_rc_t acpMathAtan2(acp_double_t aY, acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return atan2(aY, aX); }, aResult, false);
}
acp_rc_t acpMathCos(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return cos(aX); }, aResult, true);
}
acp_rc_t acpMathSin(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return sin(aX); }, aResult, true);
}
acp_rc_t acpMathTan(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return tan(aX); }, aResult, true);
}
acp_rc_t acpMathCosh(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return cosh(aX); }, aResult, true);
}
acp_rc_t acpMathSinh(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return sinh(aX); }, aResult, true);
}
acp_rc_t acpMathTanh(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return tanh(aX); }, aResult, false);
}
acp_rc_t acpMathExp(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return exp(aX); }, aResult, true);
}
acp_rc_t acpMathLog(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return log(aX); }, aResult, true);
}
acp_rc_t acpMathLog10(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return log10(aX); }, aResult, true);
}
acp_rc_t acpMathFrexp(acp_double_t aX, acp_sint32_t* aExponent, acp_double_t* aResult) {
  // frexp writes the exponent through aExponent and returns the fraction, which lands in *aResult.
  return sCall([&] { return frexp(aX, aExponent); }, aResult, false);
}
acp_rc_t acpMathLdexp(acp_double_t aX, acp_sint32_t aExponent, acp_double_t* aResult) {
  return sCall([&] { return ldexp(aX, aExponent); }, aResult, true);
}
acp_rc_t acpMathModf(acp_double_t aX, acp_double_t* aIntegral, acp_double_t* aResult) {
  // modf stores the integral part in *aIntegral, and its fractional part lands in *aResult.
  return sCall([&] { return modf(aX, aIntegral); }, aResult, false);
}
acp_rc_t acpMathPow(acp_double_t aX, acp_double_t aY, acp_double_t* aResult) {
  return sCall([&] { return pow(aX, aY); }, aResult, true);
}
acp_rc_t acpMathSqrt(acp_double_t aX, acp_double_t* aResult) {
  return sCall(
      [&] {
        // The builtin may compute the root without touching errno. Only a NaN result is computed
        // again by the library sqrt, which sets EDOM for a negative argument, so that case still
        // yields 22.
        const acp_double_t sRoot = __builtin_sqrt(aX);
        return std::isnan(sRoot) ? sqrt(aX) : sRoot;
      },
      aResult, true);
}
acp_rc_t acpMathFmod(acp_double_t aX, acp_double_t aY, acp_double_t* aResult) {
  return sCall([&] { return fmod(aX, aY); }, aResult, true);
}
acp_rc_t acpMathCeil(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return ceil(aX); }, aResult, false);
}
acp_rc_t acpMathFloor(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return floor(aX); }, aResult, false);
}
acp_rc_t acpMathFabs(acp_double_t aX, acp_double_t* aResult) {
  return sCall([&] { return fabs(aX); }, aResult, false);
}
// Reads errno as the last call left it; for example, it gives 22 right after a failed
// acpMathLog(-1.0).
acp_rc_t acpMathGetException() { return sDomainAs22(errno); }
