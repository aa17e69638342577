// The kernels of an architecture with none of its own: the portable one.

#include "export/scan_kernels.h"

namespace {

bool alwaysUsable() { return true; }

const ScanKernel kernels[] = {
    {"portable", alwaysUsable, takeRunPortably},
};

}  // namespace

std::span<const ScanKernel> scanKernels() { return kernels; }

const ScanKernel& bestScanKernel() { return kernels[0]; }
