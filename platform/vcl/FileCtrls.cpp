/*
 * Four list controls that together choose a file. A choice in the drive box sets the folder of the
 * directory list, which passes it on to the file list; the filter box passes its mask to the same
 * file list. The links are plain pointers set by SetDirList and SetFileList, and null means not
 * linked. Each list is refilled from disk when its folder or mask is set, and OnChange handlers
 * run after the linked lists have been updated.
 */
#include "FileCtrls.h"

#include "Gbk.h"
#include "SysUtils.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace {
AnsiString NoTrailingSlash(const AnsiString& folder) {
    AnsiString f = folder;
    // The length test keeps the root: "/" stays, while "/a//" becomes "/a". AnsiString counts from
    // 1, so f[f.Length()] is the last character.
    while (f.Length() > 1 && (f[f.Length()] == '/' || f[f.Length()] == '\\'))
        f.SetLength(f.Length() - 1);
    return f;
}

bool IsFolder(const AnsiString& folder) {
    struct stat st;
    // stat follows links, so a link to a folder counts as one; a path that cannot be read does
    // not.
    return stat(vcl::NativePath(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

AnsiString HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != 0 ? vcl::FromNativePath(home) : AnsiString("/");
}
} // namespace

bool vcl::MatchesFileMask(const AnsiString& name, const AnsiString& masks) {
    QString qname = vcl::ToQString(name);
    for (const QString& mask : vcl::ToQString(masks).split(';', Qt::SkipEmptyParts)) {
        QString m = mask.trimmed();
        // As a wildcard "*.*" would demand a dot; here it also takes names without one.
        if (m == "*.*" || m == "*")
            return true;
        // The expression is anchored, so the mask must fit the whole name, in either case: "*.jpg;
        // *.bmp" takes "A.BMP" through its second, trimmed mask. An empty mask list matches
        // nothing.
        QRegularExpression re(QRegularExpression::wildcardToRegularExpression(m),
                              QRegularExpression::CaseInsensitiveOption);
        if (re.match(qname).hasMatch())
            return true;
    }
    return false;
}

// --- TDriveComboBox ---------------------------------------------------------

TDriveComboBox::TDriveComboBox(TComponent* AOwner)
    : TWinControl(AOwner, new QComboBox), combo_(static_cast<QComboBox*>(Widget())) {
    roots_ = {"/", HomeFolder()};
    // With "/" as the home folder the two entries would be the same, so one is dropped.
    if (roots_[1] == roots_[0])
        roots_.pop_back();
    for (const AnsiString& r : roots_)
        combo_->addItem(vcl::ToQString(r));
    combo_->setCurrentIndex(roots_.size() > 1 ? 1 : 0);
    SetBounds(0, 0, 145, 21);
    ApplyFont();
    // activated comes only from the user's choice, not from setCurrentIndex in code.
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
        if (!InDestroy())
            vcl::Dispatch([this, index] { ChooseItem(index); });
    });
}

AnsiString TDriveComboBox::Drive() const {
    int i = combo_->currentIndex();
    return i >= 0 && i < static_cast<int>(roots_.size()) ? roots_[i] : AnsiString("/");
}

int TDriveComboBox::ItemCount() const {
    return static_cast<int>(roots_.size());
}

void TDriveComboBox::SetDrive(const AnsiString& folder) {
    AnsiString f = NoTrailingSlash(folder) + "/";
    int index = 0;
    // Both sides end in a slash so that only whole folder names match: with the home folder
    // "/home/u1", "/home/u10" belongs to "/". This only moves the selection; neither the directory
    // list nor OnChange hears of it.
    if (roots_.size() > 1 && f.Pos(NoTrailingSlash(roots_[1]) + "/") == 1)
        index = 1;
    QSignalBlocker blocker(combo_);
    combo_->setCurrentIndex(index);
}

void TDriveComboBox::ChooseItem(int index) {
    if (index < 0 || index >= ItemCount())
        return;
    {
        QSignalBlocker blocker(combo_);
        combo_->setCurrentIndex(index);
    }
    // The directory list moves first, so an OnChange handler already finds it in the new folder.
    if (dirList_ != nullptr)
        dirList_->SetDirectory(roots_[index]);
    if (OnChange)
        OnChange(this);
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
    // Nothing is passed on yet; the list keeps its folder until a drive is chosen.
    dirList_ = list;
}

// --- TDirectoryListBox ------------------------------------------------------

TDirectoryListBox::TDirectoryListBox(TComponent* AOwner)
    : TWinControl(AOwner, new QListWidget), list_(static_cast<QListWidget*>(Widget())) {
    SetBounds(0, 0, 145, 97);
    SetColor(clWindow);
    ApplyFont();
    WatchWidget(list_->viewport());
    QObject::connect(list_, &QListWidget::itemActivated, list_, [this](QListWidgetItem* item) {
        // The row is taken rather than the item, because opening it refills the list and deletes
        // the items.
        int row = list_->row(item);
        if (!InDestroy())
            vcl::Dispatch([this, row] { OpenItem(row); });
    });
    directory_ = NoTrailingSlash(vcl::FromNativePath(QDir::currentPath().toStdString()));
    Fill();
}

void TDirectoryListBox::SetDirectory(const AnsiString& folder) {
    // A copy is needed: OpenItem passes an element of paths_, which Fill clears.
    AnsiString f = NoTrailingSlash(folder);
    // A folder that is empty text or does not exist leaves the list as it was.
    if (f.IsEmpty() || !IsFolder(f))
        return;
    // Setting the same folder again rereads it and refreshes the file list, but OnChange stays
    // quiet.
    bool changed = !(f == directory_);
    directory_ = f;
    Fill();
    if (fileList_ != nullptr)
        fileList_->SetDirectory(directory_);
    if (changed && OnChange)
        OnChange(this);
}

// Keeps rows and paths_ in step, one path for each row, since a row shows only the last name. For
// "/a/b" the rows are "/", "a" and "b", indented by 0, 2 and 4 spaces; "b" is made current and its
// subfolders follow with 6.
void TDirectoryListBox::Fill() {
    list_->clear();
    paths_.clear();
    // The chain of folders from the root.
    std::string path = vcl::NativePath(directory_);
    std::vector<std::string> chain{"/"};
    std::string built;
    size_t start = 1;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? slash : slash - start);
        // Doubled slashes give empty parts, which are skipped.
        if (!part.empty()) {
            built += "/" + part;
            chain.push_back(built);
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    int depth = 0;
    for (const std::string& p : chain) {
        QString name =
            p == "/" ? QStringLiteral("/") : QString::fromStdString(p.substr(p.rfind('/') + 1));
        list_->addItem(QString(depth * 2, ' ') + name);
        paths_.push_back(vcl::FromNativePath(p));
        ++depth;
    }
    // Depth now counts the chain, so this is the row of the open folder; the subfolders are added
    // after it.
    list_->setCurrentRow(depth - 1);
    QDir dir(QString::fromStdString(path));
    for (const QString& sub :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        list_->addItem(QString(depth * 2, ' ') + sub);
        // The root already ends in a slash, so adding another would give "//name".
        std::string child = path == "/" ? "/" + sub.toStdString() : path + "/" + sub.toStdString();
        paths_.push_back(vcl::FromNativePath(child));
    }
}

int TDirectoryListBox::ItemCount() const {
    return static_cast<int>(paths_.size());
}

AnsiString TDirectoryListBox::Item(int index) const {
    QListWidgetItem* item = list_->item(index);
    // Trimming takes off the indent that shows the depth.
    return item != nullptr ? vcl::FromQString(item->text().trimmed()) : AnsiString();
}

AnsiString TDirectoryListBox::GetItemPath(int index) const {
    return index >= 0 && index < ItemCount() ? paths_[index] : AnsiString();
}

void TDirectoryListBox::OpenItem(int index) {
    if (index >= 0 && index < ItemCount())
        SetDirectory(paths_[index]);
}

void TDirectoryListBox::SetFileList(TFileListBox* list) {
    fileList_ = list;
    // The file list takes over the current folder at once, without waiting for the next change.
    if (list != nullptr)
        list->SetDirectory(directory_);
}

// --- TFileListBox -----------------------------------------------------------

TFileListBox::TFileListBox(TComponent* AOwner)
    : TWinControl(AOwner, new QListWidget), list_(static_cast<QListWidget*>(Widget())) {
    SetBounds(0, 0, 145, 97);
    SetColor(clWindow);
    ApplyFont();
    WatchWidget(list_->viewport());
    directory_ = NoTrailingSlash(vcl::FromNativePath(QDir::currentPath().toStdString()));
    Fill();
}

void TFileListBox::SetDirectory(const AnsiString& folder) {
    // No check here, unlike in the directory list: a folder that does not exist simply gives an
    // empty list.
    directory_ = NoTrailingSlash(folder);
    Fill();
}

void TFileListBox::SetMask(const AnsiString& mask) {
    mask_ = mask;
    Fill();
}

void TFileListBox::Update() {
    Fill();
}

void TFileListBox::Fill() {
    list_->clear();
    QDir dir(QString::fromStdString(vcl::NativePath(directory_)));
    // Regular files only: no links, no hidden files.
    QStringList names =
        dir.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        if (vcl::MatchesFileMask(vcl::FromQString(name), mask_))
            list_->addItem(name);
    // Each refill drops the selection, so FileName is empty until a file is selected again.
    list_->setCurrentRow(-1);
}

int TFileListBox::ItemCount() const {
    return list_->count();
}

AnsiString TFileListBox::Item(int index) const {
    QListWidgetItem* item = list_->item(index);
    return item != nullptr ? vcl::FromQString(item->text()) : AnsiString();
}

int TFileListBox::ItemIndex() const {
    return list_->currentRow();
}

void TFileListBox::SetItemIndex(int index) {
    list_->setCurrentRow(index);
}

AnsiString TFileListBox::FileName() const {
    int i = ItemIndex();
    if (i < 0 || i >= ItemCount())
        return AnsiString();
    // In the root this gives "/a.txt", in "/tmp" it gives "/tmp/a.txt".
    return (directory_ == "/" ? AnsiString("/") : directory_ + "/") + Item(i);
}

// --- TFilterComboBox --------------------------------------------------------

TFilterComboBox::TFilterComboBox(TComponent* AOwner)
    : TWinControl(AOwner, new QComboBox), combo_(static_cast<QComboBox*>(Widget())) {
    SetBounds(0, 0, 145, 21);
    ApplyFont();
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
        if (InDestroy())
            return;
        vcl::Dispatch([this, index] {
            // Only a user's choice reaches OnChange; SetItemIndex called from code updates the
            // file list without it.
            SetItemIndex(index);
            if (OnChange)
                OnChange(this);
        });
    });
}

void TFilterComboBox::SetFilter(const AnsiString& filter) {
    filter_ = filter;
    masks_.clear();
    QSignalBlocker blocker(combo_);
    combo_->clear();
    QStringList parts = vcl::ToQString(filter).split('|');
    // Takes complete pairs only: "A|*.a|B" gives the single entry A with "*.a".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        combo_->addItem(parts[i]);
        masks_.push_back(vcl::FromQString(parts[i + 1]));
    }
    // The first filter becomes current and its mask goes to the file list. With no filters the
    // index is -1, and Mask falls back to "*.*", so all names are let through.
    SetItemIndex(masks_.empty() ? -1 : 0);
}

AnsiString TFilterComboBox::Mask() const {
    int i = combo_->currentIndex();
    return i >= 0 && i < static_cast<int>(masks_.size()) ? masks_[i] : AnsiString("*.*");
}

int TFilterComboBox::ItemIndex() const {
    return combo_->currentIndex();
}

void TFilterComboBox::SetItemIndex(int index) {
    {
        QSignalBlocker blocker(combo_);
        // The selection must change before Mask() is called, as Mask reads it from the combo box.
        combo_->setCurrentIndex(index);
    }
    if (fileList_ != nullptr)
        fileList_->SetMask(Mask());
}

void TFilterComboBox::SetFileList(TFileListBox* list) {
    fileList_ = list;
    if (list != nullptr)
        list->SetMask(Mask());
}
