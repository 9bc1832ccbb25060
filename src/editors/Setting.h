#pragma once
// One stored setting as a control sees it: how to read it, how to write it, and how to
// hear that it changed. A control bound to a Setting shows read() at all times: after a
// user's change it writes and reads again at once (a store that refused or normalised the
// change publishes nothing, yet the control must not keep the click), and it reads again
// on every change signal, whoever made the change.
#include <QObject>

#include <functional>

template <typename T>
struct Setting
{
    std::function<T()> read;
    std::function<void(const T &)> write;
    // Calls handler on every change of the stored value, for as long as context lives.
    std::function<void(QObject *context, std::function<void()> handler)> observe;

    // A setting over a store's getter, setter and change signal.
    template <typename Store, typename Getter, typename Setter, typename Signal>
    static Setting of(Store *store, Getter get, Setter set, Signal changed)
    {
        Setting s;
        s.read = [store, get] { return T(std::invoke(get, *store)); };
        s.write = [store, set](const T &value) { std::invoke(set, *store, value); };
        s.observe = [store, changed](QObject *context, std::function<void()> handler) {
            QObject::connect(store, changed, context, std::move(handler));
        };
        return s;
    }

    // Ties the setting to a control: show(read()) now and on every change; a user's edit
    // of the control goes through commit, which writes and shows read() again.
    void bind(QObject *context, std::function<void(const T &)> show) const
    {
        const Setting copy = *this;
        show(copy.read());
        if (copy.observe)
            copy.observe(context, [copy, show] { show(copy.read()); });
    }
    void commit(const T &value, const std::function<void(const T &)> &show) const
    {
        write(value);
        show(read());
    }
};
