// The application's filters see an event in the order of their kinds, whenever each was
// installed; of two of one kind, the later one first; one taken off sees no more.
#include "ui/ApplicationFilters.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Writes its name into the log for each event of the test's own type.
class NamedFilter : public QObject
{
public:
    NamedFilter(QString name, QStringList &log) : m_name(std::move(name)), m_log(log) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == kType)
            m_log << m_name;
        return QObject::eventFilter(watched, event);
    }

public:
    static inline const QEvent::Type kType = QEvent::Type(QEvent::registerEventType());

private:
    QString m_name;
    QStringList &m_log;
};

QStringList seenBy(QStringList &log)
{
    log.clear();
    QObject target;
    QEvent event(NamedFilter::kType);
    QCoreApplication::sendEvent(&target, &event);
    return log;
}

} // namespace

TEST(ApplicationFilters, TheySeeAnEventInTheOrderOfTheirKindsWheneverInstalled)
{
    QStringList log;
    NamedFilter marks(QStringLiteral("FocusMarks"), log), recording(QStringLiteral("MacroRecording"), log),
        ctrlTab(QStringLiteral("CtrlTab"), log), laterCtrlTab(QStringLiteral("CtrlTab, later"), log);
    ApplicationFilters::install(ApplicationFilter::FocusMarks, &marks);
    ApplicationFilters::install(ApplicationFilter::MacroRecording, &recording);
    ApplicationFilters::install(ApplicationFilter::CtrlTab, &ctrlTab);
    EXPECT_EQ(seenBy(log).join(QStringLiteral(" | ")).toStdString(), "MacroRecording | CtrlTab | FocusMarks");
    EXPECT_TRUE(ApplicationFilters::has(ApplicationFilter::CtrlTab));

    ApplicationFilters::install(ApplicationFilter::CtrlTab, &laterCtrlTab);
    // Installed again: it keeps its place.
    ApplicationFilters::install(ApplicationFilter::FocusMarks, &marks);
    EXPECT_EQ(seenBy(log).join(QStringLiteral(" | ")).toStdString(),
              "MacroRecording | CtrlTab, later | CtrlTab | FocusMarks");

    ApplicationFilters::remove(&recording);
    ApplicationFilters::remove(&ctrlTab);
    ApplicationFilters::remove(&laterCtrlTab);
    EXPECT_EQ(seenBy(log).join(QStringLiteral(" | ")).toStdString(), "FocusMarks");
    EXPECT_FALSE(ApplicationFilters::has(ApplicationFilter::MacroRecording));
    ApplicationFilters::remove(&marks);
}
