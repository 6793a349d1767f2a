// The script tool driven as a person drives it: the real main window and its
// forms as the program creates them, keys and mouse through Qt's event system,
// real modal loops, message boxes and file dialogs answered by their buttons.
#include "Debug.h"
#include "DeviceData.h"
#include "Gbk.h"
#include "MenuBarKeys.h"
#include "PrjData.h"
#include "ProtectionHeader.h"
#include "RealEvents.h"
#include "Registry.h"
#include "SigningKeys.h"
#include "ScriptStartup.h"
#include "Unit1.h"
#include "sbrun.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "Btnren.h"
#include "Com.h"
#include "DefMacro.h"
#include "DeviceData.h"
#include "Down.h"
#include "IRMacro.h"
#include "IrSerialLearn.h"
#include "LanguageHelp.h"
#include "SerialLearner.h"
#include "Unit3.h"
#include "scripttool/ScriptToolForms.h"

namespace {
const QString RefusedCodeBox = QString::fromUtf16(u"输入的控制码错误");

// Counts the paints of every widget of one window.
class WindowPaints : public QObject {
public:
    explicit WindowPaints(QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WindowPaints() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(watched); w != nullptr && w->window() == window_)
                ++Count;
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

class RealEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The script memory as a fresh start has it, whatever earlier tests stored.
        std::fill(std::begin(script_memory), std::end(script_memory), uint8_t{0});
        std::fill(std::begin(MyTree.MemoryImage), std::end(MyTree.MemoryImage), uint8_t{0});
        // No codes typed before: the code editor completes from this history.
        MyPrjData.HistoryCount = 0;
        for (AnsiString& text : MyPrjData.CodeHistory)
            text = "";
        // No place of the debugger kept by an earlier test.
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        reg.DeleteKey("\\Software\\FQScript\\DebugWindow");
        CreateScriptForms();
        ASSERT_NE(MainForm, nullptr);
        MainForm->SetBounds(0, 0, 780, 560);
        MainForm->Show();
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
    }
    void TearDown() override {
        MyPrjData.CloseConfirmed = 0;
        MyTree.Modified = 0;
        ResetProject(MyTree);
        MyPrjData.InputAccepted = 1;
        if (DebugForm != nullptr)
            DebugForm->StopRun();
        FreeScriptToolForms();
    }

    // The point in the middle of a grid cell, in the grid widget's coordinates.
    QPoint CellPoint(int col, int row) {
        const TRect r = MainForm->CodeEdit->CellRect(col, row);
        return QPoint(2 + (r.Left + r.Right) / 2, 2 + (r.Top + r.Bottom) / 2);
    }
    // Clicks the tree node with this absolute index.
    void ClickNode(int index) {
        auto* tree = qobject_cast<QTreeWidget*>(MainForm->TreeView->Widget());
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItemIterator it(tree);
        for (int i = 0; i < index && *it != nullptr; ++i)
            ++it;
        ASSERT_NE(*it, nullptr);
        real::Click(tree->viewport(), tree->visualItemRect(*it).center());
    }
    // Chooses a menu command by clicking the menu bar, then the item.
    void ChooseMenu(TMenuItem* menu, TMenuItem* item) {
        QMenuBar* bar = MainForm->MainMenu1->MenuBar();
        ASSERT_NE(bar, nullptr);
        real::Click(bar, bar->actionGeometry(menu->Action()).center());
        QMenu* popup = menu->Action()->menu();
        ASSERT_TRUE(real::WaitUntil([popup] { return popup->isVisible(); }));
        real::Click(popup, popup->actionGeometry(item->Action()).center());
    }
    // A new key with the code editor opened on its press-code content cell.
    void OpenPressCodeOfANewKey() {
        real::Click(MainForm->ToolButton6);
        ASSERT_EQ(MyTree.ViewMode, ViewKey);
        real::DoubleClick(MainForm->CodeEdit, CellPoint(3, 2));
        ASSERT_TRUE(MainForm->CodeInput->Visible());
        ASSERT_TRUE(real::WaitUntil([] { return MainForm->CodeInput->Focused(); }));
    }
    BtnDef& FirstKey() { return *MyPrjData.FindSlot(1)->Key; }
    QString Path(const char* name) { return folder.filePath(QString::fromLatin1(name)); }
    void Touch(const char* name) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    real::Watchdog watchdog;
    QTemporaryDir folder;
};

// ---------------------------------------------------------------------------
// Leaving a code cell every way, with valid and refused text.

TEST_F(RealEventsTest, AValidCodeLeavesByEnterTabOrATreeClickAndIsStored) {
    enum Way { ByEnter, ByTab, ByTreeClick };
    for (Way way : {ByEnter, ByTab, ByTreeClick}) {
        SCOPED_TRACE(way);
        real::BoxAnswers boxes;
        OpenPressCodeOfANewKey();
        const int node = MainForm->SelectedIndex();
        real::Type(QStringLiteral("12 \"ab\""));
        if (way == ByEnter)
            real::Key(Qt::Key_Return);
        else if (way == ByTab)
            real::Key(Qt::Key_Tab);
        else
            ClickNode(4);
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_FALSE(MainForm->CodeInput->Visible());
        EXPECT_EQ(MyPrjData.FindSlot(node - 5)->Key->CodeRows[0].Content, "12 \"ab\"");
        EXPECT_EQ(MainForm->SelectedIndex(), way == ByTreeClick ? 4 : node);
        EXPECT_EQ(MyPrjData.InputAccepted, 1);
        ClickNode(4);
    }
}

TEST_F(RealEventsTest, EscapeDropsTheTypedTextValidOrNot) {
    for (const char* text : {"12 34", "12 \"ab"}) {
        SCOPED_TRACE(text);
        real::BoxAnswers boxes;
        OpenPressCodeOfANewKey();
        const int node = MainForm->SelectedIndex();
        real::Type(QString::fromLatin1(text));
        real::Key(Qt::Key_Escape);
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_FALSE(MainForm->CodeInput->Visible());
        EXPECT_EQ(MyPrjData.FindSlot(node - 5)->Key->CodeRows[0].Content, "");
        EXPECT_EQ(MyPrjData.InputAccepted, 1);
        ClickNode(4);
    }
}

TEST_F(RealEventsTest, EscapeAfterARefusedCodeKeepsTheCellAndFreesTheTree) {
    real::BoxAnswers boxes;
    OpenPressCodeOfANewKey();
    real::Type(QStringLiteral("12 \"ab"));
    boxes.Answer(QStringLiteral("OK"));
    real::Key(Qt::Key_Return);
    ASSERT_EQ(boxes.Count(RefusedCodeBox), 1);
    boxes.Answer(QStringLiteral("OK"));
    real::Key(Qt::Key_Tab);
    ASSERT_EQ(MyPrjData.InputAccepted, 0);
    real::Key(Qt::Key_Escape);
    EXPECT_FALSE(MainForm->CodeInput->Visible());
    EXPECT_EQ(FirstKey().CodeRows[0].Content, "");
    ClickNode(4);
    EXPECT_EQ(boxes.Count(RefusedCodeBox), 2);
    EXPECT_EQ(MainForm->SelectedIndex(), 4);
}

TEST_F(RealEventsTest, ARefusedCodeSurvivesEnterTabAndATreeClick) {
    real::BoxAnswers boxes;
    OpenPressCodeOfANewKey();
    const int node = MainForm->SelectedIndex();
    real::Type(QStringLiteral("12 \"ab"));
    // Enter refuses and keeps the editor.
    boxes.Answer(QStringLiteral("OK"));
    real::Key(Qt::Key_Return);
    EXPECT_EQ(boxes.Count(RefusedCodeBox), 1);
    EXPECT_TRUE(MainForm->CodeInput->Visible());
    // A click on another node, straight after the box: the exit refuses again,
    // the node and the text stay.
    boxes.Answer(QStringLiteral("OK"));
    ClickNode(4);
    EXPECT_EQ(boxes.Count(RefusedCodeBox), 2);
    EXPECT_EQ(MainForm->SelectedIndex(), node);
    EXPECT_EQ(MyPrjData.InputAccepted, 0);
    EXPECT_TRUE(MainForm->CodeInput->Visible());
    EXPECT_EQ(MainForm->CodeInput->Text(), "12 \"ab");
    // The tree shows the node it keeps, not the one clicked.
    auto* tree = qobject_cast<QTreeWidget*>(MainForm->TreeView->Widget());
    real::Process(50);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{tree->currentItem()});
    // Tab refuses as well.
    boxes.Answer(QStringLiteral("OK"));
    real::Key(Qt::Key_Tab);
    EXPECT_EQ(boxes.Count(RefusedCodeBox), 3);
    EXPECT_EQ(MainForm->SelectedIndex(), node);
    EXPECT_TRUE(MainForm->CodeInput->Visible());
    // Corrected, Enter stores it and the tree is free again.
    real::Key(Qt::Key_End);
    real::Type(QStringLiteral("\""));
    real::Key(Qt::Key_Return);
    EXPECT_EQ(boxes.Count(RefusedCodeBox), 3);
    EXPECT_EQ(FirstKey().CodeRows[0].Content, "12 \"ab\"");
    ClickNode(4);
    EXPECT_EQ(MainForm->SelectedIndex(), 4);
}

// Leaving the delay editor: Enter and a click elsewhere store the chosen delay,
// Escape keeps the cell's; the keys then go on in the grid.
// After Enter or Escape ends an edit in the key grid or the variables grid, the
// grid has the keyboard: Down moves the row, Enter opens the next cell's editor
// and what is typed lands in it.
TEST_F(RealEventsTest, TheGridKeepsTheKeyboardWhenAnEditEnds) {
    for (const bool variables : {false, true}) {
        for (const Qt::Key end : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(std::to_string(variables) + " " + std::to_string(end));
            real::BoxAnswers boxes;
            TStringGrid* grid = MainForm->CodeEdit;
            int column = 3;
            if (variables) {
                ClickNode(5);
                ASSERT_EQ(MyTree.ViewMode, ViewVariables);
                real::Click(MainForm->ToolButtonAddVar);
                real::Click(MainForm->ToolButtonAddVar);
                ASSERT_EQ(grid->RowCount(), 3);
                column = 0;
                real::DoubleClick(grid, CellPoint(column, 1));
                ASSERT_TRUE(real::WaitUntil([] { return MainForm->CodeInput->Focused(); }));
            } else {
                OpenPressCodeOfANewKey();
            }
            const int row = grid->Row();
            real::Key(Qt::Key_End);
            real::Type(QStringLiteral("1"));
            real::Key(end);
            ASSERT_FALSE(MainForm->CodeInput->Visible());
            EXPECT_TRUE(grid->Focused());
            real::Key(Qt::Key_Down);
            EXPECT_EQ(grid->Row(), row + 1);
            real::Key(Qt::Key_Return);
            ASSERT_TRUE(MainForm->CodeInput->Visible());
            EXPECT_TRUE(MainForm->CodeInput->Focused());
            EXPECT_EQ(grid->Col(), column);
            real::Key(Qt::Key_End);
            real::Type(QStringLiteral("2"));
            EXPECT_TRUE(MainForm->CodeInput->Text().Pos("2") > 0);
            real::Key(Qt::Key_Escape);
            EXPECT_FALSE(MainForm->CodeInput->Visible());
            EXPECT_TRUE(grid->Focused());
            if (variables)
                EXPECT_EQ(MyTree.Variables[0].Variable->Name,
                          end == Qt::Key_Return ? "Var00001" : "Var0000");
            else
                EXPECT_EQ(FirstKey().CodeRows[0].Content, end == Qt::Key_Return ? "01 " : "");
            EXPECT_TRUE(boxes.Texts().empty());
            MyTree.Modified = 0;
            ResetProject(MyTree);
            BuildProjectTree(MyTree);
        }
    }
}

TEST_F(RealEventsTest, TheDelayEditorLeavesByEnterEscapeOrAClick) {
    enum Way { ByEnter, ByEscape, ByClick };
    for (Way way : {ByEnter, ByEscape, ByClick}) {
        SCOPED_TRACE(way);
        real::BoxAnswers boxes;
        real::Click(MainForm->ToolButton6);
        real::Click(MainForm->ToolButton15);
        BtnDef& key = *MyPrjData.FindSlot(MainForm->SelectedIndex() - 5)->Key;
        CodeDef* delay = nullptr;
        for (CodeDef& row : key.CodeRows)
            if (delay == nullptr && row.RowState == StateUsed && row.RowKind == KindDelay)
                delay = &row;
        ASSERT_NE(delay, nullptr);
        int gridRow = -1;
        for (int r = 1; r < MainForm->CodeEdit->RowCount() && gridRow < 0; ++r)
            if (MainForm->CodeEdit->Cells(1, r) == "延迟")
                gridRow = r;
        ASSERT_GT(gridRow, 0);
        const int before = PrjData::DelayMs(delay->Content);
        real::DoubleClick(MainForm->CodeEdit, CellPoint(3, gridRow));
        ASSERT_TRUE(MainForm->DlyEdit->Visible());
        ASSERT_TRUE(real::WaitUntil([] { return MainForm->MSlt->Focused(); }));
        // One minute more, then one second more.
        real::Key(Qt::Key_Down);
        real::Key(Qt::Key_Tab);
        ASSERT_TRUE(MainForm->SSlt->Focused());
        real::Key(Qt::Key_Down);
        if (way == ByEnter)
            real::Key(Qt::Key_Return);
        else if (way == ByEscape)
            real::Key(Qt::Key_Escape);
        else
            real::Click(MainForm->CodeEdit, CellPoint(0, 1));
        EXPECT_FALSE(MainForm->DlyEdit->Visible());
        EXPECT_EQ(PrjData::DelayMs(delay->Content), way == ByEscape ? before : before + 61000);
        EXPECT_EQ(MainForm->CodeEdit->Cells(3, gridRow), delay->Content);
        EXPECT_TRUE(real::WaitUntil([] { return MainForm->CodeEdit->Focused(); }));
        EXPECT_TRUE(boxes.Texts().empty());
        ClickNode(4);
    }
}

// ---------------------------------------------------------------------------
// File dialogs: each command gives its own name, filter and folder.

namespace {
struct SeenDialog {
    QString Name;
    QString Filter;
    QStringList Listed;
    QString Folder;
};

// Reads what a file dialog shows once its folder is listed, then answers it
// with a name (or cancels with an empty one).
SeenDialog AnswerFileDialog(QFileDialog* dialog, const QString& answer) {
    SeenDialog seen;
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    seen.Name = edit != nullptr ? edit->text() : QString();
    seen.Filter = dialog->selectedNameFilter();
    seen.Folder = dialog->directory().canonicalPath();
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (model != nullptr) {
        const QModelIndex folder = model->index(dialog->directory().absolutePath());
        // The folder is read in the background: the first entry, then the rest.
        real::WaitUntil([&] { return model->rowCount(folder) > 0; }, 2000);
        real::Process(300);
        for (int r = 0; r < model->rowCount(folder); ++r) {
            const QModelIndex i = model->index(r, 0, folder);
            if (!model->isDir(i) && (model->flags(i) & Qt::ItemIsEnabled))
                seen.Listed << model->fileName(i);
        }
        seen.Listed.sort();
    }
    if (answer.isEmpty()) {
        dialog->reject();
        return seen;
    }
    // The name typed replaces the file the dialog offered.
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
        view->clearSelection();
    edit->setText(answer);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QPushButton* accept = buttons != nullptr ? buttons->button(QDialogButtonBox::Save) : nullptr;
    if (accept == nullptr && buttons != nullptr)
        accept = buttons->button(QDialogButtonBox::Open);
    if (accept != nullptr)
        real::Click(accept, accept->rect().center());
    return seen;
}

// Waits for the next file dialog and answers it from within its own loop.
class DialogAnswer {
public:
    explicit DialogAnswer(const QString& answer)
        : later_(
              [] {
                  return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
              },
              [this, answer] {
                  Seen = AnswerFileDialog(
                      qobject_cast<QFileDialog*>(QApplication::activeModalWidget()), answer);
              }) {}
    SeenDialog Seen;
    bool Done() const { return later_.Done(); }

private:
    real::Later later_;
};
} // namespace

TEST_F(RealEventsTest, SaveAndSaveAsOfTheProjectOfferItsOwnName) {
    real::BoxAnswers boxes;
    Touch("old.DSC");
    Touch("other.PDC");
    Touch("other.PRT");
    real::Click(MainForm->ToolButton6);
    {
        // Never saved: an empty name under the project filter.
        DialogAnswer answer(Path("first"));
        ChooseMenu(MainForm->N1, MainForm->FileSave);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(answer.Seen.Name, QString());
        EXPECT_TRUE(answer.Seen.Filter.contains(QStringLiteral("*.DSC")));
    }
    EXPECT_TRUE(QFile::exists(Path("first.DSC")));
    EXPECT_EQ(MyTree.Modified, 0);
    {
        // Save as: the current file offered, in its folder, only project files listed.
        DialogAnswer answer(Path("second"));
        ChooseMenu(MainForm->N1, MainForm->FileSaveAs);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(QFileInfo(answer.Seen.Name).fileName(), QStringLiteral("first.DSC"));
        EXPECT_TRUE(answer.Seen.Filter.contains(QStringLiteral("*.DSC")));
        EXPECT_EQ(answer.Seen.Listed,
                  (QStringList{QStringLiteral("first.DSC"), QStringLiteral("old.DSC")}));
    }
    EXPECT_TRUE(QFile::exists(Path("second.DSC")));
    EXPECT_TRUE(boxes.Texts().empty());
}

// A file that cannot be opened is refused after the open project was closed: behind
// the refusal the tree and the grid show the reset project, nothing of the closed one.
TEST_F(RealEventsTest, BehindARefusedOpenNothingOfTheClosedProjectShows) {
    real::Click(MainForm->ToolButton6);
    real::Click(MainForm->ToolButton6);
    ASSERT_EQ(MyTree.PrjHeader.KeyCount, 2);
    const AnsiString closedKey = MyPrjData.FindSlot(2)->Key->Name;
    Touch("empty.DSC");
    QFile damaged(Path("damaged.DSC"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("Farnquister DataoGren:").append(300, '\x07'));
    damaged.close();
    const QString saveQuestion = QString::fromUtf16(u"需要保存");
    for (const char* name : {"empty.DSC", "damaged.DSC"}) {
        SCOPED_TRACE(name);
        QStringList behind;
        int nodes = -1;
        // The open project is modified: not saved.
        real::Later notSaved(
            [&] { return real::MessageBoxWith(saveQuestion) != nullptr; },
            [&] { real::ClickButton(real::MessageBoxWith(saveQuestion), QStringLiteral("No")); });
        real::Later refused(
            [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box != nullptr && box->isVisible() && !box->text().contains(saveQuestion);
            },
            [&] {
                nodes = MainForm->TreeView->Items()->Count();
                TStringGrid* grid = MainForm->CodeEdit;
                for (int r = 0; r < grid->RowCount(); ++r)
                    for (int c = 0; c < grid->ColCount(); ++c)
                        if (!grid->Cells(c, r).IsEmpty())
                            behind
                                << QString::fromStdString(vcl::GbkToUtf8(grid->Cells(c, r).view()));
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                real::ClickButton(box, QStringLiteral("OK"));
            });
        DialogAnswer answer(Path(name));
        ChooseMenu(MainForm->N1, MainForm->FileOpen);
        ASSERT_TRUE(notSaved.Done());
        ASSERT_TRUE(answer.Done());
        ASSERT_TRUE(refused.Done());
        // The root, 串口设置 with its two ports, 内存 and 变量.
        EXPECT_EQ(nodes, 6);
        EXPECT_FALSE(behind.contains(QString::fromStdString(vcl::GbkToUtf8(closedKey.view()))))
            << behind.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(behind.contains(QStringLiteral("COM_1")))
            << behind.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0);
        real::Click(MainForm->ToolButton6);
    }
}

// F1 and 帮助 → 脚本语言参考 show the language reference, read-only; from the
// tree F1 leaves the focus there, where F1 to F10 still count.
TEST_F(RealEventsTest, F1AndTheHelpMenuShowTheLanguageReference) {
    auto shownReference = [] {
        auto* help = real::Shown<TLanguageHelpForm>();
        return help != nullptr && help->Visible() ? help : nullptr;
    };
    // From the script editor: the reference comes up in front.
    real::Click(MainForm->ToolButtonAddScript);
    real::Click(MainForm->SynEdit);
    real::Key(Qt::Key_F1);
    ASSERT_TRUE(real::WaitUntil([&] { return shownReference() != nullptr; }));
    TLanguageHelpForm* help = shownReference();
    EXPECT_TRUE(
        real::WaitUntil([&] { return QApplication::activeWindow() == help->Widget()->window(); }));
    QTextBrowser* browser = help->Reference->Browser();
    EXPECT_TRUE(browser->isReadOnly());
    const QString text = browser->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("PRINT 1, \"Hello\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("Unknown operator: '='")));
    real::Type(QStringLiteral("x"));
    EXPECT_EQ(browser->toPlainText(), text);
    help->Hide();

    // From the menu.
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
    ChooseMenu(MainForm->Help1, MainForm->LanguageHelp1);
    ASSERT_TRUE(real::WaitUntil([&] { return shownReference() != nullptr; }));
    EXPECT_EQ(shownReference(), help);
    help->Hide();

    // From the tree: shown, and the tree keeps the keys.
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
    ClickNode(0);
    ASSERT_TRUE(MainForm->TreeView->Focused());
    MainForm->FunctionKeysMatched = 0;
    real::Key(Qt::Key_F1);
    ASSERT_TRUE(real::WaitUntil([&] { return shownReference() != nullptr; }));
    EXPECT_TRUE(MainForm->TreeView->Focused());
    real::Key(Qt::Key_F2);
    EXPECT_EQ(MainForm->FunctionKeysMatched, 2);
    help->Hide();
}

// Bytes typed into one project's memory go with it: after 关闭 or 新建 the memory
// view is blank, and the new project saves none of them.
TEST_F(RealEventsTest, ANewOrClosedProjectStartsWithABlankMemory) {
    const uint8_t old[] = {0x4E, 0x0C, 0xFF, 0xA5, 0x34};
    enum Way { ByClose, ByNew, ByCloseThenNew };
    for (Way way : {ByClose, ByNew, ByCloseThenNew}) {
        SCOPED_TRACE(way);
        real::BoxAnswers boxes;
        ClickNode(4);
        ASSERT_EQ(MyTree.ViewMode, ViewMemory);
        auto* list = qobject_cast<QAbstractItemView*>(MainForm->MemoryList->Widget());
        ASSERT_NE(list, nullptr);
        const int w = MainForm->MemoryList->Canvas()->TextWidth("0");
        const int h = MainForm->MemoryList->ItemHeight();
        for (int k = 0; k < 5; ++k) {
            real::Click(list->viewport(), QPoint((10 + 4 * k) * w + w, h + h / 2));
            ASSERT_TRUE(real::WaitUntil([] { return MainForm->MemoryEdit->Focused(); }));
            real::Type(QStringLiteral("0x%1").arg(old[k], 2, 16, QLatin1Char('0')));
            real::Key(Qt::Key_Return);
        }
        ASSERT_TRUE(std::equal(std::begin(old), std::end(old), MyTree.MemoryImage));
        if (way != ByNew) {
            boxes.Answer(QStringLiteral("No"));
            ChooseMenu(MainForm->N1, MainForm->FileClose);
        }
        if (way != ByClose) {
            if (way == ByNew)
                boxes.Answer(QStringLiteral("No"));
            ChooseMenu(MainForm->N1, MainForm->NewProject);
        }
        EXPECT_EQ(boxes.Texts().size(), 1u);
        ClickNode(4);
        ASSERT_EQ(MyTree.ViewMode, ViewMemory);
        const uint8_t blank[16] = {};
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(MainForm->MemoryList->Items()->Strings(r + 1),
                      TMainForm::MemoryRowLine(blank, r));
        real::Click(MainForm->ToolButton6);
        const QString name = QStringLiteral("fresh%1").arg(int(way));
        DialogAnswer answer(Path(name.toLatin1().constData()));
        ChooseMenu(MainForm->N1, MainForm->FileSave);
        ASSERT_TRUE(answer.Done());
        QFile saved(Path((name + QStringLiteral(".DSC")).toLatin1().constData()));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        ASSERT_GT(bytes.size(), 4096);
        EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(old), 5)));
        MyTree.Modified = 0;
        ResetProject(MyTree);
        BuildProjectTree(MyTree);
    }
}

// Open offers the open project's file in its folder, and after a close starts in
// the closed project's folder, wherever another dialog went meanwhile.
TEST_F(RealEventsTest, OpenStartsAtTheOpenOrTheClosedProject) {
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButton6);
    {
        DialogAnswer answer(Path("project"));
        ChooseMenu(MainForm->N1, MainForm->FileSave);
        ASSERT_TRUE(answer.Done());
    }
    ASSERT_TRUE(QFile::exists(Path("project.DSC")));
    const QString elsewhere = Path("images");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    {
        DialogAnswer answer(elsewhere + QStringLiteral("/image"));
        boxes.Answer(QStringLiteral("OK"));
        ChooseMenu(MainForm->B1, MainForm->Compile);
        ASSERT_TRUE(answer.Done());
    }
    ASSERT_TRUE(QFile::exists(elsewhere + QStringLiteral("/image.PDC")));
    const QString projectFolder = QDir(folder.path()).canonicalPath();
    {
        // Cancelled: the project was closed first.
        DialogAnswer answer{QString()};
        ChooseMenu(MainForm->N1, MainForm->FileOpen);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(answer.Seen.Folder, projectFolder);
        EXPECT_EQ(QFileInfo(answer.Seen.Name).fileName(), QStringLiteral("project.DSC"));
    }
    ASSERT_TRUE(MyTree.WriteFileName.IsEmpty());
    {
        DialogAnswer answer(QStringLiteral("project.DSC"));
        ChooseMenu(MainForm->N1, MainForm->FileOpen);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(answer.Seen.Folder, projectFolder);
        EXPECT_EQ(answer.Seen.Name, QString());
    }
    EXPECT_EQ(QString::fromStdString(MyTree.WriteFileName.str()), Path("project.DSC"));
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 1);
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

// The key set a compile makes is kept only with the image it signed: a compile whose
// overwrite question is answered No leaves none behind. Also run in a process of its
// own, which has loaded no key set before.
TEST_F(RealEventsTest, ACompileNotWrittenMakesNoKeySet) {
    const std::filesystem::path keys =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "m63" / "signing-keys";
    const bool before = std::filesystem::exists(keys);
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButton6);
    Touch("kept.PDC");
    boxes.Answer(QStringLiteral("No"));
    boxes.Answer(QStringLiteral("OK"));
    {
        DialogAnswer answer(Path("kept"));
        ChooseMenu(MainForm->B1, MainForm->Compile);
        ASSERT_TRUE(answer.Done());
    }
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_TRUE(boxes.Texts()[0].contains(QString::fromUtf16(u"文件已存在")));
    EXPECT_EQ(boxes.Texts()[1], QString::fromUtf16(u"编译未完成"));
    EXPECT_EQ(QFileInfo(Path("kept.PDC")).size(), 0);
    EXPECT_EQ(std::filesystem::exists(keys), before);
}

// A key set generated by the window but not yet stored never signs once another run has
// stored one: the next compile signs with the stored set, and its image downloads.
TEST_F(RealEventsTest, AWindowCompileSignsWithTheSetAnotherRunStored) {
    const std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButton6);
    Touch("window.PDC");
    boxes.Answer(QStringLiteral("No"));
    boxes.Answer(QStringLiteral("OK"));
    {
        DialogAnswer answer(Path("window"));
        ChooseMenu(MainForm->B1, MainForm->Compile);
        ASSERT_TRUE(answer.Done());
    }
    // A compile from the command line stores its set meanwhile (or uses one stored).
    QProcess line;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("M63_SIGNING_KEYS");
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    line.setProcessEnvironment(env);
    line.start(QStringLiteral(M63_BINARY_DIR "/bin/FQScript"),
               {"--compile", QStringLiteral(M63_SOURCE_DIR "/tests/fixtures/cli/Remote.DSC"), "-o",
                Path("line.PDC")});
    ASSERT_TRUE(line.waitForFinished(120000));
    ASSERT_EQ(line.exitCode(), 0) << line.readAllStandardError().toStdString();
    SigningKeySet stored;
    ASSERT_EQ(LoadSigningKeys((config / "m63" / "signing-keys").string(), stored),
              KeyFileResult::Loaded);

    boxes.Answer(QStringLiteral("Yes"));
    boxes.Answer(QStringLiteral("OK"));
    {
        DialogAnswer answer(Path("window"));
        ChooseMenu(MainForm->B1, MainForm->Compile);
        ASSERT_TRUE(answer.Done());
    }
    ASSERT_EQ(boxes.Texts().size(), 4u);
    EXPECT_TRUE(boxes.Texts()[2].contains(QString::fromUtf16(u"文件已存在")));
    EXPECT_FALSE(boxes.Texts()[3].contains(QString::fromUtf16(u"签名密钥")))
        << boxes.Texts()[3].toStdString();
    for (const char* image : {"window.PDC", "line.PDC"}) {
        QFile file(Path(image));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << image;
        QByteArray bytes = file.readAll();
        uint32_t size = static_cast<uint32_t>(bytes.size());
        EXPECT_TRUE(DecodeDownloadFile(reinterpret_cast<uint8_t*>(bytes.data()), size, stored))
            << image;
    }
}

// Once the project is closed the title names no file: after 关闭, and after an
// exit whose project question is answered No and whose macro question is cancelled.
TEST_F(RealEventsTest, AClosedProjectsFileLeavesTheTitle) {
    const QString title = QStringLiteral("Q517_Pro Farnquister V5.1.3");
    const QString macroQuestion = QString::fromUtf16(u"已修改了宏定义");
    enum Way { ByClose, ByExitCancelledAtTheMacros };
    for (Way way : {ByClose, ByExitCancelledAtTheMacros}) {
        SCOPED_TRACE(way);
        real::BoxAnswers boxes;
        const char* name = way == ByClose ? "closed" : "exited";
        real::Click(MainForm->ToolButton6);
        {
            DialogAnswer answer(Path(name));
            ChooseMenu(MainForm->N1, MainForm->FileSave);
            ASSERT_TRUE(answer.Done());
        }
        ASSERT_TRUE(MainForm->Widget()->windowTitle().contains(QString::fromLatin1(name)));
        if (way == ByClose) {
            ChooseMenu(MainForm->N1, MainForm->FileClose);
        } else {
            real::Click(MainForm->ToolButton6);
            real::Click(MainForm->ToolButton14);
            real::Click(MainForm->ToolButton12);
            boxes.Answer(QStringLiteral("No"));
            boxes.Answer(QStringLiteral("Cancel"));
            ChooseMenu(MainForm->N1, MainForm->SystemExit);
            ASSERT_EQ(boxes.Texts().size(), 2u);
            EXPECT_TRUE(boxes.Texts()[1].contains(macroQuestion));
            EXPECT_TRUE(MainForm->Visible());
        }
        EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0);
        // Once the program is idle again: the unsaved mark follows then.
        QEventLoop idle;
        QTimer::singleShot(20, &idle, &QEventLoop::quit);
        idle.exec();
        EXPECT_EQ(MainForm->Widget()->windowTitle(), title);
    }
}

// A script just added takes what is typed next, wherever the focus was.
TEST_F(RealEventsTest, TypingAfterAddingAScriptLandsInItsEditor) {
    enum From { FromTheTree, FromTheGrid };
    for (From from : {FromTheTree, FromTheGrid}) {
        SCOPED_TRACE(from);
        ClickNode(5);
        if (from == FromTheGrid)
            real::Click(MainForm->CodeEdit, CellPoint(0, 0));
        real::Click(MainForm->ToolButtonAddScript);
        ASSERT_EQ(MyTree.ViewMode, ViewScript);
        real::Type(QStringLiteral("PRINT 1"));
        EXPECT_EQ(MainForm->SynEdit->Text(), AnsiString("PRINT 1"));
        SlotEntry* slot = MyPrjData.FindSlot(MainForm->SelectedIndex() - 5);
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(slot->IsScript, 1);
        EXPECT_EQ(slot->Script->Source, AnsiString("PRINT 1"));
    }
}

// The project's name as typed in the rename dialog (its old name selected, so
// replaced) is the name the saved file gives back: no longer than the file keeps.
TEST_F(RealEventsTest, AProjectNameTypedIsTheNameTheFileKeeps) {
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButton6);
    bool replaced = false;
    real::Later rename([] { return BtnRename->Visible() && BtnRename->RenBtn->Focused(); },
                       [&] {
                           replaced =
                               BtnRename->RenBtn->SelLength() == BtnRename->RenBtn->Text().Length();
                           real::Type(QString(40, QLatin1Char('N')));
                           real::Key(Qt::Key_Return);
                       });
    // The project's node, then its name's cell.
    ClickNode(0);
    real::DoubleClick(MainForm->CodeEdit, CellPoint(1, 1));
    ASSERT_TRUE(rename.Done());
    EXPECT_TRUE(replaced);
    const AnsiString typed = MyTree.PrjHeader.ProjectName;
    EXPECT_EQ(typed, AnsiString(std::string(31, 'N')));
    {
        DialogAnswer answer(Path("named"));
        ChooseMenu(MainForm->N1, MainForm->FileSave);
        ASSERT_TRUE(answer.Done());
    }
    {
        DialogAnswer answer(Path("named.DSC"));
        ChooseMenu(MainForm->N1, MainForm->FileOpen);
        ASSERT_TRUE(answer.Done());
    }
    EXPECT_EQ(QString::fromStdString(MyTree.WriteFileName.str()), Path("named.DSC"));
    EXPECT_EQ(MyTree.PrjHeader.ProjectName, typed);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(RealEventsTest, TheCompileAndTheCloseQuestionEachOfferTheirOwnKind) {
    real::BoxAnswers boxes;
    Touch("old.DSC");
    real::Click(MainForm->ToolButton6);
    {
        DialogAnswer answer(Path("project"));
        ChooseMenu(MainForm->N1, MainForm->FileSave);
        ASSERT_TRUE(answer.Done());
    }
    ASSERT_TRUE(QFile::exists(Path("project.DSC")));
    real::Click(MainForm->ToolButton6);
    ASSERT_EQ(MyTree.Modified, 1);
    {
        // The compile: the project's name with .PDC under the image filter; the
        // result box follows.
        DialogAnswer answer(Path("image"));
        boxes.Answer(QStringLiteral("OK"));
        ChooseMenu(MainForm->B1, MainForm->Compile);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(answer.Seen.Name, QStringLiteral("project.PDC"));
        EXPECT_TRUE(answer.Seen.Filter.contains(QStringLiteral("*.PDC")));
    }
    ASSERT_TRUE(QFile::exists(Path("image.PDC")));
    {
        // Closing the modified project, Yes: the project's own file under the
        // project filter, not the image just written.
        DialogAnswer answer{QString()};
        boxes.Answer(QStringLiteral("Yes"));
        ChooseMenu(MainForm->N1, MainForm->FileClose);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(QFileInfo(answer.Seen.Name).fileName(), QStringLiteral("project.DSC"));
        EXPECT_TRUE(answer.Seen.Filter.contains(QStringLiteral("*.DSC")));
        EXPECT_EQ(answer.Seen.Listed,
                  (QStringList{QStringLiteral("old.DSC"), QStringLiteral("project.DSC")}));
    }
    // Cancelled: nothing more was written and the project stays.
    EXPECT_FALSE(QFile::exists(Path("image.DSC")));
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 2);
}

TEST_F(RealEventsTest, SaveAndSaveAsOfAMacroProjectOfferTheirOwnName) {
    real::BoxAnswers boxes;
    Touch("old.PRT");
    Touch("other.DSC");
    real::Click(MainForm->ToolButton14);
    real::Click(MainForm->ToolButton12);
    {
        // Never saved: an empty name under the macro filter.
        DialogAnswer answer(Path("macros"));
        real::Click(MainForm->ToolButton11);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(answer.Seen.Name, QString());
        EXPECT_TRUE(answer.Seen.Filter.contains(QStringLiteral("*.PRT")));
    }
    ASSERT_TRUE(QFile::exists(Path("macros.PRT")));
    {
        DialogAnswer answer(Path("copy"));
        ChooseMenu(MainForm->M1, MainForm->MacroPrjSaveAs);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(QFileInfo(answer.Seen.Name).fileName(), QStringLiteral("macros.PRT"));
        EXPECT_TRUE(answer.Seen.Filter.contains(QStringLiteral("*.PRT")));
        EXPECT_EQ(answer.Seen.Listed,
                  (QStringList{QStringLiteral("macros.PRT"), QStringLiteral("old.PRT")}));
    }
    EXPECT_TRUE(QFile::exists(Path("copy.PRT")));
    {
        // The project's save as, after the macro file: nothing of the macro's.
        DialogAnswer answer{QString()};
        ChooseMenu(MainForm->N1, MainForm->FileSaveAs);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(answer.Seen.Name, QString());
        EXPECT_TRUE(answer.Seen.Filter.contains(QStringLiteral("*.DSC")));
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

namespace {
// The write-error box for a file whose folder does not exist.
QString NoFolderBox(const QString& path) {
    return QString::fromUtf16(u"文件写操作错误，请检查存储介质的正确性\r\n文件：") + path +
           QString::fromUtf16(u"\r\n原因：文件夹不存在");
}
} // namespace

// A save as that cannot be written keeps the project's file: the title, and the next
// save writes the old file.
TEST_F(RealEventsTest, AFailedSaveAsKeepsTheProjectsFile) {
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButton6);
    {
        DialogAnswer answer(Path("first"));
        ChooseMenu(MainForm->N1, MainForm->FileSave);
        ASSERT_TRUE(answer.Done());
    }
    ASSERT_TRUE(QFile::exists(Path("first.DSC")));
    const AnsiString title = MainForm->Caption();
    MyTree.Modified = 1;
    boxes.Answer(QStringLiteral("OK"));
    {
        DialogAnswer answer(Path("gone/second"));
        ChooseMenu(MainForm->N1, MainForm->FileSaveAs);
        ASSERT_TRUE(answer.Done());
    }
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], NoFolderBox(Path("gone/second.DSC")));
    EXPECT_EQ(MainForm->Caption(), title);
    EXPECT_EQ(MyTree.Modified, 1);

    // 保存 asks nothing and writes the project's own file.
    ASSERT_TRUE(QFile::remove(Path("first.DSC")));
    real::Later noDialog(
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
        [] { qobject_cast<QFileDialog*>(QApplication::activeModalWidget())->reject(); }, 500);
    ChooseMenu(MainForm->N1, MainForm->FileSave);
    noDialog.Cancel();
    EXPECT_FALSE(noDialog.Done()) << "the save asked for a name";
    EXPECT_TRUE(QFile::exists(Path("first.DSC")));
    EXPECT_EQ(MyTree.Modified, 0);
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

// A macro save as that cannot be written keeps the macro project's name in its label
// and for its next save.
TEST_F(RealEventsTest, AFailedMacroSaveAsKeepsTheMacroFile) {
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButton14);
    real::Click(MainForm->ToolButton12);
    {
        DialogAnswer answer(Path("macros"));
        real::Click(MainForm->ToolButton11);
        ASSERT_TRUE(answer.Done());
    }
    ASSERT_TRUE(QFile::exists(Path("macros.PRT")));
    TTreeNode* node = MainForm->MacroTreeView->Selected();
    ASSERT_NE(node, nullptr);
    const AnsiString label = node->Text();
    boxes.Answer(QStringLiteral("OK"));
    {
        DialogAnswer answer(Path("gone/copy"));
        ChooseMenu(MainForm->M1, MainForm->MacroPrjSaveAs);
        ASSERT_TRUE(answer.Done());
    }
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], NoFolderBox(Path("gone/copy.PRT")));
    ASSERT_EQ(MainForm->MacroTreeView->Selected(), node);
    EXPECT_EQ(node->Text(), label);

    ASSERT_TRUE(QFile::remove(Path("macros.PRT")));
    real::Later noDialog(
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
        [] { qobject_cast<QFileDialog*>(QApplication::activeModalWidget())->reject(); }, 500);
    real::Click(MainForm->ToolButton11);
    noDialog.Cancel();
    EXPECT_FALSE(noDialog.Done()) << "the save asked for a name";
    EXPECT_TRUE(QFile::exists(Path("macros.PRT")));
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

// ---------------------------------------------------------------------------
// The grid's editing state when the key it edited goes: the project replaced
// (new, open, close), the key deleted or its adding undone. A later edit must
// not reach the freed key.

TEST_F(RealEventsTest, AnEditAfterTheEditedKeyWentTouchesOnlyTheNewItem) {
    enum Way { ByNew, ByOpen, ByClose, ByDelete, ByUndo };
    for (Way way : {ByNew, ByOpen, ByClose, ByDelete, ByUndo}) {
        SCOPED_TRACE(way);
        real::BoxAnswers boxes;
        if (way == ByOpen) {
            // A project to open, saved from a project of one key.
            real::Click(MainForm->ToolButton6);
            DialogAnswer answer(Path("other"));
            ChooseMenu(MainForm->N1, MainForm->FileSave);
            ASSERT_TRUE(answer.Done());
        }
        // A code row of a key edited, then left.
        OpenPressCodeOfANewKey();
        real::Key(Qt::Key_Escape);
        ASSERT_FALSE(MainForm->CodeInput->Visible());
        if (way == ByNew) {
            boxes.Answer(QStringLiteral("No"));
            ChooseMenu(MainForm->N1, MainForm->NewProject);
        } else if (way == ByOpen) {
            boxes.Answer(QStringLiteral("No"));
            DialogAnswer answer(Path("other.DSC"));
            ChooseMenu(MainForm->N1, MainForm->FileOpen);
            ASSERT_TRUE(answer.Done());
        } else if (way == ByClose) {
            boxes.Answer(QStringLiteral("No"));
            ChooseMenu(MainForm->N1, MainForm->FileClose);
        } else if (way == ByDelete) {
            boxes.Answer(QStringLiteral("Yes"));
            real::Click(MainForm->ToolButton7);
        } else {
            real::Click(MainForm->ToolButton5);
        }
        // A new script's name edited and confirmed.
        real::Click(MainForm->ToolButtonAddScript);
        ASSERT_EQ(MyTree.ViewMode, ViewScript);
        const int node = MainForm->SelectedIndex();
        const AnsiString name = MyPrjData.FindSlot(node - 5)->Script->Name;
        real::DoubleClick(MainForm->CodeEdit, CellPoint(1, 1));
        ASSERT_TRUE(MainForm->CodeInput->Visible());
        ASSERT_TRUE(real::WaitUntil([] { return MainForm->CodeInput->Focused(); }));
        real::Key(Qt::Key_End);
        real::Type(QStringLiteral("X"));
        real::Key(Qt::Key_Return);
        EXPECT_FALSE(MainForm->CodeInput->Visible());
        EXPECT_EQ(MyPrjData.FindSlot(node - 5)->Script->Name, name + "X");
        MyTree.Modified = 0;
        ResetProject(MyTree);
        BuildProjectTree(MyTree);
    }
}

// A list editor that edits no code row (here the key id) takes the choice
// made in it, whatever code row was edited before.
TEST_F(RealEventsTest, AKeyIdChosenAfterARelayRowsEditIsStored) {
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButton6);
    // The key gets a relay row after its two head rows, as the relay buttons add it.
    BtnDef& key = FirstKey();
    CodeDef& relay = key.CodeRows[2];
    relay.RowState = StateUsed;
    relay.RowKind = KindRelay;
    relay.Name = "代码001";
    relay.Content = relay.KeptRelay = "On";
    ++key.RowCount;
    ClickNode(4);
    ClickNode(6);
    ASSERT_EQ(MainForm->CodeEdit->RowCount(), 5);
    real::DoubleClick(MainForm->CodeEdit, CellPoint(3, 4));
    ASSERT_TRUE(real::WaitUntil([] { return MainForm->CodeInput->Focused(); }));
    real::Key(Qt::Key_Escape);
    real::DoubleClick(MainForm->CodeEdit, CellPoint(3, 1));
    ASSERT_TRUE(real::WaitUntil([] { return MainForm->CodeInput->Focused(); }));
    ASSERT_EQ(MainForm->CodeInput->Text(), "001");
    real::Key(Qt::Key_Down);
    ASSERT_EQ(MainForm->CodeInput->Text(), "002");
    real::Key(Qt::Key_Return);
    EXPECT_FALSE(MainForm->CodeInput->Visible());
    EXPECT_EQ(FirstKey().KeyId, 2);
    EXPECT_EQ(MainForm->CodeEdit->Cells(3, 1), "002");
    EXPECT_TRUE(boxes.Texts().empty());
}

// ---------------------------------------------------------------------------
// The debugger, the script editor and the compiler's lines.

namespace {
const QString DebugScript = QStringLiteral("PRINT 1");
} // namespace

TEST_F(RealEventsTest, TheDebuggerComesToTheFrontWithinTheScreenEachTime) {
    real::Click(MainForm->ToolButtonAddScript);
    ASSERT_EQ(MyTree.ViewMode, ViewScript);
    real::Click(MainForm->SynEdit);
    real::Type(DebugScript);
    real::Click(MainForm->ToolButtonDebug);
    ASSERT_TRUE(DebugForm->Visible());
    EXPECT_TRUE(real::WaitUntil(
        [] { return QApplication::activeWindow() == DebugForm->Widget()->window(); }));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = DebugForm->Widget()->window()->frameGeometry();
    EXPECT_GE(frame.left(), screen.left());
    EXPECT_GE(frame.top(), screen.top());
    EXPECT_TRUE(frame.right() <= screen.right() || frame.left() == screen.left());
    EXPECT_TRUE(frame.bottom() <= screen.bottom() || frame.top() == screen.top());
    // Back to the main window, debug again: the debugger is in front again.
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
    real::Click(MainForm->ToolButtonDebug);
    EXPECT_TRUE(real::WaitUntil(
        [] { return QApplication::activeWindow() == DebugForm->Widget()->window(); }));
    DebugForm->Hide();
}

TEST_F(RealEventsTest, ShiftEnterMakesANumberedLineAndErrorsPointAtTheGutterLine) {
    real::Click(MainForm->ToolButtonAddScript);
    real::Click(MainForm->SynEdit);
    real::Type(QStringLiteral("PRINT 1"));
    real::Key(Qt::Key_Return, Qt::ShiftModifier);
    real::Type(QStringLiteral("PRINT 2"));
    real::Key(Qt::Key_Return);
    real::Type(QStringLiteral("PRINT ("));
    QWidget* widget = MainForm->SynEdit->Widget();
    auto* editor = qobject_cast<QPlainTextEdit*>(widget);
    if (editor == nullptr)
        editor = widget->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    // Every line the editor shows is a numbered line.
    EXPECT_EQ(editor->document()->blockCount(), 3);
    EXPECT_FALSE(editor->toPlainText().contains(QChar::LineSeparator));
    const int gutterLine =
        editor->document()->find(QStringLiteral("PRINT (")).block().blockNumber() + 1;
    real::Click(MainForm->ToolButtonDebug);
    const AnsiString log = MainForm->Log->Text();
    EXPECT_NE(log.Pos("Error At:"), 0);
    EXPECT_NE(log.Pos("Line " + IntToStr(gutterLine) + " : "), 0) << log.str();
    EXPECT_FALSE(DebugForm->Visible());
}

// ---------------------------------------------------------------------------
// Logs, menus and the debugger's window as a person meets them.

namespace {
// The memo's last line with text lies within what the memo shows.
bool NewestLineShown(TMemo* memo) {
    auto* editor = qobject_cast<QPlainTextEdit*>(memo->Widget());
    if (editor == nullptr)
        return false;
    QTextBlock block = editor->document()->lastBlock();
    while (block.isValid() && block.text().isEmpty())
        block = block.previous();
    if (!block.isValid())
        return false;
    const QRect r = editor->cursorRect(QTextCursor(block));
    return r.top() >= 0 && r.bottom() <= editor->viewport()->height();
}

// The debugger's memory rows show whole: the characters' column up to its last one.
bool MemoryRowsWhole() {
    auto* list = qobject_cast<QAbstractItemView*>(DebugForm->MemoryList->Widget());
    if (list == nullptr)
        return false;
    const QString row = vcl::ToQString(TMainForm::MemoryHeaderLine().TrimRight());
    const int scroll = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return list->width() - scroll >= QFontMetrics(list->font()).horizontalAdvance(row);
}

// The memory rows are whole, or the list scrolls sideways to the rest of them.
bool MemoryRowsReachable() {
    auto* list = qobject_cast<QAbstractItemView*>(DebugForm->MemoryList->Widget());
    return MemoryRowsWhole() || (list != nullptr && list->horizontalScrollBar()->isVisible());
}

// Project variables for scripts typed in the tests.
void DeclareVariables(std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* name : names) {
        MyTree.Variables[i].VariableState = StateUsed;
        MyTree.Variables[i].Variable = std::make_unique<SingleVariable>();
        MyTree.Variables[i].Variable->Name = name;
        ++i;
    }
}

// Types the lines into the focused editor, each ended by Enter.
void TypeLines(std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
        real::Type(QString::fromLatin1(line));
        real::Key(Qt::Key_Return);
    }
}

// A new script of these lines, typed, and the debugger opened on it.
void OpenDebuggerOn(std::initializer_list<const char*> lines) {
    real::Click(MainForm->ToolButtonAddScript);
    real::Click(MainForm->SynEdit);
    TypeLines(lines);
    real::Click(MainForm->ToolButtonDebug);
    ASSERT_TRUE(DebugForm->Visible());
}

bool RunEnded() {
    return real::WaitUntil([] { return !DebugForm->Running(); }, 60000);
}
} // namespace

// F5 in the debugger runs the script; a call depth past the stack's limit ends
// the run with the run-time error box naming the line, and the log says so.
TEST_F(RealEventsTest, AStackOverflowInRunShowsTheRunTimeErrorBox) {
    DeclareVariables({"N"});
    OpenDebuggerOn({"N = 0", "DEEPER:", "N = N + 1", "CALL DEEPER"});
    ASSERT_TRUE(real::Activate(DebugForm->Widget()));
    real::BoxAnswers boxes;
    boxes.Answer(QStringLiteral("OK"));
    real::Key(Qt::Key_F5);
    ASSERT_TRUE(RunEnded());
    ASSERT_TRUE(real::WaitUntil([&] { return !boxes.Texts().empty(); }));
    EXPECT_EQ(boxes.Texts().front(), QStringLiteral("Run Time Error At: Line 4 : Stack overflow"));
    const TStrings* log = DebugForm->Log->Lines();
    ASSERT_GE(log->Count(), 2);
    EXPECT_EQ(log->Strings(log->Count() - 2),
              "Run ended at line 4: run-time error: Stack overflow");
    EXPECT_EQ(log->Strings(log->Count() - 1).Pos("Run "), 1);
    EXPECT_EQ(script_variables[16], 256);
    EXPECT_TRUE(DebugForm->ToolButton3->Enabled());
    DebugForm->Hide();
}

TEST_F(RealEventsTest, TheLogsShowTheirNewestLine) {
    DeclareVariables({"I"});
    real::Click(MainForm->ToolButtonAddScript);
    real::Click(MainForm->SynEdit);
    real::Type(QStringLiteral("PRINT ("));
    for (int i = 0; i < 6; ++i) {
        real::Click(MainForm->ToolButtonDebug);
        EXPECT_TRUE(NewestLineShown(MainForm->Log)) << i;
    }
    EXPECT_GE(MainForm->Log->Lines()->Count(), 18);
    EXPECT_EQ(MainForm->Log->Lines()->Strings(MainForm->Log->Lines()->Count() - 1).Pos("Line 1 : "),
              1);

    OpenDebuggerOn({"FOR I = 1 TO 40", "PRINT I", "NEXT"});
    EXPECT_TRUE(NewestLineShown(MainForm->Log));
    real::Click(DebugForm->ToolButton3);
    ASSERT_TRUE(RunEnded());
    real::Process(50);
    EXPECT_GE(DebugForm->Log->Lines()->Count(), 41);
    EXPECT_TRUE(NewestLineShown(DebugForm->Log));
    DebugForm->Hide();
}

// A project compile refused for a script says in the log which script failed
// and why, as the debugger's compile does; the boxes stay as they are.
TEST_F(RealEventsTest, ARefusedProjectCompileLogsTheScriptAndTheReason) {
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButtonAddScript);
    const AnsiString name = MyPrjData.FindSlot(MainForm->SelectedIndex() - 5)->Script->Name;
    real::Click(MainForm->SynEdit);
    TypeLines({"PRINT 1", "ZZ = 1"});
    auto compile = [&] {
        DialogAnswer answer(Path("image"));
        boxes.Answer(QStringLiteral("OK"));
        boxes.Answer(QStringLiteral("OK"));
        ChooseMenu(MainForm->B1, MainForm->Compile);
        EXPECT_TRUE(answer.Done());
    };
    auto lastLogLines = [](int n) {
        TStrings* lines = MainForm->Log->Lines();
        std::vector<std::string> last;
        for (int i = std::max(0, lines->Count() - n); i < lines->Count(); ++i)
            last.push_back(lines->Strings(i).str());
        return last;
    };
    const std::string refused = (AnsiString("脚本无效 : ") + name).str();
    const std::vector<QString> boxTexts{vcl::ToQString(AnsiString("脚本无效 : ") + name),
                                        QString::fromUtf16(u"编译未完成")};

    compile();
    EXPECT_EQ(boxes.Texts(), boxTexts);
    EXPECT_EQ(lastLogLines(3),
              (std::vector<std::string>{refused, "Error At:", "Line 2 : Wrong variable name: ZZ"}));
    // The debugger's compile of the same script says the same.
    real::Click(MainForm->ToolButtonDebug);
    EXPECT_EQ(lastLogLines(1), (std::vector<std::string>{"Line 2 : Wrong variable name: ZZ"}));

    // Two variables of one name: the variable is named.
    DeclareVariables({"A", "a"});
    boxes.Clear();
    compile();
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(boxTexts[0])) << boxes.Texts()[0].toStdString();
    EXPECT_EQ(lastLogLines(2),
              (std::vector<std::string>{refused, AnsiString("变量无效 : a").str()}));
    EXPECT_FALSE(QFile::exists(Path("image.PDC")));
}

TEST_F(RealEventsTest, TheGridAndTreeMenusOpenAtThePointer) {
    real::Click(MainForm->ToolButton6);
    ASSERT_EQ(MyTree.ViewMode, ViewKey);
    QWidget* grid = MainForm->CodeEdit->Widget();
    for (const QPoint at : {CellPoint(1, 2), CellPoint(3, 3)}) {
        real::Click(MainForm->CodeEdit, at, Qt::RightButton);
        QMenu* menu = MainForm->CodeMenu->Menu();
        ASSERT_TRUE(real::WaitUntil([menu] { return menu->isVisible(); }));
        EXPECT_LE((menu->pos() - grid->mapToGlobal(at)).manhattanLength(), 4)
            << "menu at " << menu->pos().x() << "," << menu->pos().y();
        real::Key(Qt::Key_Escape);
        ASSERT_TRUE(real::WaitUntil([menu] { return !menu->isVisible(); }));
    }
    auto* tree = qobject_cast<QTreeWidget*>(MainForm->TreeView->Widget());
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItemIterator it(tree);
    for (int i = 0; i < 6 && *it != nullptr; ++i)
        ++it;
    ASSERT_NE(*it, nullptr);
    const QPoint at = tree->visualItemRect(*it).center();
    real::Click(tree->viewport(), at, Qt::RightButton);
    QMenu* menu = MainForm->CopyMenu->Menu();
    ASSERT_TRUE(real::WaitUntil([menu] { return menu->isVisible(); }));
    EXPECT_LE((menu->pos() - tree->viewport()->mapToGlobal(at)).manhattanLength(), 4);
    real::Key(Qt::Key_Escape);
}

// Escape out of a menu leaves the menu bar holding the keys, its title drawn as
// while the menu was down; the next Escape gives the keys back to the editor.
TEST_F(RealEventsTest, TheMenuBarShowsThatItHoldsTheKeysUntilTheNextEscape) {
    real::Click(MainForm->ToolButtonAddScript);
    ASSERT_EQ(MyTree.ViewMode, ViewScript);
    real::Click(MainForm->SynEdit);
    real::Type(QStringLiteral("C"));
    ASSERT_EQ(MainForm->SynEdit->Text(), AnsiString("C"));
    ASSERT_NO_FATAL_FAILURE(
        menukeys::HoldAndLetGo(MainForm->MainMenu1->MenuBar(), MainForm->N1->Action(), [] {
            real::Type(QStringLiteral("EFG"));
            EXPECT_EQ(MainForm->SynEdit->Text(), AnsiString("C"));
        }));
    real::Type(QStringLiteral("HI"));
    EXPECT_EQ(MainForm->SynEdit->Text(), AnsiString("CHI"));
}

TEST_F(RealEventsTest, TheDebuggerPanesShareTheWindowAndShowWholeMemoryRows) {
    real::Click(MainForm->ToolButtonAddScript);
    real::Click(MainForm->SynEdit);
    real::Type(QStringLiteral("PRINT 1"));
    real::Click(MainForm->ToolButtonDebug);
    ASSERT_TRUE(DebugForm->Visible());
    auto check = [&](const char* size, bool whole) {
        SCOPED_TRACE(size);
        real::Process(50);
        const int w = DebugForm->ClientWidth(), h = DebugForm->ClientHeight();
        TControl* panes[] = {DebugForm->SynList, DebugForm->VariableList, DebugForm->MemoryList,
                             DebugForm->Log};
        // The upper panes meet the lower ones; together they reach the window's edges.
        EXPECT_EQ(DebugForm->SynList->Left(), 0);
        EXPECT_EQ(DebugForm->MemoryList->Left(), 0);
        EXPECT_EQ(DebugForm->VariableList->Left() + DebugForm->VariableList->Width(), w);
        EXPECT_EQ(DebugForm->Log->Left() + DebugForm->Log->Width(), w);
        EXPECT_EQ(DebugForm->MemoryList->Top() + DebugForm->MemoryList->Height(), h);
        EXPECT_EQ(DebugForm->Log->Top() + DebugForm->Log->Height(), h);
        for (TControl* pane : panes) {
            EXPECT_GT(pane->Width(), w / 6) << pane->Name().str();
            EXPECT_GT(pane->Height(), h / 5) << pane->Name().str();
        }
        // Opened narrower than the screen allows, the memory list may scroll sideways.
        EXPECT_TRUE(whole ? MemoryRowsWhole() : MemoryRowsReachable());
    };
    check("as made", false);
    // The window manager makes it larger, as a person does by its frame.
    QWindow* window = DebugForm->Widget()->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const int before = DebugForm->SynList->Height() + DebugForm->MemoryList->Width();
    window->resize(1260, 980);
    ASSERT_TRUE(real::WaitUntil([] { return DebugForm->ClientWidth() >= 1200; }));
    check("grown", true);
    EXPECT_GT(DebugForm->SynList->Height() + DebugForm->MemoryList->Width(), before + 300);
    DebugForm->Hide();
}

TEST_F(RealEventsTest, TheDebuggerStaysInSightOfTheMainWindowWithItsRun) {
    DeclareVariables({"A", "B"});
    OpenDebuggerOn({"A = 5", "B = 6", "A = 7"});
    real::Click(DebugForm->ToolButton2);
    ASSERT_EQ(script_current_line(), 2);
    // A click in the main window: the debugger stays above it, a tool
    // window of it, and goes on where it was.
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
    ClickNode(4);
    EXPECT_TRUE(DebugForm->Visible());
    QWindow* debugger = DebugForm->Widget()->window()->windowHandle();
    ASSERT_NE(debugger, nullptr);
    EXPECT_EQ(debugger->transientParent(), MainForm->Widget()->window()->windowHandle());
    ASSERT_TRUE(real::Activate(DebugForm->Widget()));
    real::Click(DebugForm->ToolButton2);
    EXPECT_EQ(script_current_line(), 3);
    EXPECT_EQ(VariablesShown[17], 6);
    DebugForm->Hide();
}

// Step, Run, Stop and the breakpoints pressed on the debugger as a person
// does, on the loop whose marked line must always be the next to run.
TEST_F(RealEventsTest, StepRunStopAndBreakpointsByClicks) {
    DeclareVariables({"V", "COUNT"});
    OpenDebuggerOn({"WHILE 1", "V = V + 1", "COUNT = COUNT + 1", "WEND"});
    ASSERT_EQ(script_current_line(), 1);
    auto v = [] { return VariablesShown[16]; };
    auto count = [] { return VariablesShown[17]; };
    // What the marked line says of the values: V runs ahead of COUNT only
    // while the COUNT line is the next to run.
    auto consistent = [&] {
        const int line = script_current_line();
        return line == 3 ? v() == count() + 1 : v() == count();
    };
    real::Click(DebugForm->ToolButton2);
    real::Click(DebugForm->ToolButton2);
    EXPECT_EQ(script_current_line(), 3);
    EXPECT_EQ(v(), 1);
    EXPECT_EQ(count(), 0);

    // A breakpoint by a double click on line 4; Run stops there each time.
    int y = -1;
    for (int probe = 2; probe < DebugForm->SynList->Height() && y < 0; ++probe)
        if (DebugForm->SynList->LineAtPos(60, probe) == 4)
            y = probe;
    ASSERT_GE(y, 0);
    real::DoubleClick(DebugForm->SynList, QPoint(60, y));
    ASSERT_TRUE(IsBreakpoint(4));
    for (int i = 1; i <= 3; ++i) {
        real::Click(DebugForm->ToolButton3);
        ASSERT_TRUE(RunEnded());
        EXPECT_EQ(script_current_line(), 4);
        EXPECT_EQ(count(), i);
        EXPECT_EQ(v(), i);
    }
    // Delete all from the menu bar, then Run and Stop six times, Step between.
    QMenuBar* bar = DebugForm->MainMenu1->MenuBar();
    ASSERT_NE(bar, nullptr);
    real::Click(bar, bar->actionGeometry(DebugForm->Breakpoints1->Action()).center());
    QMenu* popup = DebugForm->Breakpoints1->Action()->menu();
    ASSERT_TRUE(real::WaitUntil([popup] { return popup->isVisible(); }));
    real::Click(popup, popup->actionGeometry(DebugForm->DeleteAll1->Action()).center());
    ASSERT_FALSE(IsBreakpoint(4));
    for (int i = 0; i < 6; ++i) {
        real::Click(DebugForm->ToolButton3);
        ASSERT_TRUE(DebugForm->Running());
        real::Process(20 + 7 * i);
        real::Click(DebugForm->ToolButton4);
        ASSERT_TRUE(RunEnded());
        EXPECT_TRUE(consistent()) << "Stop " << i << ": line " << script_current_line() << " V "
                                  << v() << " COUNT " << count();
        // The next Step runs the marked line.
        const int line = script_current_line();
        const int32_t v0 = v(), c0 = count();
        real::Click(DebugForm->ToolButton2);
        if (line == 2) {
            EXPECT_EQ(v(), v0 + 1);
        }
        if (line == 3) {
            EXPECT_EQ(count(), c0 + 1);
        }
        EXPECT_NE(script_current_line(), line);
        EXPECT_TRUE(consistent());
    }
    DebugForm->Hide();
}

// ---------------------------------------------------------------------------
// The debugger beside the main window, its Toggle, its resizes, and whole
// variable names.

namespace {
// The main window's title, menus and tool bars, in screen coordinates.
QRect MainMenusAndToolBars() {
    const QRect frame = MainForm->Widget()->window()->frameGeometry();
    QWidget* bar = MainForm->ControlBar1->Widget();
    const int bottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
    return QRect(frame.topLeft(), QPoint(frame.right(), bottom - 1));
}

QWindow* DebuggerWindow() {
    return DebugForm->Widget()->window()->windowHandle();
}

QRect DebuggerFrame() {
    return DebugForm->Widget()->window()->frameGeometry();
}

// Closes the debugger by its close box, as the window system asks.
void CloseDebugger() {
    QWindow* window = DebuggerWindow();
    ASSERT_NE(window, nullptr);
    window->close();
    ASSERT_TRUE(real::WaitUntil([] { return !DebugForm->Visible(); }));
}

// The top of listing line n, in the listing's coordinates; -1 when not shown.
int ListingLineY(int line) {
    for (int y = 2; y < DebugForm->SynList->Height(); ++y)
        if (DebugForm->SynList->LineAtPos(60, y) == line)
            return y + 2;
    return -1;
}
} // namespace

TEST_F(RealEventsTest, TheDebuggerOpensClearOfTheMainMenusAndStaysWhereItWasPut) {
    real::Click(MainForm->ToolButtonAddScript);
    real::Click(MainForm->SynEdit);
    real::Type(DebugScript);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* main = MainForm->Widget()->window();
    // The debug command is clicked where a person sees it: a debugger over the
    // tool bar would take the click.
    auto debug = [&] {
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
        real::Click(MainForm->ToolButtonDebug);
        ASSERT_TRUE(real::WaitUntil([] { return DebugForm->Visible(); }));
        real::Process(50);
    };
    auto clear = [&] {
        const QRect frame = DebuggerFrame();
        EXPECT_FALSE(frame.intersects(MainMenusAndToolBars()))
            << "debugger " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height();
        EXPECT_TRUE(screen.contains(frame))
            << "debugger " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << " screen " << screen.width() << "x" << screen.height();
    };
    struct Case {
        const char* what;
        QRect main;
        bool maximised;
    };
    const Case cases[] = {
        {"start size", QRect(0, 0, 900, 640), false},
        {"low on the screen", QRect(0, screen.height() / 2, 700, screen.height() / 2 - 40), false},
        {"on the right", QRect(screen.width() - 420, 0, 400, 500), false},
        {"maximised", QRect(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A run of its own without a place kept: the debugger's first opening.
        TearDown();
        SetUp();
        real::Click(MainForm->ToolButtonAddScript);
        real::Click(MainForm->SynEdit);
        real::Type(DebugScript);
        main = MainForm->Widget()->window();
        if (c.maximised) {
            main->showMaximized();
        } else {
            main->showNormal();
            MainForm->SetBounds(c.main.x(), c.main.y(), c.main.width(), c.main.height());
        }
        real::Process(50);
        debug();
        clear();
        // Closed and opened again: where it was.
        const QRect first = DebuggerFrame();
        CloseDebugger();
        debug();
        clear();
        EXPECT_EQ(DebuggerFrame(), first);
        CloseDebugger();
    }
    main->showNormal();
    MainForm->SetBounds(0, 0, 600, 400);
    real::Process(50);
    debug();
    // Made smaller and moved by its frame: opened again where it was put.
    DebuggerWindow()->resize(600, 380);
    ASSERT_TRUE(real::WaitUntil([] { return DebugForm->ClientWidth() == 600; }));
    const QPoint put(screen.left() + 20, screen.bottom() + 1 - DebuggerFrame().height() - 40);
    ASSERT_GT(put.y(), MainMenusAndToolBars().bottom());
    DebuggerWindow()->setFramePosition(put);
    ASSERT_TRUE(real::WaitUntil([&] { return DebuggerFrame().topLeft() == put; }));
    const QSize size = DebuggerFrame().size();
    CloseDebugger();
    debug();
    EXPECT_EQ(DebuggerFrame().topLeft(), put);
    EXPECT_EQ(DebuggerFrame().size(), size);
    // Left over the main menus and opened again: where it was left.
    DebuggerWindow()->setFramePosition(QPoint(0, 0));
    ASSERT_TRUE(real::WaitUntil([&] { return DebuggerFrame().topLeft() == QPoint(0, 0); }));
    CloseDebugger();
    debug();
    EXPECT_EQ(DebuggerFrame().topLeft(), QPoint(0, 0));
    DebugForm->Hide();
}

TEST_F(RealEventsTest, ToggleActsOnTheListingLineUnderThePointer) {
    DeclareVariables({"A"});
    OpenDebuggerOn({"A = 1", "A = 2", "A = 3", "A = 4", "A = 5", "A = 6", "A = 7", "A = 8", "A = 9",
                    "A = 10", "A = 11", "A = 12"});
    ASSERT_TRUE(real::Activate(DebugForm->Widget()));
    QWidget* listing = DebugForm->SynList->Widget();
    const int y4 = ListingLineY(4), y10 = ListingLineY(10);
    ASSERT_GE(y4, 0);
    ASSERT_GE(y10, 0);
    auto toggle = [] {
        real::Key(Qt::Key_B, Qt::AltModifier);
        QMenu* popup = DebugForm->Breakpoints1->Action()->menu();
        ASSERT_TRUE(real::WaitUntil([popup] { return popup->isVisible(); }));
        real::Key(Qt::Key_T);
        ASSERT_TRUE(real::WaitUntil([popup] { return !popup->isVisible(); }));
        real::Process(20);
    };
    // A click on line 4, the pointer moved over line 10.
    real::Press(listing, QPoint(60, y4));
    real::Release(listing, QPoint(60, y4));
    real::MoveTo(listing, QPoint(60, y10));
    toggle();
    EXPECT_TRUE(IsBreakpoint(10));
    EXPECT_FALSE(IsBreakpoint(4));
    toggle();
    EXPECT_FALSE(IsBreakpoint(10));
    // The pointer over the log: no listing line under it, the line clicked last.
    real::MoveTo(DebugForm->Log->Widget(), QPoint(20, 20));
    toggle();
    for (int line = 1; line <= 13; ++line)
        EXPECT_EQ(IsBreakpoint(line), line == 4) << line;
    DebugForm->Hide();
}

// The memory and variable editors open with their text selected: what is typed
// replaces it. A text that is no number is refused aloud on Enter and kept in the
// editor; leaving the editor with it keeps it in sight; nothing is stored then.
TEST_F(RealEventsTest, TheDebuggerEditorsTakeWhatIsTypedAndKeepWhatIsNoNumber) {
    DeclareVariables({"A"});
    OpenDebuggerOn({"A = 1", "END"});
    ASSERT_TRUE(real::Activate(DebugForm->Widget()));
    real::BoxAnswers boxes;
    auto* memory = qobject_cast<QAbstractItemView*>(DebugForm->MemoryList->Widget());
    auto* variables = qobject_cast<QAbstractItemView*>(DebugForm->VariableList->Widget());
    ASSERT_TRUE(memory != nullptr && variables != nullptr);
    TEdit* byteEdit = DebugForm->MemoryEdit;
    const int w = DebugForm->MemoryList->Canvas()->TextWidth("0");
    const int h = DebugForm->MemoryList->ItemHeight();
    // Byte 0x12: line 1 (the row below the header), byte 2.
    auto openByte = [&] {
        real::DoubleClick(memory->viewport(), QPoint((10 + 4 * 2) * w + w, 2 * h + h / 2));
        ASSERT_TRUE(real::WaitUntil([byteEdit] { return byteEdit->Focused(); }));
    };
    openByte();
    EXPECT_EQ(byteEdit->Text(), "0x00");
    real::Type(QStringLiteral("0x55"));
    real::Key(Qt::Key_Return);
    EXPECT_FALSE(byteEdit->Visible());
    EXPECT_EQ(script_memory[0x12], 0x55);
    EXPECT_EQ(MemoryShown[0x12], 0x55);

    // Variable 16, the first of the project's, on the list's top row.
    DebugForm->VariableList->SetTopIndex(16);
    real::Process(20);
    ASSERT_EQ(DebugForm->VariableList->TopIndex(), 16);
    const int vh = DebugForm->VariableList->ItemHeight();
    real::DoubleClick(variables->viewport(), QPoint(5, vh / 2));
    ASSERT_TRUE(real::WaitUntil([] { return DebugForm->VariableEdit->Focused(); }));
    EXPECT_EQ(DebugForm->VariableEdit->Text(), "0x00000000");
    real::Type(QStringLiteral("-7"));
    real::Key(Qt::Key_Return);
    EXPECT_FALSE(DebugForm->VariableEdit->Visible());
    EXPECT_EQ(script_variables[16], -7);
    EXPECT_EQ(VariablesShown[16], -7);

    // "zz" and Enter: said, and kept selected for the next typing.
    openByte();
    real::Type(QStringLiteral("zz"));
    boxes.Answer(QStringLiteral("OK"));
    real::Key(Qt::Key_Return);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].contains(QStringLiteral("\"zz\"")))
        << boxes.Texts()[0].toStdString();
    EXPECT_TRUE(byteEdit->Visible());
    ASSERT_TRUE(real::WaitUntil([byteEdit] { return byteEdit->Focused(); }));
    EXPECT_EQ(byteEdit->Text(), "zz");
    EXPECT_EQ(byteEdit->SelLength(), 2);
    EXPECT_EQ(script_memory[0x12], 0x55);
    real::Type(QStringLiteral("0x7"));
    real::Key(Qt::Key_Return);
    EXPECT_FALSE(byteEdit->Visible());
    EXPECT_EQ(script_memory[0x12], 0x07);

    // "zz" left by a click on the listing: still in sight, nothing stored, no box.
    openByte();
    real::Type(QStringLiteral("zz"));
    real::Click(DebugForm->SynList);
    EXPECT_FALSE(byteEdit->Focused());
    EXPECT_TRUE(byteEdit->Visible());
    EXPECT_EQ(byteEdit->Text(), "zz");
    EXPECT_EQ(script_memory[0x12], 0x07);
    EXPECT_EQ(boxes.Texts().size(), 1u);
    DebugForm->Hide();
}

TEST_F(RealEventsTest, ToggleChosenWithTheMouseActsOnTheLineClickedLast) {
    DeclareVariables({"A"});
    OpenDebuggerOn({"A = 1", "A = 2", "A = 3", "A = 4", "A = 5", "A = 6", "A = 7", "A = 8"});
    ASSERT_TRUE(real::Activate(DebugForm->Widget()));
    QWidget* listing = DebugForm->SynList->Widget();
    auto toggle = [] {
        QMenuBar* bar = DebugForm->MainMenu1->MenuBar();
        ASSERT_NE(bar, nullptr);
        const QPoint menu = bar->actionGeometry(DebugForm->Breakpoints1->Action()).center();
        real::MoveTo(bar, menu);
        real::Click(bar, menu);
        QMenu* popup = DebugForm->Breakpoints1->Action()->menu();
        ASSERT_TRUE(real::WaitUntil([popup] { return popup->isVisible(); }));
        const QPoint item = popup->actionGeometry(DebugForm->Toggle1->Action()).center();
        real::MoveTo(popup, item);
        real::Click(popup, item);
        ASSERT_TRUE(real::WaitUntil([popup] { return !popup->isVisible(); }));
        real::Process(20);
    };
    auto breakpoints = [] {
        std::vector<int> lines;
        for (int line = 1; line <= 9; ++line)
            if (IsBreakpoint(line))
                lines.push_back(line);
        return lines;
    };
    // Nothing clicked in the listing yet: the marked line.
    ASSERT_EQ(script_current_line(), 1);
    toggle();
    EXPECT_EQ(breakpoints(), std::vector<int>{1});
    toggle();
    EXPECT_EQ(breakpoints(), std::vector<int>{});
    // A click on line 6, then the menu.
    const int y6 = ListingLineY(6);
    ASSERT_GE(y6, 0);
    real::MoveTo(listing, QPoint(60, y6));
    real::Click(listing, QPoint(60, y6));
    toggle();
    EXPECT_EQ(breakpoints(), std::vector<int>{6});
    toggle();
    EXPECT_EQ(breakpoints(), std::vector<int>{});
    // Reset forgets the click.
    real::Click(DebugForm->ToolButton1);
    toggle();
    EXPECT_EQ(breakpoints(), std::vector<int>{1});
    DebugForm->Hide();
}

TEST_F(RealEventsTest, TheDebuggersLogAndMemoryStayWholeThroughResizes) {
    DeclareVariables({"I"});
    OpenDebuggerOn({"FOR I = 1 TO 60", "PRINT I", "NEXT"});
    real::Click(DebugForm->ToolButton3);
    ASSERT_TRUE(RunEnded());
    real::Process(50);
    ASSERT_TRUE(NewestLineShown(DebugForm->Log));
    auto* memory = qobject_cast<QAbstractItemView*>(DebugForm->MemoryList->Widget());
    ASSERT_NE(memory, nullptr);
    QWindow* window = DebuggerWindow();
    ASSERT_NE(window, nullptr);
    // Small, large, small and large again, as a person drags the frame.
    const QSize sizes[] = {{360, 260}, {1000, 760}, {300, 200}, {980, 740}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width());
        const QSize before = DebugForm->Widget()->size();
        window->resize(size);
        real::WaitUntil([&] { return DebugForm->Widget()->size() != before; }, 1000);
        real::Process(50);
        EXPECT_TRUE(NewestLineShown(DebugForm->Log));
        EXPECT_TRUE(MemoryRowsReachable()) << "memory " << memory->width() << " wide";
    }
    // Small and scrolled to the end of the rows: a double click on the last
    // byte of line 1 opens that byte's editor over it.
    window->resize(360, 260);
    ASSERT_TRUE(real::WaitUntil([&] { return memory->horizontalScrollBar()->isVisible(); }));
    QScrollBar* bar = memory->horizontalScrollBar();
    bar->setValue(bar->maximum());
    real::Process(20);
    MemoryShown[0x1F] = 0xA7;
    const int w = DebugForm->MemoryList->Canvas()->TextWidth("0");
    const int h = DebugForm->MemoryList->ItemHeight();
    const QPoint at((10 + 4 * 15) * w + w - bar->value(), 2 * h + h / 2);
    ASSERT_LT(at.x(), memory->viewport()->width());
    real::DoubleClick(memory->viewport(), at);
    ASSERT_TRUE(real::WaitUntil([] { return DebugForm->MemoryEdit->Visible(); }));
    EXPECT_EQ(DebugForm->MemoryEdit->Text(), "0xA7");
    const int left = DebugForm->MemoryEdit->Left() - DebugForm->MemoryList->Left();
    EXPECT_LE(left, at.x());
    EXPECT_GT(left + DebugForm->MemoryEdit->Width(), at.x());
    DebugForm->Hide();
}

TEST_F(RealEventsTest, AVariableNameOfThirtyTwoCharactersShowsWhole) {
    ClickNode(5);
    ASSERT_EQ(MyTree.ViewMode, ViewVariables);
    real::Click(MainForm->ToolButtonAddVar);
    ASSERT_EQ(MainForm->CodeEdit->RowCount(), 2);
    real::Process(20);
    const int narrow = MainForm->CodeEdit->ColWidths(0);
    real::DoubleClick(MainForm->CodeEdit, CellPoint(0, 1));
    ASSERT_TRUE(MainForm->CodeInput->Visible());
    ASSERT_TRUE(real::WaitUntil([] { return MainForm->CodeInput->Focused(); }));
    real::Key(Qt::Key_End);
    for (int i = 0; i < 8; ++i)
        real::Key(Qt::Key_Backspace);
    const QString name = QStringLiteral("speedOfTheLeftConveyorBeltInMmPs");
    ASSERT_EQ(name.size(), 32);
    real::Type(name);
    real::Key(Qt::Key_Return);
    ASSERT_FALSE(MainForm->CodeInput->Visible());
    ASSERT_EQ(MyTree.Variables[0].Variable->Name, vcl::FromQString(name));
    real::Process(50);
    // The name cell as drawn: two pixels in, the whole text within the column.
    QWidget* grid = MainForm->CodeEdit->Widget();
    const TRect cell = MainForm->CodeEdit->CellRect(0, 1);
    EXPECT_LE(2 + QFontMetrics(grid->font()).horizontalAdvance(name), cell.Right - cell.Left);
    // The grid had room for it: the other columns keep their least widths.
    EXPECT_GE(MainForm->CodeEdit->ColWidths(1), 80);
    EXPECT_GE(MainForm->CodeEdit->ColWidths(3), 80);
    // The project's view gets back the column as it was.
    ClickNode(0);
    real::Process(20);
    EXPECT_EQ(MainForm->CodeEdit->ColWidths(0), narrow);
}

// ---------------------------------------------------------------------------
// IR learning through the serial learner.

namespace {
// Enabled state of the learning dialog's open, close, learn, test, stop,
// accept, cancel and save buttons as "1" and "0".
std::string LearnButtons(TIRLearnForm* f) {
    std::string s;
    for (TButton* b : {f->Button1, f->Button2, f->Button3, f->Button5, f->Button6, f->Button7,
                       f->Button8, f->Button9})
        s += b->Enabled() ? '1' : '0';
    return s;
}

AnsiString LastPrompt(TIRLearnForm* f) {
    TStrings* lines = f->IRPrompt->Lines();
    return lines->Count() > 0 ? lines->Strings(lines->Count() - 1) : AnsiString();
}

int Polls(const seriallearner::Learner& learner) {
    int n = 0;
    for (const std::vector<uint8_t>& r : learner.Requests())
        n += r.size() == 2 && r[1] == 0xA0 ? 1 : 0;
    return n;
}
} // namespace

// A learner that goes away, while learning or after a stop, is told within
// a few seconds; the dialog is back to a closed port that opens again.
TEST_F(RealEventsTest, ALearnerThatGoesAwayIsNoticedAndThePortOpensAgain) {
    auto learner = std::make_unique<seriallearner::Learner>();
    ASSERT_FALSE(learner->PortPath().empty()) << learner->Error();
    setenv("M63_COM1", learner->PortPath().c_str(), 1);
    real::Click(MainForm->ToolButton14);
    real::Click(MainForm->ToolButton12);

    bool learned = false, closed = false;
    auto learning = [&] {
        TIRLearnForm* f = IRLearnForm;
        enum When { WhileLearning, AfterStop };
        for (When when : {WhileLearning, AfterStop}) {
            SCOPED_TRACE(when);
            learner->SetNotReadyPolls(1000);
            real::Click(f->Button1);
            EXPECT_EQ(LastPrompt(f), "设备连接到 COM1");
            real::Click(f->Button3);
            EXPECT_EQ(LearnButtons(f), "00001000");
            EXPECT_TRUE(real::WaitUntil([&] { return Polls(*learner) > 0; }));
            if (when == AfterStop)
                real::Click(f->Button6);
            learner.reset();
            if (when == AfterStop)
                real::Click(f->Button3);
            if (!real::WaitUntil([f] { return f->Button1->Enabled(); })) {
                ADD_FAILURE() << "the learner's end went unnoticed";
                real::Click(f->Button6);
                real::Click(f->Button8);
                return;
            }
            EXPECT_EQ(LastPrompt(f), "没有找到串口，请复位连接的设备");
            EXPECT_EQ(LearnButtons(f), "10000110");
            EXPECT_EQ(MyComm.State, 2);
            EXPECT_FALSE(f->Timer1->Enabled());
            learner = std::make_unique<seriallearner::Learner>();
            setenv("M63_COM1", learner->PortPath().c_str(), 1);
        }
        // Opened again, learning goes on to a code.
        learner->SetResult(1);
        learner->SetNotReadyPolls(0);
        real::Click(f->Button1);
        real::Click(f->Button3);
        learned = real::WaitUntil([f] { return f->CodeValid == 1; });
        real::Click(f->Button8);
    };
    real::Later irCode([] { return ChoiceIRCtrl != nullptr && ChoiceIRCtrl->Visible(); },
                       [] { real::Click(ChoiceIRCtrl->Button2); });
    real::Later learn([] { return IRMacroDef != nullptr && IRMacroDef->Visible(); },
                      [] { real::Click(IRMacroDef->IRLearn); });
    real::Later inDialog([] { return IRLearnForm != nullptr && IRLearnForm->Visible(); },
                         [&] {
                             learning();
                             closed = true;
                         });
    real::Later back([&] { return closed && !IRLearnForm->Visible(); },
                     [] { real::Click(IRMacroDef->IRCancel); }, 30000);
    ChooseMenu(MainForm->M1, MainForm->MacroRen);
    EXPECT_TRUE(irCode.Done());
    EXPECT_TRUE(back.Done());
    EXPECT_TRUE(learned);
    MyComm.Close();
    unsetenv("M63_COM1");
}

// 保存文件 after a learned code: a save that cannot be written leaves the button
// enabled; the save that is written disables it.
TEST_F(RealEventsTest, AFailedSaveOfTheLearnedCodeKeepsItsButton) {
    auto learner = std::make_unique<seriallearner::Learner>();
    ASSERT_FALSE(learner->PortPath().empty()) << learner->Error();
    setenv("M63_COM1", learner->PortPath().c_str(), 1);
    real::Click(MainForm->ToolButton14);
    real::Click(MainForm->ToolButton12);

    real::BoxAnswers boxes;
    bool closed = false;
    auto learning = [&] {
        TIRLearnForm* f = IRLearnForm;
        learner->SetResult(1);
        real::Click(f->Button1);
        real::Click(f->Button3);
        if (!real::WaitUntil([f] { return f->CodeValid == 1 && f->Button9->Enabled(); })) {
            ADD_FAILURE() << "nothing learned";
            real::Click(f->Button8);
            return;
        }
        real::Click(f->IRNameInput);
        real::Type(QStringLiteral("power"));
        boxes.Answer(QStringLiteral("OK"));
        {
            DialogAnswer answer(Path("gone/power"));
            real::Click(f->Button9);
            EXPECT_TRUE(answer.Done());
        }
        EXPECT_EQ(boxes.Texts().size(), 1u);
        EXPECT_TRUE(f->Button9->Enabled());
        {
            DialogAnswer answer(Path("power"));
            real::Click(f->Button9);
            EXPECT_TRUE(answer.Done());
        }
        EXPECT_TRUE(QFile::exists(Path("power.IR")));
        EXPECT_FALSE(f->Button9->Enabled());
        real::Click(f->Button8);
    };
    real::Later irCode([] { return ChoiceIRCtrl != nullptr && ChoiceIRCtrl->Visible(); },
                       [] { real::Click(ChoiceIRCtrl->Button2); });
    real::Later learn([] { return IRMacroDef != nullptr && IRMacroDef->Visible(); },
                      [] { real::Click(IRMacroDef->IRLearn); });
    real::Later inDialog([] { return IRLearnForm != nullptr && IRLearnForm->Visible(); },
                         [&] {
                             learning();
                             closed = true;
                         });
    real::Later back([&] { return closed && !IRLearnForm->Visible(); },
                     [] { real::Click(IRMacroDef->IRCancel); }, 30000);
    ChooseMenu(MainForm->M1, MainForm->MacroRen);
    EXPECT_TRUE(back.Done());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], NoFolderBox(Path("gone/power.IR")));
    MyComm.Close();
    unsetenv("M63_COM1");
}

// The IR learning dialog keeps its size and closes on Escape through its 取  消.
TEST_F(RealEventsTest, TheIrLearningDialogHoldsItsSizeAndClosesOnEscape) {
    real::Click(MainForm->ToolButton14);
    real::Click(MainForm->ToolButton12);
    bool fixed = false, closed = false;
    real::Later irCode([] { return ChoiceIRCtrl != nullptr && ChoiceIRCtrl->Visible(); },
                       [] { real::Click(ChoiceIRCtrl->Button2); });
    real::Later learn([] { return IRMacroDef != nullptr && IRMacroDef->Visible(); },
                      [] { real::Click(IRMacroDef->IRLearn); });
    real::Later inDialog([] { return IRLearnForm != nullptr && IRLearnForm->Visible(); },
                         [&] {
                             QWidget* w = IRLearnForm->Widget();
                             fixed = w->minimumSize() == w->maximumSize() &&
                                     !(w->windowFlags() & Qt::WindowMaximizeButtonHint);
                             real::Key(Qt::Key_Escape);
                             closed = !IRLearnForm->Visible();
                             if (!closed)
                                 real::Click(IRLearnForm->Button8);
                         });
    real::Later back([&] { return inDialog.Done() && !IRLearnForm->Visible(); },
                     [] { real::Click(IRMacroDef->IRCancel); });
    ChooseMenu(MainForm->M1, MainForm->MacroRen);
    EXPECT_TRUE(back.Done());
    EXPECT_TRUE(fixed);
    EXPECT_TRUE(closed) << "Escape closes the dialog";
}

// In 宏定义按键 Tab goes from the name to the code: the group box around the code
// is no stop.
TEST_F(RealEventsTest, TabFromTheMacroNameReachesTheCode) {
    real::Click(MainForm->ToolButton14);
    real::Click(MainForm->ToolButton12);
    QString typed;
    real::Later controlCode([] { return ChoiceIRCtrl != nullptr && ChoiceIRCtrl->Visible(); },
                            [] { real::Click(ChoiceIRCtrl->Button1); });
    real::Later inDialog([] { return DefMacro != nullptr && DefMacro->Visible(); },
                         [&] {
                             real::Click(DefMacro->MacroName);
                             real::Key(Qt::Key_Tab);
                             real::Type(QStringLiteral("12"));
                             typed = vcl::ToQString(DefMacro->MacroCode->Text());
                             real::Click(DefMacro->MacroCancel);
                         });
    ChooseMenu(MainForm->M1, MainForm->MacroRen);
    EXPECT_TRUE(inDialog.Done());
    EXPECT_EQ(typed, QStringLiteral("12"));
}

// ---------------------------------------------------------------------------
// Idle.

TEST_F(RealEventsTest, TheIdleWindowPaintsABoundedNumberOfTimes) {
    real::Click(MainForm->ToolButton6);
    real::Click(MainForm->ToolButtonAddScript);
    struct {
        const char* what;
        int node;
    } views[] = {{"key", 6}, {"script", 7}, {"memory", 4}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.what);
        ClickNode(v.node);
        real::Process(200);
        WindowPaints paints(MainForm->Widget());
        real::Process(1000);
        EXPECT_LE(paints.Count, 10);
    }
}

// ---------------------------------------------------------------------------
// Start-up and texts.

TEST(ScriptToolStartUp, StandardDialogsReadChinese) {
    static int argc = 0;
    StartScriptTool(argc, nullptr);
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf16(u"取消"));
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    FreeScriptToolForms();
}

TEST(ScriptToolTexts, EditorsDrawTheirTextSmoothlyInAFixedPitch) {
    TForm form(nullptr);
    auto* editor = new TSynEdit(&form);
    editor->SetParent(&form);
    editor->SetParentFont(false);
    editor->Font()->SetName("新宋体");
    editor->Font()->SetHeight(-13);
    QWidget* widget = editor->Widget();
    auto* text = qobject_cast<QPlainTextEdit*>(widget);
    if (text == nullptr)
        text = widget->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    const QFont font = text->font();
    EXPECT_FALSE(font.styleStrategy() & QFont::NoAntialias);
    EXPECT_TRUE(QFontInfo(font).fixedPitch());
}
