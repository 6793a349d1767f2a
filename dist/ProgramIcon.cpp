// The program's icon on every window: the icon the install puts in the desktop's
// theme, compiled in. Set as the application object is made, before any window.
#include <QGuiApplication>
#include <QIcon>

namespace {
void SetProgramIcon() {
    if (!QCoreApplication::instance()->inherits("QGuiApplication"))
        return;
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(
            QStringLiteral(":/icons/hicolor/%1x%1/apps/" M63_PROGRAM_ICON ".png").arg(size),
            QSize(size, size));
    QGuiApplication::setWindowIcon(icon);
    // Lets a Wayland compositor match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(M63_PROGRAM_ICON));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(SetProgramIcon)
