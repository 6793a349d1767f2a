// The folders a program's file dialogs may start in: that of the project used last,
// that of the project opened, and the one the program was started from, which is the
// current folder while this lives. A simulated device in a folder of its own lets the
// download window open its link.
#pragma once

#include "DeviceSim.h"
#include "SetupApi.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

struct ProjectFolders {
    ProjectFolders()
        : Last(root.filePath(QStringLiteral("last"))), Open(root.filePath(QStringLiteral("open"))),
          Started(root.filePath(QStringLiteral("started"))), previous(QDir::currentPath()) {
        for (const QString& folder : {Last, Open, Started, Usb()})
            QDir().mkpath(folder);
        setenv(win32::UsbRootVariable, QFile::encodeName(Usb()).constData(), 1);
        deviceStarted = device.Start();
        QDir::setCurrent(Started);
    }
    ~ProjectFolders() {
        QDir::setCurrent(previous);
        unsetenv(win32::UsbRootVariable);
    }
    ProjectFolders(const ProjectFolders&) = delete;
    ProjectFolders& operator=(const ProjectFolders&) = delete;
    bool Ready() const { return root.isValid() && deviceStarted; }

private:
    QTemporaryDir root;

public:
    const QString Last, Open, Started;

private:
    QString Usb() const { return root.filePath(QStringLiteral("usb")); }

    QString previous;
    devicesim::Device device{"device0", QFile::encodeName(Usb()).toStdString()};
    bool deviceStarted = false;
};
