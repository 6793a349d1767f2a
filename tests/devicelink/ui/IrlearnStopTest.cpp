// The learning window as a person uses it while the panel is slow or silent: the
// window answers meanwhile, every way out ends the wait at once and nothing more goes
// to the panel, and a request that gets no answer shows the link's box once.
#include "Irlearn.h"

#include "LinkFixture.h"
#include "LinkWindows.h"
#include "RealEvents.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace {

const QString LinkError = QStringLiteral("Communication Error !!!");
const QString Discard = QStringLiteral("已经修改了设置！，放弃吗？");

class IrlearnStopTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        Application->CreateForm(IRLearnForm);
    }
    void TearDown() override {
        delete IRLearnForm;
        SetLinkTimeScale(1);
        LinkTest::TearDown();
    }

    // What the code grid does for a new code.
    static void PrepareNew() {
        IRLearnForm->UpDown1->SetPosition(4);
        IRLearnForm->Edit2->SetText("4");
        IRLearnForm->IRPrompt->Clear();
        IRLearnForm->IRNameInput->SetText("");
        IRLearnForm->EditMode = 0;
    }

    // Shows the window modally, with what a person does inside it; returns once it closed.
    static void Open(const std::function<void(TIRLearnForm*)>& inside) {
        real::Later later([] { return IRLearnForm->Visible(); }, [&] { inside(IRLearnForm); },
                          60000);
        IRLearnForm->ShowModal();
        EXPECT_TRUE(later.Done());
    }

    real::Watchdog watchdog_{20000};
    real::BoxAnswers boxes_;
};

enum class Wait { LearnCommand, Poll, Test };
enum class Way { Stop, Cancel, Escape, CloseBox };

// Each way out while the reply of the learn command, of a poll or of the test is
// awaited: while learning 停 止 is enabled, and no button starts a second request; the
// way out ends the wait with no box (a learned code is a change: leaving asks first);
// nothing more goes to the panel, no poll follows; 停 止 leaves the window open and
// idle, the others close it and the link.
TEST_F(IrlearnStopTest, EveryWayOutEndsTheWaitAndSendsNothingMore) {
    // Reply windows of ten seconds: the reply is still awaited when the person acts.
    SetLinkTimeScale(10);
    const struct {
        Wait wait;
        Way way;
        const char* name;
    } cases[] = {
        {Wait::LearnCommand, Way::Stop, "learn command, 停 止"},
        {Wait::LearnCommand, Way::Cancel, "learn command, 取消"},
        {Wait::LearnCommand, Way::Escape, "learn command, Escape"},
        {Wait::LearnCommand, Way::CloseBox, "learn command, close box"},
        {Wait::Poll, Way::Stop, "poll, 停 止"},
        {Wait::Poll, Way::Cancel, "poll, 取消"},
        {Wait::Poll, Way::Escape, "poll, Escape"},
        {Wait::Poll, Way::CloseBox, "poll, close box"},
        {Wait::Test, Way::Cancel, "test, 取消"},
        {Wait::Test, Way::Escape, "test, Escape"},
        {Wait::Test, Way::CloseBox, "test, close box"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devices_.clear();
        devicesim::Device& device = StartDevice("device" + std::to_string(run++));
        // The reply awaited comes after the test: the learn command's, the first poll's,
        // or, after a poll that finds a code and its read, the test's.
        const bool learning = c.wait != Wait::Test;
        const size_t awaited = c.wait == Wait::LearnCommand ? 0 : learning ? 1 : 3;
        device.SetPollsBeforeCode(0);
        device.SetPipelined(true); // reads on while the reply waits
        device.DelayReply(awaited, 600000);
        PrepareNew();
        // Polls come soon after each other, so that one after the stop would be seen.
        IRLearnForm->Timer1->SetInterval(50);
        bool waiting = false;
        bool stopEnabled = false;
        bool startEnabled = true;
        size_t sent = 0;
        Open([&](TIRLearnForm* f) {
            real::Click(f->BitBtn1);
            if (!learning) {
                ASSERT_TRUE(real::WaitUntil([&] { return f->BitBtn3->Enabled(); }, 60000));
                real::Click(f->BitBtn3);
                boxes_.Answer(QStringLiteral("Yes"));
            }
            ASSERT_TRUE(real::WaitUntil([&] { return device.RequestCount() > awaited; }, 60000));
            waiting = f->RequestRunning();
            stopEnabled = f->BitBtn2->Enabled();
            startEnabled = f->BitBtn1->Enabled() || f->BitBtn3->Enabled();
            sent = device.RequestCount();
            switch (c.way) {
            case Way::Stop:
                real::Click(f->BitBtn2);
                break;
            case Way::Cancel:
                real::Click(f->BitBtn5);
                break;
            case Way::Escape:
                real::Key(Qt::Key_Escape);
                break;
            case Way::CloseBox:
                real::CloseBox(f->Widget());
                break;
            }
            EXPECT_TRUE(real::WaitUntil([&] { return !f->RequestRunning(); }, 60000));
            if (c.way == Way::Stop) {
                real::Process(200);
                EXPECT_TRUE(f->Visible());
                EXPECT_FALSE(f->Timer1->Enabled());
                EXPECT_TRUE(f->BitBtn1->Enabled());
                EXPECT_FALSE(f->BitBtn2->Enabled());
                EXPECT_FALSE(f->BitBtn3->Enabled());
                real::Key(Qt::Key_Escape);
            }
        });
        EXPECT_TRUE(waiting);
        EXPECT_EQ(stopEnabled, learning);
        EXPECT_FALSE(startEnabled);
        EXPECT_FALSE(IRLearnForm->Visible());
        EXPECT_FALSE(IRLearnForm->RequestRunning());
        EXPECT_FALSE(IRLearnForm->Timer1->Enabled());
        EXPECT_FALSE(PipesOpen());
        real::Process(200);
        EXPECT_EQ(device.RequestCount(), sent);
        EXPECT_EQ(boxes_.Texts(),
                  learning ? std::vector<QString>{} : std::vector<QString>{Discard});
        boxes_.Clear();
    }
}

// A name typed while the learn command's reply is awaited is in the box at once.
TEST_F(IrlearnStopTest, TypingWhileThePanelIsAwaitedArrives) {
    SetLinkTimeScale(10);
    devicesim::Device& device = StartDevice();
    device.SetPipelined(true);
    device.DelayReply(0, 600000);
    PrepareNew();
    std::string typed;
    bool waiting = false;
    Open([&](TIRLearnForm* f) {
        real::Click(f->BitBtn1);
        ASSERT_TRUE(real::WaitUntil([&] { return device.RequestCount() > 0; }, 60000));
        real::Click(f->IRNameInput);
        real::Type(QStringLiteral("TV"));
        typed = f->IRNameInput->Text().str();
        waiting = f->RequestRunning();
        // The name is a change: leaving asks first.
        boxes_.Answer(QStringLiteral("Yes"));
        real::Click(f->BitBtn5);
    });
    EXPECT_EQ(typed, "TV");
    EXPECT_TRUE(waiting);
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{Discard});
    EXPECT_FALSE(IRLearnForm->RequestRunning());
    EXPECT_EQ(device.RequestCount(), 1u);
}

// A panel that never answers: while the learn command waits the window says so and
// 停 止 is enabled; the link's box comes once for the learn command and once for the
// poll after it; 停 止 then sends nothing more.
TEST_F(IrlearnStopTest, AnUnansweredRequestShowsTheLinkErrorOnce) {
    const ScaledLink scaled(0.2); // 200 ms windows; the wait text after one
    devicesim::Device& device = StartDevice();
    device.SetSilent(true);
    PrepareNew();
    IRLearnForm->Timer1->SetInterval(500);
    boxes_.Answer(QStringLiteral("OK"));
    boxes_.Answer(QStringLiteral("OK"));
    bool waitShown = false;
    bool stopEnabled = false;
    size_t sent = 0;
    Open([&](TIRLearnForm* f) {
        real::Click(f->BitBtn1);
        waitShown = real::WaitUntil(
            [&] { return f->WaitLabel->Caption().str() == LinkWaitText && boxes_.Texts().empty(); },
            60000);
        stopEnabled = f->BitBtn2->Enabled();
        ASSERT_TRUE(real::WaitUntil([&] { return boxes_.Texts().size() == 2; }, 60000));
        sent = device.RequestCount();
        real::Click(f->BitBtn2);
        EXPECT_TRUE(real::WaitUntil([&] { return !f->RequestRunning(); }, 60000));
        EXPECT_EQ(f->WaitLabel->Caption().str(), "");
        real::Key(Qt::Key_Escape);
    });
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(stopEnabled);
    real::Process(200);
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>(2, LinkError));
    EXPECT_EQ(device.RequestCount(), sent);
}

} // namespace
