/*
 * Builds the accessibility tree of a registered QListView: one interface for the list and, on
 * demand, one for a row. The factory looks a class name up in a shared table and hands the
 * row-naming function found there to the list, which passes a copy to its rows. Rows are made in
 * child() and kept by row number in a cache, so the cache has to be emptied whenever the model is
 * swapped or its rows change places. Visibility and hit tests go through shownExtent(), which
 * works in global coordinates.
 */
#include "ui/ListViewAccessible.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QWindow>

namespace {

QHash<QString, ListViewAccessible::ShownName> &registeredClasses()
{
    static QHash<QString, ListViewAccessible::ShownName> classes;
    return classes;
}

QAccessibleInterface *listViewFactory(const QString &className, QObject *object)
{
    // Qt asks a factory about an object's own class first and then its base classes, so a null
    // answer here lets the search go on.
    const auto it = registeredClasses().constFind(className);
    if (it == registeredClasses().cend() || !object || !object->isWidgetType())
        return nullptr;
    auto *view = qobject_cast<QListView *>(object);
    return view ? new ListViewAccessible(view, *it) : nullptr;
}

// One row of the list.
class ListRowAccessible : public QAccessibleInterface
{
public:
    ListRowAccessible(QListView *view, const QModelIndex &index, const ListViewAccessible::ShownName &shownName)
        : m_view(view), m_index(index), m_shownName(shownName)
    {
    }

    QModelIndex index() const { return m_index; }
    QListView *view() const { return m_view; }

    // The persistent index follows its row when rows shift and turns invalid when the row is
    // removed; the guarded view pointer turns null with the view. Either makes the entry invalid,
    // and text(), rect() and state() check that first.
    bool isValid() const override { return m_view && m_index.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_view ? m_view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            if (m_shownName)
                return m_shownName(m_view, m_index);
            const QString spoken = m_index.data(Qt::AccessibleTextRole).toString();
            return spoken.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : spoken;
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = m_view->visualRect(m_index);
        // visualRect() answers in viewport coordinates, while accessibility rectangles are on the
        // screen.
        return QRect(m_view->viewport()->mapToGlobal(row.topLeft()), row.size());
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        // A row that shows only in part still intersects the extent and counts as visible.
        if (!m_view->isVisible() || !ListViewAccessible::shownExtent(m_view->viewport()).intersects(rect())) {
            st.invisible = true;
            st.offscreen = true;
        }
        const Qt::ItemFlags flags = m_index.flags();
        if (!(flags & Qt::ItemIsEnabled))
            st.disabled = true;
        if (flags & Qt::ItemIsSelectable) {
            st.selectable = true;
            st.focusable = true;
            st.multiSelectable = m_view->selectionMode() == QAbstractItemView::MultiSelection;
            st.extSelectable = m_view->selectionMode() == QAbstractItemView::ExtendedSelection;
        }
        // Selected and focused are separate: a row can be selected while another is current, and
        // being current alone does not give it the focus.
        if (QItemSelectionModel *selection = m_view->selectionModel()) {
            st.selected = selection->isSelected(m_index);
            // The current row has the focus only while its list has it.
            st.focused = m_view->hasFocus() && selection->currentIndex() == m_index;
        }
        return st;
    }

private:
    QPointer<QListView> m_view;
    QPersistentModelIndex m_index;
    ListViewAccessible::ShownName m_shownName;
};

} // namespace

ListViewAccessible::ListViewAccessible(QListView *view, ShownName shownName)
    : QAccessibleWidget(view, QAccessible::List), m_shownName(std::move(shownName))
{
}

// The row entries are registered with QAccessible by id and belong to this cache, so they have to
// be deleted through it.
ListViewAccessible::~ListViewAccessible()
{
    forgetRows();
}

void ListViewAccessible::registerClass(const char *className, ShownName shownName)
{
    registeredClasses().insert(QString::fromLatin1(className), std::move(shownName));
}

QAccessibleInterface *ListViewAccessible::factory(const QString &className, QObject *object)
{
    return listViewFactory(className, object);
}

// Starts from the widget's full rectangle and cuts it by each parent up to and including the
// window. A list 900 high, scrolled up by 500 in a viewport 400 high at global y 100, starts at y
// -400 and is cut to y 100 to 499. Its first row, 30 high, ends at y -371 and so lies outside.
QRect ListViewAccessible::shownExtent(const QWidget *widget)
{
    if (!widget)
        return {};
    QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    for (const QWidget *around = widget->isWindow() ? nullptr : widget->parentWidget(); around && !shown.isEmpty();
         around = around->isWindow() ? nullptr : around->parentWidget())
        shown &= QRect(around->mapToGlobal(QPoint(0, 0)), around->size());
    return shown.isEmpty() ? QRect() : shown;
}

QRect ListViewAccessible::rect() const
{
    return shownExtent(view());
}

QListView *ListViewAccessible::view() const
{
    return static_cast<QListView *>(widget());
}

void ListViewAccessible::forgetRows() const
{
    // The ids are copied and the cache cleared before deleting, so no lookup made during a
    // deletion can find a dying entry.
    const QList<QAccessible::Id> ids = m_rows.values();
    m_rows.clear();
    for (QAccessible::Id id : ids)
        QAccessible::deleteAccessibleInterface(id);
}

// Called at the start of child(), before the cache is read. When the view has been given another
// model, it drops the old rows and moves the signal connections over; with the same model it does
// nothing.
void ListViewAccessible::followModel() const
{
    QAbstractItemModel *model = view()->model();
    if (model == m_model)
        return;
    forgetRows();
    if (m_model)
        QObject::disconnect(m_model, nullptr, &m_modelWatch, nullptr);
    m_model = model;
    if (!model)
        return;
    // The watch object is the receiver of the connections, so they end when this interface is
    // destroyed and the lambda's `this` cannot outlive it.
    auto *watch = const_cast<QObject *>(&m_modelWatch);
    const auto forget = [this] { forgetRows(); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, watch, forget);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, watch, forget);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, watch, forget);
    QObject::connect(model, &QAbstractItemModel::modelReset, watch, forget);
    // Sorting changes which row has which number without changing the count, so cached numbers
    // would name the wrong rows.
    QObject::connect(model, &QAbstractItemModel::layoutChanged, watch, forget);
}

int ListViewAccessible::childCount() const
{
    const QAbstractItemModel *model = view()->model();
    return model ? model->rowCount(view()->rootIndex()) : 0;
}

QAccessibleInterface *ListViewAccessible::child(int index) const
{
    followModel();
    if (index < 0 || index >= childCount())
        return nullptr;
    // An id can outlive its interface if something else deleted it; the lookup then gives null and
    // a new entry replaces the old one below.
    if (const auto it = m_rows.constFind(index); it != m_rows.cend())
        if (QAccessibleInterface *row = QAccessible::accessibleInterface(*it))
            return row;
    // The model is not null here: without one childCount() is 0 and the range check has already
    // returned.
    const QModelIndex row = m_model->index(index, view()->modelColumn(), view()->rootIndex());
    auto *entry = new ListRowAccessible(view(), row, m_shownName);
    m_rows.insert(index, QAccessible::registerAccessibleInterface(entry));
    return entry;
}

int ListViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Entries of other kinds fail the cast, and rows of another list fail the view comparison;
    // both give -1.
    const auto *row = dynamic_cast<const ListRowAccessible *>(child);
    if (!row || !row->isValid() || row->view() != view())
        return -1;
    return row->index().row();
}

QAccessibleInterface *ListViewAccessible::childAt(int x, int y) const
{
    // indexAt() would also find rows scrolled out of sight, so points outside the visible part are
    // turned away first.
    if (!shownExtent(view()->viewport()).contains(x, y))
        return nullptr;
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface *ListViewAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    if (view()->hasFocus() && current.isValid())
        return child(current.row());
    return QAccessibleWidget::focusChild();
}
