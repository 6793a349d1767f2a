// The options dialog: the user's settings and recent-file lists in the registry,
// the colours every dialog takes, and the background of the main window's client
// area.
#pragma once

#include "Buttons.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "RecentFiles.h"
#include "StdCtrls.h"

#include <cstdint>

class TMenuItem;

// One setting: its registry value name and its default text.
struct OptionDefault {
    const char* Name;
    const char* Default;
};

// The ten settings, ended by an empty pair; a setting's index is its place here.
extern const OptionDefault OptionDefaults[];
enum OptionIndex {
    opShowToolBar,
    opShowStatusBar,
    opTilePages,
    opCascadePages,
    opBackgroundPicture,
    opBackgroundPictureFile,
    opBackgroundPosition,
    opBackgroundColor,
    opFormColor,
    opFormTextColor,
    opCount
};

// Registry key of the settings (under HKEY_LOCAL_MACHINE) and the recent-file lists.
extern const char* const OptionRegistryKey;
extern const char* const ProjectHistory;
extern const char* const IconHistory;
extern const char* const MacroHistory;
// Largest list size the dialog takes.
constexpr int MaxRecentFiles = vcl::RecentFileList::Largest;
// The newest path of a recent-file list (ProjectHistory ...), empty when it has none.
AnsiString NewestRecentFile(const AnsiString& name);

class TOptionForm : public TForm {
public:
    explicit TOptionForm(TComponent* AOwner);
    ~TOptionForm() override;
    const char* ClassName() const override { return "TOptionForm"; }

    TBitBtn* BitBtn1; // 缺省设置
    TBitBtn* BitBtn2; // 确认
    TBitBtn* BitBtn3; // 取消
    TRadioButton* RadioButton1;
    TRadioButton* RadioButton2;
    TCheckBox* CheckBox1;
    TCheckBox* CheckBox2;
    TCheckBox* CheckBox3;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label8;
    TPanel* Panel1; // shows the picture's path
    TComboBox* ComboBox1;
    TSpeedButton* SpeedButton3; // background colour swatch
    TSpeedButton* SpeedButton4; // choose the picture
    TSpeedButton* SpeedButton5; // dialog colour swatch
    TSpeedButton* SpeedButton6; // dialog text colour swatch
    TMemo* Memo1;
    TMemo* Memo2;
    TMemo* Memo3;
    TColorDialog* ColorDialog;

    // A history name gives its list (the size, then the paths, one a line); a
    // setting name its value. Any other name answers false and leaves value.
    bool ReadSetting(const AnsiString& name, AnsiString& value);
    // A history name puts the file at the head of its list; a setting name
    // writes the value; any other name does nothing.
    void AddRecentFile(const AnsiString& name, const AnsiString& value);
    // Applies the view settings to the main window and rebuilds the recent-file menus.
    void RefreshRecentMenus();
    void LoadBackgroundSettings();
    // Rebuilds the main window's background bitmap at its last client size.
    void ApplyMainBackground();
    void WriteDefaultSettings();
    void EnsureSettingsKey();
    void ReadRecentFiles(const AnsiString& name, AnsiString& value);
    void AddRecentFileToList(const AnsiString& name, const AnsiString& file);
    void SetRecentMaximum(const AnsiString& name, const AnsiString& size);
    void AddRecentSubmenu(TMenuItem* fileMenu, const AnsiString& list, bool& separator,
                          const AnsiString& caption);
    bool LoadBackgroundPicture(const AnsiString& path);
    void PaintColourSwatch(TSpeedButton* button, TColor colour);

    // Handlers.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void CheckBox3Click(TObject* Sender);
    void SpeedButton3Click(TObject* Sender);
    void SpeedButton4Click(TObject* Sender);
    void SpeedButton5Click(TObject* Sender);
    void SpeedButton6Click(TObject* Sender);
    void Memo1KeyPress(TObject* Sender, char& Key);
    void Memo1Enter(TObject* Sender);
    void Memo1Change(TObject* Sender);
    void Memo1Exit(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void BitBtn3Click(TObject* Sender);

    AnsiString SavedNumberText;
    int32_t SavedNumberCaret = 0;
    TColor PendingBackgroundColor = 0;
    TColor PendingFormColor = 0;
    TColor PendingFormTextColor = 0;
    bool BackgroundPictureOn = false;
    TColor BackgroundColor = 0;
    TColor FormColor = clBtnFace;
    TColor FormTextColor = clBlack;
    int32_t BackgroundPosition = 1;
    TBitmap* BackgroundPicture = nullptr; // owned
    AnsiString BackgroundPictureFile;

private:
    bool restoringNumber_ = false;
};

extern TOptionForm* OptionForm;
