// The application singleton and the application's half of start-up.
#include "TorqMain.h"

TorqMain g_TorqMain;
