#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The entry functions of the fuzz targets: each feeds one input to one parser of outside input
// and returns 0. The libFuzzer programs call them, and the regression test replays the kept
// inputs through them in the normal build.
namespace vpub::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name;  // also the folder of its inputs under fuzz/regressions and fuzz/corpus
    Entry entry;
};

// Every target, in a fixed order.
const std::vector<Target>& targets();

int configFiles(const std::uint8_t* data, std::size_t size);
int workstationFiles(const std::uint8_t* data, std::size_t size);
int commandLine(const std::uint8_t* data, std::size_t size);
int selectionRules(const std::uint8_t* data, std::size_t size);
int viewSettings(const std::uint8_t* data, std::size_t size);
int converterCommandLine(const std::uint8_t* data, std::size_t size);
int converterInput(const std::uint8_t* data, std::size_t size);
int tiffPages(const std::uint8_t* data, std::size_t size);
int g4PassThrough(const std::uint8_t* data, std::size_t size);
int imageMeta(const std::uint8_t* data, std::size_t size);
int iccLab(const std::uint8_t* data, std::size_t size);
int dscComments(const std::uint8_t* data, std::size_t size);
int fontFiles(const std::uint8_t* data, std::size_t size);
int printedFonts(const std::uint8_t* data, std::size_t size);

}  // namespace vpub::fuzz
