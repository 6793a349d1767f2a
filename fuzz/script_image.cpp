// Script images (*.PDC bodies) through script_load_image and a bounded number of
// script_step calls, each bounded by the step budget.
#include "FuzzSupport.h"

#include "sbrun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        script_set_log_sink([](const char*) {});
        script_set_clock([] { return ScriptClockTime{2024, 1, 2, 3, 4, 5}; });
        script_set_step_budget(2000);
        return true;
    }();
    (void)once;
    script_file_length = 0;
    script_request_stop(false);
    script_load_image(data, size, &script_context, 0);
    for (int i = 0; i < 64 && script_get_error() == 0; ++i)
        script_step(0);
    return 0;
}
