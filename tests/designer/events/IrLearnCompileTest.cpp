// IR learning from the simulated panel as a person does it: the key's dialog, the
// tab 控制码, 红外学习, 打开串口, a name, 确认; then F1 compiles the project.
#include "Buttonset.h"
#include "BatchCode.h"
#include "DeviceSim.h"
#include "EventsFixture.h"
#include "FileDialogs.h"
#include "Irlearn.h"
#include "KeyCodeRecords.h"
#include "SetupApi.h"
#include "UsbDevice.h"

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
class IrLearnCompile : public EventsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        setenv(win32::UsbRootVariable, root.path().toLocal8Bit().constData(), 1);
        device = std::make_unique<devicesim::Device>("device0", root.path().toStdString());
        ASSERT_TRUE(device->Start()) << device->Error();
        device->SetPollsBeforeCode(0);
        EventsFixture::SetUp();
        NewProjectWithPage();
        key = Add("MMNewKeyStoke", 40, 60);
        ASSERT_NE(key, nullptr);
    }
    void TearDown() override {
        EventsFixture::TearDown();
        CloseDevicePipes();
        device.reset();
        unsetenv(win32::UsbRootVariable);
    }

    static QString LastPrompt() {
        TStrings* lines = IRLearnForm->IRPrompt->Lines();
        return lines->Count() == 0 ? QString() : Shown(lines->Strings(lines->Count() - 1).c_str());
    }
    // Double-clicks the key; in its dialog opens the tab 控制码, switches the key id off
    // and learns a code named TV. A valid code is taken with 确认 in both dialogs; any other the
    // learning dialog's 取消 and the key's 取 消 give up (Yes to each question).
    void Learn() {
        real::Later inKey(
            [] { return ShownAndActive(ButtonForm); },
            [this] {
                auto* tabs = ButtonForm->PageControl1->Widget()->findChild<QTabBar*>();
                ASSERT_NE(tabs, nullptr);
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->tabText(i).remove('&') == QStringLiteral("控制码"))
                        real::Click(tabs, tabs->tabRect(i).center());
                ASSERT_TRUE(
                    real::WaitUntil([] { return ButtonForm->BitBtn6->Widget()->isVisible(); }));
                // A new key sends its key id: codes are added once that is switched off.
                if (ButtonForm->CheckBox1->Checked())
                    real::Click(ButtonForm->CheckBox1);
                ASSERT_TRUE(real::WaitUntil([] { return ButtonForm->BitBtn6->Enabled(); }));
                real::Later inLearn([] { return ShownAndActive(IRLearnForm); },
                                    [this] {
                                        if (acceptByEnter) {
                                            LearnAndPressEnter();
                                            return;
                                        }
                                        real::Click(IRLearnForm->BitBtn1);
                                        // The panel is polled every two seconds.
                                        real::WaitUntil(
                                            [] { return IRLearnForm->BitBtn3->Enabled(); }, 5000);
                                        prompt = LastPrompt();
                                        real::Click(IRLearnForm->IRNameInput);
                                        real::Type(QStringLiteral("TV"));
                                        acceptable = IRLearnForm->BitBtn4->Enabled();
                                        if (IRLearnForm->BitBtn4->Enabled()) {
                                            real::Click(IRLearnForm->BitBtn4);
                                        } else {
                                            boxes.Answer(QStringLiteral("是"));
                                            real::Click(IRLearnForm->BitBtn5);
                                        }
                                    });
                real::Click(ButtonForm->BitBtn6);
                EXPECT_TRUE(inLearn.Done());
                if (!learned())
                    boxes.Answer(QStringLiteral("是"));
                real::Click(learned() ? ButtonForm->BitBtn1 : ButtonForm->BitBtn2);
            });
        DoubleClickPage(key->Left + key->Width / 2, key->Top + key->Height / 2);
        real::Process(50);
        EXPECT_TRUE(inKey.Done());
    }
    // A person names the code, starts learning with a click, and once the code is
    // in takes it with Enter (确认 is the default button).
    void LearnAndPressEnter() {
        real::Click(IRLearnForm->IRNameInput);
        real::Type(QStringLiteral("TV"));
        real::Click(IRLearnForm->BitBtn1);
        real::WaitUntil([] { return IRLearnForm->BitBtn3->Enabled(); }, 5000);
        prompt = LastPrompt();
        acceptable = IRLearnForm->BitBtn4->Enabled();
        real::Key(Qt::Key_Return);
        if (IRLearnForm->Visible()) {
            ADD_FAILURE() << "Enter left the dialog open";
            boxes.Answer(QStringLiteral("是"));
            real::Click(IRLearnForm->BitBtn5);
        }
    }
    bool learned() const { return prompt == QStringLiteral("红外码有效"); }
    // The key's code rows of the learned kind.
    int LearnedRows() {
        int rows = 0;
        for (int i = 0; key->BatchCode != nullptr && i < key->BatchCode->Count; ++i)
            rows += key->BatchCode->Entries[i].Kind == bcLearnedIR ? 1 : 0;
        return rows;
    }

    QTemporaryDir root;
    QTemporaryDir folder;
    std::unique_ptr<devicesim::Device> device;
    Object* key = nullptr;
    QString prompt;
    bool acceptable = false;
    bool acceptByEnter = false;
};

// What the simulated panel learns by default goes into the download image whole.
TEST_F(IrLearnCompile, TheSimulatorsCodeIsLearnedAndCompiled) {
    Learn();
    EXPECT_EQ(prompt, QStringLiteral("红外码有效"));
    EXPECT_TRUE(acceptable);
    ASSERT_EQ(LearnedRows(), 1);

    const QString image = QDir(folder.path()).filePath(QStringLiteral("panel.XJP"));
    real::Later save(FileDialogReady, [image] { AcceptFileDialog(image); });
    real::Key(Qt::Key_F1);
    real::Process(50);
    ASSERT_TRUE(save.Done()) << "F1 opens the dialog";
    EXPECT_TRUE(QFile::exists(image));
    EXPECT_TRUE(CodeRefusals().empty());
    EXPECT_TRUE(boxes.Texts().empty()) << "no code was left out";
}

// The learning button is off while the panel learns: the focus it had goes to no
// other button, so Enter afterwards takes the code.
TEST_F(IrLearnCompile, EnterAfterLearningTakesTheCode) {
    acceptByEnter = true;
    Learn();
    EXPECT_EQ(prompt, QStringLiteral("红外码有效"));
    EXPECT_TRUE(acceptable);
    EXPECT_EQ(LearnedRows(), 1);
    EXPECT_TRUE(boxes.Texts().empty());
}

// A code the image writer refuses is not called valid and cannot be taken.
TEST_F(IrLearnCompile, ACodeTheImageCannotCarryIsRefusedWhenLearned) {
    std::vector<uint8_t> code(devicesim::Device::IrCodeSize);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>(i);
    device->SetIrCode(code);
    Learn();
    EXPECT_EQ(prompt, QStringLiteral("无有效的红外码"));
    EXPECT_FALSE(acceptable);
    EXPECT_EQ(LearnedRows(), 0);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>(2, QStringLiteral("已经修改了设置！，放弃吗？")));
}
} // namespace
