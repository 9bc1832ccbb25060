/*
 * Exercises the script prompts as real modal dialogs: alerts, the folder chooser and the alert
 * that shows a script's output. The calls that open a dialog block until it closes, so each test
 * first registers an answer with answerNext, which then reads the dialog and closes it from inside
 * its modal loop. What it read goes into local variables that are checked after the dialog has
 * gone. The last test also runs real shell scripts through the service, both directly and from the
 * edit sheet.
 */
#include "actions/ScriptFakeUi.h"
#include "actions/ShellScriptService.h"
#include "app/ModalScriptRunUi.h"
#include "editors/ShellScriptEditSheet.h"
#include "support/AlertChecks.h"
#include "ui/AlertLayout.h"
#include "ui/ModalHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs `answer` on the next hosted dialog once its modal loop runs.
void answerNext(std::function<void(QWidget *)> answer)
{
    ModalHost &host = ModalHost::shared();
    // Shared with the slot so that it can disconnect the very connection it was called through;
    // the handle is only filled in after connect returns.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(&host, &ModalHost::modalStarted, &host, [conn, answer](QWidget *dialog) {
        // One answer serves one dialog. Left connected, it would also act on later ones, after the
        // variables it refers to are gone.
        QObject::disconnect(*conn);
        // Deferred to the next turn of the event loop, so closing the dialog does not happen
        // inside the signal that announces it. With dialog as context, the call is dropped if the
        // dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog, answer] { answer(dialog); });
    });
}

TEST(ScriptModalUi, AlertsShowTheirTextsAndAnswerWithTheButtonsPosition)
{
    ScriptAlertSpec spec;
    spec.style = ScriptAlertSpec::Style::Warning;
    spec.message = QStringLiteral("无法读取 Finder 当前文件夹");
    spec.informativeText = QStringLiteral("正文\n第二行");
    spec.buttons = {QStringLiteral("手动选择…"), QStringLiteral("打开系统设置"), QStringLiteral("取消")};
    QString seenText, seenInformative;
    QStringList seenButtons;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    answerNext([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        seenInformative = AlertLayout::informativeText(*box);
        seenIcon = AlertLayout::icon(*box);
        for (QAbstractButton *b : box->buttons())
            seenButtons << b->text();
        // Finds the button by its text, because its place in the box may differ from its place in
        // the spec.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QStringLiteral("打开系统设置"))
                b->click();
    });
    const int response = ModalScriptRunUi::shared()->runAlert(spec);
    // The clicked text is second in spec.buttons, and that position sets the response, not where
    // the box draws the button.
    EXPECT_EQ(response, alertSecondButtonResponse);
    EXPECT_EQ(seenText, spec.message);
    EXPECT_EQ(seenInformative, spec.informativeText);
    EXPECT_EQ(seenIcon, QMessageBox::Warning);
    // QMessageBox arranges buttons by role and platform, so both lists are sorted and only the
    // texts are compared.
    seenButtons.sort();
    QStringList expected = spec.buttons;
    expected.sort();
    EXPECT_EQ(seenButtons, expected);
}

TEST(ScriptModalUi, FolderChooserOffersFoldersOnlyAndCancelGivesNothing)
{
    QTemporaryDir start;
    QString title;
    bool foldersOnly = false;
    QString directory;
    answerNext([&](QWidget *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        ASSERT_NE(chooser, nullptr);
        title = chooser->windowTitle();
        foldersOnly = chooser->fileMode() == QFileDialog::Directory;
        directory = chooser->directory().absolutePath();
        chooser->reject();
    });
    const auto chosen = ModalScriptRunUi::shared()->chooseFolder(
        QStringLiteral("选择工作目录"), QStringLiteral("选择本次脚本的工作目录"), start.path());
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(title, QStringLiteral("选择工作目录"));
    EXPECT_TRUE(foldersOnly);
    // Both paths go through QDir, so differences in how they are written do not matter.
    EXPECT_EQ(directory, QDir(start.path()).absolutePath());
}

// A script's output as its result alert shows it, run from the wheel (the service runs
// the saved action) and by "试运行" in its sheet: the whole output, trimmed, each of its
// lines drawn; cut only past 800 characters. The alert is the program's own, hosted as
// every alert outside the settings window is.
TEST(ScriptModalUi, AScriptsResultAlertShowsEveryLineOfItsOutput)
{
    QTemporaryDir support;
    ShellScriptService::Collaborators collaborators;
    collaborators.ui = ModalScriptRunUi::shared();
    collaborators.applicationSupportPath = [&support] { return support.path(); };
    ShellScriptService service(std::move(collaborators));

    QString longOutput;
    for (int i = 100; i < 200; ++i)
        longOutput += QStringLiteral("line %1\n").arg(i);
    const struct
    {
        const char *name;
        QString script;
        QString shown; // the alert's text as given
        // Counting drawn lines catches text that is set in full but clipped when painted, which
        // comparing strings cannot.
        int bands;     // the lines of ink it draws (0: not counted)
    } cases[] = {
        {"three lines", QStringLiteral("printf '  one\\ntwo\\nthree\\n\\n'"), QStringLiteral("one\ntwo\nthree"), 3},
        {"three lines of Chinese", QStringLiteral("printf '第一行\\n第二行\\n第三行\\n'"),
         QStringLiteral("第一行\n第二行\n第三行"), 3},
        {"past 800 characters", QStringLiteral("for i in $(seq 100 199); do echo \"line $i\"; done"),
         longOutput.left(800) + QStringLiteral("\n…"), 0},
    };
    for (const bool trial : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (trial ? ", 试运行" : ", from the wheel"));
            ActionItem action;
            action.id = QUuid::createUuid();
            action.type = ActionType::shellScript;
            action.label = QStringLiteral("三行输出");
            action.content = c.script;
            action.shellShowsResultAlert = true;
            // With confirmation off, the result alert is the first dialog to open, so the single
            // registered answer goes to it.
            action.shellConfirmsBeforeRun = false;
            action.shellUsesTextContext = false;

            QString given;
            QString title;
            // Starts at a value no measurement can give, so an alert that was never measured
            // cannot match.
            int bands = -1;
            bool answered = false;
            answerNext([&](QWidget *dialog) {
                auto *box = qobject_cast<QMessageBox *>(dialog);
                ASSERT_NE(box, nullptr);
                given = AlertLayout::informativeText(*box);
                title = box->text();
                bands = int(kvtest::alertInkBands(*box, 1.0).size());
                answered = true;
                box->buttons().constFirst()->click();
            });
            // Declared outside the branch so that the sheet stays alive until its run has finished
            // at the end of the pass.
            std::unique_ptr<ShellScriptEditSheet> sheet;
            if (trial) {
                ShellScriptEditSheet::Collaborators parts;
                // The sheet uses the same service as the wheel run, so the wait on
                // runningActionIDs below covers both ways.
                parts.service = &service;
                sheet = std::make_unique<ShellScriptEditSheet>(parts);
                sheet->load(action, false);
                sheet->show();
                sheet->runButton()->click();
            } else {
                service.run(action.id, action);
            }
            // The script runs in its own process, so events are processed until its alert has come
            // and been answered.
            ASSERT_TRUE(kvtest::processEventsUntil([&] { return answered; })) << "no alert came";
            EXPECT_EQ(title, action.label);
            EXPECT_EQ(given.toStdString(), c.shown.toStdString());
            if (c.bands > 0) {
                EXPECT_EQ(bands, c.bands);
            }
            // The alert can be answered before the service has dropped the run. Waiting here keeps
            // one case's run from overlapping the next, and from outlasting its sheet.
            ASSERT_TRUE(kvtest::processEventsUntil([&] { return !service.runningActionIDs().contains(action.id); }));
        }
    }
}

} // namespace
