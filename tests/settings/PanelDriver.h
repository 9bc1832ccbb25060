#pragma once
// Answers the modal file dialog of a panel command the way a user would: the answer
// runs once the dialog is up; the test waits for the event loop, never for the clock.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace kvtest {

inline void whenFileDialogShows(std::function<void(QFileDialog *)> answer)
{
    QTimer::singleShot(0, qApp, [answer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            whenFileDialogShows(answer);
            return;
        }
        answer(dialog);
    });
}

inline void chooseFile(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept();
}

inline QString suggestedName(QFileDialog *dialog)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return edit ? edit->text() : QString();
}

} // namespace kvtest
