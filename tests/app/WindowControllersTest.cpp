#include <QBackingStore>
#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

#include "app/GeneralSettingsWindowController.h"
#include "app/UserManualWindowController.h"
#include "editors/SettingsSegmentedControl.h"
#include "model/UserDefaults.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/WindowPresenter.h"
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

    // General settings: independent while the settings window is hidden, kept in front of
    // it while it is visible (still a window of its own for Qt).
    GeneralSettingsWindowController &general = GeneralSettingsWindowController::shared();
    EXPECT_EQ(general.window()->windowTitle(), QStringLiteral("高级设置"));
    general.show();
    EXPECT_EQ(general.window()->parentWidget(), nullptr);
    EXPECT_EQ(WindowPresenter::ownerOf(general.window()), nullptr);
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
    EXPECT_EQ(WindowPresenter::ownerOf(general.window()), window);
    EXPECT_EQ(WindowPresenter::windowInFront(window), general.window());
    EXPECT_EQ(general.window()->parentWidget(), nullptr);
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

namespace {

// A click as the window system delivers it: to the widget's window, which a modal window
// may block.
void clickThroughItsWindow(QWidget *widget)
{
    QWindow *window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

// Counts the mouse presses that reach a widget.
class PressCounter : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

} // namespace

// An edit sheet is modal to the settings window alone: the manual and the general
// settings in front of that window still turn their pages and change the appearance,
// with the mouse and the keys, while the settings window itself takes nothing.
TEST(SettingsWindowController, ASheetBlocksOnlyTheSettingsWindow)
{
    SettingsWindowController &settings = SettingsWindowController::shared();
    settings.show();
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults(UserDefaults::open(dir.path() + "/k.conf"));
    UserManualWindowController manual(*defaults, {}, {});
    manual.show(false);
    GeneralSettingsWindowController &general = GeneralSettingsWindowController::shared();
    general.show();
    for (QWidget *w : {static_cast<QWidget *>(settings.window()), static_cast<QWidget *>(manual.window()),
                       static_cast<QWidget *>(general.window())})
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

    auto *sheet = new QDialog(settings.window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->resize(300, 200);
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    ASSERT_NE(manual.view(), nullptr);
    ASSERT_EQ(manual.view()->pageIndex(), 0);
    clickThroughItsWindow(manual.view()->nextButton());
    EXPECT_EQ(manual.view()->pageIndex(), 1) << "\"下一页\" did nothing while the sheet was open";
    QTest::keyClick(manual.window()->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(manual.view()->pageIndex(), 2) << "Return did nothing in the manual while the sheet was open";

    AppearanceSettingsStore &appearance = AppearanceSettingsStore::shared();
    const AppearanceMode before = appearance.mode();
    SettingsSegmentedControl *modes = nullptr;
    for (auto *control : general.window()->findChildren<SettingsSegmentedControl *>())
        if (control->accessibleName() == QStringLiteral("外观模式"))
            modes = control;
    ASSERT_NE(modes, nullptr);
    clickThroughItsWindow(modes->segment(2));
    EXPECT_EQ(appearance.mode(), AppearanceMode::Dark) << "\"深色\" did nothing while the sheet was open";

    // The sheet still holds its own window.
    PressCounter counter;
    settings.window()->centralWidget()->installEventFilter(&counter);
    clickThroughItsWindow(settings.window()->centralWidget());
    EXPECT_EQ(counter.presses, 0) << "the settings window took a click past its sheet";
    settings.window()->centralWidget()->removeEventFilter(&counter);

    sheet->close();
    appearance.setMode(before);
    manual.window()->close();
    general.window()->close();
    settings.window()->close();
}
