// Times each scan kernel this processor runs over a file's text held in
// memory, without the reads and writes of a real export: the first 8 MiB
// of the file, taken 32 times in runs of the stream's block size (256 MiB
// in all), the values written to the null device. Best of five rounds.
//
//   cmake --build --preset release --target scan_kernel_bench
//   build/scan_kernel_bench FILE

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "export/scan_kernels.h"
#include "system/system.h"
#include "streams/textstream.h"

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
    System system;
    for (const ScanKernel& kernel : scanKernels()) {
        if (!kernel.usable()) continue;
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            TextWriter output(SystemPath("/dev/null"), system);
            ScanState state;
            const auto start = std::chrono::steady_clock::now();
            for (int pass = 0; pass < 32; ++pass)
                for (std::size_t at = 0; at + block <= text.size(); at += block)
                    kernel.take(state, text.data() + at, text.data() + at + block, output);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
        }
        std::printf("%-9s %6.1f ms\n", kernel.name, best);
    }
    return 0;
}
