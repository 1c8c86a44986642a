// One libFuzzer program: VPUB_FUZZ_TARGET names the entry function it feeds.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_entries.h"

namespace {

vpub::fuzz::Entry entry = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Static, because the application object must outlive this function and serve every later
    // input.
    static QCoreApplication app(*argc, *argv);
    for (const vpub::fuzz::Target& t : vpub::fuzz::targets())
        if (std::strcmp(t.name, VPUB_FUZZ_TARGET) == 0) entry = t.entry;
    // With no match entry is still null and LLVMFuzzerTestOneInput would call through it, so the
    // process stops before any input.
    if (!entry) {
        std::fprintf(stderr, "no fuzz target %s\n", VPUB_FUZZ_TARGET);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return entry(data, size);
}
