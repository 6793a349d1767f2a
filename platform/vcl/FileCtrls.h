// The file-system controls: drive choice, folder list, filter choice and file
// list, chained as the library chains them (drive -> folders -> files).
#pragma once

#include "Controls.h"

#include <vector>

class QComboBox;
class QListWidget;
class TDirectoryListBox;
class TFileListBox;

// The "drives" of this machine: the root folder and the home folder.
class TDriveComboBox : public TWinControl {
public:
    explicit TDriveComboBox(TComponent* AOwner);
    const char* ClassName() const override { return "TDriveComboBox"; }

    // The folder of the chosen drive.
    AnsiString Drive() const;
    // Chooses the drive that holds a folder (the home folder for folders below it).
    void SetDrive(const AnsiString& folder);
    int ItemCount() const;
    // Chooses an item as the user does: the folder list moves to the drive.
    void ChooseItem(int index);
    TDirectoryListBox* DirList() const { return dirList_; }
    void SetDirList(TDirectoryListBox* list);

    TNotifyEvent OnChange;

private:
    QComboBox* combo_;
    std::vector<AnsiString> roots_;
    TDirectoryListBox* dirList_ = nullptr;
};

// The folders from the root down to the current one, then its subfolders;
// opening an item (double click, Enter) makes it current.
class TDirectoryListBox : public TWinControl {
public:
    explicit TDirectoryListBox(TComponent* AOwner);
    const char* ClassName() const override { return "TDirectoryListBox"; }

    AnsiString Directory() const { return directory_; }
    // Moves to an existing folder (the file list follows); others are ignored.
    void SetDirectory(const AnsiString& folder);
    int ItemCount() const;
    AnsiString Item(int index) const;
    // The full folder of an item.
    AnsiString GetItemPath(int index) const;
    // Opens an item as a double click of the user does.
    void OpenItem(int index);
    TFileListBox* FileList() const { return fileList_; }
    void SetFileList(TFileListBox* list);

    TNotifyEvent OnChange;

private:
    void Fill();
    QListWidget* list_;
    AnsiString directory_;
    std::vector<AnsiString> paths_;
    TFileListBox* fileList_ = nullptr;
};

// The regular, unhidden files of a folder whose names match the mask
// ("*.ir;*.irl;", compared ignoring case), sorted by name.
class TFileListBox : public TWinControl {
public:
    explicit TFileListBox(TComponent* AOwner);
    const char* ClassName() const override { return "TFileListBox"; }

    AnsiString Directory() const { return directory_; }
    void SetDirectory(const AnsiString& folder);
    AnsiString Mask() const { return mask_; }
    void SetMask(const AnsiString& mask);
    // Reads the folder again.
    void Update();
    int ItemCount() const;
    AnsiString Item(int index) const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The full name of the selected file, or empty.
    AnsiString FileName() const;

private:
    void Fill();
    QListWidget* list_;
    AnsiString directory_;
    AnsiString mask_ = "*.*";
};

// Filter choice: "description|mask|description|mask...".
class TFilterComboBox : public TWinControl {
public:
    explicit TFilterComboBox(TComponent* AOwner);
    const char* ClassName() const override { return "TFilterComboBox"; }

    AnsiString Filter() const { return filter_; }
    void SetFilter(const AnsiString& filter);
    AnsiString Mask() const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    TFileListBox* FileList() const { return fileList_; }
    void SetFileList(TFileListBox* list);

    TNotifyEvent OnChange;

private:
    QComboBox* combo_;
    AnsiString filter_;
    std::vector<AnsiString> masks_;
    TFileListBox* fileList_ = nullptr;
};

namespace vcl {
// Whether a file name matches one of the masks of a ";"-separated list, ignoring case.
bool MatchesFileMask(const AnsiString& name, const AnsiString& masks);
} // namespace vcl
