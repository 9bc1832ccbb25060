#include "app/ModalScriptRunUi.h"
#include "ui/AlertLayout.h"
#include "ui/ModalHost.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs `answer` on the next hosted dialog once its modal loop runs.
void answerNext(std::function<void(QWidget *)> answer)
{
    ModalHost &host = ModalHost::shared();
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(&host, &ModalHost::modalStarted, &host, [conn, answer](QWidget *dialog) {
        QObject::disconnect(*conn);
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
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QStringLiteral("打开系统设置"))
                b->click();
    });
    const int response = ModalScriptRunUi::shared()->runAlert(spec);
    EXPECT_EQ(response, alertSecondButtonResponse);
    EXPECT_EQ(seenText, spec.message);
    EXPECT_EQ(seenInformative, spec.informativeText);
    EXPECT_EQ(seenIcon, QMessageBox::Warning);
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
    EXPECT_EQ(directory, QDir(start.path()).absolutePath());
}

} // namespace
