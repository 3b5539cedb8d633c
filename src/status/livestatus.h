#pragma once
// LiveStatus lives with the protocol, which fills it; kept for older includes.
#include "protocol/livestatus.h"
