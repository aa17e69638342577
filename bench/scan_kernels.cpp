// Times each scan kernel this processor runs over a file's text held in
// memory, without the system calls of a real export: the first 8 MiB of
// the file, taken 32 times in blocks of the stream's size (256 MiB in
// all), each block first copied into one buffer as a read would put it
// there, the values written to the null device. The "copy" row is the
// copying alone, which every other row includes. Best of ten rounds.
//
//   cmake --build --preset release --target scan_kernel_bench
//   build/scan_kernel_bench FILE

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "export/scan_kernels.h"
#include "system/system.h"
#include "streams/textstream.h"

namespace {

void copyOnly(ScanState&, const char*, const char*, TextWriter&) {}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scan_kernel_bench FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    text.resize(std::min(text.size(), std::size_t{8} << 20));
    const std::size_t block = TextStream::defaultBlockSize;
    if (text.size() < block) {
        std::fprintf(stderr, "scan_kernel_bench: %s is shorter than a block\n", argv[1]);
        return 2;
    }
    const std::unique_ptr<char[]> buffer(new char[block]);
    System system;
    const ScanKernel copy = {"copy", [] { return true; }, copyOnly};
    const auto time = [&](const ScanKernel& kernel) {
        double best = 1e9;
        for (int round = 0; round < 10; ++round) {
            TextWriter output(SystemPath("/dev/null"), system);
            ScanState state;
            const auto start = std::chrono::steady_clock::now();
            for (int pass = 0; pass < 32; ++pass) {
                for (std::size_t at = 0; at + block <= text.size(); at += block) {
                    std::memcpy(buffer.get(), text.data() + at, block);
                    kernel.take(state, buffer.get(), buffer.get() + block, output);
                }
            }
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
        }
        std::printf("%-9s %6.1f ms\n", kernel.name, best);
    };
    time(copy);
    for (const ScanKernel& kernel : scanKernels())
        if (kernel.usable()) time(kernel);
    return 0;
}
