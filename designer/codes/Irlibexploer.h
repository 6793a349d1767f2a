// The IR library explorer: the devices of the library description and the codes
// of a device's command file, unpacked from the library's archive.
#pragma once

#include "Buttons.h"
#include "Classes.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Grids.h"
#include "LibraryLoader.h"
#include "Splitters.h"
#include "StdCtrls.h"

#include <cstddef>
#include <cstdint>

class IRHeaderDetialClass;

// The four lists of the library description, one entry per device.
struct LibDescribeLists {
    TStringList Kinds;
    TStringList Makers;
    TStringList Names;
    TStringList Files;
    void Clear();
};

// Magic, stored length and checksum of a library description.
bool CheckLibDescribeBytes(const uint8_t* data, size_t size);
// The complete device records of a checked description; a record that does
// not fit the stored length ends the reading and is dropped. False when the
// header is too short to hold records.
bool ReadLibDescribeBytes(const uint8_t* data, size_t size, LibDescribeLists& lists);
// The text of the request file Zip.Ini.
AnsiString ZipRequestText(const AnsiString& zipFileName, const AnsiString& destDir);
// Whether a command file name is a bare file name (no folder, not "." or "..").
bool IsBareFileName(const AnsiString& name);

class TLibExploerForm : public TForm {
public:
    explicit TLibExploerForm(TComponent* AOwner);
    ~TLibExploerForm() override;
    const char* ClassName() const override { return "TLibExploerForm"; }

    TPanel* Panel1;
    TStringGrid* LibExploerGrid;
    TSplitter* Splitter1;
    TTreeView* TreeView1;
    TPanel* Panel2;
    TLabel* Label1;
    TLabel* Label2;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
    TImageList* TreeImageList;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void LibExploerGridClick(TObject* Sender);
    void LibExploerGridDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect,
                                TGridDrawState State);
    void Splitter1Moved(TObject* Sender);
    void TreeView1Change(TObject* Sender, TTreeNode* Node);
    void TreeView1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TreeView1DblClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);

    bool CheckLibDescribeFile();
    void LoadLibDescribeFile();
    bool UnzipIRLibrary();
    void LoadCommandFile(const AnsiString& name);
    void FitGridColumns();
    // Removes the private work folder (never following links).
    void RemoveWorkFolder();

    HMODULE ZipModule = nullptr;
    FARPROC CompressFile = nullptr;
    BOOL (*ExtractFileToDir)() = nullptr;
    // Tells the plug-in the folder of its request file; called before each unpack.
    void (*SetRequestFolder)(const char* folder) = nullptr;
    IRHeaderDetialClass* IRLibrary = nullptr;
    AnsiString ResultName;
    AnsiString ResultCode;
    uint8_t ResultType = 0;

    // The folder of the description and the archive: the program's folder.
    AnsiString LibraryFolder;
    // The private folder of one showing: Zip.Ini and tmpZip; empty when none.
    AnsiString WorkFolder;
    LibDescribeLists Devices;

private:
    bool MakeWorkFolder();
    AnsiString UnpackFolder() const;
    void ReleaseLibrary();
    int lastMouseX_ = -1;
    int lastMouseY_ = -1;
};

extern TLibExploerForm* LibExploerForm;
