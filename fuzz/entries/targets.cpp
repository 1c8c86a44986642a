/*
 * Pairs each target name with its entry function. The fuzzer's start-up searches this table by
 * exact, case-sensitive name, so renaming a row also changes the VPUB_FUZZ_TARGET that selects it.
 */
#include "fuzz_entries.h"

namespace vpub::fuzz {

const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
        {"config_files", configFiles},       {"workstation_files", workstationFiles},
        {"command_line", commandLine},       {"selection_rules", selectionRules},
        {"view_settings", viewSettings},     {"converter_command_line", converterCommandLine},
        {"converter_input", converterInput}, {"office_fonts", officeFonts},
    };
    return all;
}

}  // namespace vpub::fuzz
