// Fixture for the include check: console reaching up to control.
#pragma once
#include "control/exit_handling.h"
#include "platform/signals.h"
