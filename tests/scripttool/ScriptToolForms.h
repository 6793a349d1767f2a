// The script tool's forms as tests free them after the program made them.
#pragma once

#include "Btnren.h"
#include "DefMacro.h"
#include "Debug.h"
#include "Down.h"
#include "IRMacro.h"
#include "IrSerialLearn.h"
#include "RealEvents.h"
#include "Unit1.h"
#include "Unit3.h"

template <class T> void FreeScriptToolForm(T*& global) {
    delete global;
    global = nullptr;
}

// Frees every form the main window made or may have made, the main window last.
inline void FreeScriptToolForms() {
    FreeScriptToolForm(IRCodeEdit);
    FreeScriptToolForm(IRMacroDef);
    FreeScriptToolForm(IRLearnForm);
    FreeScriptToolForm(ChoiceIRCtrl);
    FreeScriptToolForm(DebugForm);
    FreeScriptToolForm(Marn);
    FreeScriptToolForm(AboutBox);
    FreeScriptToolForm(MacroRen);
    FreeScriptToolForm(DefMacro);
    FreeScriptToolForm(zrDown);
    FreeScriptToolForm(BtnRename);
    delete MainForm;
    real::Process();
}
