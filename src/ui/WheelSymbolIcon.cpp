/*
 * Turns a symbol name into a tinted pixmap in three steps: a fixed table gives the icon's base
 * name, an index of the installed SVG files gives its path, and the SVG is painted and then
 * recoloured. A name that fails at either lookup falls back to the default symbol's file, and if
 * that is missing too, a ring is drawn. The file index and the finished pixmaps are kept in static
 * hashes that have no lock, and QPixmap belongs to the GUI thread, so callers should stay on it.
 * Spoken names come from a separate table that plays no part in drawing.
 */
#include "ui/WheelSymbolIcon.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace WheelSymbolIcon {

namespace {

// Built on the first call and shared by reference afterwards. Several symbols may lead to one icon
// ("command" and "keyboard" both give "input-keyboard"), so an icon name can't be turned back into
// a symbol. Keys must match exactly, including any ".fill" ending.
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

// What each symbol an action may choose shows, said as a person would; each its own, so
// that no two choices sound alike.
const QHash<QString, QString> &spokenNames()
{
    // Covers fewer symbols than the icon table: "doc.fill" and "trash" have an icon but no entry
    // here, so having an icon does not imply having a spoken name.
    static const QHash<QString, QString> names = {
        {"command", "命令键"},
        {"keyboard", "键盘"},
        {"doc.on.doc", "复制"},
        {"doc.on.clipboard", "粘贴"},
        {"scissors", "剪刀"},
        {"arrow.uturn.backward", "撤销"},
        {"text.bubble.fill", "文字气泡"},
        {"link", "链接"},
        {"quote.bubble.fill", "引用气泡"},
        {"text.alignleft", "左对齐文字"},
        {"text.quote", "引文"},
        {"note.text", "笔记"},
        {"doc.text.fill", "文档"},
        {"bubble.left.and.bubble.right.fill", "对话"},
        {"lightbulb.fill", "灯泡"},
        {"wand.and.stars", "魔术棒"},
        {"star.fill", "星星"},
        {"bolt.fill", "闪电"},
        {"pencil", "铅笔"},
        {"checkmark.circle.fill", "对勾"},
        {"sparkles", "闪光"},
        {"paperplane.fill", "纸飞机"},
        {"bookmark.fill", "书签"},
        {"folder.fill", "文件夹"},
        {"gauge.with.dots.needle.67percent", "仪表盘"},
        {"cpu", "处理器"},
        {"thermometer.medium", "温度计"},
        {"arrow.down.circle", "向下箭头"},
        {"arrow.up.circle", "向上箭头"},
        {"magnifyingglass", "放大镜"},
        {"terminal.fill", "终端"},
        {"gearshape.fill", "齿轮"},
        {"play.fill", "播放"},
        {"pause.fill", "暂停"},
        {"mic.fill", "麦克风"},
        {"camera.fill", "相机"},
        {"music.note", "音符"},
        {"phone.fill", "电话"},
        {"envelope.fill", "信封"},
        {"bell.fill", "铃铛"},
        {"globe", "地球"},
        {"map.fill", "地图"},
        {"calendar", "日历"},
        {"clock.fill", "时钟"},
        {"tag.fill", "标签"},
        {"list.bullet", "列表"},
        {"square.and.arrow.up", "分享"},
        {"trash.fill", "垃圾桶"},
        {"person.fill", "人像"},
        {"heart.fill", "爱心"},
        {"lock.fill", "锁"},
        {"flame.fill", "火焰"},
        {"leaf.fill", "树叶"},
        {"gift.fill", "礼物"},
        {"trophy.fill", "奖杯"},
        {"wrench.and.screwdriver.fill", "工具"},
    };
    return names;
}

// Finds the path for an icon's base name in an index that is filled by one walk over the icon
// folders at the first call. Later lookups cost only a hash access, but icons installed while the
// program runs are not seen until it starts again.
QString iconFile(const QString &iconName)
{
    static QHash<QString, QString> found;
    static bool indexed = false;
    if (!indexed) {
        // Set before the walk, so a system without these folders is searched once and not again
        // for every icon.
        indexed = true;
        // The order matters: where both folders hold an icon of the same name, the one from
        // "scalable" is kept.
        const QStringList roots = {"/usr/share/icons/Adwaita/scalable",
                                   "/usr/share/icons/Adwaita/symbolic"};
        for (const QString &root : roots) {
            QDirIterator it(root, {"*-symbolic.svg"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QString base = QFileInfo(path).fileName();
                // Leaves the name as the table spells it: "edit-copy-symbolic.svg" becomes
                // "edit-copy".
                base.chop(int(qstrlen("-symbolic.svg")));
                // The first path found wins; a plain insert would let a later folder replace it.
                if (!found.contains(base))
                    found.insert(base, path);
            }
        }
    }
    // Gives an empty string for a name that is not in the index, which the callers test for.
    return found.value(iconName);
}

} // namespace

QString themeIconName(const QString &symbolName)
{
    return table().value(symbolName);
}

// A symbol missing from the table and one whose icon is not installed are treated alike: both lead
// to the default symbol's file.
QString iconFilePath(const QString &symbolName)
{
    const QString file = iconFile(themeIconName(symbolName));
    if (!file.isEmpty())
        return file;
    return iconFile(themeIconName(defaultSymbolName()));
}

bool hasIcon(const QString &symbolName)
{
    // Asks the index directly, because iconFilePath would answer with the default icon's file for
    // an unknown name and make it look known.
    return !iconFile(themeIconName(symbolName)).isEmpty();
}

QString defaultSymbolName()
{
    // Must stay a key of the icon table; without its entry there, unknown symbols would be drawn
    // as the ring.
    return QStringLiteral("questionmark");
}

QPixmap pixmap(const QString &symbolName, int size, const QColor &colour, double dpr)
{
    static QHash<QString, QPixmap> cache;
    // Everything that changes the picture is in the key, the colour with its alpha. The arguments
    // are put in together in one pass, so a "%2" inside a symbol name would not be replaced.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(symbolName, QString::number(size), QString::number(colour.rgba()), QString::number(dpr));
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // The image is made in device pixels: size 16 at a ratio of 1.5 gives 24. At least 1 keeps the
    // image valid when the size is 0.
    const int device = qMax(1, qRound(size * dpr));
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted to a pixmap below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QString file = iconFilePath(symbolName);
        bool drawn = false;
        if (!file.isEmpty()) {
            QSvgRenderer renderer(file);
            // A file that is found but can't be read as SVG leaves drawn false, so the ring is
            // used for it too.
            if (renderer.isValid()) {
                renderer.render(&p, QRectF(0, 0, device, device));
                drawn = true;
            }
        }
        if (!drawn) {
            // Not even the default icon is installed: a small ring stands in for it.
            QPen pen(Qt::black, device * 0.09);
            p.setPen(pen);
            // The box is centred, since 0.22 + 0.56 + 0.22 = 1. At 100 pixels it runs from 22 to
            // 78, and the pen of 9 reaches from 17.5 to 82.5, inside the image.
            p.drawEllipse(QRectF(device * 0.22, device * 0.22, device * 0.56, device * 0.56));
        }
        // SourceIn keeps the alpha of what was drawn and takes the colour from the fill, so the
        // icon's own colours and the black of the ring's pen do not show. It must follow the
        // drawing; a translucent colour makes the icon translucent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), colour);
    }
    QPixmap result = QPixmap::fromImage(image);
    // Makes the 24 device pixels of the example count as 16 logical ones, so the pixmap is laid
    // out at the size asked for.
    result.setDevicePixelRatio(dpr);
    // Keeps memory bounded by dropping everything at once: the hash may reach 513 entries, and the
    // next new pixmap then empties it and is stored alone.
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, result);
    return result;
}

QString spokenName(const QString &symbolName)
{
    return spokenNames().value(symbolName);
}

} // namespace WheelSymbolIcon
