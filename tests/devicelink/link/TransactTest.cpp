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

// One spoiled reply then a good one: the request goes out again and succeeds.
TEST_F(TransactTest, RecoversFromOneSpoiledReply) {
    for (Fault fault : {Fault::CorruptCrc, Fault::Drop, Fault::Truncate, Fault::LongerFrame,
                        Fault::ShorterFrame}) {
        SCOPED_TRACE(static_cast<int>(fault));
        size_t before = device_->RequestCount();
        device_->QueueFault(fault);
        ASSERT_TRUE(Transact(QueryRequest, 6, ShortTimeout));
        EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x00, 0x00}));
        EXPECT_EQ(device_->RequestCount() - before, 2u);
        // Whatever the spoiled reply left in the pipe does not reach the next exchange.
        before = device_->RequestCount();
        ASSERT_TRUE(Transact(HelloRequest, 7, ShortTimeout));
        EXPECT_EQ(device_->RequestCount() - before, 1u);
    }
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(TransactTest, TwoCorruptRepliesThenAGoodOneSucceedAfterThreeSends) {
    device_->QueueFault(Fault::CorruptCrc, 2);
    ASSERT_TRUE(Transact(EndRequest, 6, LongTimeout));
    EXPECT_EQ(device_->RequestCount(), 3u);
    EXPECT_EQ(device_->EndCount(), 3); // a lost reply means the device saw the request again
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x10, 0x00}));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(TransactTest, ThreeFailuresGiveFalseAndOneErrorBox) {
    device_->QueueFault(Fault::CorruptCrc, 3);
    EXPECT_FALSE(Transact(QueryRequest, 6, LongTimeout));
    EXPECT_EQ(device_->RequestCount(), 3u);
    ExpectOneErrorBox();
}

TEST_F(TransactTest, SilentDeviceGivesUpAfterThreeTries) {
    device_->SetSilent(true);
    EXPECT_FALSE(Transact(HelloRequest, 7, ShortTimeout));
    EXPECT_TRUE(device_->WaitForRequests(3, LongTimeout));
    EXPECT_EQ(device_->RequestCount(), 3u);
    ExpectOneErrorBox();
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

    ASSERT_TRUE(Transact(QueryRequest, 6, LongTimeout));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(TransactTest, DelayedReplyWithinTheTimeOutIsTaken) {
    device_->SetReplyDelay(30);
    ASSERT_TRUE(Transact(QueryRequest, 6, LongTimeout));
    EXPECT_EQ(device_->RequestCount(), 1u);
}

TEST_F(TransactTest, UnknownCommandIsNotAnswered) {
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

// Every reply comes after its try timed out: the late replies are drained, so the
// reply to the next request is its own and not a late query reply of the same length.
TEST_F(TransactTest, ALateReplyIsNeverTakenForTheNextRequest) {
    device_->SetReplyDelay(ShortTimeout + 150);
    EXPECT_FALSE(Transact(QueryRequest, 6, ShortTimeout));
    EXPECT_EQ(device_->RequestCount(), 3u);
    ExpectOneErrorBox();
    device_->SetReplyDelay(0);
    ASSERT_TRUE(Transact(EndRequest, 6, ShortTimeout));
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x10, 0x00}));
    EXPECT_EQ(device_->RequestCount(), 4u);
}
