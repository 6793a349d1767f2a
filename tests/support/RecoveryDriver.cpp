/*
 * A repeating 50 ms timer polls one Driver that lasts until the process exits. Each poll deals
 * with a visible message box first; only when no modal window is open does it post the next step
 * to the event loop. Polls continue while a step runs, so boxes that the step opens are still
 * answered. Results reach the test as files, with a step's done-N written after its output.
 */
#include "RecoveryDriver.h"

#include "RealEvents.h"
#include "Recovery.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Empty parts are dropped, so "dump,,quit" gives two steps, numbered 0 and 1; null gives none.
std::vector<std::string> Split(const char* text) {
    std::vector<std::string> parts;
    if (text == nullptr)
        return parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

void Append(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

void Touch(const fs::path& path) {
    std::ofstream(path, std::ios::binary | std::ios::app).flush();
}

// NewInstance must stay declared before Out, Steps and Answers, whose initialisers read it.
struct Driver {
    RecoveryDriverProgram Program;
    // An instance the program started for one of its copies: its own folder and script.
    bool NewInstance = std::getenv("M63_RECOVERY_COPY") != nullptr;
    fs::path Out =
        NewInstance ? fs::path(Env("RECOVERY_OUT")) / "new" : fs::path(Env("RECOVERY_OUT"));
    fs::path Signals = Env("RECOVERY_SIGNALS");
    std::vector<std::string> Steps =
        Split(std::getenv(NewInstance ? "RECOVERY_NEW_STEPS" : "RECOVERY_STEPS"));
    std::vector<std::string> Answers =
        Split(std::getenv(NewInstance ? "RECOVERY_NEW_ANSWERS" : "RECOVERY_ANSWERS"));
    size_t Step = 0;
    bool Running = false;
    bool InstanceNoted = false;
    QPointer<QMessageBox> Seen;

    void Poll() {
        if (!InstanceNoted && !vcl::Recovery::Instance().InstanceId().empty()) {
            InstanceNoted = true;
            std::ofstream(Out / "instance") << vcl::Recovery::Instance().InstanceId();
        }
        if (QMessageBox* box = VisibleBox()) {
            Box(box);
            return;
        }
        // With no box visible, the last one is forgotten, so the same object shown again is
        // recorded and answered anew.
        Seen = nullptr;
        if (Running || QApplication::activeModalWidget() != nullptr || !Program.Shown ||
            !Program.Shown() || Step >= Steps.size())
            return;
        const std::string step = Steps[Step];
        // An unmet await leaves Step unchanged and is tried again at the next poll. Once met, it
        // matches no branch in RunStep and is just marked done.
        if (step.rfind("await:", 0) == 0 && !fs::exists(Signals / step.substr(6)))
            return;
        // Set before posting, so a poll that comes before the step has finished cannot post it
        // twice.
        Running = true;
        // Outside the poll's own slot: a timer does not fire again while its slot runs,
        // and the step's boxes must be seen.
        QTimer::singleShot(0, qApp, [this, step] { RunStep(step); });
    }

    void RunStep(const std::string& step) {
        if (step == "dump") {
            std::ofstream(Out / "model.bin", std::ios::binary) << Program.Model();
            std::ofstream(Out / "state.txt", std::ios::binary) << Program.State();
        } else if (step.rfind("mark:", 0) == 0) {
            Touch(Signals / step.substr(5));
        } else if (auto it = Program.Steps.find(step); it != Program.Steps.end()) {
            it->second();
        }
        Running = false;
        // Named before the increment: the first step leaves done-0.
        Touch(Out / ("done-" + std::to_string(Step)));
        ++Step;
    }

    // A box counts only once its window is exposed, because the answer is a click on it.
    static QMessageBox* VisibleBox() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                if (box->isVisible() && box->windowHandle() != nullptr &&
                    box->windowHandle()->isExposed())
                    return box;
        return nullptr;
    }

    void Box(QMessageBox* box) {
        if (Seen == box)
            return;
        // Each showing uses at most one answer: later polls return above while the box stays open.
        // A caption that matches no button is used up too.
        Seen = box;
        Append(Out / "boxes.txt", box->text().toStdString() + "\n----\n");
        if (Answers.empty())
            return; // left open: the test sees no progress
        const QString answer = QString::fromStdString(Answers.front());
        Answers.erase(Answers.begin());
        if (!real::ClickButton(box, answer))
            Append(Out / "boxes.txt", "no button " + answer.toStdString() + "\n----\n");
    }
};

} // namespace

void StartRecoveryDriver(RecoveryDriverProgram program) {
    static Driver driverOfTheRun;
    Driver* driver = &driverOfTheRun;
    driver->Program = std::move(program);
    fs::create_directories(driver->Out);
    std::ofstream(driver->Out / "pid") << QCoreApplication::applicationPid();
    // The name the process was started under: what ps and the window class show.
    std::ofstream(driver->Out / "argv0") << QCoreApplication::arguments().value(0).toStdString();
    // Owned by the application object, which must therefore exist before this call.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [driver] { driver->Poll(); });
    timer->start(50);
}
