// The script tool's download window and its worker: opens the device link,
// reads a *.PDC, opens its signed header and sends the image in 128-byte blocks.
#pragma once

#include "BlockTransfer.h"
#include "Classes.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "LinkWindows.h"
#include "ProgressBars.h"
#include "StaticTexts.h"
#include "StdCtrls.h"

#include <atomic>
#include <cstdint>

class zrThread;

class TzrDown : public TForm {
public:
    explicit TzrDown(TComponent* AOwner);
    ~TzrDown() override;
    const char* ClassName() const override { return "TzrDown"; }

    TButton* Button1; // 打开USB
    TButton* Button2; // 下载数据
    TProgressBar* ProgressBar1;
    TProgressBar* ProgressBar2;
    TStaticText* StaticText1;
    TStaticText* StaticText2;
    TMemo* Memo1;
    TOpenDialog* OpenDialog1;
    TButton* Button3; // 关闭USB
    TButton* Button4; // 取消下载
    TLabel* Label1;

    void FormCreate(TObject* Sender);
    void FormPaint(TObject*) {}
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);

    void UpdateButtons();
    void EnableButtons(bool enable);
    bool StartDownload();
    void DownloadDone(TObject* Sender);

private:
    void WaitForWorker();
    // The download is being stopped because the program quits.
    bool quitting_ = false;
};

// Sends the image, or, greeting, waits for the device's reply to the hello of the link
// just opened.
class zrThread : public DownloadWorker {
public:
    zrThread(TProgressBar* bar1, TMemo* memo, TProgressBar* bar2, TLabel* waitLabel = nullptr,
             bool greeting = false);
    ~zrThread() override;

    const bool Greeting;

protected:
    void Execute() override;
    DownloadOutcome Transfer(const DownloadCallbacks& callbacks) override;
};

extern TzrDown* zrDown;

// The lead sent before the image, and the most file bytes taken.
constexpr uint32_t DownloadLeadSize = 2048;
constexpr uint32_t DownloadFileLimit = 0x180000;
// The lead and the file's bytes; what is sent is taken from its start.
extern uint8_t DownloadBuffer[DownloadLeadSize + DownloadFileLimit];
extern uint32_t DownloadSize;
extern uint32_t DownloadSent;
extern zrThread* DownloadThread;
extern std::atomic<bool> DownloadRunning;

// The bytes sent for an image of imageSize bytes (its end mark included).
uint32_t ScriptTransferSize(uint32_t imageSize);

// The device's answer to the hello that opens the link is waited for this long.
constexpr DWORD DownloadHelloTimeout = 1000;
// Reads the chosen *.PDC into DownloadBuffer, opens its signed header and keeps the
// image's size in DownloadSize; a file that may not be sent gets the window's box
// and false.
bool LoadDownloadFile(const AnsiString& fileName);
// Sends the image in DownloadBuffer over the open pipes, then the end command.
DownloadOutcome SendDownloadImage(const DownloadCallbacks& callbacks);
