#include <QBackingStore>
#include <QCoreApplication>
#include <QMainWindow>
#include <QTest>
#include <QScreen>
#include <gtest/gtest.h>

#include "app/GeneralSettingsWindowController.h"
#include "ui/HiddenWindowMemory.h"
#include "app/SettingsWindowController.h"
#include "app/SettingsWiring.h"
#include "editor/WheelEditorModel.h"
#include "editor/WheelEditorView.h"
#include "settings/SettingsWheelColumn.h"
#include "settings/SettingsWindowView.h"

#include <QLayout>

TEST(SettingsWindowController, PreferredSizeForScreens)
{
    struct Case
    {
        std::optional<QSizeF> visible;
        QSizeF expected;
    } cases[] = {
        {QSizeF(1280, 752), QSizeF(1232, 690)},
        {QSizeF(1000, 600), QSizeF(960, 562.8)},
        {QSizeF(2560, 1440), QSizeF(1260, 690)},
        {QSizeF(800, 500), QSizeF(960, 562.8)},
        {std::nullopt, QSizeF(1260, 690)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsWindowController::preferredContentSize(c.visible), c.expected);
}

TEST(SettingsWindowController, ShowAndCloseOnlyHides)
{
    SettingsWindowController &settings = SettingsWindowController::shared();
    QMainWindow *window = settings.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kestavon"));
    settings.show();
    EXPECT_TRUE(window->isVisible());
    window->resize(1000, 600);
    settings.show(); // visible: keeps the user's size
    EXPECT_EQ(window->size(), QSize(1000, 600));
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(settings.window(), window);

    // General settings: independent while the settings window is hidden, a child of it
    // while it is visible.
    GeneralSettingsWindowController &general = GeneralSettingsWindowController::shared();
    EXPECT_EQ(general.window()->windowTitle(), QStringLiteral("高级设置"));
    general.show();
    EXPECT_EQ(general.window()->parentWidget(), nullptr);
    EXPECT_EQ(general.window()->centralWidget()->size(), QSize(460, 720));
    // Centred on its screen at the size it shows at, its menu bar included, give or take
    // half the frame the window manager adds (not known before the first show).
    const QRect frame = general.window()->frameGeometry();
    const QRect inside = general.window()->geometry();
    const QPoint offCentre = frame.center() - general.window()->screen()->availableGeometry().center();
    EXPECT_LE(std::abs(offCentre.x()), (frame.width() - inside.width()) / 2 + 1) << frame.x();
    EXPECT_LE(std::abs(offCentre.y()), (frame.height() - inside.height()) / 2 + 1) << frame.y();
    general.window()->close();
    settings.show();
    general.show();
    EXPECT_EQ(general.window()->parentWidget(), window);
    EXPECT_TRUE(general.window()->isWindow());
    EXPECT_TRUE(general.window()->isVisible());
    general.window()->close();
    window->close();
}

// The window's sizes are its content's plus the menu bar above it: at the preferred size
// the body under the top bar is 640 px and the editor draws its wheel at full scale; at
// the minimum nothing is cut off below, the preset buttons included.
TEST(SettingsWindowController, TheMenuBarComesOnTopOfTheContentsSizes)
{
    SettingsWindowController &settings = SettingsWindowController::shared();
    QMainWindow *window = settings.window();
    settings.show();
    window->close();
    ASSERT_NE(window->menuWidget(), nullptr);
    SettingsWindowView *view = settingsWindowView();
    ASSERT_NE(view, nullptr);
    auto *editor = view->findChild<WheelEditorView *>();
    ASSERT_NE(editor, nullptr);
    const struct
    {
        const char *what;
        QSizeF visibleFrame;
        QSize content;
        double wheelScale;
    } cases[] = {
        {"preferred", QSizeF(2560, 1440), QSize(1260, 690), 1.0},
        {"smallest", QSizeF(800, 500), QSize(960, 563), 0.7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        settings.applyWindowSizing(c.visibleFrame);
        window->show();
        QCoreApplication::processEvents();
        window->layout()->activate();
        EXPECT_EQ(window->centralWidget(), view);
        EXPECT_EQ(view->size(), c.content);
        EXPECT_EQ(window->minimumSize(), QSize(960, 563) + QSize(0, settings.menuBarHeight()));
        EXPECT_NEAR(view->layoutMetrics().wheelPreviewScale, c.wheelScale, 0.01);
        EXPECT_DOUBLE_EQ(editor->model()->geometry().scale(), view->layoutMetrics().wheelPreviewScale);
        EXPECT_DOUBLE_EQ(editor->canvasRect().width(), view->layoutMetrics().wheelCanvasSize);
        for (QWidget *button : {view->wheelColumn()->exportButton(), view->wheelColumn()->importButton()}) {
            const QRect inView(button->mapTo(view, QPoint(0, 0)), button->size());
            EXPECT_TRUE(view->rect().contains(inView)) << button->accessibleName().toStdString();
        }
        window->close();
    }
}

TEST(HiddenWindowMemory, DrawingBufferShrinksWhileHiddenAndGrowsOnShow)
{
    QMainWindow window;
    window.resize(800, 600);
    releaseDrawingBufferWhileHidden(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(window.backingStore(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.backingStore()->size() == window.size(); }, 5000));
    window.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.backingStore()->size(), QSize(1, 1));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.backingStore()->size() == window.size(); }, 5000));
}
