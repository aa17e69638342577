// A converter that imports helper.dll (helper_dll.cpp), for the test that
// a converter loads nothing from the folder the program is run in: it
// writes <path>.txt holding the one line "nickname = <what helper.dll
// says>", so that the export tells which helper.dll was loaded.

#include <cstdio>
#include <string>

extern "C" __declspec(dllimport) const char* helperSays();

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string text = std::string(argv[1]) + ".txt";
    std::FILE* out = std::fopen(text.c_str(), "wb");
    if (!out) return 1;
    std::fprintf(out, "nickname = %s\n", helperSays());
    return std::fclose(out) == 0 ? 0 : 1;
}
