// The icons the sheets take from the desktop's icon theme are drawn, also where the
// platform names no icon theme (the tests run on the offscreen platform, which names none).
#include "actions/ShellScriptService.h"
#include "actions/ShortcutRecorder.h"
#include "actions/ScriptFakeUi.h"
#include "editors/ShellScriptEditSheet.h"
#include "editors/ShellTextContextHelpContent.h"
#include "editors/ShortcutInputView.h"
#include "fakes/FakeKeyRecorderTap.h"
#include "ui/AppearanceSettingsStore.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The warning triangle beside the script sheet's warning text.
QPixmap scriptWarningIcon(QWidget *sheet)
{
    // The label is found by how its text begins, and the icon is the first other label directly
    // under the same parent. The search stays at direct children so that labels nested deeper are
    // not taken for the icon. Without a match the result is a null pixmap, which the caller
    // reports as a missing icon.
    for (QLabel *text : sheet->findChildren<QLabel *>()) {
        if (!text->text().startsWith(QStringLiteral("脚本可删除")))
            continue;
        for (QLabel *sibling : text->parentWidget()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            if (sibling != text)
                return sibling->pixmap();
    }
    return {};
}

} // namespace

TEST(ThemeIcons, EveryIconTheSheetsAskForIsDrawn)
{
    QTemporaryDir dir;
    ShellScriptService::Collaborators services;
    services.ui = std::make_shared<kvtest::FakeScriptRunUi>();
    services.applicationSupportPath = [&dir] { return dir.path(); };
    ShellScriptService scripts(std::move(services));
    FakeKeyRecorderTap tap;

    struct Case
    {
        const char *where;
        // A function instead of a ready pixmap: the widget is built inside the loop below, so a
        // failure while building it carries the name of its case.
        std::function<QPixmap()> icon;
    };
    // Owns every widget built by the cases, because the lambdas hand out raw child pointers. It is
    // declared after the script service and the tap, so it is destroyed before them and no widget
    // outlives what it points to.
    std::vector<std::unique_ptr<QWidget>> keep;
    auto recorderView = [&](bool recording) {
        ShortcutRecorder::Environment env;
        env.tap = &tap;
        env.isTrusted = [] { return true; };
        auto view = std::make_unique<ShortcutInputView>(QStringLiteral("快捷键"), true, env);
        if (recording) {
            view->model().setInputMode(ShortcutInputModel::InputMode::record);
            view->model().toggleRecording();
        }
        // Moving the unique_ptr does not move the view itself, so the button pointer stays valid
        // as long as keep holds the view.
        QPushButton *record = view->recordButton();
        keep.push_back(std::move(view));
        return record;
    };
    const std::vector<Case> cases = {
        {"the text help's close button",
         [&] {
             auto help = std::make_unique<ShellTextContextHelpContent>([] {});
             QToolButton *close = nullptr;
             for (QToolButton *b : help->findChildren<QToolButton *>())
                 if (b->accessibleName() == QStringLiteral("关闭说明"))
                     close = b;
             keep.push_back(std::move(help));
             // A button that was not found gives a null pixmap, so the case fails in the checks
             // below instead of crashing.
             return close ? close->icon().pixmap(close->iconSize()) : QPixmap();
         }},
        {"the script sheet's warning",
         [&] {
             ShellScriptEditSheet::Collaborators c;
             c.service = &scripts;
             auto sheet = std::make_unique<ShellScriptEditSheet>(c);
             const QPixmap icon = scriptWarningIcon(sheet.get());
             keep.push_back(std::move(sheet));
             return icon;
         }},
        {"the recorder's record button",
         [&] {
             QPushButton *b = recorderView(false);
             return b->icon().pixmap(b->iconSize());
         }},
        {"the recorder's stop button",
         [&] {
             QPushButton *b = recorderView(true);
             EXPECT_EQ(b->text(), QStringLiteral("停止宏录制"));
             return b->icon().pixmap(b->iconSize());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const QImage image = c.icon().toImage();
        // The check does not abort: a null image has height 0, the loops are skipped, drawn stays
        // false, and the remaining cases still run.
        EXPECT_FALSE(image.isNull());
        // Something is drawn: not every pixel transparent.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn);
    }
}

// The help's close symbol is drawn in the text colour of its panel, so it shows on the dark
// panel as on the light one (the theme draws its symbols dark grey).
TEST(ThemeIcons, TheHelpsCloseSymbolShowsOnTheDarkPanel)
{
    ShellTextContextHelpContent help([] {});
    help.setPalette(AppearanceSettingsStore::palette(ColorScheme::Dark));
    // The icon is read after the palette is set, so this covers a colour change on help that
    // already exists.
    const QImage image = help.closeButton()->icon().pixmap(help.closeButton()->iconSize()).toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                ++ink;
                // Lightness runs from 0 to 255. Only pixels more than half opaque are judged,
                // which leaves out faint edges, and QColor made from a QRgb ignores the alpha.
                EXPECT_GT(QColor(image.pixel(x, y)).lightness(), 110);
            }
    // An empty or fully transparent image would pass the loop without a single check, so some ink
    // is required.
    EXPECT_GT(ink, 0);
}
