// The script tool driven as a person drives it: the real main window and its
// forms as the program creates them, keys and mouse through Qt's event system,
// real modal loops, message boxes and file dialogs answered by their buttons.
#include "Debug.h"
#include "DeviceData.h"
#include "Gbk.h"
#include "PrjData.h"
#include "RealEvents.h"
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
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTranslator>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <gtest/gtest.h>

#include "Btnren.h"
#include "DefMacro.h"
#include "Down.h"
#include "IRMacro.h"
#include "IrSerialLearn.h"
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
        // No codes typed before: the code editor completes from this history.
        MyPrjData.HistoryCount = 0;
        for (AnsiString& text : MyPrjData.CodeHistory)
            text = "";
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

// ---------------------------------------------------------------------------
// File dialogs: each command gives its own name, filter and folder.

namespace {
struct SeenDialog {
    QString Name;
    QString Filter;
    QStringList Listed;
};

// Reads what a file dialog shows once its folder is listed, then answers it
// with a name (or cancels with an empty one).
SeenDialog AnswerFileDialog(QFileDialog* dialog, const QString& answer) {
    SeenDialog seen;
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    seen.Name = edit != nullptr ? edit->text() : QString();
    seen.Filter = dialog->selectedNameFilter();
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
        // The compile: an empty name under the image filter; the result box follows.
        DialogAnswer answer(Path("image"));
        boxes.Answer(QStringLiteral("OK"));
        ChooseMenu(MainForm->B1, MainForm->Compile);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(answer.Seen.Name, QString());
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

bool RunEnded() {
    return real::WaitUntil([] { return !DebugForm->Running(); }, 60000);
}
} // namespace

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

    real::Click(MainForm->ToolButtonAddScript);
    real::Click(MainForm->SynEdit);
    TypeLines({"FOR I = 1 TO 40", "PRINT I", "NEXT"});
    real::Click(MainForm->ToolButtonDebug);
    ASSERT_TRUE(DebugForm->Visible());
    EXPECT_TRUE(NewestLineShown(MainForm->Log));
    real::Click(DebugForm->ToolButton3);
    ASSERT_TRUE(RunEnded());
    real::Process(50);
    EXPECT_GE(DebugForm->Log->Lines()->Count(), 41);
    EXPECT_TRUE(NewestLineShown(DebugForm->Log));
    DebugForm->Hide();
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

TEST_F(RealEventsTest, TheDebuggerPanesShareTheWindowAndShowWholeMemoryRows) {
    real::Click(MainForm->ToolButtonAddScript);
    real::Click(MainForm->SynEdit);
    real::Type(QStringLiteral("PRINT 1"));
    real::Click(MainForm->ToolButtonDebug);
    ASSERT_TRUE(DebugForm->Visible());
    const QString row = vcl::ToQString(TMainForm::MemoryHeaderLine().TrimRight());
    auto check = [&](const char* size) {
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
        // A memory row is whole: the characters' column up to its last one.
        auto* list = qobject_cast<QAbstractItemView*>(DebugForm->MemoryList->Widget());
        ASSERT_NE(list, nullptr);
        const int scroll = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        EXPECT_GE(list->width() - scroll, QFontMetrics(list->font()).horizontalAdvance(row));
    };
    check("as made");
    // The window manager makes it larger, as a person does by its frame.
    QWindow* window = DebugForm->Widget()->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const int before = DebugForm->SynList->Height() + DebugForm->MemoryList->Width();
    window->resize(1260, 980);
    ASSERT_TRUE(real::WaitUntil([] { return DebugForm->ClientWidth() >= 1200; }));
    check("grown");
    EXPECT_GT(DebugForm->SynList->Height() + DebugForm->MemoryList->Width(), before + 300);
    DebugForm->Hide();
}

TEST_F(RealEventsTest, TheDebuggerStaysInSightOfTheMainWindowWithItsRun) {
    DeclareVariables({"A", "B"});
    real::Click(MainForm->ToolButtonAddScript);
    real::Click(MainForm->SynEdit);
    TypeLines({"A = 5", "B = 6", "A = 7"});
    real::Click(MainForm->ToolButtonDebug);
    ASSERT_TRUE(DebugForm->Visible());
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
    real::Click(MainForm->ToolButtonAddScript);
    real::Click(MainForm->SynEdit);
    TypeLines({"WHILE 1", "V = V + 1", "COUNT = COUNT + 1", "WEND"});
    real::Click(MainForm->ToolButtonDebug);
    ASSERT_TRUE(DebugForm->Visible());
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
        if (line == 2)
            EXPECT_EQ(v(), v0 + 1);
        if (line == 3)
            EXPECT_EQ(count(), c0 + 1);
        EXPECT_NE(script_current_line(), line);
        EXPECT_TRUE(consistent());
    }
    DebugForm->Hide();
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
