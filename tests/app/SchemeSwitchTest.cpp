// A switch of the colour scheme reaches every label of every open window: after "浅色" to
// "深色" and back, each label's text stands out from what lies behind it, in the settings
// window, "高级设置", the manual and every sheet the settings window opens, as it does in
// a window opened in that scheme.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "app/GeneralSettingsWindowController.h"
#include "app/SettingsWindowController.h"
#include "app/SettingsWiring.h"
#include "app/UserManualWindowController.h"
#include "editor/FolderEditSheet.h"
#include "editor/WheelPresetBar.h"
#include "editors/ApplicationPickerDialog.h"
#include "model/ActionType.h"
#include "online/InAppNoticeWindowController.h"
#include "platform/linux/XdgApplicationCatalogue.h"
#include "model/UserDefaults.h"
#include "settings/SettingsViewModel.h"
#include "settings/SettingsWindowView.h"
#include "ui/AppearanceSettingsStore.h"

namespace {

// The relative luminance of a colour (sRGB), as contrast ratios are defined on it.
double luminance(QRgb rgb)
{
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct LabelReading
{
    QString window;
    QString text;
    QRgb background = 0;
    QRgb ink = 0;
    double ratio = 0;
};

// The pixels of a text as its window draws them: the colour most of them have (what lies
// behind the text) and the colour that stands out most from it.
LabelReading readArea(const QString &window, const QString &text, const QImage &picture, const QRect &pixels)
{
    std::map<QRgb, int> counts;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto &[colour, count] : counts)
        if (count > most)
            most = count, background = colour;
    LabelReading r{window, text, background, background, 1.0};
    for (const auto &[colour, count] : counts)
        if (const double c = contrast(colour, background); c > r.ratio)
            r.ratio = c, r.ink = colour;
    return r;
}

// Every shown label and button with text of every shown window, as the window draws it:
// the colour most of its area has (what lies behind the text) and the colour of its text
// that stands out most from it.
QList<LabelReading> readLabels()
{
    QList<LabelReading> readings;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isMinimized())
            continue;
        const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const double ratio = picture.devicePixelRatio();
        // Its labels and the text of its buttons (a segment of a picker is a button).
        QList<std::pair<QWidget *, QString>> texts;
        for (QLabel *label : window->findChildren<QLabel *>())
            texts.append({label, label->text()});
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            texts.append({button, button->text()});
        for (const auto &[widget, text] : std::as_const(texts)) {
            // This window's own (a sheet is a window of its own, and a child of it).
            if (widget->window() != window || !widget->isVisibleTo(window) || text.trimmed().isEmpty()
                || !widget->isEnabled())
                continue;
            const QRect area = widget->contentsRect();
            const QRect inWindow(widget->mapTo(window, area.topLeft()), area.size());
            const QRect pixels = QRect(QPointF(inWindow.topLeft()).toPoint() * ratio, inWindow.size() * ratio)
                                     & picture.rect();
            if (pixels.isEmpty())
                continue;
            readings << readArea(window->windowTitle(), text, picture, pixels);
        }
    }
    return readings;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

int shownWindows()
{
    int count = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        count += window->isVisible() ? 1 : 0;
    return count;
}

// The least contrast between a label's text and what lies behind it. The program's own
// colours go as low as 2.3 : 1 (orange warning text on its orange tint); a label left in
// the other scheme's colour measured 1.1 to 1.9 : 1.
constexpr double minimumContrast = 2.0;

// A label that reads as text: one with a letter or a digit (a lone "·" between two
// texts is a separator, drawn faint on purpose).
bool readsAsText(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

TEST(SchemeSwitch, EveryLabelOfEveryOpenWindowStandsOutAfterASwitch)
{
    AppearanceSettingsStore &appearance = AppearanceSettingsStore::shared();
    const AppearanceMode before = appearance.mode();
    SettingsWindowController &settings = SettingsWindowController::shared();
    GeneralSettingsWindowController &general = GeneralSettingsWindowController::shared();
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults(UserDefaults::open(dir.path() + "/k.conf"));
    UserManualWindowController manual(*defaults, {}, {});
    settings.show();
    ASSERT_NE(settingsWindowView(), nullptr);
    SettingsViewModel &model = settingsWindowView()->model();

    // What opens a window beside the settings window, "高级设置" and the manual, and closes it.
    struct Opener
    {
        QString what;
        std::function<void()> open;
        std::function<void()> close;
    };
    QList<Opener> openers;
    // The kinds a user adds (an Apple Shortcut and a monitor come built in: no sheet).
    for (const ActionType type : {ActionType::shortcut, ActionType::text, ActionType::openApp, ActionType::shellScript,
                                  ActionType::stickyNote})
        openers.append({QStringLiteral("the sheet of a new ") + type.rawValue(), [&model, type] { model.makeNewActionDraft(type); },
                        [&model] { model.closeNewActionSheet(); }});
    openers.append({QStringLiteral("the edit sheet of an action"),
                    [&model] { model.editAction(model.draft().actions.first()); }, [&model] { model.closeEditSheet(); }});
    openers.append({QStringLiteral("the sheet that asks for the kind of a new action"),
                    [&model] {
                        model.setLibraryCategory(ActionType::shortcut);
                        model.addAction();
                    },
                    [&model] { model.closeAddTypePicker(); }});
    openers.append({QStringLiteral("the storage alert"),
                    [&model] { model.showStorageAlert(QStringLiteral("无法写入配置文件：磁盘已满")); },
                    [&model] { model.dismissStorageAlert(); }});
    openers.append({QStringLiteral("the folder sheet"),
                    [&settings] {
                        auto *sheet = new FolderEditSheet(QStringLiteral("编辑分组"), QStringLiteral("文件夹"),
                                                          QStringLiteral("folder.fill"), settings.window());
                        sheet->setObjectName(QStringLiteral("schemeTestFolderSheet"));
                        sheet->setAttribute(Qt::WA_DeleteOnClose);
                        sheet->setWindowModality(Qt::WindowModal);
                        sheet->open();
                    },
                    [&settings] {
                        if (auto *sheet = settings.window()->findChild<FolderEditSheet *>(QStringLiteral("schemeTestFolderSheet")))
                            sheet->close();
                    }});
    openers.append({QStringLiteral("the preset rename sheet"),
                    [&settings] { settings.window()->findChild<WheelPresetBar *>()->beginRename(); },
                    [&settings] { settings.window()->findChild<WheelPresetBar *>()->cancelRename(); }});
    openers.append({QStringLiteral("the preset delete alert"),
                    [&settings] { settings.window()->findChild<WheelPresetBar *>()->requestDelete(); },
                    [&settings] {
                        for (QMessageBox *box : settings.window()->findChildren<QMessageBox *>())
                            if (box->isVisible())
                                box->reject();
                    }});
    XdgApplicationCatalogue applications({dir.path()});
    openers.append({QStringLiteral("the application picker"),
                    [&settings, &applications] {
                        auto *picker = new ApplicationPickerDialog(applications, settings.window());
                        picker->setObjectName(QStringLiteral("schemeTestPicker"));
                        picker->setAttribute(Qt::WA_DeleteOnClose);
                        picker->setWindowModality(Qt::WindowModal);
                        picker->open();
                    },
                    [&settings] {
                        if (auto *picker = settings.window()->findChild<QDialog *>(QStringLiteral("schemeTestPicker")))
                            picker->close();
                    }});
    openers.append({QStringLiteral("the notices window"), [] { InAppNoticeWindowController::shared().show(); },
                    [] { InAppNoticeWindowController::shared().close(); }});

    for (const AppearanceMode start : {AppearanceMode::Light, AppearanceMode::Dark}) {
        const AppearanceMode other = start == AppearanceMode::Light ? AppearanceMode::Dark : AppearanceMode::Light;
        appearance.setMode(start);
        settings.show();
        general.show();
        manual.show(false);
        for (const Opener &opener : std::as_const(openers)) {
            const int windowsBefore = shownWindows();
            opener.open();
            settle();
            EXPECT_GT(shownWindows(), windowsBefore) << opener.what.toStdString() << " did not open";
            for (const AppearanceMode mode : {other, start}) {
                appearance.setMode(mode);
                settle();
                const char *scheme = mode == AppearanceMode::Dark ? "深色" : "浅色";
                int labels = 0;
                for (const LabelReading &r : readLabels()) {
                    if (!readsAsText(r.text))
                        continue;
                    ++labels;
                    EXPECT_GE(r.ratio, minimumContrast) << "with " << opener.what.toStdString() << " open, switched to " << scheme
                                            << ": \"" << r.text.toStdString() << "\" in window \"" << r.window.toStdString()
                                            << "\" drawn " << QColor(r.ink).name().toStdString() << " on "
                                            << QColor(r.background).name().toStdString();
                }
                EXPECT_GT(labels, 30) << opener.what.toStdString();
            }
            opener.close();
            settle();
        }
    }
    appearance.setMode(before);
    manual.window()->close();
    general.window()->close();
    settings.window()->close();
}

// "添加应用" in the profile column is text: its words stand at least 4.5:1 against the
// column behind them (WCAG's bound for text), in light and in dark, resting and under the
// pointer; measured on the window as drawn, its colours as the palettes give them.
TEST(SchemeSwitch, TheAddApplicationWordsStandOutAsText)
{
    AppearanceSettingsStore &appearance = AppearanceSettingsStore::shared();
    const AppearanceMode before = appearance.mode();
    SettingsWindowController &settings = SettingsWindowController::shared();
    settings.show();
    ASSERT_NE(settingsWindowView(), nullptr);
    QAbstractButton *add = nullptr;
    for (QAbstractButton *b : settings.window()->findChildren<QAbstractButton *>())
        if (b->accessibleName() == QStringLiteral("添加应用"))
            add = b;
    ASSERT_TRUE(add);
    for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        for (const bool hovered : {false, true}) {
            SCOPED_TRACE(testing::Message() << (mode == AppearanceMode::Dark ? "dark" : "light")
                                            << (hovered ? ", under the pointer" : ""));
            appearance.setMode(mode);
            add->setAttribute(Qt::WA_UnderMouse, hovered);
            settle();
            // The button as its window draws it, the column behind it included; its
            // symbol is drawn in the colour of its words.
            QWidget *window = add->window();
            const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const double scale = picture.devicePixelRatio();
            const QRect pixels = QRect(add->mapTo(window, QPoint(0, 0)) * scale, add->size() * scale) & picture.rect();
            const LabelReading read = readArea(window->windowTitle(), QStringLiteral("添加应用"), picture, pixels);
            EXPECT_GE(read.ratio, 4.5) << QColor(read.ink).name().toStdString() << " on "
                                       << QColor(read.background).name().toStdString();
        }
    }
    add->setAttribute(Qt::WA_UnderMouse, false);
    appearance.setMode(before);
    settle();
}
