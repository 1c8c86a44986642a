/*
 * Holds the fixed table that pairs each fuzz entry function with its name; it is built on the
 * first call and shared by reference afterwards. A new entry function is reached through this
 * table only once listed here.
 */
#include "fuzz_entries.h"

namespace vpub::fuzz {

const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
        {"config_files", configFiles},
        {"workstation_files", workstationFiles},
        {"command_line", commandLine},
        {"selection_rules", selectionRules},
        {"view_settings", viewSettings},
        {"converter_command_line", converterCommandLine},
        {"converter_input", converterInput},
        {"tiff_pages", tiffPages},
        {"g4_pass_through", g4PassThrough},
        {"image_meta", imageMeta},
        {"icc_lab", iccLab},
        {"dsc_comments", dscComments},
        {"font_files", fontFiles},
        {"printed_fonts", printedFonts},
    };
    return all;
}

}  // namespace vpub::fuzz
