/*
 * Saves the variable's old value before changing it; had_ tells an empty old value from an unset
 * one.
 */
#include <cstdlib>

#include "test_support.h"

ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

ScopedVariable::~ScopedVariable() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
}
