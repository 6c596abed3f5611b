#include "trace/box_tests.h"

#include <atomic>

namespace {

BoxTestPath widestAvailable() {
    if (boxTestPathAvailable(BoxTestPath::wasmSimd)) return BoxTestPath::wasmSimd;
    if (boxTestPathAvailable(BoxTestPath::avx2)) return BoxTestPath::avx2;
    if (boxTestPathAvailable(BoxTestPath::sse2)) return BoxTestPath::sse2;
    return BoxTestPath::portable;
}

std::atomic<BoxTestPath> chosen{widestAvailable()};

}  // namespace

bool boxTestPathAvailable(BoxTestPath path) {
    switch (path) {
    case BoxTestPath::portable:
        return true;
    case BoxTestPath::sse2:
#ifdef GLINTBOX_X86
        return true;  // every x86-64 processor has it
#else
        return false;
#endif
    case BoxTestPath::avx2:
#ifdef GLINTBOX_X86
        __builtin_cpu_init();  // may run before the library's own initialisation
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    case BoxTestPath::wasmSimd:
#ifdef GLINTBOX_WASM_SIMD
        return true;  // the build asks for it; a browser without it does not load the module
#else
        return false;
#endif
    }
    return false;
}

BoxTestPath boxTestPath() { return chosen.load(std::memory_order_relaxed); }

void chooseBoxTestPath(BoxTestPath path) {
    chosen.store(boxTestPathAvailable(path) ? path : BoxTestPath::portable, std::memory_order_relaxed);
}
