/*
 * Lists the devices of a packed IR code library and lets the user pick one code from a device's
 * command file. FormShow makes a private work folder, reads the checked description file into
 * Devices and has Zip.dll unpack the archive into that folder. Selecting a grid row loads the
 * named command file from there into IRLibrary and the tree, and OK copies the chosen code to the
 * result fields. The work folder and IRLibrary are released on close, so unpacked files last only
 * as long as the form is shown.
 */
#include "Irlibexploer.h"

#include "Gbk.h"
#include "IRCodeFiles.h"
#include "IRCodeTree.h"
#include "Option.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TLibExploerForm* LibExploerForm = nullptr;

namespace {
// The text is 22 characters long; the check compares exactly those and leaves out the terminating
// zero.
const char LibDescribeMagic[] = "IR-LibDescribeIRTolva:";
const char* const LibDescribeName = "MyIRLibDescribe.ldt";
const char* const ArchiveName = "TessarigonIRLib.Zip";
const char* const RequestName = "Zip.Ini";
const char* const UnpackName = "tmpZip";
const char* const IrlibexploerWarningCaption = "系统警告";
// Byte offset at which the device records start, not a number of records.
constexpr size_t LibDescribeRecords = 292;

// Writes a new file owner-only; false when it cannot be written whole.
bool WritePrivateFile(const std::string& path, const std::string& text) {
    // O_EXCL refuses a name that already exists, so an old file is removed first. Together with
    // O_NOFOLLOW this means the text goes into a newly made file and never through a link.
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A short write counts as failure. The close call stands left of the &&, so the descriptor is
    // closed even when the write failed.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = close(fd) == 0 && ok;
    return ok;
}

// Takes the first variable that holds an absolute path to an existing directory. With
// XDG_RUNTIME_DIR unset and TMPDIR set to /var/tmp the result is /var/tmp; a relative or empty
// value is passed over, and /tmp is the last resort.
std::string TemporaryRoot() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* v = std::getenv(name);
        struct stat st;
        if (v != nullptr && *v == '/' && stat(v, &st) == 0 && S_ISDIR(st.st_mode))
            return v;
    }
    return "/tmp";
}
} // namespace

void LibDescribeLists::Clear() {
    Kinds.Clear();
    Makers.Clear();
    Names.Clear();
    Files.Clear();
}

// Accepts a description only if the magic text, the stored size and the checksum agree. The size
// is at offset 24, the count at 28 and the checksum at 32. The sum covers every byte except the
// four of the checksum itself, so a 400 byte file adds up 396 bytes, wrapping at 32 bits.
bool CheckLibDescribeBytes(const uint8_t* data, size_t size) {
    if (size < 36 || std::memcmp(data, LibDescribeMagic, 22) != 0)
        return false;
    IRByteReader header(data, size);
    uint32_t stored, count, checksum;
    header.Skip(24);
    if (!header.U32(stored) || !header.U32(count) || !header.U32(checksum) || stored != size)
        return false;
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        if (i < 32 || i >= 36)
            sum += data[i];
    return sum == checksum;
}

// Reads records of four texts, each a 16-bit length followed by its bytes. Lengths 2, 0, 3 and 5
// make a record of 8 + 10 = 18 bytes. Magic and checksum are not tested here, so callers run
// CheckLibDescribeBytes first.
bool ReadLibDescribeBytes(const uint8_t* data, size_t size, LibDescribeLists& lists) {
    lists.Clear();
    if (size < 36)
        return false;
    IRByteReader header(data, size);
    uint32_t stored, count;
    header.Skip(24);
    if (!header.U32(stored) || !header.U32(count) || stored < LibDescribeRecords)
        return false;
    // Reading stops at the smaller of stored and real size, so the stored value cannot lead past
    // the buffer.
    size_t end = std::min<size_t>(stored, size);
    IRByteReader reader(data, end);
    reader.Skip(LibDescribeRecords);
    for (uint32_t i = 0; i < count; ++i) {
        AnsiString texts[4];
        bool complete = true;
        for (AnsiString& text : texts) {
            uint16_t length;
            const uint8_t* p;
            if (!reader.U16(length) || !reader.Bytes(length, p)) {
                complete = false;
                break;
            }
            if (length != 0)
                text = AnsiString(std::string(reinterpret_cast<const char*>(p), length));
        }
        // A record cut short ends the loop, and the whole records before it are kept. This also
        // stops a count larger than the data. Adding only complete records keeps the four lists
        // equally long, which lets FormShow index them with one counter.
        if (!complete)
            break;
        lists.Kinds.Add(texts[0]);
        lists.Makers.Add(texts[1]);
        lists.Names.Add(texts[2]);
        lists.Files.Add(texts[3]);
    }
    return true;
}

AnsiString ZipRequestText(const AnsiString& zipFileName, const AnsiString& destDir) {
    return AnsiString("[UnCompressFile]\r\nShowProgressBar=0\r\nZipFileName=") + zipFileName +
           "\r\nDestDir=" + destDir + "\r\n";
}

// Accepts a name only if joining it to a folder stays in that folder: ac.ir passes, ../ac.ir fails
// at the slash. The zero byte is refused because it would cut the path short in a C call.
bool IsBareFileName(const AnsiString& name) {
    if (name.IsEmpty() || name == "." || name == "..")
        return false;
    for (char c : name.str())
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

// --- the form ---------------------------------------------------------------

TLibExploerForm::TLibExploerForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("LibExploerForm");
    SetPosition(poMainFormCenter);
    SetClientWidth(640);
    SetClientHeight(400);
    auto make = [this](auto* c, const char* name, TWinControl* parent) {
        c->SetName(name);
        c->SetParent(parent);
        return c;
    };
    TreeImageList = new TImageList(this);
    TreeImageList->SetName("TreeImageList");
    Panel2 = make(new TPanel(this), "Panel2", this);
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetHeight(40);
    Panel2->SetAlign(alBottom);
    Label1 = make(new TLabel(this), "Label1", Panel2);
    Label1->SetBounds(10, 13, 70, 13);
    Label2 = make(new TLabel(this), "Label2", Panel2);
    Label2->SetBounds(84, 13, 60, 13);
    BitBtn1 = make(new TBitBtn(this), "BitBtn1", Panel2);
    BitBtn1->SetBounds(450, 7, 80, 27);
    BitBtn1->SetDefault(true);
    BitBtn2 = make(new TBitBtn(this), "BitBtn2", Panel2);
    BitBtn2->SetBounds(545, 7, 80, 27);
    BitBtn2->SetCancel(true);
    BitBtn2->SetModalResult(mrCancel);

    Panel1 = make(new TPanel(this), "Panel1", this);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetAlign(alClient);
    LibExploerGrid = make(new TStringGrid(this), "LibExploerGrid", Panel1);
    LibExploerGrid->SetWidth(400);
    LibExploerGrid->SetAlign(alLeft);
    LibExploerGrid->SetColCount(4);
    // A grid needs more rows than fixed rows, so one data row is kept beneath the titles even when
    // there is no device.
    LibExploerGrid->SetRowCount(2);
    LibExploerGrid->SetFixedCols(0);
    LibExploerGrid->SetFixedRows(1);
    LibExploerGrid->SetDefaultRowHeight(18);
    TGridOptions options = LibExploerGrid->Options();
    options << goRowSelect << goColSizing;
    LibExploerGrid->SetOptions(options);
    Splitter1 = make(new TSplitter(this), "Splitter1", Panel1);
    Splitter1->SetLeft(401);
    Splitter1->SetAlign(alLeft);
    TreeView1 = make(new TTreeView(this), "TreeView1", Panel1);
    TreeView1->SetAlign(alClient);
    TreeView1->SetReadOnly(true);
    TreeView1->SetHideSelection(false);
    TreeView1->SetImages(TreeImageList);
    MakeIRCodeTreeImages(TreeImageList);

    // Both the description file and the archive are looked for in the program's own folder.
    LibraryFolder = ExtractProgramDir();

    LibExploerGrid->OnClick = [this](TObject* s) { LibExploerGridClick(s); };
    LibExploerGrid->OnDrawCell = [this](TObject* s, int c, int r, const TRect& rect,
                                        TGridDrawState st) {
        LibExploerGridDrawCell(s, c, r, rect, st);
    };
    Splitter1->OnMoved = [this](TObject* s) { Splitter1Moved(s); };
    TreeView1->OnChange = [this](TObject* s, TTreeNode* n) { TreeView1Change(s, n); };
    TreeView1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        TreeView1MouseDown(s, b, sh, x, y);
    };
    TreeView1->OnDblClick = [this](TObject* s) { TreeView1DblClick(s); };
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

TLibExploerForm::~TLibExploerForm() {
    DoDestroy();
    ReleaseLibrary();
    // The unpacked files go even if FormClose never ran. Zip.dll is unloaded last, after which the
    // function pointers taken from it must not be called.
    RemoveWorkFolder();
    if (ZipModule != nullptr)
        FreeLibrary(ZipModule);
    if (LibExploerForm == this)
        LibExploerForm = nullptr;
}

void TLibExploerForm::FormCreate(TObject*) {
    ZipModule = LoadLibraryA("Zip.dll");
    // Without the library, or without one of its functions, the form still opens; UnzipIRLibrary
    // tests the pointers before using them.
    if (ZipModule != nullptr) {
        CompressFile = GetProcAddress(ZipModule, "CompressFile");
        ExtractFileToDir =
            reinterpret_cast<BOOL (*)()>(GetProcAddress(ZipModule, "ExtractFileToDir"));
        SetRequestFolder =
            reinterpret_cast<void (*)(const char*)>(GetProcAddress(ZipModule, "SetRequestFolder"));
    }
    Font()->SetName("宋体");
    SetCaption("读红外库");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    Label1->SetCaption("总文件个数:");
}

void TLibExploerForm::ReleaseLibrary() {
    delete IRLibrary;
    IRLibrary = nullptr;
}

// Replaces any earlier work folder, so the form holds one at most. On failure WorkFolder is empty,
// which the other methods read as having nothing unpacked.
bool TLibExploerForm::MakeWorkFolder() {
    RemoveWorkFolder();
    std::string pattern = TemporaryRoot() + "/m63-irlib-XXXXXX";
    // mkdtemp writes the unique name over the X characters in place, so it needs a writable
    // buffer, and pattern afterwards holds the real path.
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    chmod(pattern.c_str(), 0700);
    WorkFolder = vcl::FromNativePath(pattern);
    return true;
}

void TLibExploerForm::RemoveWorkFolder() {
    // An empty path means there is nothing to remove, so repeated calls do no harm.
    if (WorkFolder.IsEmpty())
        return;
    std::error_code ec;
    // remove_all removes links themselves, never what they point to.
    std::filesystem::remove_all(vcl::NativePath(WorkFolder), ec);
    WorkFolder = "";
}

AnsiString TLibExploerForm::UnpackFolder() const {
    return WorkFolder.IsEmpty() ? AnsiString() : WorkFolder + "/" + UnpackName;
}

bool TLibExploerForm::CheckLibDescribeFile() {
    AnsiString path = IncludeTrailingPathDelimiter(LibraryFolder) + LibDescribeName;
    if (!FileExists(path))
        return false;
    std::vector<uint8_t> bytes = ReadIRFileBytes(path);
    return CheckLibDescribeBytes(bytes.data(), bytes.size());
}

void TLibExploerForm::LoadLibDescribeFile() {
    // Emptied first, so a description that is absent or fails its check leaves an empty grid and
    // not the devices of the last show.
    Devices.Clear();
    if (!CheckLibDescribeFile())
        return;
    std::vector<uint8_t> bytes =
        ReadIRFileBytes(IncludeTrailingPathDelimiter(LibraryFolder) + LibDescribeName);
    if (!ReadLibDescribeBytes(bytes.data(), bytes.size(), Devices))
        return;
    // The result is not needed here: if unpacking fails, the devices are still listed, and
    // LoadCommandFile leaves the tree empty when it finds no file.
    UnzipIRLibrary();
}

// Hands the job to Zip.dll through a request file in the work folder, because the extract function
// takes no arguments. The request must be written and its folder announced before the call; it is
// removed once the call returns.
bool TLibExploerForm::UnzipIRLibrary() {
    if (WorkFolder.IsEmpty() && !MakeWorkFolder())
        return false;
    std::string work = vcl::NativePath(WorkFolder);
    std::string request = work + "/" + RequestName;
    AnsiString archive = IncludeTrailingPathDelimiter(LibraryFolder) + ArchiveName;
    if (!WritePrivateFile(request, ZipRequestText(vcl::NativePath(archive).c_str(),
                                                  vcl::NativePath(UnpackFolder()).c_str())
                                       .str()))
        return false;
    std::string unpack = work + "/" + UnpackName;
    struct stat st;
    // lstat looks at the name itself, so a link to a directory is refused just like a plain file.
    // Only a real directory is used as the target.
    if (lstat(unpack.c_str(), &st) != 0) {
        if (mkdir(unpack.c_str(), 0700) != 0) {
            unlink(request.c_str());
            return false;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        unlink(request.c_str());
        return false;
    }
    if (!FileExists(archive))
        return false;
    if (ExtractFileToDir == nullptr || SetRequestFolder == nullptr)
        return false;
    SetRequestFolder(work.c_str());
    // Only the low byte of the result counts: 0x0100 is failure and 0x0101 success.
    bool ok = (ExtractFileToDir() & 0xFF) != 0;
    unlink(request.c_str());
    if (!ok) {
        // A failed run may leave some files behind, so the whole folder goes and no partly
        // unpacked library can be opened.
        RemoveWorkFolder();
        return false;
    }
    return true;
}

void TLibExploerForm::LoadCommandFile(const AnsiString& name) {
    // The old tree and library go before the name is checked, so a row without a usable file shows
    // an empty tree with OK disabled, not the previous device's codes.
    ReleaseLibrary();
    TreeView1->Items()->Clear();
    BitBtn1->SetEnabled(false);
    // Names come from the description: only a bare file name inside the unpack folder.
    if (!IsBareFileName(name) || WorkFolder.IsEmpty())
        return;
    AnsiString path = UnpackFolder() + "/" + name;
    struct stat st;
    // Only a regular file is opened. A link or an absent file ends quietly; the message below is
    // for a file that exists but holds no readable library.
    if (lstat(vcl::NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    IRLibrary = LoadIRCodeFile(path);
    if (IRLibrary == nullptr) {
        Application->MessageBox("非法的红外码库文件", IrlibexploerWarningCaption, MB_OK);
        return;
    }
    FillIRCodeTree(TreeView1, *IRLibrary, name);
}

// Fits each column to its widest text plus 4 pixels, then shares spare room out. A 400 pixel grid
// with 4 columns has 400 - 6 - 1 = 393 to fill. With texts needing 300, the spare 93 gives 23 to
// each column and the remainder of 1 to the first. If the texts need more than the room, the
// widths stay as measured.
void TLibExploerForm::FitGridColumns() {
    TStringGrid* grid = LibExploerGrid;
    TCanvas* canvas = grid->Canvas();
    // Text is measured with the canvas font, so it must match the grid's font first.
    canvas->SetFont(grid->Font());
    int cols = grid->ColCount();
    std::vector<int> widths(static_cast<size_t>(cols), 0);
    int sum = 0;
    for (int c = 0; c < cols; ++c) {
        int widest = 0;
        for (int r = 0; r < grid->RowCount(); ++r)
            widest = std::max(widest, canvas->TextWidth(grid->Cells(c, r)));
        widths[c] = widest + 4;
        sum += widths[c];
    }
    // Leaves 2 pixels between neighbouring columns and 1 at the edge; when not all rows fit, 24
    // more are kept free on account of scrolling.
    int room = grid->Width() - 2 * (cols - 1) - 1;
    if (grid->VisibleRowCount() < grid->RowCount() - grid->FixedRows())
        room -= 24;
    if (room > sum) {
        int diff = room - sum;
        for (int c = 0; c < cols; ++c)
            widths[c] += diff / cols + (c < diff % cols ? 1 : 0);
    }
    for (int c = 0; c < cols; ++c)
        grid->SetColWidths(c, widths[c]);
}

void TLibExploerForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    ReleaseLibrary();
    TreeView1->Items()->Clear();
    BitBtn1->SetEnabled(false);
    // Has to come before LoadLibDescribeFile, which unpacks into this folder. If it fails,
    // UnzipIRLibrary tries once more.
    MakeWorkFolder();

    TStringGrid* grid = LibExploerGrid;
    grid->SetRowCount(2);
    for (int c = 0; c < grid->ColCount(); ++c)
        grid->SetCells(c, 1, "");
    const char* titles[] = {"设备种类", "制 造 商", "设备名称", "命令文件"};
    for (int c = 0; c < 4; ++c)
        grid->SetCells(c, 0, titles[c]);

    LoadLibDescribeFile();
    int count = Devices.Files.Count();
    // One row more than there are devices, for the titles, and never fewer than 2: no device gives
    // 2 rows, five devices give 6.
    grid->SetRowCount(std::max(2, count + 1));
    for (int i = 0; i < count; ++i) {
        grid->SetCells(0, i + 1, Devices.Kinds[i]);
        grid->SetCells(1, i + 1, Devices.Makers[i]);
        grid->SetCells(2, i + 1, Devices.Names[i]);
        grid->SetCells(3, i + 1, Devices.Files[i]);
    }
    grid->SetSelection(TGridRect(0, 1, grid->ColCount() - 1, 1));
    Label2->SetCaption(IntToStr(count));
    // Runs after the cells and the row count are set, since it measures both.
    FitGridColumns();
    // Shows the first device's codes without waiting for a click. With no devices the cell is
    // empty, and IsBareFileName turns it down.
    LoadCommandFile(grid->Cells(3, grid->Row()));
}

void TLibExploerForm::FormClose(TObject*, TCloseAction&) {
    ReleaseLibrary();
    // Must follow the user's choice, as later loads need the unpacked files; the next show unpacks
    // them afresh.
    RemoveWorkFolder();
}

void TLibExploerForm::LibExploerGridClick(TObject*) {
    LoadCommandFile(LibExploerGrid->Cells(3, LibExploerGrid->Row()));
}

void TLibExploerForm::LibExploerGridDrawCell(TObject*, int ACol, int ARow, const TRect& Rect,
                                             TGridDrawState) {
    // Only the title row is drawn here; data rows keep the grid's own drawing. A title too wide
    // for its cell is left alone as well, because centring would push its start past the left
    // edge.
    if (ARow != 0)
        return;
    TCanvas* canvas = LibExploerGrid->Canvas();
    AnsiString text = LibExploerGrid->Cells(ACol, ARow);
    int width = canvas->TextWidth(text);
    if (Rect.Width() <= width)
        return;
    canvas->FillRect(Rect);
    // Half of the spare width goes to the left: a 60 pixel title in a 100 pixel cell starts 20
    // pixels in.
    canvas->TextOut(Rect.Left + (Rect.Width() - width) / 2, Rect.Top + 2, text);
}

void TLibExploerForm::Splitter1Moved(TObject*) {
    // Moving the splitter changes the grid's width, so the spare room has to be shared out again.
    FitGridColumns();
}

void TLibExploerForm::TreeView1Change(TObject*, TTreeNode* Node) {
    // OK follows the selected node: it is enabled only while SelectIRCodeNode accepts it.
    BitBtn1->SetEnabled(SelectIRCodeNode(IRLibrary, Node, ResultCode));
}

void TLibExploerForm::TreeView1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    // Kept for TreeView1DblClick, whose event has no coordinates of its own.
    lastMouseX_ = X;
    lastMouseY_ = Y;
}

void TLibExploerForm::TreeView1DblClick(TObject* Sender) {
    if (TreeView1->GetHitTestInfoAt(lastMouseX_, lastMouseY_).Contains(htOnItem))
        BitBtn1Click(Sender);
}

void TLibExploerForm::BitBtn1Click(TObject*) {
    // The results are filled while IRLibrary still exists, as closing the form frees it. A refused
    // node leaves the form open.
    if (ConfirmIRCodeNode(IRLibrary, TreeView1->Selected(), ResultName, ResultCode, ResultType))
        SetModalResult(mrOk);
}
