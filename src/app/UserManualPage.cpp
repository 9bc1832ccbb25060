/*
 * Holds the manual's text as a fixed list of pages and derives from each page its paragraphs and
 * its resource path. The list order is the reading order, and the paged view's index points into
 * it; the numbers in the titles are typed by hand and have to follow that order.
 */
#include "app/UserManualPage.h"

const QList<UserManualPage> &UserManualPage::pages()
{
    static const QList<UserManualPage> list = [] {
        QList<UserManualPage> p;
        // Fields are filled by position, so a member inserted into the struct shifts the values
        // here. The three closing flags turn on the wake legend, the accessibility button and the
        // website link, in that order.
        p.append({QStringLiteral("wake"), QStringLiteral("1. 唤出轮盘"),
                  QStringLiteral("可用以下方式唤出轮盘，将光标移至目标扇区后松开即可执行："), {},
                  QStringLiteral("manual_wake"), UserManualMediaKind::Video,
                  QStringLiteral("唤出轮盘演示"), true, false, false});
        p.append({QStringLiteral("arrange"), QStringLiteral("2. 编排轮盘"),
                  QStringLiteral("在设置中创建动作，并将其拖放至轮盘扇区。"), {},
                  QStringLiteral("manual_arrange"), UserManualMediaKind::Video,
                  QStringLiteral("编排轮盘演示"), false, false, false});
        p.append({QStringLiteral("app-profile"), QStringLiteral("3. 按应用区分"),
                  QStringLiteral("默认配置对所有应用生效。\n也可为特定应用添加独立配置，该应用处于前台时将使用对应扇区。"),
                  {}, QStringLiteral("manual_app_profile"), UserManualMediaKind::Video,
                  QStringLiteral("按应用区分配置演示"), false, false, false});
        p.append({QStringLiteral("presets"), QStringLiteral("4. 预设库"),
                  QStringLiteral("提供可下载的轮盘预设，可按场景直接使用或再行调整。\n轮盘编排页面右下角支持「导入预设」与「导出预设」，便于在多台设备间复用与分享。"),
                  {}, QStringLiteral("manual_presets"), UserManualMediaKind::Image,
                  QStringLiteral("官网预设库页面"), false, false, true});
        p.append({QStringLiteral("accessibility"), QStringLiteral("5. 辅助功能权限"),
                  QStringLiteral("未授予辅助功能权限时，轮盘唤出与快捷键类动作将无法正常工作。\n请点击下方按钮打开系统设置，并为 Kestavon 开启辅助功能。"),
                  {}, QStringLiteral("manual_accessibility"), UserManualMediaKind::Video,
                  QStringLiteral("开启辅助功能演示"), false, true, false});
        return p;
    }();
    return list;
}

QStringList UserManualPage::paragraphs() const
{
    QStringList out;
    const QStringList pieces = body.split(QLatin1Char('\n'));
    for (const QString &piece : pieces) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

QString UserManualPage::mediaResourcePath() const
{
    // The extension follows mediaKind alone: manual_presets with Image gives
    // ":/manual/manual_presets.png", so the kind has to match the type of the stored file.
    return QStringLiteral(":/manual/") + mediaResourceName
        + (mediaKind == UserManualMediaKind::Video ? QStringLiteral(".webm") : QStringLiteral(".png"));
}
