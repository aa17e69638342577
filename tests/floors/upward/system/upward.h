#pragma once
// The system layer reaching up to the streams built on it: must be refused.
#include "streams/textstream.h"
#include "text/apstring.h"
