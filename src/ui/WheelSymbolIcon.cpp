#include "ui/WheelSymbolIcon.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace WheelSymbolIcon {

namespace {

const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> map = {
        {"command", "input-keyboard"},
        {"keyboard", "input-keyboard"},
        {"doc.on.doc", "edit-copy"},
        {"doc.on.clipboard", "edit-paste"},
        {"scissors", "edit-cut"},
        {"arrow.uturn.backward", "edit-undo"},
        {"text.bubble.fill", "chat-message-new"},
        {"link", "insert-link"},
        {"quote.bubble.fill", "chat-message-new"},
        {"text.alignleft", "format-justify-left"},
        {"text.quote", "format-justify-left"},
        {"note.text", "accessories-text-editor"},
        {"doc.text.fill", "x-office-document"},
        {"doc.fill", "text-x-generic"},
        {"bubble.left.and.bubble.right.fill", "chat-message-new"},
        {"lightbulb.fill", "dialog-information"},
        {"wand.and.stars", "emoji-symbols"},
        {"star.fill", "starred"},
        {"bolt.fill", "weather-storm"},
        {"pencil", "document-edit"},
        {"pencil.line", "document-edit"},
        {"checkmark.circle.fill", "emblem-ok"},
        {"sparkles", "emoji-symbols"},
        {"paperplane.fill", "mail-send"},
        {"bookmark.fill", "bookmark-new"},
        {"folder.fill", "folder"},
        {"folder", "folder"},
        {"gauge.with.dots.needle.67percent", "power-profile-performance"},
        {"cpu", "computer"},
        {"memorychip", "drive-multidisk"},
        {"thermometer.medium", "weather-clear"},
        {"flame", "weather-clear"},
        {"flame.fill", "weather-clear"},
        {"arrow.down.circle", "go-down"},
        {"arrow.up.circle", "go-up"},
        {"arrow.up.arrow.down.circle", "network-transmit-receive"},
        {"internaldrive", "drive-harddisk"},
        {"externaldrive", "drive-removable-media"},
        {"arrow.left.arrow.right.square", "view-refresh"},
        {"battery.100", "battery-full"},
        {"magnifyingglass", "system-search"},
        {"terminal", "utilities-terminal"},
        {"terminal.fill", "utilities-terminal"},
        {"gearshape.fill", "emblem-system"},
        {"play.fill", "media-playback-start"},
        {"pause.fill", "media-playback-pause"},
        {"mic.fill", "audio-input-microphone"},
        {"camera.fill", "camera-photo"},
        {"music.note", "audio-x-generic"},
        {"phone.fill", "call-start"},
        {"envelope.fill", "mail-unread"},
        {"bell.fill", "preferences-system-notifications"},
        {"globe", "web-browser"},
        {"map.fill", "mark-location"},
        {"calendar", "x-office-calendar"},
        {"clock.fill", "alarm"},
        {"tag.fill", "bookmark-new"},
        {"list.bullet", "view-list-bullet"},
        {"list.number", "view-list-ordered"},
        {"text.append", "format-indent-more"},
        {"apple.shortcuts", "preferences-desktop-keyboard-shortcuts"},
        {"square.and.arrow.up", "send-to"},
        {"trash.fill", "user-trash"},
        {"person.fill", "avatar-default"},
        {"heart.fill", "emote-love"},
        {"lock.fill", "changes-prevent"},
        {"leaf.fill", "emoji-nature"},
        {"gift.fill", "emoji-objects"},
        {"trophy.fill", "emoji-activities"},
        {"wrench.and.screwdriver.fill", "applications-engineering"},
        {"xmark", "window-close"},
        {"arrow.trianglehead.2.clockwise", "view-refresh"},
        {"questionmark", "dialog-question"},
        {"app.fill", "application-x-executable"},
        {"shortcuts", "emblem-system"},
        {"square.and.arrow.down", "document-save"},
        {"arrow.uturn.forward", "edit-redo"},
        {"arrow.left.arrow.right", "view-refresh"},
        {"arrow.up.and.down.and.arrow.left.and.right", "view-fullscreen"},
        {"arrow.up.forward.app", "go-next"},
        {"xmark.circle", "window-close"},
        {"checkmark.rectangle", "edit-select-all"},
        {"selection.pin.in.out", "edit-select-all"},
        {"arrow", "go-next"},
        {"square.stack.3d.up.fill", "emblem-system"},
        // The action library's own symbols: row buttons, category hints, add sheet.
        {"square.and.pencil", "document-edit"},
        {"trash", "user-trash"},
        {"arrow.up.arrow.down", "view-sort-ascending"},
        {"arrow.up.right.circle", "send-to"},
        {"list.bullet.rectangle", "view-list-bullet"},
        {"gauge.with.dots.needle.50percent", "power-profile-balanced"},
        {"rectangle.stack", "view-paged"},
        {"text.bubble", "chat-message-new"},
        // The wheel editor's hint row.
        {"arrow.up.left.and.arrow.down.right", "view-fullscreen"},
        {"folder.badge.plus", "folder-new"},
        {"cursorarrow.click.2", "input-mouse"},
    };
    return map;
}

QString iconFile(const QString &iconName)
{
    static QHash<QString, QString> found;
    static bool indexed = false;
    if (!indexed) {
        indexed = true;
        const QStringList roots = {"/usr/share/icons/Adwaita/scalable",
                                   "/usr/share/icons/Adwaita/symbolic"};
        for (const QString &root : roots) {
            QDirIterator it(root, {"*-symbolic.svg"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QString base = QFileInfo(path).fileName();
                base.chop(int(qstrlen("-symbolic.svg")));
                if (!found.contains(base))
                    found.insert(base, path);
            }
        }
    }
    return found.value(iconName);
}

} // namespace

QString themeIconName(const QString &symbolName)
{
    return table().value(symbolName);
}

QString iconFilePath(const QString &symbolName)
{
    const QString file = iconFile(themeIconName(symbolName));
    if (!file.isEmpty())
        return file;
    return iconFile(themeIconName(defaultSymbolName()));
}

bool hasIcon(const QString &symbolName)
{
    return !iconFile(themeIconName(symbolName)).isEmpty();
}

QString defaultSymbolName()
{
    return QStringLiteral("questionmark");
}

QPixmap pixmap(const QString &symbolName, int size, const QColor &colour, double dpr)
{
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(symbolName, QString::number(size), QString::number(colour.rgba()), QString::number(dpr));
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const int device = qMax(1, qRound(size * dpr));
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QString file = iconFilePath(symbolName);
        bool drawn = false;
        if (!file.isEmpty()) {
            QSvgRenderer renderer(file);
            if (renderer.isValid()) {
                renderer.render(&p, QRectF(0, 0, device, device));
                drawn = true;
            }
        }
        if (!drawn) {
            // Not even the default icon is installed: a small ring stands in for it.
            QPen pen(Qt::black, device * 0.09);
            p.setPen(pen);
            p.drawEllipse(QRectF(device * 0.22, device * 0.22, device * 0.56, device * 0.56));
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), colour);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(dpr);
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, result);
    return result;
}

} // namespace WheelSymbolIcon
