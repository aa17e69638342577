#pragma once
// In a folder below its floor, and reaching up: must be refused too.
#include "app/console/keyboard.h"
