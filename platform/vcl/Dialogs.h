// The common dialogs. Execute goes through the test hooks of Hooks.h when
// one is installed, else it shows the Qt dialog.
#pragma once

#include "Controls.h"
#include "Graphics.h"
#include "Hooks.h"

#include <memory>

class QFileDialog;

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden
};
typedef Set<TOpenOption, ofReadOnly, ofForceShowHidden> TOpenOptions;

class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
    // True when the user confirmed.
    virtual bool Execute() = 0;
};

class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* AOwner);
    const char* ClassName() const override { return "TOpenDialog"; }

    // "Text (*.txt)|*.txt|All (*.*)|*.*": description and patterns in pairs.
    AnsiString Filter() const { return filter_; }
    void SetFilter(const AnsiString& v) { filter_ = v; }
    // 1-based; Execute sets it to the filter the user chose.
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int v) { filterIndex_ = v; }
    // Given to a chosen name that has no extension.
    AnsiString DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const AnsiString& v) { defaultExt_ = v; }
    AnsiString FileName() const { return fileName_; }
    void SetFileName(const AnsiString& v) { fileName_ = v; }
    // The folder the dialog starts in; one that is gone gives the home folder.
    AnsiString InitialDir() const { return initialDir_; }
    void SetInitialDir(const AnsiString& v) { initialDir_ = v; }
    AnsiString Title() const { return title_; }
    void SetTitle(const AnsiString& v) { title_ = v; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions v) { options_ = v; }
    // Every chosen name, one a line (several with ofAllowMultiSelect).
    const std::vector<AnsiString>& Files() const { return files_; }

    bool Execute() override;

protected:
    virtual bool IsSave() const { return false; }
    // Around the Qt dialog of a real run: a subclass may add widgets to it and
    // must take them back when it closes.
    virtual void DialogOpening(QFileDialog&) {}
    virtual void DialogClosed(QFileDialog&) {}

private:
    bool RealExecute(vcl::FileDialogRequest& request);
    AnsiString filter_;
    int filterIndex_ = 1;
    AnsiString defaultExt_;
    AnsiString fileName_;
    AnsiString initialDir_;
    AnsiString title_;
    TOpenOptions options_;
    std::vector<AnsiString> files_;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
    const char* ClassName() const override { return "TSaveDialog"; }

protected:
    bool IsSave() const override { return true; }
};

class TColorDialog : public TCommonDialog {
public:
    explicit TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
    const char* ClassName() const override { return "TColorDialog"; }

    TColor Color() const { return color_; }
    void SetColor(TColor v) { color_ = v; }
    bool Execute() override;

private:
    TColor color_ = clBlack;
};

enum TFontDialogOption {
    fdAnsiOnly,
    fdTrueTypeOnly,
    fdEffects,
    fdFixedPitchOnly,
    fdForceFontExist,
    fdNoFaceSel,
    fdNoOEMFonts,
    fdNoSimulations,
    fdNoSizeSel,
    fdNoStyleSel,
    fdNoVectorFonts,
    fdShowHelp,
    fdWysiwyg,
    fdLimitSize,
    fdScalableOnly,
    fdApplyButton
};
typedef Set<TFontDialogOption, fdAnsiOnly, fdApplyButton> TFontDialogOptions;

class TFontDialog : public TCommonDialog {
public:
    explicit TFontDialog(TComponent* AOwner);
    const char* ClassName() const override { return "TFontDialog"; }

    TFont* Font() const { return font_.get(); }
    void SetFont(const TFont* font);
    // Without fdEffects the dialog offers no underline, strike-out or colour, and
    // the font keeps those of its own.
    TFontDialogOptions Options() const { return options_; }
    void SetOptions(TFontDialogOptions v) { options_ = v; }
    bool Execute() override;

private:
    std::unique_ptr<TFont> font_;
    TFontDialogOptions options_ = TFontDialogOptions() << fdEffects;
};

namespace vcl {
// A filter of the library as Qt name filters ("Text (*.txt)|*.txt" gives
// "Text (*.txt) (*.txt)").
std::vector<AnsiString> FilterToNameFilters(const AnsiString& filter);
} // namespace vcl
