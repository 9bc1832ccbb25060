/*
 * Builds decode errors and their user-facing text. The factories record a failure at the innermost
 * key; as it travels outwards, each enclosing record calls inside() or atIndex() to put its own
 * part in front, so the path grows from the leaf to the root.
 */
#include "model/JsonDecodeError.h"

JsonDecodeError::JsonDecodeError(Kind kind, QString path, QString detail)
    : m_kind(kind), m_path(std::move(path)), m_detail(std::move(detail))
{
}

JsonDecodeError JsonDecodeError::invalidJSON(const QString &detail)
{
    // The path stays empty because the failure concerns the whole document.
    return JsonDecodeError(Kind::invalidJSON, QString(), detail);
}

JsonDecodeError JsonDecodeError::missingKey(const QString &key)
{
    return JsonDecodeError(Kind::missingKey, key);
}

JsonDecodeError JsonDecodeError::wrongType(const QString &key, const QString &expected)
{
    return JsonDecodeError(Kind::wrongType, key, expected);
}

JsonDecodeError JsonDecodeError::invalidValue(const QString &key, const QString &value)
{
    return JsonDecodeError(Kind::invalidValue, key, value);
}

JsonDecodeError JsonDecodeError::inside(const QString &component) const
{
    JsonDecodeError e = *this;
    // An index joins without a dot, a key with one: "type" through atIndex(3) becomes "[3].type",
    // then inside("actions") gives "actions[3].type". An empty path simply becomes the component.
    if (e.m_path.isEmpty())
        e.m_path = component;
    else if (e.m_path.startsWith(QLatin1Char('[')))
        e.m_path = component + e.m_path;
    else
        e.m_path = component + QLatin1Char('.') + e.m_path;
    return e;
}

JsonDecodeError JsonDecodeError::atIndex(qsizetype index) const
{
    return inside(QStringLiteral("[%1]").arg(index));
}

QString JsonDecodeError::description() const
{
    // An empty path means the root, named here as the document.
    const QString where = m_path.isEmpty() ? QStringLiteral("文档") : m_path;
    switch (m_kind) {
    case Kind::invalidJSON:
        return QStringLiteral("不是有效的 JSON 数据：") + m_detail;
    case Kind::missingKey:
        return QStringLiteral("缺少必需的键：") + where;
    case Kind::wrongType:
        return QStringLiteral("类型不符：") + where + QStringLiteral("（应为")
               + m_detail + QStringLiteral("）");
    case Kind::invalidValue:
        return QStringLiteral("无效的值：") + where + QStringLiteral("（")
               + m_detail + QStringLiteral("）");
    }
    return QString();
}
