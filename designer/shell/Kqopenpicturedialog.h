// The designer's open-picture dialog: its preview is drawn through GDI+, so that
// every picture kind GDI+ reads previews, and its label tells the picture's
// format, size and whether it has an alpha channel.
#pragma once

#include "ExtDlgs.h"

#include <cstdint>

class KQOpenPictureDialog : public TOpenPictureDialog {
public:
    explicit KQOpenPictureDialog(TComponent* AOwner);
    ~KQOpenPictureDialog() override;
    const char* ClassName() const override { return "KQOpenPictureDialog"; }

    void DoSelectionChange() override;

    // Format of the picture last previewed ("BMP", "JPEG", "PNG" ...), or empty.
    AnsiString FormatName;
};
