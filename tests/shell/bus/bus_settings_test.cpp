// Every setting of every device described, read and set by name from scripts.
#include "shell/bus/bus_fixture.h"
