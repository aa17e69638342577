// A DLL for the test that a converter loads nothing from the folder the
// program is run in: built twice under one name, helper.dll, as the one
// the converter is meant to find and as the one planted in that folder,
// each saying which it is (HELPER_SAYS).

extern "C" __declspec(dllexport) const char* helperSays() { return HELPER_SAYS; }
