#include "Dialogs.h"
#include "ModalActivation.h"
#include "Gbk.h"
#include "SysUtils.h"
#include "WidgetHost.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLayout>
#include <QLocale>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeView>
#include <QPointer>
#include <QWindow>
#include <QStringList>
#include <algorithm>

namespace {
vcl::FileDialogHook g_fileDialogHook;
vcl::ColorDialogHook g_colorDialogHook;
vcl::FontDialogHook g_fontDialogHook;

std::vector<AnsiString> SplitBars(const AnsiString& s) {
    std::vector<AnsiString> parts;
    const std::string& t = s.str();
    size_t i = 0;
    for (;;) {
        size_t j = t.find('|', i);
        parts.emplace_back(t.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    return parts;
}
} // namespace

vcl::FileDialogHook vcl::SetFileDialogHook(FileDialogHook hook) {
    FileDialogHook old = std::move(g_fileDialogHook);
    g_fileDialogHook = std::move(hook);
    return old;
}
const vcl::FileDialogHook& vcl::GetFileDialogHook() {
    return g_fileDialogHook;
}

vcl::ColorDialogHook vcl::SetColorDialogHook(ColorDialogHook hook) {
    ColorDialogHook old = std::move(g_colorDialogHook);
    g_colorDialogHook = std::move(hook);
    return old;
}
const vcl::ColorDialogHook& vcl::GetColorDialogHook() {
    return g_colorDialogHook;
}

vcl::FontDialogHook vcl::SetFontDialogHook(FontDialogHook hook) {
    FontDialogHook old = std::move(g_fontDialogHook);
    g_fontDialogHook = std::move(hook);
    return old;
}
const vcl::FontDialogHook& vcl::GetFontDialogHook() {
    return g_fontDialogHook;
}

std::vector<AnsiString> vcl::FilterToNameFilters(const AnsiString& filter) {
    std::vector<AnsiString> result;
    if (filter.IsEmpty())
        return result;
    std::vector<AnsiString> parts = SplitBars(filter);
    for (size_t i = 0; i < parts.size(); i += 2) {
        AnsiString desc = parts[i];
        AnsiString patterns = i + 1 < parts.size() ? parts[i + 1] : AnsiString("*");
        std::string p = patterns.str();
        for (char& c : p)
            if (c == ';')
                c = ' ';
        result.push_back(desc + " (" + AnsiString(p) + ")");
    }
    return result;
}

// ---------------------------------------------------------------------------
// TOpenDialog

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {
    options_ << ofHideReadOnly << ofEnableSizing;
}

bool TOpenDialog::Execute() {
    vcl::FileDialogRequest request;
    request.Save = IsSave();
    request.Title = title_;
    request.Filter = filter_;
    request.FilterIndex = filterIndex_;
    request.InitialDir = initialDir_;
    request.DefaultExt = defaultExt_;
    request.FileName = fileName_;
    request.AllowMultiSelect = options_.Contains(ofAllowMultiSelect);
    std::vector<AnsiString> files;
    bool ok;
    if (g_fileDialogHook) {
        vcl::FileDialogHook hook = g_fileDialogHook;
        ok = hook(request);
        if (ok) {
            // The dialog gives a name without extension the default one.
            if (!defaultExt_.IsEmpty() && !request.FileName.IsEmpty() &&
                ExtractFileExt(request.FileName).IsEmpty())
                request.FileName += "." + defaultExt_;
            if (request.AllowMultiSelect && !request.Files.empty())
                files = request.Files;
            else
                files.push_back(request.FileName);
            // A scripted answer replaces whatever an earlier showing chose.
            files_.clear();
        }
    } else {
        ok = RealExecute(request);
        if (ok)
            files.push_back(request.FileName);
    }
    if (!ok)
        return false;
    fileName_ = request.FileName;
    filterIndex_ = request.FilterIndex;
    if (files_.empty() || !request.AllowMultiSelect)
        files_ = files;
    return true;
}

namespace {
// Room for a text in a view's cell, and in the folder box beside its icon.
int CellText(const QWidget* w, const QString& text) {
    const int margin = w->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    return w->fontMetrics().horizontalAdvance(text) + 2 * margin;
}

int ComboTextRoom(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.frame = true;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    return field.width() - combo->iconSize().width() - 4;
}

class FileDialogFitter : public QObject {
public:
    FileDialogFitter(QFileDialog* dialog, QTreeView* view, QComboBox* look)
        : QObject(dialog), dialog_(dialog), view_(view), look_(look) {
        dialog->installEventFilter(this);
        connect(dialog, &QFileDialog::directoryEntered, this, [this] { Later(); });
        // The files are listed from a thread, after the dialog is shown.
        connect(view->model(), &QAbstractItemModel::rowsInserted, this, [this] { Later(); });
        connect(view->model(), &QAbstractItemModel::dataChanged, this, [this] { Later(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show) {
            if (QWindow* window = dialog_->windowHandle(); window != window_) {
                window_ = window;
                if (window != nullptr)
                    window->installEventFilter(this);
            }
        }
        if ((watched == dialog_ &&
             (event->type() == QEvent::Show || event->type() == QEvent::Resize)) ||
            (watched == window_ && event->type() == QEvent::Expose))
            Later();
        if (watched == dialog_ && event->type() == QEvent::Move)
            QTimer::singleShot(0, this, [this] { KeepOnScreen(); });
        return false;
    }

private:
    void Later() {
        QTimer::singleShot(0, this, [this] { Fit(); });
    }

    // The dialog, frame and title bar included, lies on the screen, whatever
    // the order in which it was centred, widened and placed by the window
    // manager (which may put a window resized early at the screen's corner).
    void KeepOnScreen() {
        if (!Placed() || moves_ >= 8)
            return;
        const QRect frame = window_->frameGeometry();
        const QRect inside = OnScreen(frame);
        if (inside == frame)
            return;
        ++moves_;
        PlaceFrame(inside);
    }

    // The frame moved onto the dialog's screen where it sticks out, when it fits.
    QRect OnScreen(QRect frame) const {
        const QScreen* screen = dialog_->screen();
        if (screen == nullptr)
            return frame;
        const QRect area = screen->availableGeometry();
        if (frame.width() <= area.width())
            frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
        if (frame.height() <= area.height())
            frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
        return frame;
    }

    // Gives the dialog this frame, by the window's margins: the widget learns its
    // own only at its next move or resize, and until then may count none.
    void PlaceFrame(const QRect& frame) {
        dialog_->setGeometry(frame.marginsRemoved(window_->frameMargins()));
    }

    // The window manager has taken the dialog in and shows it where it was
    // placed. A window resized or moved before then may be put at the screen's
    // corner instead of over its owner.
    bool Placed() const {
        return dialog_->isVisible() && window_ != nullptr && window_->isExposed();
    }

    void Fit() {
        if (!Placed())
            return;
        // The size, type and date columns as wide as the texts of the shown files.
        QHeaderView* header = view_->header();
        const QModelIndex root = view_->rootIndex();
        for (int row = 0; row < std::min(view_->model()->rowCount(root), 500); ++row)
            for (int section = 1; section < header->count() && section < 4; ++section) {
                const QString text = view_->model()->index(row, section, root).data().toString();
                const int need = CellText(view_, text);
                if (header->sectionSize(section) < need)
                    header->resizeSection(section, need);
            }
        const QString folder = QDir::toNativeSeparators(dialog_->directory().absolutePath());
        const int path = look_->fontMetrics().horizontalAdvance(folder);
        const int grow = std::max({0, view_->header()->length() - view_->viewport()->width(),
                                   path - ComboTextRoom(look_)});
        const QMargins margins = window_->frameMargins();
        int width = dialog_->width() + grow;
        if (const QScreen* screen = dialog_->screen())
            width = std::min(width, screen->availableGeometry().width() - margins.left() -
                                        margins.right());
        if (width > dialog_->width()) {
            // It widens about its middle, staying centred where it was placed, and on
            // the screen.
            QRect frame = window_->frameGeometry();
            frame.moveLeft(frame.left() - (width - dialog_->width()) / 2);
            frame.setWidth(width + margins.left() + margins.right());
            PlaceFrame(OnScreen(frame));
        }
        KeepOnScreen();
    }

    QFileDialog* dialog_;
    QTreeView* view_;
    QComboBox* look_;
    QPointer<QWindow> window_;
    int moves_ = 0;
};

// Qt sizes the detail columns for short English texts; the dialog grows until the
// sizes, types and dates of the files and the folder's path are whole at its font.
void FitFileDialog(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* look = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    if (view == nullptr || look == nullptr)
        return;
    const QLocale locale = QLocale::system();
    const QDateTime late(QDate(2000, 12, 28), QTime(23, 58, 58));
    const QStringList samples[] = {
        {},
        {locale.formattedDataSize(1023 * 1024 + 1013),
         locale.formattedDataSize(1023 * 1024 * 1024 + 1013 * 1024)},
        {},
        {locale.toString(late, QLocale::ShortFormat),
         QLocale().toString(late, QLocale::ShortFormat)},
    };
    QHeaderView* header = view->header();
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int mark = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    for (int section = 1; section < header->count() && section < 4; ++section) {
        const QString title = header->model()->headerData(section, Qt::Horizontal).toString();
        int need = header->fontMetrics().horizontalAdvance(title) + 2 * headerMargin + mark;
        for (const QString& sample : samples[section])
            need = std::max(need, CellText(view, sample));
        header->resizeSection(section, std::max(need, header->sectionSize(section)));
    }
    // The list and the folder box have their widths once the dialog is shown, and
    // widen with it; the window system applies a new size later, so each shown
    // size is checked again until nothing is cut or the screen is full.
    new FileDialogFitter(&dialog, view, look);
}

} // namespace

bool TOpenDialog::RealExecute(vcl::FileDialogRequest& request) {
    if (QApplication::instance() == nullptr)
        return false;
    QFileDialog dialog(vcl::ModalOwnerWindow(this), vcl::ToQString(request.Title));
    std::vector<AnsiString> filters = vcl::FilterToNameFilters(request.Filter);
    QStringList nameFilters;
    for (const AnsiString& f : filters)
        nameFilters << vcl::ToQString(f);
    if (!nameFilters.isEmpty()) {
        // The list shows each filter's own text once, as the system dialog does;
        // the patterns Qt needs stay behind it.
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        dialog.setNameFilters(nameFilters);
        int index = request.FilterIndex >= 1 && request.FilterIndex <= nameFilters.size()
                        ? request.FilterIndex - 1
                        : 0;
        dialog.selectNameFilter(nameFilters.at(index));
    }
    // A folder that is gone gives the home folder.
    if (!request.InitialDir.IsEmpty())
        dialog.setDirectory(DirectoryExists(request.InitialDir)
                                ? QString::fromStdString(vcl::NativePath(request.InitialDir))
                                : QDir::homePath());
    if (!request.DefaultExt.IsEmpty())
        dialog.setDefaultSuffix(vcl::ToQString(request.DefaultExt));
    if (request.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!options_.Contains(ofOverwritePrompt))
            dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.AllowMultiSelect             ? QFileDialog::ExistingFiles
                           : options_.Contains(ofFileMustExist) ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
    }
    if (!request.FileName.IsEmpty())
        dialog.selectFile(QString::fromStdString(vcl::NativePath(request.FileName)));
    DialogOpening(dialog);
    FitFileDialog(dialog);
    vcl::ModalActivation activation;
    int result = dialog.exec();
    activation.Restore();
    DialogClosed(dialog);
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    QStringList chosen = dialog.selectedFiles();
    request.FileName = vcl::FromNativePath(chosen.first().toStdString());
    files_.clear();
    for (const QString& f : chosen)
        files_.push_back(vcl::FromNativePath(f.toStdString()));
    int selected = nameFilters.indexOf(dialog.selectedNameFilter());
    if (selected >= 0)
        request.FilterIndex = selected + 1;
    return true;
}

// ---------------------------------------------------------------------------
// TColorDialog

bool TColorDialog::Execute() {
    TColor c = color_;
    if (g_colorDialogHook) {
        vcl::ColorDialogHook hook = g_colorDialogHook;
        if (!hook(c))
            return false;
        color_ = c;
        return true;
    }
    if (QApplication::instance() == nullptr)
        return false;
    QColor chosen;
    {
        vcl::ModalActivation activation;
        chosen =
            QColorDialog::getColor(vcl::detail::ColorToQColor(color_), vcl::ModalOwnerWindow(this));
    }
    if (!chosen.isValid())
        return false;
    color_ = vcl::detail::QColorToColor(chosen);
    return true;
}

// ---------------------------------------------------------------------------
// TFontDialog

TFontDialog::TFontDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), font_(std::make_unique<TFont>()) {}

void TFontDialog::SetFont(const TFont* font) {
    if (font != nullptr)
        font_->Assign(*font);
}

bool TFontDialog::Execute() {
    if (g_fontDialogHook) {
        TFont f(*font_);
        vcl::FontDialogHook hook = g_fontDialogHook;
        if (!hook(f))
            return false;
        if (!options_.Contains(fdEffects)) {
            TFontStyles style = f.Style();
            for (TFontStyle s : {fsUnderline, fsStrikeOut}) {
                if (font_->Style().Contains(s))
                    style << s;
                else
                    style >> s;
            }
            f.SetStyle(style);
            f.SetColor(font_->Color());
        }
        font_->Assign(f);
        return true;
    }
    if (QApplication::instance() == nullptr)
        return false;
    bool ok = false;
    QFont initial = vcl::ToQFont(*font_);
    initial.setPointSize(font_->Size() > 0 ? font_->Size() : 9);
    // The dialog finds the style by name; the face's own style name is what its
    // list shows (a style text made from the weight may be translated).
    const QFontInfo face(initial);
    if (face.family() == initial.family() && !face.styleName().isEmpty())
        initial.setStyleName(face.styleName());
    const bool effects = options_.Contains(fdEffects);
    QFont chosen;
    {
        vcl::ModalActivation activation;
        chosen = QFontDialog::getFont(&ok, initial, vcl::ModalOwnerWindow(this));
    }
    if (!ok)
        return false;
    // The font takes the family chosen; only the face that stands in for the
    // system's Song names, chosen again, keeps the name the font has.
    const AnsiString family = vcl::FromQString(chosen.family());
    const AnsiString song = vcl::SubstituteFontFamily("SimSun");
    if (!(family == song && vcl::SubstituteFontFamily(font_->Name()) == song))
        font_->SetName(family);
    if (chosen.pointSize() > 0)
        font_->SetSize(chosen.pointSize());
    TFontStyles style;
    if (chosen.bold())
        style << fsBold;
    if (chosen.italic())
        style << fsItalic;
    const TFontStyles kept = font_->Style();
    if (effects ? chosen.underline() : kept.Contains(fsUnderline))
        style << fsUnderline;
    if (effects ? chosen.strikeOut() : kept.Contains(fsStrikeOut))
        style << fsStrikeOut;
    font_->SetStyle(style);
    return true;
}
