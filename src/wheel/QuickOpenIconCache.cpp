/*
 * Collects icons for a set of actions, asking the lookup once per distinct target and reusing the
 * answer for other actions that open the same thing. Both iconsFor() overloads only choose the
 * actions; add() builds the key, does the lookup and stores the result. Null results are stored
 * too, so a target without an icon is not asked about again until the store is emptied.
 */
#include "wheel/QuickOpenIconCache.h"

#include <QDir>
#include <QTemporaryFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>

#include "wheel/WheelMetrics.h"

void QuickOpenIconCache::setLookup(Lookup lookup)
{
    m_lookup = std::move(lookup);
    // The stored icons came from the previous lookup. The lookup count is not reset.
    m_icons.clear();
}

QString QuickOpenIconCache::targetKey(const ActionItem &action)
{
    if (action.type != ActionType::openApp || !action.hasOpenTargetValue())
        return QString();
    switch (action.effectiveOpenTarget()) {
    case QuickOpenTarget::app:
        return QStringLiteral("app:") + action.bundleIdentifier.value_or(QString()).trimmed();
    case QuickOpenTarget::folder:
        // The prefix keeps equal text of different kinds apart, and trimming lets " /tmp " and
        // "/tmp" share the key "folder:/tmp".
        return QStringLiteral("folder:") + action.content.value_or(QString()).trimmed();
    case QuickOpenTarget::file:
        break;
    }
    return QStringLiteral("file:") + action.content.value_or(QString()).trimmed();
}

void QuickOpenIconCache::add(const ActionItem &action, QHash<QUuid, QIcon> &icons)
{
    const QString key = targetKey(action);
    if (key.isEmpty() || !m_lookup)
        return;
    auto it = m_icons.constFind(key);
    if (it == m_icons.constEnd()) {
        ++m_lookups;
        QIcon icon = m_lookup(action);
        if (!icon.isNull()) {
            // Decode the image at the label's size now, for every screen's ratio, so the
            // first frame that shows it does not wait for the file.
            const int side = qRound(WheelMetrics::overlayLabelIconSize);
            // Being a set, it turns screens with ratios 1, 2 and 2 into two decodings; 1.0 is
            // included even when no screen has it.
            QSet<double> ratios{1.0};
            for (const QScreen *screen : QGuiApplication::screens())
                ratios.insert(screen->devicePixelRatio());
            bool drawable = false;
            // The pixmap call has to stay left of the ||: on the right it would be skipped after
            // the first success, and the remaining ratios would not be decoded ahead of painting.
            for (const double ratio : std::as_const(ratios))
                drawable = !icon.pixmap(QSize(side, side), ratio).isNull() || drawable;
            if (!drawable)
                icon = QIcon(); // a theme name without any image: no icon
        }
        it = m_icons.insert(key, icon);
    }
    if (!it->isNull())
        icons.insert(action.id, *it);
}

QHash<QUuid, QIcon> QuickOpenIconCache::iconsFor(const QList<WheelSlotContent> &contents)
{
    QHash<QUuid, QIcon> icons;
    for (const WheelSlotContent &content : contents)
        if (content.isAction())
            add(content.actionItem(), icons);
    return icons;
}

QHash<QUuid, QIcon> QuickOpenIconCache::iconsFor(const AppConfiguration &configuration)
{
    QHash<QUuid, QIcon> icons;
    if (!m_lookup)
        return icons;
    // The quick-open actions first (a library may be long, a wheel is short).
    QHash<QUuid, const ActionItem *> openers;
    // The pointers refer into configuration.actions, which is not changed during this call. Among
    // actions with the same id the first quick-open one wins.
    for (const ActionItem &action : configuration.actions)
        if (action.type == ActionType::openApp && !openers.contains(action.id))
            openers.insert(action.id, &action);
    if (openers.isEmpty())
        return icons;
    const WheelPreset preset = configuration.activeWheelPreset();
    auto addSlots = [&](const SlotList &slotIDs) {
        for (const std::optional<QUuid> &id : slotIDs)
            if (id)
                if (const ActionItem *action = openers.value(*id))
                    add(*action, icons);
    };
    addSlots(preset.layout.slotIDs);
    for (const WheelFolder &folder : preset.folders)
        addSlots(folder.slotIDs);
    return icons;
}

void QuickOpenIconCache::warmUp(const Lookup &lookup)
{
    if (!lookup)
        return;
    // A throwaway cache: its icons go with it, and only what the desktop loaded on the way
    // remains.
    QuickOpenIconCache cache(lookup);
    ActionItem app;
    app.id = QUuid::createUuid();
    app.type = ActionType::openApp;
    app.openTarget = QuickOpenTarget::app;
    app.bundleIdentifier = QStringLiteral("kestavon-icon-warm-up");
    ActionItem folder = app;
    folder.id = QUuid::createUuid();
    folder.openTarget = QuickOpenTarget::folder;
    folder.bundleIdentifier.reset();
    folder.content = QDir::tempPath();
    cache.iconsFor({WheelSlotContent::action(app), WheelSlotContent::action(folder)});
    // Applications' icons are often scalable: the reader of scalable icons is loaded on
    // the first one drawn.
    QTemporaryFile scalable(QDir::tempPath() + QStringLiteral("/kestavon-XXXXXX.svg"));
    if (scalable.open()) {
        scalable.write("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                       "<rect width='16' height='16'/></svg>");
        // Closing writes out the buffered text, so the icon reader finds the whole image by file
        // name. The file is removed when scalable goes out of scope.
        scalable.close();
        QIcon(scalable.fileName()).pixmap(QSize(18, 18));
    }
}
