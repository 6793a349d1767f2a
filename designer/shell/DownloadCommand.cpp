// The download command: the download window chooses its file itself.
#include "MainForm.h"

#include "Zrdown.h"

void TMainForm::N8Click(TObject*) {
    if (zrDown == nullptr)
        return;
    // The image to send is where the compile puts it: in the project's folder.
    zrDown->OpenDialog1->SetInitialDir(ProjectFolder());
    zrDown->ShowModal();
}
