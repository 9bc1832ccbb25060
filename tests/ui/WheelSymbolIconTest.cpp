// Every symbol name the program can store or draw has an installed icon; an unknown name
// is drawn with the default icon, quietly.
#include "model/ActionItem.h"
#include "model/MonitorMetric.h"
#include "ui/WheelSymbolIcon.h"

#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Gathers the symbol names found in the action, shortcut and metric code plus a literal list of
// the wheel's own, and puts each through the lookups of WheelSymbolIcon: table entry, installed
// icon, file on disk. A second test feeds in names without an icon and compares the resulting file
// and pixels with those of the default icon. During that test a counting message handler stands in
// for the previous one, so any warning shows up as a number.
QSet<QString> builtInSymbolNames()
{
    QSet<QString> names;
    for (const QString &n : ActionItem::iconChoices())
        names.insert(n);
    for (const ActionItem &a : ActionItem::defaultActions()) {
        names.insert(a.icon.value_or(QString()));
        names.insert(a.displayIcon());
    }
    for (const char *shortcut : {"cmd+c", "cmd+v", "cmd+x", "cmd+z", "cmd+shift+z", "cmd+a", "cmd+s", "cmd+f",
                                 "cmd+w", "cmd+tab", "cmd+left", "ctrl+k"})
        names.insert(ActionItem::iconForShortcut(QString::fromLatin1(shortcut)));
    for (const ActionType type : ActionType::allCases()) {
        ActionItem a;
        a.type = type;
        names.insert(a.defaultIcon());
        ActionItem normalised = ActionItem::normalizeOnLoad(a);
        names.insert(normalised.icon.value_or(QString()));
    }
    for (const MonitorMetric metric : MonitorMetric::allCases())
        names.insert(metric.symbolName());
    // Drawn by the wheel itself: folders, the running and stop states, an empty label.
    for (const char *own : {"folder.fill", "folder", "doc.fill", "xmark", "arrow.trianglehead.2.clockwise",
                            "questionmark", "apple.shortcuts"})
        names.insert(QString::fromLatin1(own));
    // The value_or calls above add an empty string for an action without an icon. The second test
    // expects hasIcon to be false for it, so it must not reach the first.
    names.remove(QString());
    return names;
}

// One pixel with alpha above 0 is enough. A null pixmap gives a 0 by 0 image, so the loops never
// run and the result is false.
bool hasInk(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// Global because a Qt message handler is a plain function pointer and cannot capture a local
// counter.
int warnings = 0;
void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++warnings;
}

} // namespace

TEST(WheelSymbolIcon, EveryBuiltInNameHasAnInstalledIcon)
{
    const QSet<QString> names = builtInSymbolNames();
    // Keeps the loop from passing on a nearly empty set: at least 61 distinct names are needed.
    ASSERT_GT(names.size(), 60);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(WheelSymbolIcon::themeIconName(name).isEmpty()) << "no entry in the table";
        EXPECT_TRUE(WheelSymbolIcon::hasIcon(name)) << "icon " << WheelSymbolIcon::themeIconName(name).toStdString()
                                                    << " is not installed";
        const QString file = WheelSymbolIcon::iconFilePath(name);
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        // Unknown names resolve to the default's file, so the default itself would fail this
        // comparison.
        if (name != WheelSymbolIcon::defaultSymbolName()) {
            EXPECT_NE(file.toStdString(), WheelSymbolIcon::iconFilePath(QStringLiteral("no.such.symbol")).toStdString())
                << "drawn as the default icon";
        }
    }
}

TEST(WheelSymbolIcon, UnknownNamesFallBackToTheDefaultIconQuietly)
{
    const QString defaultFile = WheelSymbolIcon::iconFilePath(WheelSymbolIcon::defaultSymbolName());
    ASSERT_TRUE(QFileInfo(defaultFile).isFile());
    warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    for (const QString &name : {QString(), QStringLiteral("no.such.symbol"), QStringLiteral("../../etc/passwd")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(WheelSymbolIcon::hasIcon(name));
        EXPECT_EQ(WheelSymbolIcon::iconFilePath(name).toStdString(), defaultFile.toStdString());
        const QPixmap drawn = WheelSymbolIcon::pixmap(name, 18, Qt::red, 1.0);
        const QPixmap expected = WheelSymbolIcon::pixmap(WheelSymbolIcon::defaultSymbolName(), 18, Qt::red, 1.0);
        // Two blank pixmaps would also compare equal, hence the check for ink first.
        EXPECT_TRUE(hasInk(drawn));
        EXPECT_EQ(drawn.toImage(), expected.toImage());
    }
    // The loop uses only EXPECT checks, which do not return early, so a failed one still gets here
    // and the handler is restored.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 0);
}
