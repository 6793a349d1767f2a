// A program started as processes on the test's X server, each showing its main
// window, and where those windows are.
#pragma once

#include "ProgramWindows.h"
#include "RealEvents.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class ProgramInstances {
public:
    // The program's windows carry the window class (its file name).
    ProgramInstances(const QString& program, const QString& windowClass)
        : program_(program), ownName_(QCoreApplication::applicationName()) {
        // The window list counts the windows of the program's class as those of
        // other instances of this one.
        QCoreApplication::setApplicationName(windowClass);
    }
    ~ProgramInstances() {
        for (auto& p : processes_) {
            p->kill();
            p->waitForFinished(10000);
        }
        QCoreApplication::setApplicationName(ownName_);
    }

    // Starts one more instance; true once its main window is shown and framed.
    bool Start() {
        const size_t before = vcl::OtherInstanceFrames().size();
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), home_.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program_, {});
        if (!p->waitForStarted(10000))
            return false;
        processes_.push_back(std::move(p));
        if (!real::WaitUntil([&] { return vcl::OtherInstanceFrames().size() > before; }, 60000))
            return false;
        // What the window manager does with the window's first place comes in now.
        real::Process(500);
        return true;
    }
    // The frames of the shown main windows, in the order of the window list.
    std::vector<QRect> Frames() const { return vcl::OtherInstanceFrames(); }

private:
    QString program_;
    QString ownName_;
    QTemporaryDir home_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};
