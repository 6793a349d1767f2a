/*
 * Finds the visible file dialog among the application's top-level widgets and answers it with real
 * clicks and keys. FileDialogReady is the condition to wait for before AcceptFileDialog, which
 * fails the test when no dialog is up.
 */
#include "FileDialogs.h"

#include "RealEvents.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

QFileDialog* ShownFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w))
            if (d->isVisible())
                return d;
    return nullptr;
}

bool FileDialogReady() {
    QFileDialog* d = ShownFileDialog();
    return d != nullptr && real::FocusWindow() == d->windowHandle();
}

QLineEdit* FileNameEdit(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void AcceptFileDialog(const QString& name) {
    // Becomes null if the dialog is deleted on closing, so the wait below can still test it.
    QPointer<QFileDialog> d = ShownFileDialog();
    ASSERT_FALSE(d.isNull());
    QLineEdit* edit = FileNameEdit(d);
    ASSERT_NE(edit, nullptr);
    real::Click(edit, edit->rect().center());
    // Selects the old text, so the typed name replaces it.
    real::Key(Qt::Key_A, Qt::ControlModifier);
    real::Type(name);
    real::Key(Qt::Key_Return);
    if (!real::WaitUntil([d] { return d.isNull() || !d->isVisible(); }, 500))
        real::Key(Qt::Key_Return);
}
