// The designer's download window and its worker: opens the device link, chooses
// an *.XJP and sends its body through DownloadSession on a worker thread.
#pragma once

#include "BlockTransfer.h"
#include "Buttons.h"
#include "Classes.h"
#include "Dialogs.h"
#include "Forms.h"
#include "LinkWindows.h"
#include "ProgressBars.h"
#include "StaticTexts.h"
#include "StdCtrls.h"

#include <atomic>
#include <cstdint>
#include <memory>

class zrThread;

class TzrDown : public TForm {
public:
    explicit TzrDown(TComponent* AOwner);
    ~TzrDown() override;
    const char* ClassName() const override { return "TzrDown"; }

    TProgressBar* ProgressBar1;
    TProgressBar* ProgressBar2;
    TStaticText* StaticText1;
    TStaticText* StaticText2;
    TMemo* Memo1;
    TOpenDialog* OpenDialog1;
    TBitBtn* BitBtn1;  // 打开串口
    TBitBtn* BitBtn2;  // 关闭串口
    TBitBtn* BitBtn3;  // 下载数据
    TBitBtn* BitBtn4;  // 取消下载
    TLabel* WaitLabel; // says when the device is slow to answer

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormPaint(TObject*) {}
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void BitBtn3Click(TObject* Sender);
    void BitBtn4Click(TObject* Sender);

    void UpdateButtons();
    void EnableButtons(bool enable);
    bool StartDownload();
    void DownloadDone(TObject* Sender);

private:
    void WaitForWorker();
    // The download is being stopped because the program quits.
    bool quitting_ = false;
};

// Sends DownloadFile, or, greeting, waits for the device's reply to the hello of the
// link just opened.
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

// One download at a time.
extern std::unique_ptr<TStream> DownloadFile;
extern uint32_t DownloadSize;
extern zrThread* DownloadThread;
extern std::atomic<bool> DownloadRunning;

// Reads the chosen file as DownloadFile, standing after its header, with its
// size in DownloadSize, once its size, signature and body were checked with the
// user's keys; a file that may not be sent gets the window's box and false.
bool OpenDownloadFile(const AnsiString& fileName);
// Sends DownloadFile over the open pipes.
DownloadOutcome SendDownloadFile(const DownloadCallbacks& callbacks);
