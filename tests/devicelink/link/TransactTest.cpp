// Transact against the simulated device and its faults.
#include "LinkFixture.h"
#include "Hooks.h"
#include "MainThread.h"

#include <atomic>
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

// One spoiled reply then a good one: the line is re-synchronised with a hello, then
// the request goes out again and succeeds. A reply that never came is asked after
// with a hello first, to tell a lost reply from a silent device.
TEST_F(TransactTest, RecoversFromOneSpoiledReply) {
    using Requests = std::vector<std::vector<uint8_t>>;
    const Requests resent = {QueryRequest, HelloRequest, QueryRequest};
    const Requests asked = {QueryRequest, HelloRequest, HelloRequest, QueryRequest};
    for (const auto& [fault, requests] :
         std::vector<std::pair<Fault, Requests>>{{Fault::CorruptCrc, resent},
                                                 {Fault::Drop, asked},
                                                 {Fault::Truncate, resent},
                                                 {Fault::LongerFrame, resent},
                                                 {Fault::ShorterFrame, resent}}) {
        SCOPED_TRACE(static_cast<int>(fault));
        size_t before = device_->RequestCount();
        device_->QueueFault(fault);
        ASSERT_TRUE(Transact(QueryRequest, 6, ShortTimeout));
        EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x00, 0x00}));
        EXPECT_EQ(RequestsFrom(*device_, before), requests);
        // Whatever the spoiled reply left in the pipe does not reach the next exchange.
        before = device_->RequestCount();
        ASSERT_TRUE(Transact(HelloRequest, 7, ShortTimeout));
        EXPECT_EQ(device_->RequestCount() - before, 1u);
    }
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

TEST_F(TransactTest, ThreeFailuresGiveFalseAndOneErrorBox) {
    const ScaledLink scaled(0.5); // every try fails: half the waits
    device_->QueueFault(Fault::CorruptCrc, 3);
    EXPECT_FALSE(Transact(QueryRequest, 6, ShortTimeout));
    EXPECT_EQ(device_->Requests(),
              (std::vector<std::vector<uint8_t>>{QueryRequest, HelloRequest, HelloRequest}));
    ExpectOneErrorBox();
}

// Neither the request nor the hello sent after it is answered: no third try.
TEST_F(TransactTest, SilentDeviceIsGivenUpWhenTheHelloAfterItsTryGoesUnanswered) {
    const ScaledLink scaled(0.5); // every try fails: half the waits
    device_->SetSilent(true);
    EXPECT_FALSE(Transact(QueryRequest, 6, ShortTimeout));
    EXPECT_TRUE(device_->WaitForRequests(2, LongTimeout));
    EXPECT_EQ(device_->Requests(), (std::vector<std::vector<uint8_t>>{QueryRequest, HelloRequest}));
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
    device_->QueueFault(Fault::LongerFrame, 3);
    EXPECT_FALSE(Transact(QueryRequest, 6, ShortTimeout));
    ExpectOneErrorBox();
    dialogs_.Clear();

    // 55 02 00 07 crc AA read as a hello reply: bytes 2 and 3 would pass the caller's test.
    device_->QueueFault(Fault::ShorterFrame, 3);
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

// Every reply comes after its try timed out: each try after the first waits for the
// line to be quiet and for a hello's reply, so the reply to the next request is its
// own and not a late query reply of the same length.
TEST_F(TransactTest, ALateReplyIsNeverTakenForTheNextRequest) {
    device_->SetReplyDelay(ShortTimeout + 150);
    EXPECT_FALSE(Transact(QueryRequest, 6, ShortTimeout));
    // Each try heard nothing in its window: a hello asks after the device first.
    EXPECT_EQ(device_->Requests(), (std::vector<std::vector<uint8_t>>{
                                       QueryRequest, HelloRequest, HelloRequest, QueryRequest,
                                       HelloRequest, HelloRequest, QueryRequest}));
    ExpectOneErrorBox();
    device_->SetReplyDelay(0);
    ASSERT_TRUE(Transact(EndRequest, 6, ShortTimeout));
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x10, 0x00}));
    EXPECT_EQ(RequestsFrom(*device_, 7),
              (std::vector<std::vector<uint8_t>>{HelloRequest, HelloRequest, EndRequest}));
}

// A reply later than the time-out and the quiet window after it: the hello's reply is
// waited for past the other one.
TEST_F(TransactTest, AReplyLaterThanTheQuietWindowIsDroppedBeforeTheHellosReply) {
    for (unsigned delay : {ShortTimeout * 3 / 2, ShortTimeout * 5 / 2, ShortTimeout * 7 / 2}) {
        SCOPED_TRACE(delay);
        const size_t before = device_->RequestCount();
        device_->DelayReply(before, delay);
        ASSERT_TRUE(Transact(QueryRequest, 6, ShortTimeout));
        EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x00, 0x00}));
        EXPECT_EQ(RequestsFrom(*device_, before),
                  (std::vector<std::vector<uint8_t>>{QueryRequest, HelloRequest, HelloRequest,
                                                     QueryRequest}));
        ASSERT_TRUE(Transact(EndRequest, 6, ShortTimeout));
        EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x10, 0x00}));
    }
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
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
