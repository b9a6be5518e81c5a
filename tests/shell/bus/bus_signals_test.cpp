// What the tool announces on the bus, and kestrion-ctl watch printing it.
#include "shell/bus/bus_fixture.h"
