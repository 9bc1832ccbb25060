#pragma once
// What an open action opens: an application, a folder or a file.
#include <QList>
#include <QString>
#include <optional>

class QuickOpenTarget
{
public:
    enum Value { app, folder, file };

    constexpr QuickOpenTarget(Value v = app) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    QString rawValue() const;
    static std::optional<QuickOpenTarget> fromRawValue(QStringView raw);
    static const QList<QuickOpenTarget> &allCases();

private:
    Value m_value;
};
