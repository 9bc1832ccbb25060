/*
 * Keeps chosen palette colours, a style sheet or a whole palette of a widget in step with the
 * palette around it. Each request goes to the widget's one follower object, made on the first
 * request, which stores it and applies it at once. The follower then filters events of the widget
 * and its parent, and applies everything stored again when a palette or the parent changes.
 */
#include "ui/SchemeColours.h"

#include "ui/DesktopColorScheme.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

// Kept as a child of the widget whose colours it sets, and watching it.
class SchemeColourFollower : public QObject
{
public:
    explicit SchemeColourFollower(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("kestavonSchemeColours"));
        widget->installEventFilter(this);
        watchParent();
    }

    void set(QPalette::ColorRole role, SchemeColours::Colour colour)
    {
        m_colours.insert(role, std::move(colour));
        apply();
    }
    void setStyleSheet(SchemeColours::StyleSheet styleSheet)
    {
        m_styleSheet = std::move(styleSheet);
        apply();
    }
    void copyPalette()
    {
        m_copyPalette = true;
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A new palette of the parent (Qt gives none to a child with a style sheet), of
        // the widget itself or of the application, or a new parent.
        const QEvent::Type type = event->type();
        if (watched == m_widget && type == QEvent::ParentChange)
            watchParent();
        if ((watched == m_widget
             && (type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange
                 || type == QEvent::ParentChange))
            || (watched == m_parent && type == QEvent::PaletteChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        // setStyleSheet() and setPalette() below can send the widget a PaletteChange at once,
        // which comes back here through eventFilter(); the flag ends that recursion.
        if (m_applying)
            return;
        const QPalette around = SchemeColours::around(m_widget);
        if (m_styleSheet) {
            const QString sheet = m_styleSheet(around);
            if (sheet != m_widget->styleSheet()) {
                m_applying = true;
                m_widget->setStyleSheet(sheet);
                m_applying = false;
            }
        }
        // Read after the style sheet is set, since that can alter the widget's palette.
        QPalette palette = m_widget->palette();
        bool changed = false;
        // Only when the palette around has changed: the widget's own style sheet may set
        // colours of its palette again at each change.
        if (m_copyPalette && (!m_copied || around != m_lastAround)) {
            // The copy comes before the role colours, so a role given to set() keeps its own
            // colour over the copied one.
            palette = around;
            m_lastAround = around;
            m_copied = true;
            changed = true;
        }
        for (auto it = m_colours.cbegin(); it != m_colours.cend(); ++it) {
            const QColor colour = it.value()(around);
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                // Only a difference counts as a change, so a pass with nothing to alter ends
                // without setPalette().
                if (palette.color(group, it.key()) != colour) {
                    palette.setColor(group, it.key(), colour);
                    changed = true;
                }
            }
        }
        if (!changed)
            return;
        m_applying = true;
        m_widget->setPalette(palette);
        m_applying = false;
    }

    void watchParent()
    {
        // A window takes its colours from the application, as in around(), so it has no parent to
        // watch even when it has an owner.
        QWidget *parent = m_widget->isWindow() ? nullptr : m_widget->parentWidget();
        if (parent == m_parent)
            return;
        if (m_parent)
            m_parent->removeEventFilter(this);
        m_parent = parent;
        if (m_parent)
            m_parent->installEventFilter(this);
    }

    QWidget *m_widget;
    QPointer<QWidget> m_parent;
    QHash<QPalette::ColorRole, SchemeColours::Colour> m_colours;
    SchemeColours::StyleSheet m_styleSheet;
    bool m_copyPalette = false;
    // Makes the first copy happen even when the palette around equals the default-made
    // m_lastAround.
    bool m_copied = false;
    QPalette m_lastAround;
    bool m_applying = false;
};

} // namespace

ColorScheme SchemeColours::schemeOf(const QPalette &palette)
{
    return DesktopColorScheme::isDarkPalette(palette) ? ColorScheme::Dark : ColorScheme::Light;
}

QPalette SchemeColours::around(const QWidget *widget)
{
    if (widget && !widget->isWindow() && widget->parentWidget())
        return widget->parentWidget()->palette();
    return QApplication::palette();
}

SchemeColours::Colour SchemeColours::byScheme(QColor (*colour)(ColorScheme))
{
    // The scheme is worked out at each call, so the one stored function gives the new colour after
    // a switch.
    return [colour](const QPalette &around) { return colour(schemeOf(around)); };
}

namespace {

SchemeColourFollower *followerOf(QWidget *widget)
{
    // The class has no Q_OBJECT macro, so qobject_cast cannot pick it out: the name finds it and
    // dynamic_cast confirms the type.
    auto *follower = dynamic_cast<SchemeColourFollower *>(
        widget->findChild<QObject *>(QStringLiteral("kestavonSchemeColours"), Qt::FindDirectChildrenOnly));
    return follower ? follower : new SchemeColourFollower(widget);
}

} // namespace

void SchemeColours::follow(QWidget *widget, QPalette::ColorRole role, Colour colour)
{
    // An empty function is turned away here, as apply() would throw std::bad_function_call on
    // calling it.
    if (widget && colour)
        followerOf(widget)->set(role, std::move(colour));
}

void SchemeColours::followStyleSheet(QWidget *widget, StyleSheet styleSheet)
{
    if (widget && styleSheet)
        followerOf(widget)->setStyleSheet(std::move(styleSheet));
}

void SchemeColours::followPalette(QWidget *widget)
{
    if (widget)
        followerOf(widget)->copyPalette();
}
