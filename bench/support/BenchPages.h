// A designer project of many full pages, as the benchmarks build it: the children the
// new-project command gives it, then pages of objects of every kind a page takes.
#pragma once

#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "MacroObjects.h"
#include "MainForm.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"

namespace benchpages {

template <class T> T* Add(AllProjectObjectBaseClassV0100* container) {
    auto* object = new T();
    return container->AddItem(object) ? object : nullptr;
}

inline AllProjectObjectBaseClassV0100* AddObject(AllProjectObjectBaseClassV0100* page, int kind) {
    switch (kind % 8) {
    case 0:
        return Add<LabelObjectBaseClassV0100>(page);
    case 1:
        return Add<KeystokeObjectBaseClassV0100>(page);
    case 2:
        return Add<TimeObjectBaseClassV0100>(page);
    case 3:
        return Add<TimingObjectBaseClassV0100>(page);
    case 4:
        return Add<LockObjectBaseClassV0100>(page);
    case 5:
        return Add<DataObjectBaseClassV0100>(page);
    case 6:
        return Add<VolumeBarObjectClassV0100>(page);
    default:
        return Add<SystemItemObjectBaseClassV0100>(page);
    }
}

// The main window's project, of screen model 13, 14 or 15, with `pages` pages of
// `objects` objects each.
inline ProjectObjectBaseClassV0100* BuildProject(uint16_t model, int pages, int objects) {
    ScreenWidth = ScreenSizeTable[model].Width;
    ScreenHeight = ScreenSizeTable[model].Height;
    ProjectType = ProjectObjectBaseClassV0100::GetProjectType(model);
    MainForm->CreateProject();
    ProjectObjectBaseClassV0100* project = MainForm->Project;
    project->ModelNumber = model;
    auto* system = Add<SysDeviceObjectBaseClassV0100>(project);
    for (int i = 0; i < 4; ++i)
        Add<SysButtonObjectBaseClassV0100>(system);
    for (int i = 0; i < 9; ++i)
        Add<ButtonObjectBaseClassV0100>(system);
    MainForm->IconLibrary = Add<IconLibObjectBaseClassV0100>(project);
    MainForm->MacroDevice = Add<MacroDeviceObjectBaseClassV0100>(project);
    for (int p = 0; p < pages; ++p) {
        auto* page = Add<FormObjectBaseClassV0100>(project);
        for (int i = 0; i < objects; ++i) {
            AllProjectObjectBaseClassV0100* object = AddObject(page, i);
            if (object == nullptr)
                continue;
            object->Left = static_cast<int16_t>(4 + (i % 6) * 50);
            object->Top = static_cast<int16_t>(4 + (i / 6) * 22);
            object->Width = 46;
            object->Height = 20;
            object->Content = "Text";
            // The picture the designer draws the object into has the object's size.
            if (object->WorkBitmap != nullptr)
                object->WorkBitmap->SetSize(46, 20);
        }
    }
    return project;
}

// Closes the main window's project unasked.
inline void CloseProject() {
    if (MainForm->Project == nullptr)
        return;
    MainForm->Project->Modified = 0;
    MainForm->MMCloseProjectClick(MainForm);
}

} // namespace benchpages
