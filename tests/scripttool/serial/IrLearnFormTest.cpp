// The serial IR learning dialog against the simulated learner, with the timer's
// ticks driven by hand: open, learn, poll, the code's parts, test, stop, save,
// accept and cancel.
#include "IrSerialLearn.h"

#include "Com.h"
#include "FileApi.h"
#include "IrLibraryFile.h"
#include "ScriptedDialogs.h"
#include "SerialLearner.h"
#include "SerialPort.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using seriallearner::Fault;
using seriallearner::Learner;
// Doubles as the last prompt line when learning or testing is tried with the port closed.
const char* const NoPort = "没有找到串口，请复位连接的设备";
const char* const NoCode = "无有效红外码";

// Since 11 is odd, 256 bytes in a row are all different: index 0 gives 3, 1 gives 14, 23 gives
// 256, cut to 0. A part stored a few bytes off therefore shows in the comparison.
Bytes LearnerCode() {
    Bytes code(Learner::CodeSize);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>(i * 11 + 3);
    return code;
}

// The code the dialog should hold: the format byte, 00 01 02 03 04 and the parts.
Bytes ExpectedCode(int result) {
    const Bytes parts = LearnerCode();
    // Results 1 to 4 give 0xE0 to 0xE3.
    Bytes code{static_cast<uint8_t>(0xE0 + result - 1), 0, 1, 2, 3, 4};
    // Result 1 keeps 224 of the learner's bytes, so the whole is 6 + 224 = 230 bytes; the other
    // results keep them all and come to 614.
    const size_t partBytes = result == 1 ? 224 : parts.size();
    code.insert(code.end(), parts.begin(), parts.begin() + partBytes);
    return code;
}

class IrLearnFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(learner.PortPath().empty()) << learner.Error();
        // Set before the form exists, because the port list shows the device COM1 stands for.
        setenv("M63_COM1", learner.PortPath().c_str(), 1);
        // A machine without serial ports of its own: COM2 to COM8 name none.
        std::string tmpl = (fs::temp_directory_path() / "m63-noports-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and
        // tmpl holds the real path afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        noPorts = tmpl;
        // Both roots point at the same empty folder, which hides the real ports of the machine
        // running the tests.
        win32::SetSerialPortRoots(noPorts, noPorts);
        learner.SetCode(LearnerCode());
        // The pointer is not kept here; TearDown deletes the form through MainForm.
        new TMainForm(nullptr);
        Application->CreateForm(IRLearnForm);
        f = IRLearnForm;
        f->PrepareLearning("电视");
    }
    void TearDown() override {
        // MyComm is global and outlives the form, so a port left open would carry over into the
        // next test.
        MyComm.Close();
        delete IRLearnForm;
        // The global must not keep pointing at the deleted form, as the next SetUp creates a new
        // one through it.
        IRLearnForm = nullptr;
        delete MainForm;
        QCoreApplication::processEvents();
        unsetenv("M63_COM1");
        // Puts back the usual roots for tests that run later in the same process.
        win32::SetSerialPortRoots("/dev", "/sys");
        std::error_code ec;
        fs::remove_all(noPorts, ec);
    }
    std::vector<std::string> Prompt() {
        std::vector<std::string> lines;
        for (int i = 0; i < f->IRPrompt->Lines()->Count(); ++i)
            lines.push_back(f->IRPrompt->Lines()->Strings(i).str());
        return lines;
    }
    // An empty prompt gives an empty string, so back() is never called on an empty list.
    std::string LastPrompt() {
        std::vector<std::string> lines = Prompt();
        return lines.empty() ? "" : lines.back();
    }
    // Enabled state of Button1, 2, 3, 5, 6, 7, 8, 9 as "1" and "0".
    std::string Buttons() {
        // "10000110" means Button1, Button7 and Button8 are on; "01100110" means 2, 3, 7 and 8.
        // Button4 is left out; PreparedDialog expects it to be hidden.
        std::string s;
        for (TButton* b : {f->Button1, f->Button2, f->Button3, f->Button5, f->Button6, f->Button7,
                           f->Button8, f->Button9})
            s += b->Enabled() ? '1' : '0';
        return s;
    }
    // Copies from the start of the form's buffer; count must not go past LearnedCodeBufferSize.
    Bytes Held(size_t count) { return Bytes(f->CodeBuffer, f->CodeBuffer + count); }
    // Opens the port and learns a code of the given result with one not-ready poll.
    void Learn(int result) {
        // The handlers are called directly, so they run even when their button is disabled. That
        // lets a test call Learn again while the port is already open.
        f->Button1Click(nullptr);
        // State 0 is an open port, 2 a closed one. A failed ASSERT here leaves just this helper;
        // the calling test goes on.
        ASSERT_EQ(MyComm.State, 0);
        learner.SetResult(result);
        learner.SetNotReadyPolls(1);
        f->Button3Click(nullptr);
        ASSERT_TRUE(f->Timer1->Enabled());
        // With one not-ready poll queued, the first tick must leave the timer running and the
        // second must fetch the result and stop it.
        f->Timer1Timer(nullptr);
        ASSERT_TRUE(f->Timer1->Enabled());
        f->Timer1Timer(nullptr);
        ASSERT_FALSE(f->Timer1->Enabled());
    }

    Learner learner;
    ScriptedDialogs dialogs;
    TIRLearnForm* f = nullptr;
    std::string noPorts;
};

TEST_F(IrLearnFormTest, PreparedDialog) {
    EXPECT_EQ(f->Caption(), "红外码学习");
    EXPECT_EQ(Prompt(), (std::vector<std::string>{"步骤-1:按 <打开串口> 键打开串口",
                                                  "步骤-2:按 <学    习> 键开始红外学习"}));
    EXPECT_EQ(f->IRNameInput->Text(), "电视");
    EXPECT_EQ(f->CodeName, "电视");
    EXPECT_EQ(Buttons(), "10000110");
    EXPECT_EQ(f->ComboBox1->Text(), "COM1");
    ASSERT_EQ(f->ComboBox1->Items()->Count(), 8);
    // Each choice shows the device it stands for.
    EXPECT_EQ(f->ComboBox1->Items()->Strings(0).str(), "COM1  " + learner.PortPath());
    // A bare name, because COM8 has no device under the empty roots.
    EXPECT_EQ(f->ComboBox1->Items()->Strings(7), "COM8");
    EXPECT_FALSE(f->Button4->Visible());
    // The tests never wait for this interval; they call Timer1Timer themselves.
    EXPECT_EQ(f->Timer1->Interval(), 1000u);
    EXPECT_FALSE(f->Timer1->Enabled());
}

TEST_F(IrLearnFormTest, OpenConnectsOrSaysThereIsNoPort) {
    // This is not one of the listed choices. The click is expected to put COM1 back and open that.
    f->ComboBox1->SetText("/dev/tty");
    f->Button1Click(nullptr);
    EXPECT_EQ(f->ComboBox1->Text(), "COM1");
    EXPECT_EQ(MyComm.State, 0);
    EXPECT_EQ(LastPrompt(), "设备连接到 COM1");
    EXPECT_EQ(Buttons(), "01100110");

    f->Button2Click(nullptr);
    EXPECT_EQ(MyComm.State, 2);
    EXPECT_EQ(Buttons(), "10000110");

    // Changed while the port is closed, so the next click has to look the device up again and
    // fail.
    setenv("M63_COM1", "/nonexistent/tty", 1);
    f->Button1Click(nullptr);
    EXPECT_EQ(MyComm.State, 2);
    EXPECT_EQ(LastPrompt(), NoPort);
    EXPECT_EQ(Buttons(), "10000110");
    // Learning and testing need the port.
    f->Button3Click(nullptr);
    EXPECT_EQ(LastPrompt(), NoPort);
    f->Button5Click(nullptr);
    EXPECT_EQ(LastPrompt(), NoPort);
    EXPECT_FALSE(f->Timer1->Enabled());
    // A missing port is reported in the prompt lines alone, without a message box.
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(IrLearnFormTest, NotReadyPollsKeepLearning) {
    f->Button1Click(nullptr);
    // Three ticks find the learner not ready, and the fourth brings the result.
    learner.SetNotReadyPolls(3);
    learner.SetResult(1);
    f->Button3Click(nullptr);
    // While learning, Button6 is the one button left on.
    EXPECT_EQ(Buttons(), "00001000");
    for (int i = 0; i < 3; ++i) {
        f->Timer1Timer(nullptr);
        EXPECT_TRUE(f->Timer1->Enabled()) << i;
        EXPECT_EQ(Buttons(), "00001000") << i;
    }
    f->Timer1Timer(nullptr);
    EXPECT_FALSE(f->Timer1->Enabled());
    EXPECT_EQ(f->CodeValid, 1);
    EXPECT_EQ(LastPrompt(), "红外码有效");
}

TEST_F(IrLearnFormTest, ResultsGiveTheirCodes) {
    for (int result = 1; result <= 4; ++result) {
        // Forgets the requests of the previous round, so the count at the end belongs to this
        // result.
        learner.ClearEvents();
        Learn(result);
        EXPECT_EQ(f->CodeValid, 1) << result;
        EXPECT_EQ(f->ResultCode, result);
        EXPECT_EQ(LastPrompt(), "红外码有效");
        const Bytes expected = ExpectedCode(result);
        ASSERT_EQ(expected.size(), result == 1 ? 230u : 614u);
        EXPECT_EQ(Held(expected.size()), expected) << result;
        // Behind the code the buffer is filled with 0xFF. The first byte after the code and the
        // last of the buffer are checked: for result 1 that is index 230 and the end.
        EXPECT_EQ(f->CodeBuffer[expected.size()], 0xFF);
        EXPECT_EQ(f->CodeBuffer[LearnedCodeBufferSize - 1], 0xFF);
        // Save and test are on, the port stays open.
        EXPECT_EQ(Buttons(), "01110111") << result;
        std::vector<std::vector<uint8_t>> reads;
        // The second byte of a request is its command, and 0x90 to 0x93 are the part reads. The
        // shorter code of result 1 needs one of them, the longer ones four.
        for (const std::vector<uint8_t>& r : learner.Requests())
            if (r[1] >= 0x90 && r[1] <= 0x93)
                reads.push_back(r);
        EXPECT_EQ(reads.size(), result == 1 ? 1u : 4u);
    }
}

TEST_F(IrLearnFormTest, NoCodeAndFailedReads) {
    // Result 0 is a finished poll without a code: the port stays open, but Button5 and Button9
    // stay off.
    Learn(0);
    EXPECT_EQ(LastPrompt(), NoCode);
    EXPECT_EQ(f->CodeValid, 0);
    EXPECT_EQ(Buttons(), "01100110");

    // A code that cannot be read after a good one: nothing of it is kept.
    Learn(3);
    ASSERT_EQ(f->CodeValid, 1);
    // ReadLearnedCode is called directly, without a poll before it, so the queued faults hit the
    // part reads.
    learner.QueueFault(Fault::BadCrc, 3);
    f->ReadLearnedCode(2);
    EXPECT_EQ(f->CodeValid, 0);
    // Drops from the 3 of the good code, so no trace of the earlier result is left to be saved or
    // tested.
    EXPECT_EQ(f->ResultCode, 0);
    EXPECT_EQ(LastPrompt(), NoCode);
    learner.QueueFault(Fault::BadCrc, 3);
    f->ReadLearnedCode(1);
    EXPECT_EQ(f->CodeValid, 0);
    EXPECT_EQ(LastPrompt(), NoCode);
    // Results outside 1 to 4 read nothing.
    learner.ClearEvents();
    f->ReadLearnedCode(5);
    EXPECT_EQ(LastPrompt(), NoCode);
    EXPECT_TRUE(learner.Requests().empty());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(IrLearnFormTest, TestStopAndATickWithThePortClosed) {
    f->Button1Click(nullptr);
    // Ten polls keep the learner busy, so the stop below interrupts learning that has not
    // finished.
    learner.SetNotReadyPolls(10);
    f->Button3Click(nullptr);
    // Drops the requests made by opening and starting, leaving those of Button6 and Button5 for
    // the exact comparison.
    learner.ClearEvents();
    f->Button6Click(nullptr);
    EXPECT_FALSE(f->Timer1->Enabled());
    EXPECT_EQ(Buttons(), "01100110");
    f->Button5Click(nullptr);
    EXPECT_EQ(learner.Requests(), (std::vector<Bytes>{{0x01, 0x98}, {0x01, 0x88}}));

    f->Button3Click(nullptr);
    // Closes the port behind the dialog's back. The next tick must stop the timer rather than go
    // on polling.
    MyComm.Close();
    f->Timer1Timer(nullptr);
    EXPECT_FALSE(f->Timer1->Enabled());
    EXPECT_EQ(Buttons(), "01100110");
}

TEST_F(IrLearnFormTest, SaveWritesTheCodeOnceUnderTheTypedName) {
    // The process id keeps runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("irlearn-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // These two results cover both code lengths, 230 and 614 bytes.
    for (int result : {1, 4}) {
        Learn(result);
        f->IRNameInput->SetText("空调 Power");
        // The answer has no extension; the file is expected as code1.IR or code4.IR.
        dialogs.AnswerFileDialog((dir / ("code" + std::to_string(result))).string().c_str());
        f->Button9Click(nullptr);
        // A successful save turns the button off, so the same code is not saved twice. The next
        // Learn turns it on again.
        EXPECT_FALSE(f->Button9->Enabled());
        EXPECT_EQ(f->CodeName, "空调 Power");
        const fs::path file = dir / ("code" + std::to_string(result) + ".IR");
        std::ifstream in(file, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const Bytes code = ExpectedCode(result);
        // Holds the file against the library's own builder; the layout itself is checked byte by
        // byte in IrLibraryFileTest.
        EXPECT_EQ(bytes, MakeIrLibraryFile("空调 Power", int(code.size()), code.data()));
        AnsiString name;
        uint32_t length = 0;
        ASSERT_TRUE(read_ir_library_file(file.string().c_str(), name, length));
        EXPECT_EQ(name, "空调 Power");
        EXPECT_EQ(length, code.size());
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());

    // Without a name nothing is asked or written (the box needs the dialog shown).
    f->Show();
    f->IRNameInput->SetText("");
    // The last save left it off. Turned on by hand, it must still be on afterwards, since nothing
    // was saved.
    f->Button9->SetEnabled(true);
    f->Button9Click(nullptr);
    f->Hide();
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "红外码名称空");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告");
    // Still the two dialogs from the loop, so the empty name was refused before any file was asked
    // for.
    EXPECT_EQ(dialogs.FileDialogs().size(), 2u);
    EXPECT_TRUE(f->Button9->Enabled());
    fs::remove_all(dir);
}

TEST_F(IrLearnFormTest, ModalLearningHandsBackCodeAndName) {
    // Accepting hands back the typed name and a valid code. Cancelling must leave the name given
    // to PrepareLearning and no valid code, although one was learned.
    struct Case {
        const char* what;
        bool accept;
        int valid;
        const char* name;
    } cases[] = {{"accept", true, 1, "新名字"}, {"cancel", false, 0, "电视"}};
    for (const Case& c : cases) {
        f->PrepareLearning("电视");
        // Registered before ShowModal, which does not return until the dialog closes; the lambda
        // plays the user in the meantime.
        dialogs.OnModal<TIRLearnForm>([&](TIRLearnForm* form) {
            user::Click(form->Button1);
            learner.SetResult(2);
            learner.SetNotReadyPolls(1);
            user::Click(form->Button3);
            form->Timer1Timer(nullptr);
            form->Timer1Timer(nullptr);
            form->IRNameInput->SetText("新名字");
            user::Click(c.accept ? form->Button7 : form->Button8);
        });
        f->ShowModal();
        // The dialog closes the port on both ways out.
        EXPECT_EQ(MyComm.State, 2) << c.what;
        EXPECT_FALSE(f->Visible()) << c.what;
        EXPECT_EQ(f->CodeValid, c.valid) << c.what;
        EXPECT_EQ(f->CodeName, c.name) << c.what;
        if (c.valid) {
            EXPECT_EQ(Held(614), ExpectedCode(2));
        }
    }
}

TEST_F(IrLearnFormTest, Screenshot) {
    Learn(1);
    f->Show();
    // Lets the window lay out and paint before it is grabbed.
    QCoreApplication::processEvents();
    QImage shot = f->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    std::set<QRgb> colours;
    // Every second pixel in both directions is enough to tell a drawn dialog from a blank one,
    // which would have a colour or two.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
    QDir dir(QStringLiteral(M63_BINARY_DIR "/screenshots/scripttool"));
    // Creates the folder itself along with missing parents; save does not create folders.
    dir.mkpath(QStringLiteral("."));
    EXPECT_TRUE(shot.save(dir.filePath(QStringLiteral("ir-learning.png"))));
    f->Hide();
}
} // namespace

// A choice as the list shows it opens its port; a port another program holds is said to
// be in use, one that is not there only that there is no port.
TEST_F(IrLearnFormTest, APortInUseIsSaidToBeInUse) {
    // The list text is the port name followed by its device path, so opening has to pick COM1 out
    // of it.
    f->ComboBox1->SetText(f->ComboBox1->Items()->Strings(0));
    // Share mode 0 asks for the port exclusively, which makes the dialog's own open fail while
    // this handle lives.
    HANDLE other = CreateFileA(learner.PortPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    f->Button1Click(nullptr);
    EXPECT_EQ(MyComm.State, 2);
    std::vector<std::string> lines = Prompt();
    ASSERT_GE(lines.size(), 2u);
    // Two lines are written for a port in use: the reason first, then the general one, so the
    // reason is second from the end.
    EXPECT_EQ(lines[lines.size() - 2],
              "串口 COM1 (" + learner.PortPath() + ") 正被其他程序使用，请先关闭那个程序");
    EXPECT_EQ(lines.back(), NoPort);
    CloseHandle(other);
    // The same choice opens once the handle is closed, so the earlier failure leaves nothing
    // behind.
    f->Button1Click(nullptr);
    EXPECT_EQ(MyComm.State, 0);
    EXPECT_EQ(LastPrompt(), "设备连接到 COM1");

    f->Button2Click(nullptr);
    const size_t before = Prompt().size();
    f->ComboBox1->SetText("COM5");
    f->Button1Click(nullptr);
    EXPECT_EQ(MyComm.State, 2);
    // Exactly one new line: a port that does not exist gets no "in use" message.
    EXPECT_EQ(Prompt().size(), before + 1);
    EXPECT_EQ(LastPrompt(), NoPort);
}
