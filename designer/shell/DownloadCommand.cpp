// The download command: the download window chooses its file itself.
#include "MainForm.h"

#include "Zrdown.h"

void TMainForm::N8Click(TObject*) {
    if (zrDown != nullptr)
        zrDown->ShowModal();
}
