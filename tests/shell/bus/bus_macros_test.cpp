// Macro libraries from scripts: listed, imported, exported, renamed and deleted per device.
#include "shell/bus/bus_fixture.h"
