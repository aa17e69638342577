#include <windows.h>

#include "test_support.h"

// Through the Windows environment, which the programs a test starts inherit.
ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
    const DWORD size = ::GetEnvironmentVariableA(name, nullptr, 0);
    if (size > 0) {
        old_.resize(size);
        old_.resize(::GetEnvironmentVariableA(name, old_.data(), size));
        had_ = true;
    }
    ::SetEnvironmentVariableA(name, value);
}

ScopedVariable::~ScopedVariable() { ::SetEnvironmentVariableA(name_, had_ ? old_.c_str() : nullptr); }
