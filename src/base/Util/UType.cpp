/*
 * Holds the process-wide error record that containers fill on failure, zeroed at start.
 */
#include "UType.h"

GenErrorData errorData = {0, 0, {0}};
