// The program's one focus mark: when a window shows it (from a key pressed in it, not
// while it opens, not after a click) and how plainly the standard controls show it.
#include "ui/AppearanceSettingsStore.h"
#include "ui/FocusRing.h"
#include "ui/FocusRingStyle.h"

#include "support/FocusRingChecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window of standard controls, shown and active, under the program's style.
struct StandardControlsWindow
{
    QWidget window;
    QPushButton *button = new QPushButton(QStringLiteral("取消"));
    QCheckBox *check = new QCheckBox(QStringLiteral("运行前确认"));
    QToolButton *tool = new QToolButton;
    QComboBox *combo = new QComboBox;
    QLineEdit *field = new QLineEdit;
    QPlainTextEdit *text = new QPlainTextEdit;
    QWidget *elsewhere = new QLineEdit;
    bool active = false;

    StandardControlsWindow()
    {
        QApplication::setStyle(new FocusRingStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        FocusRing::installForApplication();
        tool->setText(QStringLiteral("导出预设"));
        tool->setAutoRaise(true);
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tool->setFocusPolicy(Qt::StrongFocus);
        combo->addItems({QStringLiteral("无工作目录"), QStringLiteral("固定工作目录")});
        text->setFixedHeight(60);
        auto *column = new QVBoxLayout(&window);
        for (QWidget *w : controls())
            column->addWidget(w);
        column->addWidget(elsewhere);
        window.resize(320, 360);
        window.show();
        QApplication::setActiveWindow(&window);
        active = QTest::qWaitForWindowActive(&window);
    }
    ~StandardControlsWindow() { QApplication::setStyle(QStringLiteral("Fusion")); }

    QList<QWidget *> controls() const { return {button, check, tool, combo, field, text}; }
    static bool isTextEntry(QWidget *w) { return qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w); }
};

} // namespace

// A window shows no focus mark while it opens; the first key pressed in it (not a lone
// modifier) shows it where the focus is; a pointer press hides it again, in that window
// only; the next key brings it back.
TEST(FocusRing, MarksShowFromAKeyPressAndGoWithAPointerPress)
{
    StandardControlsWindow rig;
    ASSERT_TRUE(rig.active);
    QWidget other;
    other.show();
    other.setAttribute(Qt::WA_KeyboardFocusChange, true);

    rig.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    rig.button->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(FocusRing::isShown(rig.button));

    QTest::keyClick(rig.button, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(FocusRing::isShown(rig.button)) << "a lone Shift shows the mark";
    QTest::keyClick(rig.button, Qt::Key_Home);
    EXPECT_TRUE(FocusRing::isShown(rig.button)) << "a key press shows no mark";

    QTest::mouseClick(rig.check, Qt::LeftButton);
    EXPECT_FALSE(FocusRing::windowShowsMarks(rig.check)) << "a click leaves the marks on";
    EXPECT_TRUE(FocusRing::windowShowsMarks(&other)) << "a click in one window hid another's marks";

    QTest::keyClick(rig.check, Qt::Key_Home);
    EXPECT_TRUE(FocusRing::isShown(rig.check));

    // What the program does itself is no user's doing.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), rig.check->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig.check, &press);
    EXPECT_TRUE(FocusRing::windowShowsMarks(rig.check));
}

// Every standard control of the sheets shows the ring with the keyboard focus, at least
// 3:1 against what is under it, in light and dark, at ratios 1 and 2 (Fusion's own mark
// is a faint box, 1.3:1 in dark); with the marks off (focus by a click) a button, check
// box, tool button or combo box shows none, while a text field keeps its ring.
TEST(FocusRing, StandardControlsShowOnePlainRing)
{
    StandardControlsWindow rig;
    ASSERT_TRUE(rig.active);
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        rig.window.setPalette(AppearanceSettingsStore::palette(scheme));
        for (qreal ratio : {1.0, 2.0}) {
            for (QWidget *control : rig.controls()) {
                SCOPED_TRACE(testing::Message() << (scheme == ColorScheme::Dark ? "dark " : "light ") << ratio
                                                << " " << control->metaObject()->className());
                rig.elsewhere->setFocus(Qt::OtherFocusReason);
                const QImage without = kvtest::pictureAt(control, ratio);

                rig.window.setAttribute(Qt::WA_KeyboardFocusChange, true);
                control->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(control->hasFocus());
                EXPECT_TRUE(kvtest::showsAPlainRing(kvtest::pictureAt(control, ratio), without))
                    << kvtest::plainlyChangedPixels(kvtest::pictureAt(control, ratio), without)
                    << " plainly changed pixels";

                rig.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
                control->update();
                const int byClick = kvtest::plainlyChangedPixels(kvtest::pictureAt(control, ratio), without);
                if (StandardControlsWindow::isTextEntry(control))
                    EXPECT_TRUE(kvtest::showsAPlainRing(kvtest::pictureAt(control, ratio), without));
                else
                    EXPECT_EQ(byClick, 0) << "ringed without the keyboard";
            }
        }
    }
}
