// IR learning against the simulated device, the timer's ticks driven by hand.
#include "Irlearn.h"

#include "LinkFixture.h"
#include "MainThread.h"

#include <QPixmap>
#include <QWidget>
#include <chrono>
#include <filesystem>

namespace {

using Bytes = std::vector<uint8_t>;

// What the simulated panel learns by default: a code the image writer takes.
Bytes Code() {
    return devicesim::DefaultIrCode();
}

class IrlearnTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        Application->CreateForm(IRLearnForm);
        form_ = IRLearnForm;
        device_ = &StartDevice();
        device_->SetIrCode(Code());
        device_->SetPollsBeforeCode(1);
    }
    void TearDown() override {
        delete IRLearnForm;
        LinkTest::TearDown();
    }

    // What the code grid does for a new code and for an existing one.
    void PrepareNew() {
        form_->UpDown1->SetPosition(4);
        form_->Edit2->SetText("4");
        form_->IRPrompt->Clear();
        form_->IRNameInput->SetText("");
        form_->EditMode = 0;
    }
    void PrepareEdit(const AnsiString& name, const AnsiString& code) {
        int count = std::stoi(code.str().substr(4, 2), nullptr, 16);
        form_->UpDown1->SetPosition(count);
        form_->Edit2->SetText(IntToStr(count));
        form_->IRPrompt->SetText("已定义红外码!");
        form_->IRNameInput->SetText(name);
        form_->CodeText = code;
        form_->EditMode = 1;
    }

    int Show(std::function<void(TIRLearnForm*)> script) {
        dialogs_.OnModal<TIRLearnForm>(std::move(script));
        return form_->ShowModal();
    }

    // Serves the window's request on the GUI thread's side until it is over.
    static void Finish(TIRLearnForm* f) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (f->RequestRunning() && std::chrono::steady_clock::now() < end)
            vcl::CheckSynchronize(2);
        ASSERT_FALSE(f->RequestRunning());
    }
    static void Tick(TIRLearnForm* f) {
        f->Timer1Timer(f->Timer1);
        Finish(f);
    }

    // Start, one poll without a code, one with it.
    void Learn(TIRLearnForm* f) {
        user::Click(f->BitBtn1);
        Finish(f);
        Tick(f);
        Tick(f);
    }

    std::string LastPrompt() const {
        TStrings* lines = form_->IRPrompt->Lines();
        return lines->Count() == 0 ? std::string() : lines->Strings(lines->Count() - 1).str();
    }

    static std::string Expected(int count) {
        Bytes record = {0xE8, 0x00, static_cast<uint8_t>(count), 0xFF, 0xE0, 0, 1, 2, 3, 4};
        Bytes code = Code();
        record.insert(record.end(), code.begin(), code.end());
        return HexText(record.data(), static_cast<int>(record.size())).str();
    }

    ScriptedDialogs dialogs_;
    TIRLearnForm* form_ = nullptr;
    devicesim::Device* device_ = nullptr;
};

} // namespace

TEST(LearnedCode, RecordAndTextBytes) {
    uint8_t record[LearnedCodeSize];
    Bytes code = Code();
    FillLearnedCode(record, 7, code.data());
    Bytes head(record, record + 10);
    EXPECT_EQ(head, (Bytes{232, 0, 7, 0xFF, 0xE0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(Bytes(record + 10, record + LearnedCodeSize), code);
    AnsiString text = HexText(record, LearnedCodeSize);
    ASSERT_EQ(text.Length(), 468);
    EXPECT_EQ(text.str().substr(0, 24), "E80007FFE00001020304FFFE");
    struct Case {
        const char* text;
        int count;
    } cases[] = {{"1", 1}, {"15", 15}, {"4", 4},   {"0", 0}, {"16", 0},
                 {"", 0},  {"%", 0},   {"1.5", 0}, {"'", 0}, {"007", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RepeatCountOf(c.text), c.count) << c.text;
}

TEST_F(IrlearnTest, LearningANewCode) {
    PrepareNew();
    int result = Show([&](TIRLearnForm* f) {
        EXPECT_EQ(f->Caption(), "红外码学习");
        EXPECT_FALSE(f->BitBtn4->Enabled());
        f->IRNameInput->SetText("TV");
        user::Click(f->BitBtn1);
        Finish(f);
        EXPECT_EQ(device_->Requests().back(), (Bytes{0x01, 0x40}));
        EXPECT_TRUE(f->Timer1->Enabled());
        EXPECT_EQ(f->Timer1->Interval(), 2000u);
        EXPECT_FALSE(f->BitBtn1->Enabled());
        EXPECT_TRUE(f->BitBtn2->Enabled());
        EXPECT_FALSE(f->BitBtn3->Enabled());
        std::filesystem::create_directories(SCREENSHOT_DIR);
        EXPECT_TRUE(f->Widget()->grab().save(SCREENSHOT_DIR "/ir-learning.png"));

        // Not ready yet: nothing changes.
        Tick(f);
        EXPECT_EQ(device_->Requests().back(), (Bytes{0x01, 0x60}));
        EXPECT_EQ(f->CodeValid, 0);
        EXPECT_TRUE(f->CodeText.IsEmpty());
        EXPECT_TRUE(f->Timer1->Enabled());
        EXPECT_FALSE(f->BitBtn4->Enabled());

        Tick(f);
        const std::vector<Bytes> requests = device_->Requests();
        EXPECT_EQ(requests[requests.size() - 2], (Bytes{0x01, 0x60}));
        EXPECT_EQ(requests.back(), (Bytes{0x01, 0x50}));
        EXPECT_EQ(f->CodeText.str(), Expected(4));
        EXPECT_EQ(f->CodeText.str().substr(0, 20), "E80004FFE00001020304");
        EXPECT_EQ(LastPrompt(), "红外码有效");
        EXPECT_FALSE(f->Timer1->Enabled());
        EXPECT_TRUE(f->BitBtn1->Enabled());
        EXPECT_TRUE(f->BitBtn3->Enabled());
        EXPECT_FALSE(f->BitBtn2->Enabled());
        EXPECT_TRUE(f->BitBtn4->Enabled());

        user::Click(f->BitBtn3);
        Finish(f);
        EXPECT_EQ(device_->TestCount(), 1);
        user::Click(f->BitBtn4);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(form_->IRNameInput->Text(), "TV");
    EXPECT_FALSE(PipesOpen());
    // After the dialog closed no tick reaches the device.
    size_t before = device_->RequestCount();
    form_->Timer1Timer(form_->Timer1);
    EXPECT_EQ(device_->RequestCount(), before);
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(IrlearnTest, AcceptResults) {
    const AnsiString existing = AnsiString(Expected(3));
    struct Case {
        const char* name;
        bool edit;
        std::function<void(TIRLearnForm*)> steps;
        int result;
        const char* box; // the refusal before the dialog is cancelled
        std::string code;
    } cases[] = {
        {"new code without a name", false, [&](TIRLearnForm* f) { Learn(f); }, 2, "必须输入名称!",
         ""},
        {"a name without a code", false, [&](TIRLearnForm* f) { f->IRNameInput->SetText("TV"); }, 2,
         "无有效的红外码", ""},
        {"edit unchanged", true, [&](TIRLearnForm*) {}, 2, nullptr, existing.str()},
        {"edit with a new count", true, [&](TIRLearnForm* f) { f->UpDown1->ClickButton(btNext); },
         1, nullptr, existing.str().substr(0, 4) + "04" + existing.str().substr(6)},
        {"edit re-learned", true, [&](TIRLearnForm* f) { Learn(f); }, 1, nullptr, Expected(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.Clear();
        if (c.edit)
            PrepareEdit("TV", existing);
        else
            PrepareNew();
        int result = Show([&](TIRLearnForm* f) {
            c.steps(f);
            // Accept is disabled without a name or a code; its handler still refuses.
            EXPECT_EQ(f->BitBtn4->Enabled(), c.box == nullptr);
            f->BitBtn4Click(f->BitBtn4);
            if (c.box != nullptr) {
                ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
                EXPECT_EQ(dialogs_.MessageBoxes()[0].Text, c.box);
                EXPECT_EQ(dialogs_.MessageBoxes()[0].Caption, "系统警告");
                EXPECT_EQ(f->ModalResult(), mrNone);
                dialogs_.AnswerMessageBox(IDYES); // give up the changes
                user::Click(f->BitBtn5);
            }
        });
        EXPECT_EQ(result, c.result);
        if (!c.code.empty())
            EXPECT_EQ(form_->CodeText.str(), c.code);
    }
}

// A code the download image cannot carry is not valid: the prompt says so and
// accept refuses it.
TEST_F(IrlearnTest, ACodeTheImageRefusesIsNotValid) {
    auto refused = [](std::function<void(Bytes&)> spoil) {
        Bytes code = Code();
        spoil(code);
        return code;
    };
    const std::pair<const char*, Bytes> cases[] = {
        {"the bytes 0, 1, 2 ...", refused([](Bytes& c) {
             for (size_t i = 0; i < c.size(); ++i)
                 c[i] = static_cast<uint8_t>(i);
         })},
        {"no marker word", refused([](Bytes& c) { c[1] = 0xFD; })},
        {"no timing pair", refused([](Bytes& c) { c[2] = c[3] = 0xFF; })},
        {"more symbols than the symbol area holds", refused([](Bytes& c) {
             c[12] = c[18] = 0x00;
             c[13] = c[19] = 200; // the symbol counts of both parts
         })},
    };
    for (const auto& [name, code] : cases) {
        SCOPED_TRACE(name);
        dialogs_.Clear();
        device_->SetIrCode(code);
        PrepareNew();
        Show([&](TIRLearnForm* f) {
            f->IRNameInput->SetText("TV");
            Learn(f);
            EXPECT_FALSE(f->CodeText.IsEmpty());
            EXPECT_EQ(f->CodeValid, 0);
            EXPECT_EQ(LastPrompt(), "无有效的红外码");
            EXPECT_FALSE(f->BitBtn4->Enabled());
            f->BitBtn4Click(f->BitBtn4);
            ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
            EXPECT_EQ(dialogs_.MessageBoxes()[0].Text, "无有效的红外码");
            EXPECT_EQ(f->ModalResult(), mrNone);
            dialogs_.AnswerMessageBox(IDYES);
            user::Click(f->BitBtn5);
        });
    }
}

// Start again after a code was learned: the code is gone and accept is refused.
TEST_F(IrlearnTest, StartingAgainDisablesAccept) {
    PrepareNew();
    Show([&](TIRLearnForm* f) {
        f->IRNameInput->SetText("TV");
        Learn(f);
        EXPECT_TRUE(f->BitBtn4->Enabled());
        user::Click(f->BitBtn1);
        Finish(f);
        EXPECT_EQ(f->CodeValid, 0);
        EXPECT_FALSE(f->BitBtn4->Enabled());
        f->BitBtn4Click(f);
        EXPECT_EQ(dialogs_.MessageBoxes().back().Text, "无有效的红外码");
        dialogs_.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn5);
    });
}

// Stop, cancel, hiding and the close question end the polling.
TEST_F(IrlearnTest, EveryWayOutStopsTheTimer) {
    const std::vector<std::pair<const char*, std::function<void(TIRLearnForm*)>>> ways = {
        {"stop", [](TIRLearnForm* f) { user::Click(f->BitBtn2); }},
        {"cancel", [](TIRLearnForm* f) { user::Click(f->BitBtn5); }},
        {"close box", [](TIRLearnForm*) {}},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        PrepareNew();
        Show([&](TIRLearnForm* f) {
            user::Click(f->BitBtn1);
            Finish(f);
            ASSERT_TRUE(f->Timer1->Enabled());
            way(f);
            if (std::string(name) == "stop") {
                EXPECT_FALSE(f->Timer1->Enabled());
                user::Click(f->BitBtn5);
            }
        });
        EXPECT_FALSE(form_->Timer1->Enabled());
        EXPECT_FALSE(PipesOpen());
    }
}

// The window deleted while it waits for the panel (the program ends): the request is
// stopped first, nothing more goes out and no box comes.
TEST_F(IrlearnTest, DeletingTheWindowWhileItWaitsStopsTheRequest) {
    const ScaledLink scaled(10); // the reply is still awaited at the delete
    device_->SetPipelined(true);
    device_->DelayReply(0, 600000);
    user::Click(form_->BitBtn1);
    ASSERT_TRUE(device_->WaitForRequests(1, 60000));
    EXPECT_TRUE(form_->RequestRunning());
    const size_t sent = device_->RequestCount();
    delete IRLearnForm;
    form_ = nullptr;
    for (int i = 0; i < 100; ++i)
        vcl::CheckSynchronize(2);
    EXPECT_EQ(device_->RequestCount(), sent);
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(IrlearnTest, RepeatCountTyping) {
    struct Case {
        const char* text;
        char key;
        bool taken;
    } cases[] = {{"", '5', true},  {"1", '5', true},  {"1", '6', false}, {"2", '0', false},
                 {"", '%', false}, {"", '\'', false}, {"", '.', false},  {"", 'a', false},
                 {"1", 8, true},   {"1", 13, true}};
    for (const Case& c : cases) {
        form_->Edit2->SetText(c.text);
        form_->Edit2->SetSelStart(static_cast<int>(std::string(c.text).size()));
        char key = c.key;
        form_->Edit2KeyPress(form_->Edit2, key);
        EXPECT_EQ(key != 0, c.taken) << c.text << " + " << int(c.key);
    }
    // An empty box gives the count 4 when a code is built, and when it is left.
    form_->Edit2->SetText("");
    form_->Edit2Exit(form_->Edit2);
    EXPECT_EQ(form_->Edit2->Text(), "4");
    EXPECT_EQ(form_->UpDown1->Position(), 4);
}

// The poll's reply and the learned code come after their time-outs: each is waited
// out (a hello asking after the device meanwhile), the line re-synchronised with a
// hello and the request sent again, so the code is the device's and never a poll's
// reply read as part of it.
TEST_F(IrlearnTest, LatePollAndReadRepliesAreWaitedOut) {
    constexpr double Scale = 0.2; // 200 ms windows
    SetLinkTimeScale(Scale);
    device_->SetTimeScale(Scale);
    // Requests: 0x40, the first poll, the poll that finds the code (late), the hello
    // answered after it, that poll again, the read (late), two hellos (the first
    // answered after two windows), the read again.
    device_->DelayReply(2, 1500);
    device_->DelayReply(5, 2500);
    PrepareNew();
    Show([&](TIRLearnForm* f) {
        f->IRNameInput->SetText("TV");
        Learn(f);
        EXPECT_EQ(f->CodeText.str(), Expected(4));
        EXPECT_EQ(LastPrompt(), "红外码有效");
        user::Click(f->BitBtn4);
    });
    SetLinkTimeScale(1);
    const Bytes poll = {0x01, 0x60};
    const Bytes read = {0x01, 0x50};
    const Bytes& hello = HelloRequest;
    EXPECT_EQ(
        device_->Requests(),
        (std::vector<Bytes>{{0x01, 0x40}, poll, poll, hello, poll, read, hello, hello, read}));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}
