// Transact against the simulated device and its faults.
#include "LinkFixture.h"
#include "Hooks.h"
#include "MainThread.h"

#include <atomic>
#include <chrono>
#include <thread>

using devicesim::Fault;

namespace {

class TransactTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        device_ = &StartDevice();
        OpenPipes();
    }

    void ExpectOneErrorBox() {
        ASSERT_EQ(dialogs_.MessageBoxes().size(), 1u);
        EXPECT_STREQ(dialogs_.MessageBoxes()[0].Text.c_str(), "Communication Error !!!");
        EXPECT_STREQ(dialogs_.MessageBoxes()[0].Caption.c_str(), "Message Box");
        EXPECT_EQ(dialogs_.MessageBoxes()[0].Flags, MB_OK);
    }

    ScriptedDialogs dialogs_;
    devicesim::Device* device_ = nullptr;
};

} // namespace

TEST_F(TransactTest, HelloIsAnsweredOnTheFirstTry) {
    ASSERT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    EXPECT_EQ(Reply(7), devicesim::MakeFrame({0x00, 0x07, 0x00}));
    EXPECT_EQ(MyComm.ReplyBuffer[2], 0x00);
    EXPECT_EQ(MyComm.ReplyBuffer[3], 0x07);
    EXPECT_EQ(device_->Requests(), std::vector<std::vector<uint8_t>>{HelloRequest});
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

std::vector<std::vector<uint8_t>> RequestsFrom(const devicesim::Device& device, size_t first) {
    const std::vector<std::vector<uint8_t>> all = device.Requests();
    return {all.begin() + static_cast<long>(std::min(first, all.size())), all.end()};
}

// One spoiled or lost reply then a good one: a hello marks where the old replies end,
// then the request goes out again and succeeds; a lost reply costs its one window.
TEST_F(TransactTest, RecoversFromOneSpoiledReply) {
    using Requests = std::vector<std::vector<uint8_t>>;
    const Requests resent = {QueryRequest, HelloRequest, QueryRequest};
    for (Fault fault : {Fault::CorruptCrc, Fault::Drop, Fault::Truncate, Fault::LongerFrame,
                        Fault::ShorterFrame, Fault::Twice}) {
        SCOPED_TRACE(static_cast<int>(fault));
        size_t before = device_->RequestCount();
        device_->QueueFault(fault);
        ASSERT_TRUE(Transact(QueryRequest, 6, ShortTimeout));
        EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x00, 0x00}));
        if (fault != Fault::Twice)
            EXPECT_EQ(RequestsFrom(*device_, before), resent);
        // Whatever the spoiled reply left in the pipe does not reach the next exchange.
        before = device_->RequestCount();
        ASSERT_TRUE(Transact(EndRequest, 6, ShortTimeout));
        EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x10, 0x00}));
        EXPECT_EQ(RequestsFrom(*device_, before).back(), EndRequest);
    }
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// A lost reply and then a lost reply to the hello after it: the third try's hello is
// answered, so a device that is there is not given up.
TEST_F(TransactTest, ALostReplyAndALostHelloReplyStillSucceed) {
    device_->QueueFault(Fault::Drop, 2);
    ASSERT_TRUE(Transact(QueryRequest, 6, ShortTimeout));
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x00, 0x00}));
    EXPECT_EQ(device_->Requests(), (std::vector<std::vector<uint8_t>>{QueryRequest, HelloRequest,
                                                                      HelloRequest, QueryRequest}));
    EXPECT_EQ(LastLinkFault(), LinkFault::None);
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// The second spoiled reply is the hello's: that try's re-synchronisation fails, the
// third one succeeds and the request goes out again.
TEST_F(TransactTest, TwoCorruptRepliesThenAGoodOneSucceedOnTheThirdTry) {
    device_->QueueFault(Fault::CorruptCrc, 2);
    ASSERT_TRUE(Transact(EndRequest, 6, ShortTimeout));
    EXPECT_EQ(device_->Requests(), (std::vector<std::vector<uint8_t>>{EndRequest, HelloRequest,
                                                                      HelloRequest, EndRequest}));
    EXPECT_EQ(device_->EndCount(), 2); // a lost reply means the device saw the request again
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x10, 0x00}));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// Every reply spoiled, the hellos' too: the device answers but never well, so the
// line is too noisy after the tries and hellos one exchange may take.
TEST_F(TransactTest, ThreeFailuresGiveFalseAndOneErrorBox) {
    const ScaledLink scaled(0.5); // every try fails: half the waits
    device_->QueueFault(Fault::CorruptCrc, 10);
    EXPECT_FALSE(Transact(QueryRequest, 6, ShortTimeout));
    EXPECT_EQ(device_->Requests(),
              (std::vector<std::vector<uint8_t>>{QueryRequest, HelloRequest, HelloRequest,
                                                 HelloRequest, HelloRequest, HelloRequest}));
    EXPECT_EQ(LastLinkFault(), LinkFault::Noisy);
    ExpectOneErrorBox();
}

// Neither the request nor the hellos of the two tries after it are answered: the
// device has stopped answering, after the three tries.
TEST_F(TransactTest, SilentDeviceIsGivenUpAfterThreeTries) {
    const ScaledLink scaled(0.5); // every try fails: half the waits
    device_->SetSilent(true);
    EXPECT_FALSE(Transact(QueryRequest, 6, ShortTimeout));
    EXPECT_TRUE(device_->WaitForRequests(3, LongTimeout));
    EXPECT_EQ(device_->Requests(),
              (std::vector<std::vector<uint8_t>>{QueryRequest, HelloRequest, HelloRequest}));
    EXPECT_EQ(LastLinkFault(), LinkFault::Silent);
    ExpectOneErrorBox();
}

// A device whose folder and pipes vanish while its reply is awaited: the exchange
// ends though it would wait for ever, and no other try follows.
TEST_F(TransactTest, AGoneDeviceEndsAnExchangeWithoutATimeOut) {
    device_->SetSilent(true);
    std::thread remover([this] {
        device_->WaitForRequests(1, LongTimeout);
        devices_.clear();
    });
    EXPECT_FALSE(Transact(QueryRequest, 6, INFINITE));
    remover.join();
    EXPECT_EQ(LastLinkFault(), LinkFault::Gone);
    ExpectOneErrorBox();
    // Pipes opened anew reach a device again.
    device_ = &StartDevice("device1");
    OpenPipes();
    dialogs_.Clear();
    EXPECT_TRUE(Transact(HelloRequest, 7, ShortTimeout));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// A good frame of another length than the request expects fails, even when the
// reply buffer still holds the end of an older, longer reply.
TEST_F(TransactTest, ReplyOfTheWrongLengthFailsEveryTry) {
    ASSERT_TRUE(Transact(HelloRequest, 7, LongTimeout)); // leaves 0xAA at ReplyBuffer[6]
    const ScaledLink scaled(0.5);                        // every try fails: half the waits
    device_->QueueFault(Fault::LongerFrame, 6);          // the request and five hellos
    EXPECT_FALSE(Transact(QueryRequest, 6, ShortTimeout));
    ExpectOneErrorBox();
    dialogs_.Clear();

    // 55 02 00 07 crc AA read as a hello reply: bytes 2 and 3 would pass the caller's test.
    device_->QueueFault(Fault::ShorterFrame, 6);
    EXPECT_FALSE(Transact(HelloRequest, 7, ShortTimeout));
    ExpectOneErrorBox();
    dialogs_.Clear();

    ASSERT_TRUE(Transact(QueryRequest, 6, ShortTimeout));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(TransactTest, DelayedReplyWithinTheTimeOutIsTaken) {
    device_->SetReplyDelay(30);
    ASSERT_TRUE(Transact(QueryRequest, 6, LongTimeout));
    EXPECT_EQ(device_->RequestCount(), 1u);
}

TEST_F(TransactTest, UnknownCommandIsNotAnswered) {
    const ScaledLink scaled(0.5); // every try fails: half the waits
    const std::vector<uint8_t> request = {0x01, 0x33};
    EXPECT_FALSE(Transact(request, 6, ShortTimeout));
    ExpectOneErrorBox();
}

TEST_F(TransactTest, ClosedPipesFailAtOnceWithOneBox) {
    CloseDevicePipes();
    EXPECT_FALSE(Transact(HelloRequest, 7, LongTimeout));
    EXPECT_EQ(LastLinkFault(), LinkFault::Gone);
    ExpectOneErrorBox();
    EXPECT_EQ(device_->RequestCount(), 0u);
}

TEST_F(TransactTest, ReplyLongerThanTheReplyBufferIsRefused) {
    EXPECT_FALSE(Transact(QueryRequest, ZRComm::ReplyBufferSize + 1, ShortTimeout));
    ExpectOneErrorBox();
}

// The error box of a worker's exchange is shown on the GUI thread while the worker waits.
TEST_F(TransactTest, ErrorBoxOfAWorkerIsShownOnTheGuiThread) {
    const ScaledLink scaled(0.5); // every try fails: half the waits
    device_->SetSilent(true);
    std::thread::id boxThread;
    int boxes = 0;
    vcl::MessageBoxHook scripted =
        vcl::SetMessageBoxHook([&](const AnsiString& text, const AnsiString& caption, int) {
            boxThread = std::this_thread::get_id();
            ++boxes;
            EXPECT_STREQ(text.c_str(), "Communication Error !!!");
            EXPECT_STREQ(caption.c_str(), "Message Box");
            return IDOK;
        });
    std::atomic<bool> done{false};
    bool result = true;
    std::thread worker([&] {
        result = Transact(HelloRequest, 7, ShortTimeout);
        done = true;
    });
    while (!done) {
        vcl::CheckSynchronize();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    vcl::SetMessageBoxHook(std::move(scripted));
    EXPECT_FALSE(result);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(boxThread, std::this_thread::get_id());
}

// Every reply comes after its try timed out, the hellos' too: the tries fail, and
// the next exchange still gets its own reply, not a late query reply of its length.
TEST_F(TransactTest, ALateReplyIsNeverTakenForTheNextRequest) {
    device_->SetReplyDelay(ShortTimeout + 150);
    EXPECT_FALSE(Transact(QueryRequest, 6, ShortTimeout));
    const std::vector<std::vector<uint8_t>> requests = device_->Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0], QueryRequest);
    EXPECT_EQ(requests[1], HelloRequest);
    ExpectOneErrorBox();
    device_->SetReplyDelay(0);
    ASSERT_TRUE(Transact(EndRequest, 6, ShortTimeout));
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x10, 0x00}));
    EXPECT_EQ(device_->Requests().back(), EndRequest);
}

// A reply later than its window: the hello sent at once is answered after it, and
// marks where it ends. One later than the three tries' windows is not waited for.
TEST_F(TransactTest, AReplyLaterThanItsWindowEndsBeforeTheHellosReply) {
    using Requests = std::vector<std::vector<uint8_t>>;
    const struct {
        unsigned delay;
        Requests requests; // empty: the exchange fails
    } cases[] = {
        {ShortTimeout * 3 / 2, {QueryRequest, HelloRequest, QueryRequest}},
        {ShortTimeout * 5 / 2, {QueryRequest, HelloRequest, HelloRequest, QueryRequest}},
        {ShortTimeout * 7 / 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        const size_t before = device_->RequestCount();
        device_->DelayReply(before, c.delay);
        EXPECT_EQ(Transact(QueryRequest, 6, ShortTimeout), !c.requests.empty());
        if (!c.requests.empty()) {
            EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x00, 0x00}));
            EXPECT_EQ(RequestsFrom(*device_, before), c.requests);
        } else {
            EXPECT_EQ(LastLinkFault(), LinkFault::Silent);
            ExpectOneErrorBox();
        }
        ASSERT_TRUE(Transact(EndRequest, 6, ShortTimeout));
        EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x10, 0x00}));
    }
}

// A reply that came twice: the copy waiting before the next request is not its reply.
TEST_F(TransactTest, StrayBytesBeforeARequestAreNeverTakenForItsReply) {
    device_->QueueFault(Fault::Twice);
    ASSERT_TRUE(Transact(QueryRequest, 6, ShortTimeout));
    ASSERT_TRUE(Transact(EndRequest, 6, ShortTimeout));
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x10, 0x00}));
    EXPECT_EQ(device_->Requests(),
              (std::vector<std::vector<uint8_t>>{QueryRequest, HelloRequest, EndRequest}));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// A frame the caller's check refuses fails the try: the request goes out again after
// a hello, and the frame that only the hello gets is known as such.
TEST_F(TransactTest, AFrameThatIsAnotherRequestsReplyFailsTheTry) {
    const std::vector<uint8_t> poll = {0x01, 0x60};
    device_->QueueUnaskedReply({0x00, 0x07, 0x01});
    ASSERT_TRUE(Transact(poll, 7, ShortTimeout, [](const uint8_t* r) { return !IsHelloReply(r); }));
    EXPECT_EQ(Reply(7), devicesim::MakeFrame({0x60, 0x00, 0x00}));
    EXPECT_EQ(device_->Requests(), (std::vector<std::vector<uint8_t>>{poll, HelloRequest, poll}));
    EXPECT_TRUE(IsHelloReply(devicesim::MakeFrame({0x00, 0x07, 0x09}).data()));
    for (const std::vector<uint8_t>& other :
         {devicesim::MakeFrame({0x01, 0x07, 0x00}), devicesim::MakeFrame({0x60, 0x00, 0x01}),
          devicesim::MakeFrame({0x00, 0x07, 0x00, 0x00})})
        EXPECT_FALSE(IsHelloReply(other.data()));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// The barrier hello: clean only when its reply is the first frame to come.
TEST_F(TransactTest, ABarrierIsCleanOnlyWhenTheHellosReplyComesFirstAndAlone) {
    EXPECT_EQ(ConfirmLine(ShortTimeout), LineCheck::Clean);
    const unsigned before = LinkDoubts();
    device_->UnaskedBeforeReply(device_->RequestCount(), {0x08, 0x00});
    EXPECT_EQ(ConfirmLine(ShortTimeout), LineCheck::Doubtful);
    EXPECT_GT(LinkDoubts(), before);
    EXPECT_EQ(ConfirmLine(ShortTimeout), LineCheck::Clean);
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
    const ScaledLink scaled(0.5);
    device_->SetSilent(true);
    EXPECT_EQ(ConfirmLine(ShortTimeout), LineCheck::Failed);
    ExpectOneErrorBox();
}

// The calling thread's hook hears when an exchange waits past its first window, and
// that the wait is over before the link's error box.
TEST_F(TransactTest, TheWaitHookHearsOfAWaitPastTheFirstWindow) {
    std::vector<std::string> events;
    const LinkWaitHook previous =
        SetLinkWaitHook([&](bool waiting) { events.push_back(waiting ? "wait" : "done"); });
    vcl::MessageBoxHook scripted =
        vcl::SetMessageBoxHook([&](const AnsiString& text, const AnsiString&, int) {
            events.push_back(text.str());
            return IDOK;
        });
    ASSERT_TRUE(Transact(QueryRequest, 6, ShortTimeout));
    EXPECT_TRUE(events.empty());
    device_->QueueFault(Fault::Drop);
    ASSERT_TRUE(Transact(QueryRequest, 6, ShortTimeout));
    EXPECT_EQ(events, (std::vector<std::string>{"wait", "done"}));
    events.clear();
    {
        const ScaledLink scaled(0.5);
        device_->SetSilent(true);
        EXPECT_FALSE(Transact(QueryRequest, 6, ShortTimeout));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"wait", "done", "Communication Error !!!"}));
    vcl::SetMessageBoxHook(std::move(scripted));
    SetLinkWaitHook(previous);
}

// A reply that takes longer than the notice is waited for aloud, though it comes well
// within its window; one that comes sooner is not.
TEST_F(TransactTest, TheWaitHookHearsOfAReplyLaterThanTheNotice) {
    const ScaledLink scaled(0.2); // the script tool's ten-second windows become 2 s
    std::vector<std::string> events;
    const LinkWaitHook previous =
        SetLinkWaitHook([&](bool waiting) { events.push_back(waiting ? "wait" : "done"); });
    for (unsigned delay : {0u, 600u}) {
        SCOPED_TRACE(delay);
        events.clear();
        device_->SetReplyDelay(delay);
        ASSERT_TRUE(Transact(QueryRequest, 6, 10000));
        const std::vector<std::string> told = {"wait", "done"};
        EXPECT_EQ(events, delay == 0 ? std::vector<std::string>() : told);
    }
    SetLinkWaitHook(previous);
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// A reply lost, and the link stopped from another thread while the exchange waits for
// it, settles after a hello or re-synchronises with a device gone silent: the exchange
// ends at once with Stopped and no box, the device gets nothing after the stop, not even
// a frame sent directly, and the link works again once resumed.
TEST_F(TransactTest, AStopEndsTheExchangeWhateverItWaitsFor) {
    const ScaledLink scaled(0.2); // 2-second windows
    const struct {
        const char* phase;
        size_t requests; // those of the exchange that came before the stop
        bool silent;     // the device stops answering at its first request
    } phases[] = {
        {"waiting for the reply", 1, false},
        {"settling", 2, false},
        {"re-synchronising", 2, true},
    };
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.phase);
        const size_t before = device_->RequestCount();
        if (phase.silent)
            device_->SetSilent(true);
        else
            device_->QueueFault(Fault::Drop);
        size_t sent = 0;
        std::chrono::steady_clock::time_point stop;
        std::thread stopper([&] {
            device_->WaitForRequests(before + phase.requests, 60000);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sent = device_->RequestCount();
            stop = std::chrono::steady_clock::now();
            StopLink();
        });
        EXPECT_FALSE(Transact(QueryRequest, 6, 10000));
        const auto end = std::chrono::steady_clock::now();
        stopper.join();
        EXPECT_EQ(sent, before + phase.requests);
        EXPECT_LT(end - stop, std::chrono::seconds(1)); // the window is 2 s
        EXPECT_EQ(LastLinkFault(), LinkFault::Stopped);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(device_->RequestCount(), sent);
        EXPECT_FALSE(SendFrame(HelloRequest, 1000));
        EXPECT_EQ(device_->RequestCount(), sent);
        // Resumed, the link works on pipes opened anew, as a window opens them.
        ResumeLink();
        device_->SetSilent(false);
        CloseDevicePipes();
        OpenPipes();
        ASSERT_TRUE(Transact(HelloRequest, 7, 10000));
    }
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}
