// A program run as a process by a test, with a script of what a user does in it.
// The program's own start-up runs unchanged; the script starts with its application
// and acts from the event loop: every message box is recorded and answered by a
// click on its real button, and the steps run one after the other whenever no modal
// window is open.
//
// Environment:
//   RECOVERY_OUT      folder of this run: boxes.txt (the texts of the boxes, UTF-8,
//                     each ended by a line "----"), model.bin and state.txt of a
//                     "dump", done-N once step N has finished
//   RECOVERY_STEPS    steps separated by ",": the program's own (new, edit, save, quit)
//                     and "dump", "mark:NAME" (makes RECOVERY_SIGNALS/NAME), "await:NAME"
//                     (waits until it exists)
//   RECOVERY_ANSWERS  the buttons that answer the boxes, in order, separated by ","
//   RECOVERY_NEW_STEPS, RECOVERY_NEW_ANSWERS  the same for an instance the program
//                     starts to restore a copy (M63_RECOVERY_COPY); its folder is
//                     RECOVERY_OUT/new
// Each run writes its pid to its folder's "pid", and its recovery instance's id to
// "instance" once the service has started.
#pragma once

#include <functional>
#include <map>
#include <string>

struct RecoveryDriverProgram {
    // The program's main window is shown.
    std::function<bool()> Shown;
    std::map<std::string, std::function<void()>> Steps;
    // The bytes a save of the open work would write; empty without work.
    std::function<std::string()> Model;
    // "file=NAME\nmodified=N\n" of the open work (UTF-8).
    std::function<std::string()> State;
};

// Called from the program's Q_COREAPP_STARTUP_FUNCTION.
void StartRecoveryDriver(RecoveryDriverProgram program);
